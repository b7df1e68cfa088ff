#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QVector>
#include <QWidget>

#include <optional>
#include <variant>
#include <vector>

class QPainter;

// A drawing surface holding items (pictures, texts, rectangle outlines) painted in stacking order,
// bottom first. Its coordinates are the widget's own pixels. It signals presses, drags and
// releases of the primary button, at whole canvas pixels, and its size changes.
class Canvas : public QWidget
{
    Q_OBJECT

public:
    using ItemId = int;

    struct Outline
    {
        QColor color;
        int width = 1;
        QVector<qreal> dashes; // drawn and left out, in pixels
    };

    struct Picture
    {
        QPointF top_left;
        QImage image; // may hold more pixels than its logical size, for scaled screens
        QSizeF size; // in canvas pixels
    };
    struct Text
    {
        QPointF top_left;
        QString text;
        QFont font;
        QColor color;
    };
    struct Rectangle
    {
        QPointF corner;
        QPointF opposite;
        Outline outline;
    };

    struct Item
    {
        ItemId id = 0;
        QString tag;
        std::variant<Picture, Text, Rectangle> shape;

        template <typename Shape> const Shape* as() const { return std::get_if<Shape>(&shape); }
    };

    explicit Canvas(QWidget* parent = nullptr);

    ItemId create_picture(QPointF top_left, const QImage& picture, QSizeF size, const QString& tag);
    ItemId create_text(
        QPointF top_left, const QString& text, const QFont& font, const QColor& color);
    ItemId create_rectangle(QPointF corner, QPointF opposite, const Outline& outline);
    void move_rectangle(ItemId id, QPointF corner, QPointF opposite);
    void delete_item(ItemId id);
    void delete_tagged(const QString& tag);
    void raise_item(ItemId id);

    const Item* item(ItemId id) const;
    const std::vector<Item>& items() const { return items_; } // bottom first

signals:
    void pressed(QPointF point);
    void dragged(QPointF point);
    void released(QPointF point);
    // A double-click; the release that ends it is not signalled.
    void double_clicked(QPointF point);
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ItemId add(QString tag, std::variant<Picture, Text, Rectangle> shape);
    void paint(QPainter& painter, const Picture& picture);
    void paint(QPainter& painter, const Text& text);
    void paint(QPainter& painter, const Rectangle& rectangle);
    Item* find(ItemId id);

    std::vector<Item> items_;
    ItemId next_id_ = 1;
    bool ending_double_click_ = false; // the next release ends a double-click
};
