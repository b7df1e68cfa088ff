// Vectorize: trace the working image, or the selected part of it.
#include "app/app.h"

#include "app/control_bar.h"
#include "preview/left_pane.h"
#include "preview/right_pane.h"

#include "processing/trace.h"
#include "widgets/handler_guard.h"
#include "widgets/look.h"
#include "widgets/wait_cursor.h"

#include <QCoreApplication>

namespace {

const QString TOO_MUCH_INK = QStringLiteral(
    "  Massa traços per a una signatura: seleccioneu només la signatura o aclariu la imatge");

} // namespace

void App::vectorize()
{
    guarded("vectorize", [this] {
        if (!image_is_open())
            return;
        // The trace holds the event loop, so the message is put on screen first.
        control_bar_->show_status(QStringLiteral("  Vectoritzant..."), STATUS_PROGRESS_COLOUR);
        QCoreApplication::processEvents();
        control_bar_->repaint_status();

        plumvera::TraceResult traced;
        try {
            const WaitCursor busy;
            traced = image_work_.trace(working_image_, left_pane_->crop_box());
        } catch (const plumvera::TooMuchInk&) {
            // The previous result, if any, stays, as it is on the right and can still be saved.
            control_bar_->show_status(TOO_MUCH_INK, STATUS_ERROR_COLOUR);
            return;
        }
        traced_document_ = traced.document;
        // Saving proposes this photo's name and folder, whatever is opened next; the folder a
        // document of another photo was saved in no longer.
        if (traced_photo_path_ != photo_path_)
            last_save_folder_.clear();
        traced_photo_path_ = photo_path_;
        right_pane_->show_bitmap(traced.bitmap);
        control_bar_->allow_save(true);
        control_bar_->show_status(
            QStringLiteral("  SVG generat correctament"), STATUS_SUCCESS_COLOUR);
    });
}
