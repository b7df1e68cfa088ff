#pragma once

#include "core/geometry.h"
#include "preview/picture_view.h"
#include "preview/preview_geometry.h"

#include <QFrame>
#include <QImage>

#include <opencv2/core.hpp>

#include <optional>
#include <utility>

// The left card: the working image placed on its view, and the crop selection the user drags
// over it. The selection is kept in the picture's own pixels and only drawn on the view, so a
// change of the view's size moves its outline with the picture and leaves the box as it is. Until
// a picture is shown the view holds a hint, and presses select nothing.
class LeftPane : public QFrame
{
    Q_OBJECT

public:
    explicit LeftPane(QWidget* parent = nullptr);

    // Where a gray picture would go and its scaled copy, as a showing needs them; changes
    // nothing, though pending layout is finished first so that the view's size is current.
    // Made apart from show_prepared so that an open can fail before anything on screen changes.
    std::pair<plumvera::Thumbnail, QImage> prepare(const cv::Mat& gray) const;
    // Shows what prepare made for the gray picture, which the pane keeps to fit it again when
    // the view changes size.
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

    // The selection as a box of the shown picture's pixels; none without a kept selection, or
    // when the one kept lies off the picture.
    std::optional<plumvera::CropBox> crop_box() const;
    // The selection kept or being dragged, in picture pixel edges held to the picture: empty
    // where it was dragged off the picture, whose edge then holds its outline.
    const std::optional<plumvera::CropBox>& selection() const { return selection_; }

    PictureView* view() const { return view_; }
    plumvera::Thumbnail picture_place() const { return place_; }

signals:
    // A selection was kept or dropped: its crop box, or none for the whole picture.
    void selection_changed(std::optional<plumvera::CropBox> box);
    // The box around the signature was selected (a double-click), before selection_changed.
    void signature_selected(plumvera::CropBox box);
    // The box was not searched for: the picture holds more ink than any trace takes.
    void signature_box_refused();

private:
    // A drag under way: where the button went down, on the view and on the picture.
    struct Drag
    {
        plumvera::Point pressed_at;
        plumvera::Point anchor;
    };

    void on_press(QPoint point);
    void on_drag(QPoint point);
    void on_release(QPoint point);
    void on_double_click();
    void on_view_resize();
    // The selection from the drag's anchor to this point of the view.
    void drag_to(QPoint point);
    void draw_outline();
    bool shows_picture() const { return !shown_.empty(); }

    PictureView* view_ = nullptr;
    cv::Mat shown_; // the picture on the view, sharing the caller's pixels
    plumvera::Thumbnail place_ { { 0, 0 }, { 1, 1 } };
    std::optional<plumvera::CropBox> selection_;
    std::optional<Drag> drag_;
};
