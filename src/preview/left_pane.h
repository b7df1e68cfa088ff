#pragma once

#include "core/geometry.h"
#include "preview/canvas.h"
#include "preview/preview_geometry.h"

#include <QFrame>
#include <QImage>

#include <opencv2/core.hpp>

#include <optional>
#include <utility>

// The left card: the working image placed on its canvas, and the crop selection the user drags
// over it. It keeps where the picture lies and the selection in canvas coordinates; the crop box
// in image pixels comes from both. Until a picture is shown the canvas holds a hint, and presses
// select nothing.
class LeftPane : public QFrame
{
    Q_OBJECT

public:
    explicit LeftPane(QWidget* parent = nullptr);

    // Where a gray picture would go and its scaled copy, as a showing needs them; changes
    // nothing, though pending layout is finished first so that the canvas's size is current.
    // Made apart from show_prepared so that an open can fail before anything on screen changes.
    std::pair<plumvera::Thumbnail, QImage> prepare(const cv::Mat& gray) const;
    // Shows what prepare made for the gray picture, which the pane keeps to fit it again when
    // the canvas changes size.
    void show_prepared(
        const cv::Mat& gray, const plumvera::Thumbnail& place, const QImage& picture);
    void show_picture(const cv::Mat& gray);

    // Drops the selection without a word: a new picture is coming.
    void clear_selection();
    // Drops the selection as a click without movement does, and says so.
    void drop_selection();
    // Selects the box around the signature in the picture shown (signature_box.h), as if it had
    // been dragged, and says so; as a double-click on the picture does. Ink too costly to trace
    // is refused before the box is searched for: the selection stays, and the pane says so.
    void select_signature();

    // The selection as a box of the shown picture's pixels; none without a kept selection.
    std::optional<plumvera::CropBox> crop_box() const;

    Canvas* canvas() const { return canvas_; }
    plumvera::Thumbnail picture_place() const { return place_; }
    const std::optional<plumvera::CanvasPoint>& selection_start() const { return selection_start_; }
    const std::optional<plumvera::CanvasPoint>& selection_end() const { return selection_end_; }
    std::optional<Canvas::ItemId> selection_outline() const { return outline_id_; }
    std::optional<Canvas::ItemId> hint() const { return hint_id_; }

signals:
    // A selection was kept or dropped: its crop box, or none for the whole picture.
    void selection_changed(std::optional<plumvera::CropBox> box);
    // The box around the signature was selected (a double-click), before selection_changed.
    void signature_selected(plumvera::CropBox box);
    // The box was not searched for: the picture holds more ink than any trace takes.
    void signature_box_refused();

private:
    void on_press(QPointF point);
    void on_drag(QPointF point);
    void on_release(QPointF point);
    void on_canvas_resize();
    void draw_outline(QPointF corner, QPointF opposite);
    // A canvas point held to the picture, where the selection's outline is drawn.
    QPointF on_picture(const plumvera::CanvasPoint& point) const;
    bool shows_picture() const { return !shown_.empty(); }

    Canvas* canvas_ = nullptr;
    cv::Mat shown_; // the picture on the canvas, sharing the caller's pixels
    plumvera::Thumbnail place_ { { 0, 0 }, { 1, 1 } };
    std::optional<plumvera::CanvasPoint> selection_start_;
    std::optional<plumvera::CanvasPoint> selection_end_;
    std::optional<Canvas::ItemId> outline_id_;
    std::optional<Canvas::ItemId> hint_id_;
};
