// The crop selection drawn on the left canvas, and the resolution fields that follow it.
#include "app/app.h"

#include "app/handler_guard.h"
#include "app/look.h"
#include "processing/geometry.h"
#include "processing/output_size.h"

#include <QLineEdit>

namespace {

Canvas::Outline outline_style()
{
    return { QColor(SELECTION_OUTLINE_COLOUR), 2, { 6, 3 } };
}

QPointF to_qt(const plumvera::CanvasPoint& point)
{
    return { point.x, point.y };
}
plumvera::CanvasPoint from_qt(QPointF point)
{
    return { point.x(), point.y() };
}

} // namespace

void App::on_selection_start(QPointF point)
{
    guarded("on_selection_start", [&] {
        if (!image_is_open())
            return;
        // Setting both ends at once makes a press a complete selection of zero size, so a release
        // without a drag can be measured like any other.
        selection_start_ = selection_end_ = from_qt(point);
        draw_outline(point, point);
    });
}

void App::on_selection_drag(QPointF point)
{
    guarded("on_selection_drag", [&] {
        // No start means the press came without an open image or the selection has since been
        // cleared.
        if (!selection_start_)
            return;
        selection_end_ = from_qt(point);
        if (selection_outline_id_)
            canvas_->move_rectangle(
                *selection_outline_id_, on_picture(*selection_start_), on_picture(*selection_end_));
    });
}

void App::on_selection_end(QPointF point)
{
    guarded("on_selection_end", [&] {
        if (!selection_start_)
            return;
        selection_end_ = from_qt(point);
        // Clearing comes before the proposal below, so a dropped selection makes the fields fall
        // back to the whole image's size.
        if (!plumvera::is_kept_selection(*selection_start_, *selection_end_))
            clear_selection();
        propose_size_of_selection();
    });
}

std::optional<plumvera::CropBox> App::selected_crop_box() const
{
    if (!selection_start_ || !selection_end_ || !image_is_open())
        return std::nullopt;
    // The stored corners may lie off the picture, since only the outline is held to it; the
    // conversion trims them.
    return plumvera::canvas_to_image_box(*selection_start_, *selection_end_,
        { picture_offset_, picture_size_ }, { working_image_.cols, working_image_.rows });
}

void App::propose_size_of_selection()
{
    std::optional<plumvera::OutputSize> proposal;
    if (const auto box = selected_crop_box())
        proposal = plumvera::proposed_output_size(box->width(), box->height());
    else if (image_is_open())
        proposal = plumvera::proposed_output_size(working_image_.cols, working_image_.rows);
    if (!proposal)
        return;
    width_field_->setText(QString::number(proposal->width));
    height_field_->setText(QString::number(proposal->height));
}

void App::on_canvas_resize()
{
    guarded("on_canvas_resize", [this] {
        if (!image_is_open())
            return;
        // The old place must be copied before show_left, which overwrites picture_offset_ and
        // picture_size_; otherwise the selection would be mapped from the new place to itself and
        // drift off its part of the image.
        const plumvera::Thumbnail before { picture_offset_, picture_size_ };
        show_left(working_image_);
        if (!selection_start_ || !selection_end_)
            return;
        const auto [start, end]
            = plumvera::remap_selection(*selection_start_, *selection_end_, before,
                { picture_offset_, picture_size_ }, { working_image_.cols, working_image_.rows });
        // The remapped corners are stored as real numbers, so the next resize starts from them
        // without rounding loss.
        selection_start_ = start;
        selection_end_ = end;
        draw_outline(to_qt(start), to_qt(end));
    });
}

void App::clear_selection()
{
    if (selection_outline_id_)
        canvas_->delete_item(*selection_outline_id_);
    // The id is reset along with the item, because draw_outline and the drag handler take a set id
    // to mean that the rectangle exists.
    selection_outline_id_.reset();
    selection_start_.reset();
    selection_end_.reset();
}

void App::draw_outline(QPointF corner, QPointF opposite)
{
    // The old rectangle goes first, so at most one outline is on the canvas.
    if (selection_outline_id_)
        canvas_->delete_item(*selection_outline_id_);
    selection_outline_id_ = canvas_->create_rectangle(
        on_picture(from_qt(corner)), on_picture(from_qt(opposite)), outline_style());
}

QPointF App::on_picture(const plumvera::CanvasPoint& point) const
{
    // This reads the current picture place, so after a resize the outline must be drawn once
    // show_left has updated it.
    return to_qt(plumvera::held_to_thumbnail(point, { picture_offset_, picture_size_ }));
}
