// Opening an image: read it, propose the tone offsets, build and show the working image.
#include "app/app.h"

#include "app/control_bar.h"
#include "app/qt_path.h"
#include "files/image_file.h"
#include "platform/quiet_stderr.h"
#include "preview/left_pane.h"
#include "preview/right_pane.h"
#include "processing/tone_proposal.h"
#include "widgets/handler_guard.h"
#include "widgets/look.h"
#include "widgets/wait_cursor.h"
#include "workspace/failure_reasons.h"

#include <QFileInfo>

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

void App::open_image()
{
    guarded("open_image", [this] {
        const QString path = dialogs_.open(this,
            { QStringLiteral("Selecciona la foto de signatura"),
                { QStringLiteral("Imatges (*.png *.jpg *.jpeg *.bmp *.tif *.tiff *.webp)"),
                    QStringLiteral("Tots els arxius (*.*)") },
                {}, photo_path_.isEmpty() ? QString() : QFileInfo(photo_path_).absolutePath() });
        if (path.isEmpty())
            return;
        open_file(path);
    });
}

bool App::open_file(const QString& path)
{
    bool opened = false;
    guarded("open_image", [&] {
        const WaitCursor busy;
        // Everything that can fail on a bad or huge file is made first, into locals; the record
        // and the screen change only once all of it is ready. A failure leaves them as they were
        // and says why on the status line.
        plumvera::ToneSource source;
        plumvera::ToneOffsets offsets;
        cv::Mat working;
        std::pair<plumvera::Thumbnail, QImage> shown;
        try {
            cv::Mat gray;
            {
                const plumvera::QuietStderr decoder_messages;
                gray = plumvera::read_gray_image(to_path(path));
            }
            source = plumvera::tone_source_of_gray(std::move(gray));
            offsets = plumvera::propose_offsets(source);
            working = image_work_.working_image(source, offsets.brightness, offsets.contrast);
            shown = left_pane_->prepare(working);
        } catch (const plumvera::ImageError& error) {
            control_bar_->show_status(
                OPEN_FAILED + open_failure_reason(error.problem()), STATUS_ERROR_COLOUR);
            throw;
        } catch (...) {
            control_bar_->show_status(
                OPEN_FAILED + reason_of_other_failure(std::current_exception()),
                STATUS_ERROR_COLOUR);
            throw;
        }
        const QString status = QStringLiteral("  ") + QFileInfo(path).fileName();

        photo_path_ = path;
        tone_source_ = std::move(source);
        ++photo_opening_;
        working_offsets_ = offsets;
        working_image_ = std::move(working);
        left_pane_->clear_selection();
        // The last trace was of another photo: it is no longer shown, and a save traces anew.
        right_pane_->clear();
        control_bar_->set_offsets(offsets);
        left_pane_->show_prepared(working_image_, shown.first, shown.second);
        propose_output_size(std::nullopt);
        control_bar_->allow_vectorize(true);
        control_bar_->show_status(status, STATUS_INFORMATION_COLOUR);
        opened = true;
    });
    return opened;
}
