/*
 * Keeps a list of shapes and paints them in list order, so later items cover earlier ones. Changes
 * to the list ask for a repaint through update(), and the drawing itself happens in paintEvent.
 * Adding, deleting and raising can move items within the vector, so callers should hold on to ids
 * rather than to pointers from item(). Mouse and resize events go out as signals, and what they
 * mean is left to the receiver.
 */
#include "preview/canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

// Pointer positions are whole canvas pixels.
QPointF pointer_position(const QMouseEvent* event)
{
    // toPoint() rounds to the nearest pixel: (10.6, 4.2) becomes (11, 4).
    return QPointF(event->position().toPoint());
}

} // namespace

Canvas::Canvas(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

Canvas::ItemId Canvas::create_picture(
    QPointF top_left, const QImage& picture, QSizeF size, const QString& tag)
{
    return add(tag, Picture { top_left, picture, size });
}

Canvas::ItemId Canvas::create_text(
    QPointF top_left, const QString& text, const QFont& font, const QColor& color)
{
    return add({}, Text { top_left, text, font, color });
}

Canvas::ItemId Canvas::create_rectangle(QPointF corner, QPointF opposite, const Outline& outline)
{
    return add({}, Rectangle { corner, opposite, outline });
}

Canvas::ItemId Canvas::add(QString tag, std::variant<Picture, Text, Rectangle> shape)
{
    // Ids count up and are not reused after a deletion, so a stale id matches nothing instead of a
    // newer item.
    items_.push_back({ next_id_++, std::move(tag), std::move(shape) });
    update();
    return items_.back().id;
}

// An unknown id, or one that belongs to a picture or a text, is ignored.
void Canvas::move_rectangle(ItemId id, QPointF corner, QPointF opposite)
{
    if (Item* item = find(id)) {
        if (auto* rectangle = std::get_if<Rectangle>(&item->shape)) {
            rectangle->corner = corner;
            rectangle->opposite = opposite;
            update();
        }
    }
}

void Canvas::delete_item(ItemId id)
{
    std::erase_if(items_, [id](const Item& item) { return item.id == id; });
    update();
}

void Canvas::delete_tagged(const QString& tag)
{
    // Texts and rectangles are stored with an empty tag; without the isEmpty() test, an empty
    // argument would delete them all.
    std::erase_if(
        items_, [&tag](const Item& item) { return !item.tag.isEmpty() && item.tag == tag; });
    update();
}

void Canvas::raise_item(ItemId id)
{
    const auto at = std::find_if(
        items_.begin(), items_.end(), [id](const Item& item) { return item.id == id; });
    // Rotating by one moves the item to the end and keeps the order of the others: raising 1 in 1,
    // 2, 3 gives 2, 3, 1.
    if (at != items_.end())
        std::rotate(at, at + 1, items_.end());
    update();
}

const Canvas::Item* Canvas::item(ItemId id) const
{
    const auto at = std::find_if(
        items_.begin(), items_.end(), [id](const Item& item) { return item.id == id; });
    return at == items_.end() ? nullptr : &*at;
}

Canvas::Item* Canvas::find(ItemId id)
{
    // The cast is sound because this function runs on a non-const canvas, whose items are not
    // const either.
    return const_cast<Item*>(std::as_const(*this).item(id));
}

void Canvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (const Item& item : items_)
        std::visit([&](const auto& shape) { paint(painter, shape); }, item.shape);
}

void Canvas::paint(QPainter& painter, const Picture& picture)
{
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(picture.top_left, picture.size), picture.image);
}

void Canvas::paint(QPainter& painter, const Text& text)
{
    painter.setFont(text.font);
    painter.setPen(text.color);
    painter.drawText(
        QRectF(text.top_left, QSizeF(width(), height())), Qt::AlignLeft | Qt::AlignTop, text.text);
}

void Canvas::paint(QPainter& painter, const Rectangle& rectangle)
{
    const Outline& outline = rectangle.outline;
    // Flat caps, so each dash is exactly as long as asked.
    QPen pen(outline.color, outline.width, Qt::SolidLine, Qt::FlatCap);
    if (!outline.dashes.isEmpty()) {
        // Qt counts dashes in line widths.
        QVector<qreal> pattern;
        // With a width of 2, dashes of 6 and 3 pixels become 3 and 1.5. The width must not be 0
        // here.
        for (qreal length : outline.dashes)
            pattern.push_back(length / outline.width);
        pen.setDashPattern(pattern);
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A rectangle dragged up or to the left has its corners swapped; normalized() makes its width
    // and height positive again.
    painter.drawRect(QRectF(rectangle.corner, rectangle.opposite).normalized());
}

void Canvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit pressed(pointer_position(event));
}

void Canvas::mouseMoveEvent(QMouseEvent* event)
{
    // A move event has no button of its own, so the test is on the buttons held down.
    if (event->buttons() & Qt::LeftButton)
        emit dragged(pointer_position(event));
}

void Canvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (ending_double_click_) {
        ending_double_click_ = false;
        return;
    }
    emit released(pointer_position(event));
}

// Qt delivers a double-click as press, release, double-click, release. The first pair has already
// been signalled as an ordinary click; the flag makes mouseReleaseEvent swallow the last release,
// which a receiver would otherwise take for the end of a drag.
void Canvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    ending_double_click_ = true;
    emit double_clicked(pointer_position(event));
}

void Canvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized();
}
