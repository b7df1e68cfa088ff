// The left card: the working image on its view, and the crop selection drawn over it.
#include "preview/left_pane.h"

#include "platform/image_memory.h"
#include "preview/screen_picture.h"
#include "trace/signature_box.h"
#include "trace/trace.h"
#include "widgets/handler_guard.h"
#include "widgets/look.h"
#include "widgets/wait_cursor.h"
#include "widgets/widget_makers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int VIEW_MARGIN = 8;

plumvera::Point from_qt(QPoint point)
{
    return { point.x(), point.y() };
}

QPointF to_qt(plumvera::Point point)
{
    return QPointF(point.x, point.y);
}

} // namespace

LeftPane::LeftPane(QWidget* parent)
    : QFrame(parent)
{
    style_as_card(this, QStringLiteral("left_card"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = card_title(QStringLiteral("ORIGINAL  |  MONOCROM"));
    title->setObjectName(QStringLiteral("left_title"));
    layout->addWidget(title, 0, Qt::AlignLeft | Qt::AlignTop);
    view_ = new PictureView;
    view_->setObjectName(QStringLiteral("canvas"));
    set_background(view_, CARD_BACKGROUND);
    auto* view_margins = new QVBoxLayout;
    view_margins->setContentsMargins(VIEW_MARGIN, 0, VIEW_MARGIN, VIEW_MARGIN);
    view_margins->addWidget(view_);
    layout->addLayout(view_margins, 1);
    connect(view_, &PictureView::pressed, this, [this](QPoint point) { on_press(point); });
    connect(view_, &PictureView::dragged, this, [this](QPoint point) { on_drag(point); });
    connect(view_, &PictureView::released, this, [this](QPoint point) { on_release(point); });
    connect(view_, &PictureView::resized, this, [this] { on_view_resize(); });
    connect(view_, &PictureView::double_clicked, this, [this] { on_double_click(); });
}

std::pair<plumvera::Thumbnail, QImage> LeftPane::prepare(const cv::Mat& gray) const
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const plumvera::Thumbnail place
        = plumvera::place_left_thumbnail(size_of(gray), reported_size(view_));
    return { place, screen_picture(gray, place.size, view_->devicePixelRatioF()) };
}

void LeftPane::show_prepared(
    const cv::Mat& gray, const plumvera::Thumbnail& place, const QImage& picture)
{
    shown_ = gray;
    place_ = place;
    view_->show_picture(
        picture, QRectF(to_qt(place_.offset), QSizeF(place_.size.width, place_.size.height)));
    draw_outline();
}

void LeftPane::show_picture(const cv::Mat& gray)
{
    const auto [place, picture] = prepare(gray);
    show_prepared(gray, place, picture);
}

void LeftPane::clear_selection()
{
    selection_.reset();
    drag_.reset();
    draw_outline();
}

void LeftPane::drop_selection()
{
    if (!shows_picture())
        return;
    clear_selection();
    emit selection_changed(std::nullopt);
}

void LeftPane::select_signature()
{
    if (!shows_picture())
        return;
    std::optional<plumvera::CropBox> found;
    try {
        const WaitCursor busy;
        found = plumvera::signature_box(plumvera::ink_levels_bitmap(shown_));
    } catch (const plumvera::TooMuchInk&) {
        // Ink that no trace would take: the selection stays as it was, and the window says why.
        plumvera::give_back_spare_memory(plumvera::SpareMemory::all);
        emit signature_box_refused();
        return;
    }
    plumvera::give_back_spare_memory(plumvera::SpareMemory::heap);
    const plumvera::CropBox box = *found;
    drag_.reset();
    selection_ = box;
    draw_outline();
    emit signature_selected(box);
    emit selection_changed(crop_box());
}

std::optional<plumvera::CropBox> LeftPane::crop_box() const
{
    if (!selection_ || !shows_picture() || selection_->width() <= 0 || selection_->height() <= 0)
        return std::nullopt;
    return selection_;
}

void LeftPane::on_press(QPoint point)
{
    guarded([&] {
        if (!shows_picture())
            return;
        const plumvera::Point pressed_at = from_qt(point);
        drag_ = Drag { pressed_at,
            plumvera::picture_edge_under(pressed_at, place_, size_of(shown_)) };
        drag_to(point);
    });
}

void LeftPane::on_drag(QPoint point)
{
    guarded([&] {
        if (drag_)
            drag_to(point);
    });
}

void LeftPane::on_release(QPoint point)
{
    guarded([&] {
        if (!drag_)
            return;
        drag_to(point);
        const bool kept = plumvera::is_kept_selection(drag_->pressed_at, from_qt(point));
        drag_.reset();
        if (!kept)
            clear_selection();
        emit selection_changed(crop_box());
    });
}

void LeftPane::on_double_click()
{
    guarded([this] { select_signature(); });
}

void LeftPane::on_view_resize()
{
    guarded([this] {
        if (shows_picture())
            show_picture(shown_);
    });
}

void LeftPane::drag_to(QPoint point)
{
    selection_ = plumvera::box_between(
        drag_->anchor, plumvera::picture_edge_under(from_qt(point), place_, size_of(shown_)));
    draw_outline();
}

void LeftPane::draw_outline()
{
    if (!selection_ || !shows_picture()) {
        view_->show_outline(std::nullopt);
        return;
    }
    const auto [corner, opposite]
        = plumvera::image_box_to_canvas(*selection_, place_, size_of(shown_));
    view_->show_outline(QRectF(to_qt(corner), to_qt(opposite)));
}
