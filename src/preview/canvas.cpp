#include "canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

// Pointer positions are whole canvas pixels.
QPointF pointer_position(const QMouseEvent* event)
{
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

Canvas::ItemId Canvas::create_picture(QPointF top_left, const QImage& picture, const QString& tag)
{
    Item item;
    item.kind = Kind::Picture;
    item.tag = tag;
    item.first = top_left;
    item.picture = picture;
    return add(std::move(item));
}

Canvas::ItemId Canvas::create_text(
    QPointF top_left, const QString& text, const QFont& font, const QColor& color)
{
    Item item;
    item.kind = Kind::Text;
    item.first = top_left;
    item.text = text;
    item.font = font;
    item.color = color;
    return add(std::move(item));
}

Canvas::ItemId Canvas::create_rectangle(QPointF corner, QPointF opposite, const Outline& outline)
{
    Item item;
    item.kind = Kind::Rectangle;
    item.first = corner;
    item.second = opposite;
    item.outline = outline;
    return add(std::move(item));
}

Canvas::ItemId Canvas::add(Item item)
{
    item.id = next_id_++;
    items_.push_back(std::move(item));
    update();
    return items_.back().id;
}

void Canvas::move_rectangle(ItemId id, QPointF corner, QPointF opposite)
{
    if (Item* item = find(id)) {
        item->first = corner;
        item->second = opposite;
        update();
    }
}

void Canvas::delete_item(ItemId id)
{
    std::erase_if(items_, [id](const Item& item) { return item.id == id; });
    update();
}

void Canvas::delete_tagged(const QString& tag)
{
    std::erase_if(
        items_, [&tag](const Item& item) { return !item.tag.isEmpty() && item.tag == tag; });
    update();
}

void Canvas::raise_item(ItemId id)
{
    const auto at = std::find_if(
        items_.begin(), items_.end(), [id](const Item& item) { return item.id == id; });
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
    return const_cast<Item*>(std::as_const(*this).item(id));
}

void Canvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (const Item& item : items_) {
        switch (item.kind) {
        case Kind::Picture:
            painter.drawImage(item.first, item.picture);
            break;
        case Kind::Text:
            painter.setFont(item.font);
            painter.setPen(item.color);
            painter.drawText(QRectF(item.first, QSizeF(width(), height())),
                Qt::AlignLeft | Qt::AlignTop, item.text);
            break;
        case Kind::Rectangle: {
            QPen pen(item.outline.color, item.outline.width);
            if (!item.outline.dashes.isEmpty()) {
                // Qt counts dashes in line widths.
                QVector<qreal> pattern;
                for (qreal length : item.outline.dashes)
                    pattern.push_back(length / item.outline.width);
                pen.setDashPattern(pattern);
            }
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(item.first, item.second).normalized());
            break;
        }
        }
    }
}

void Canvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && on_press)
        on_press(pointer_position(event));
}

void Canvas::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && on_drag)
        on_drag(pointer_position(event));
}

void Canvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && on_release)
        on_release(pointer_position(event));
}

void Canvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (on_resize)
        on_resize();
}
