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
    return { QColor(C_RECTCOL), 2, { 6, 3 } };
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

void App::_rect_start_cb(QPointF point)
{
    guarded("_rect_start_cb", [&] {
        if (!_image_open())
            return;
        _rect_start = _rect_end = from_qt(point);
        _draw_outline(point, point);
    });
}

void App::_rect_drag_cb(QPointF point)
{
    guarded("_rect_drag_cb", [&] {
        if (!_rect_start)
            return;
        _rect_end = from_qt(point);
        if (_rect_id)
            _canvas->move_rectangle(*_rect_id, _on_picture(*_rect_start), _on_picture(*_rect_end));
    });
}

void App::_rect_end_cb(QPointF point)
{
    guarded("_rect_end_cb", [&] {
        if (!_rect_start)
            return;
        _rect_end = from_qt(point);
        if (!plumvera::is_kept_selection(*_rect_start, *_rect_end))
            _clear_selection();
        _update_resolution_from_crop();
    });
}

std::optional<plumvera::CropBox> App::_canvas_to_image_crop() const
{
    if (!_rect_start || !_rect_end || !_image_open())
        return std::nullopt;
    return plumvera::canvas_to_image_box(*_rect_start, *_rect_end, { _thumb_offset, _thumb_size },
        { _mono_image.cols, _mono_image.rows });
}

void App::_update_resolution_from_crop()
{
    std::optional<plumvera::OutputSize> proposal;
    if (const auto box = _canvas_to_image_crop())
        proposal = plumvera::proposed_output_size(box->width(), box->height());
    else if (_image_open())
        proposal = plumvera::proposed_output_size(_mono_image.cols, _mono_image.rows);
    if (!proposal)
        return;
    _ent_w->setText(QString::number(proposal->width));
    _ent_h->setText(QString::number(proposal->height));
}

void App::_on_canvas_resize()
{
    guarded("_on_canvas_resize", [this] {
        if (!_image_open())
            return;
        const plumvera::Thumbnail before { _thumb_offset, _thumb_size };
        _show_left(_mono_image);
        if (!_rect_start || !_rect_end)
            return;
        const auto [start, end] = plumvera::remap_selection(*_rect_start, *_rect_end, before,
            { _thumb_offset, _thumb_size }, { _mono_image.cols, _mono_image.rows });
        _rect_start = start;
        _rect_end = end;
        _draw_outline(to_qt(start), to_qt(end));
    });
}

void App::_clear_selection()
{
    if (_rect_id)
        _canvas->delete_item(*_rect_id);
    _rect_id.reset();
    _rect_start.reset();
    _rect_end.reset();
}

void App::_draw_outline(QPointF corner, QPointF opposite)
{
    if (_rect_id)
        _canvas->delete_item(*_rect_id);
    _rect_id = _canvas->create_rectangle(
        _on_picture(from_qt(corner)), _on_picture(from_qt(opposite)), outline_style());
}

QPointF App::_on_picture(const plumvera::CanvasPoint& point) const
{
    return to_qt(plumvera::held_to_thumbnail(point, { _thumb_offset, _thumb_size }));
}
