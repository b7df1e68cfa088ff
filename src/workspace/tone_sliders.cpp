// The tone sliders and the working image they rebuild.
#include "app/app.h"

#include "app/handler_guard.h"
#include "processing/value_text.h"
#include "processing/working_image.h"

#include <QLabel>
#include <QSlider>

void App::on_slider(double value, QLabel* label)
{
    guarded("on_slider", [&] {
        label->setText(
            QString::fromStdString(plumvera::signed_value_text(plumvera::truncate_offset(value))));
        if (image_is_open())
            rebuild_working_image();
    });
}

void App::rebuild_working_image()
{
    const auto offset = [](const QSlider* slider) {
        return plumvera::truncate_offset(
            static_cast<double>(slider->value()) / SLIDER_STEPS_PER_UNIT);
    };
    working_image_ = image_work_.working_image(
        tone_source_, offset(brightness_slider_), offset(contrast_slider_));
    show_left(working_image_);
}
