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

App::TraceInputs App::shown_inputs() const
{
    return { photo_opening_, working_offsets_, left_pane_->crop_box() };
}

void App::vectorize()
{
    guarded("vectorize", [this] {
        if (!image_is_open())
            return;
        trace_what_is_shown();
    });
}

bool App::trace_what_is_shown()
{
    // The trace holds the event loop, so the message is put on screen first.
    control_bar_->show_status(QStringLiteral("  Vectoritzant..."), STATUS_PROGRESS_COLOUR);
    QCoreApplication::processEvents();
    control_bar_->repaint_status();

    const TraceInputs inputs = shown_inputs();
    plumvera::TraceResult traced;
    try {
        const WaitCursor busy;
        traced = image_work_.trace(working_image_, inputs.box);
    } catch (const plumvera::TooMuchInk&) {
        // The previous result, if any, stays on the right, but it is not what the left shows:
        // a save traces again.
        control_bar_->show_status(TOO_MUCH_INK, STATUS_ERROR_COLOUR);
        return false;
    }
    traced_document_ = traced.document;
    traced_inputs_ = inputs;
    // Saving proposes this photo's name and folder, whatever is opened next; the folder a
    // document of another photo was saved in no longer.
    if (traced_photo_path_ != photo_path_)
        last_save_folder_.clear();
    traced_photo_path_ = photo_path_;
    right_pane_->show_bitmap(traced.bitmap);
    control_bar_->allow_save(true);
    control_bar_->show_status(QStringLiteral("  SVG generat correctament"), STATUS_SUCCESS_COLOUR);
    return true;
}
