// The tone sliders and the working image they rebuild.
#include "app/app.h"

#include "app/handler_guard.h"
#include "processing/value_text.h"
#include "processing/working_image.h"

#include <QLabel>
#include <QSlider>

void App::_on_slider(double value, QLabel* label)
{
    guarded("_on_slider", [&] {
        label->setText(
            QString::fromStdString(plumvera::signed_value_text(plumvera::truncate_offset(value))));
        if (_image_open())
            _refresh_mono();
    });
}

void App::_refresh_mono()
{
    const auto offset = [](const QSlider* slider) {
        return plumvera::truncate_offset(
            static_cast<double>(slider->value()) / SLIDER_STEPS_PER_UNIT);
    };
    _mono_image = _work.working_image(_tone_source, offset(_sl_bright), offset(_sl_contrast));
    _show_left(_mono_image);
}
