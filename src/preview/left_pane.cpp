// The left card: the working image on its canvas, and the crop selection drawn over it.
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

constexpr int CANVAS_MARGIN = 8;
const QString PICTURE_TAG = QStringLiteral("img");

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
    canvas_ = new Canvas;
    canvas_->setObjectName(QStringLiteral("canvas"));
    set_background(canvas_, CARD_BACKGROUND);
    auto* canvas_margins = new QVBoxLayout;
    canvas_margins->setContentsMargins(CANVAS_MARGIN, 0, CANVAS_MARGIN, CANVAS_MARGIN);
    canvas_margins->addWidget(canvas_);
    layout->addLayout(canvas_margins, 1);
    hint_id_ = canvas_->create_text(QPointF(10, 10), QStringLiteral("Obre una foto de signatura"),
        make_font(FONT_CANVAS_HINT), QColor(QUIET_TEXT_COLOUR));
    connect(canvas_, &Canvas::pressed, this, [this](QPointF point) { on_press(point); });
    connect(canvas_, &Canvas::dragged, this, [this](QPointF point) { on_drag(point); });
    connect(canvas_, &Canvas::released, this, [this](QPointF point) { on_release(point); });
    connect(canvas_, &Canvas::resized, this, [this] { on_canvas_resize(); });
    connect(canvas_, &Canvas::double_clicked, this,
        [this](QPointF) { guarded("select_signature", [this] { select_signature(); }); });
}

std::pair<plumvera::Thumbnail, QImage> LeftPane::prepare(const cv::Mat& gray) const
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const plumvera::Thumbnail place
        = plumvera::place_left_thumbnail(size_of(gray), reported_size(canvas_));
    return { place, screen_picture(gray, place.size, canvas_->devicePixelRatioF()) };
}

void LeftPane::show_prepared(
    const cv::Mat& gray, const plumvera::Thumbnail& place, const QImage& picture)
{
    shown_ = gray;
    place_ = place;
    canvas_->delete_tagged(PICTURE_TAG);
    if (hint_id_) {
        canvas_->delete_item(*hint_id_);
        hint_id_.reset();
    }
    canvas_->create_picture(QPointF(place_.offset.x, place_.offset.y), picture,
        QSizeF(place_.size.width, place_.size.height), PICTURE_TAG);
    if (outline_id_)
        canvas_->raise_item(*outline_id_);
}

void LeftPane::show_picture(const cv::Mat& gray)
{
    const auto [place, picture] = prepare(gray);
    show_prepared(gray, place, picture);
}

void LeftPane::clear_selection()
{
    if (outline_id_)
        canvas_->delete_item(*outline_id_);
    outline_id_.reset();
    selection_start_.reset();
    selection_end_.reset();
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
    const auto [start, end] = plumvera::image_box_to_canvas(box, place_, size_of(shown_));
    selection_start_ = start;
    selection_end_ = end;
    draw_outline(to_qt(start), to_qt(end));
    emit signature_selected(box);
    emit selection_changed(crop_box());
}

std::optional<plumvera::CropBox> LeftPane::crop_box() const
{
    if (!selection_start_ || !selection_end_ || !shows_picture())
        return std::nullopt;
    return plumvera::canvas_to_image_box(
        *selection_start_, *selection_end_, place_, size_of(shown_));
}

void LeftPane::on_press(QPointF point)
{
    guarded("on_press", [&] {
        if (!shows_picture())
            return;
        selection_start_ = selection_end_ = from_qt(point);
        draw_outline(point, point);
    });
}

void LeftPane::on_drag(QPointF point)
{
    guarded("on_drag", [&] {
        if (!selection_start_)
            return;
        selection_end_ = from_qt(point);
        if (outline_id_)
            canvas_->move_rectangle(
                *outline_id_, on_picture(*selection_start_), on_picture(*selection_end_));
    });
}

void LeftPane::on_release(QPointF point)
{
    guarded("on_release", [&] {
        if (!selection_start_)
            return;
        selection_end_ = from_qt(point);
        if (!plumvera::is_kept_selection(*selection_start_, *selection_end_))
            clear_selection();
        emit selection_changed(crop_box());
    });
}

void LeftPane::on_canvas_resize()
{
    guarded("on_canvas_resize", [this] {
        if (!shows_picture())
            return;
        const plumvera::Thumbnail before = place_;
        show_picture(shown_);
        if (!selection_start_ || !selection_end_)
            return;
        const auto [start, end] = plumvera::remap_selection(
            *selection_start_, *selection_end_, before, place_, size_of(shown_));
        selection_start_ = start;
        selection_end_ = end;
        draw_outline(to_qt(start), to_qt(end));
    });
}

void LeftPane::draw_outline(QPointF corner, QPointF opposite)
{
    if (outline_id_)
        canvas_->delete_item(*outline_id_);
    outline_id_ = canvas_->create_rectangle(
        on_picture(from_qt(corner)), on_picture(from_qt(opposite)), outline_style());
}

QPointF LeftPane::on_picture(const plumvera::CanvasPoint& point) const
{
    return to_qt(plumvera::held_to_thumbnail(point, place_));
}
