// Opening an image: read it, propose the tone offsets, build and show the working image.
#include "app/app.h"

#include "app/handler_guard.h"
#include "app/look.h"
#include "app/qt_path.h"
#include "app/wait_cursor.h"
#include "files/image_file.h"
#include "platform/quiet_stderr.h"
#include "processing/tone_proposal.h"
#include "processing/value_text.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

void App::_open_image()
{
    guarded("_open_image", [this] {
        const QString path = _dialogs.open(this,
            { QStringLiteral("Selecciona la foto de signatura"),
                { QStringLiteral("Imatges (*.png *.jpg *.jpeg *.bmp *.tif *.tiff *.webp)"),
                    QStringLiteral("Tots els arxius (*.*)") },
                {}, _photo_path.isEmpty() ? QString() : QFileInfo(_photo_path).absolutePath() });
        if (path.isEmpty())
            return;
        open_file(path);
    });
}

bool App::open_file(const QString& path)
{
    bool opened = false;
    guarded("_open_image", [&] {
        const WaitCursor busy;
        // Everything that can fail on a bad or huge file is made first, into locals; the record
        // and the screen change only once all of it is ready.
        cv::Mat rgb;
        {
            const plumvera::QuietStderr decoder_messages;
            rgb = plumvera::read_rgb_image(to_path(path));
        }
        plumvera::ToneSource source = plumvera::make_tone_source(rgb);
        const plumvera::ToneOffsets offsets = plumvera::propose_offsets(source.histogram);
        cv::Mat working = _work.working_image(source, offsets.brightness, offsets.contrast);
        const auto [thumbnail, picture] = _left_picture(working);
        const QString status = QStringLiteral("  ") + QFileInfo(path).fileName();

        _photo_path = path;
        _orig_image = std::move(rgb);
        _tone_source = std::move(source);
        _mono_image = std::move(working);
        _clear_selection();
        _auto_enhance(offsets);
        _place_left(thumbnail, picture);
        _update_resolution_from_crop();
        _btn_vec->setEnabled(true);
        _set_status(status, C_TEXT2);
        opened = true;
    });
    return opened;
}

void App::_auto_enhance(const plumvera::ToneOffsets& offsets)
{
    _set(_sl_bright, _lbl_bright, offsets.brightness);
    _set(_sl_contrast, _lbl_contrast, offsets.contrast);
}

void App::_set(QSlider* slider, QLabel* label, int value)
{
    const QSignalBlocker quiet(slider);
    slider->setValue(value * SLIDER_STEPS_PER_UNIT);
    label->setText(QString::fromStdString(plumvera::signed_value_text(value)));
}
