#pragma once

#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QWidget>

#include <optional>

// The left pane's drawing area: a hint until there is a picture, then the picture's screen copy
// where the pane placed it, and over it the selection's outline. It paints what it is given, in
// its own logical pixels, and says where the primary button was pressed, dragged, released and
// double-clicked, at whole pixels, and when its size changes.
class PictureView : public QWidget
{
    Q_OBJECT

public:
    explicit PictureView(QWidget* parent = nullptr);

    // The picture in place of the hint, which does not come back; its image may hold more pixels
    // than its place, for scaled screens.
    void show_picture(const QImage& picture, const QRectF& place);
    // The outline's two corners; none to draw no outline.
    void show_outline(std::optional<QRectF> outline);

    bool shows_hint() const { return picture_.isNull(); }
    const QImage& picture() const { return picture_; }
    const QRectF& picture_place() const { return picture_place_; }
    const std::optional<QRectF>& outline() const { return outline_; }

signals:
    void pressed(QPoint point);
    void dragged(QPoint point);
    void released(QPoint point);
    // A double-click; the release that ends it is not signalled.
    void double_clicked(QPoint point);
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage picture_;
    QRectF picture_place_;
    std::optional<QRectF> outline_;
    bool ending_double_click_ = false; // the next release ends a double-click
};
