// The tone sliders' work: the working image rebuilt at the offsets they stand at, and the output
// size the fields propose.
#include "app/app.h"

#include "app/control_bar.h"
#include "preview/left_pane.h"
#include "processing/output_size.h"
#include "widgets/handler_guard.h"

void App::rebuild_working_image()
{
    guarded("rebuild_working_image", [this] {
        if (!image_is_open())
            return;
        const plumvera::ToneOffsets offsets = control_bar_->offsets();
        // The offsets are recorded only after the rebuild returns. If it throws, the old image and
        // the offsets it was built at still belong together, which shown_inputs relies on.
        working_image_
            = image_work_.working_image(tone_source_, offsets.brightness, offsets.contrast);
        working_offsets_ = offsets;
        left_pane_->show_picture(working_image_);
    });
}

void App::propose_output_size(const std::optional<plumvera::CropBox>& selection)
{
    guarded("propose_output_size", [&] {
        std::optional<plumvera::OutputSize> proposal;
        // A selection takes precedence over the whole working image.
        if (selection)
            proposal = plumvera::proposed_output_size(selection->width(), selection->height());
        else if (image_is_open())
            proposal = plumvera::proposed_output_size(working_image_.cols, working_image_.rows);
        // With neither a selection nor an open image, the fields keep what they hold.
        if (proposal)
            control_bar_->propose_output_size(*proposal);
    });
}
