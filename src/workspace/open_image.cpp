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
#include "workspace/failure_reasons.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <exception>
#include <utility>

namespace {

const QString OPEN_FAILED = QStringLiteral("  No s'ha pogut obrir: ");

// The status line's reason for an open that failed with anything but an ImageError: memory or
// sizes while making the working image.
QString reason_of_other_failure(const std::exception_ptr& failure)
{
    return open_failure_reason(
        plumvera::size_failure_problem(failure).value_or(plumvera::ImageProblem::other));
}

} // namespace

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
        // and the screen change only once all of it is ready. A failure leaves them as they were
        // and says why on the status line.
        plumvera::ToneSource source;
        plumvera::ToneOffsets offsets;
        cv::Mat working;
        std::pair<plumvera::Thumbnail, QImage> left;
        try {
            cv::Mat gray;
            {
                const plumvera::QuietStderr decoder_messages;
                gray = plumvera::read_gray_image(to_path(path));
            }
            source = plumvera::tone_source_of_gray(std::move(gray));
            offsets = plumvera::propose_offsets(source.histogram);
            working = _work.working_image(source, offsets.brightness, offsets.contrast);
            left = _left_picture(working);
        } catch (const plumvera::ImageError& error) {
            _set_status(OPEN_FAILED + open_failure_reason(error.problem()), C_ERROR);
            throw;
        } catch (...) {
            _set_status(OPEN_FAILED + reason_of_other_failure(std::current_exception()), C_ERROR);
            throw;
        }
        const QString status = QStringLiteral("  ") + QFileInfo(path).fileName();

        _photo_path = path;
        _tone_source = std::move(source);
        _mono_image = std::move(working);
        _clear_selection();
        _auto_enhance(offsets);
        _place_left(left.first, left.second);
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
