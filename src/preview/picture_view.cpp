// The left pane's drawing area: the hint or the picture, the selection's outline over it.
#include "preview/picture_view.h"

#include "widgets/look.h"

#include <QColor>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QVector>

namespace {

const QPointF HINT_CORNER(10, 10);
constexpr int OUTLINE_WIDTH = 2;
// The outline's dashes, drawn and left out, in pixels.
const QVector<qreal> OUTLINE_DASHES { 6, 3 };

// Pointer positions are whole pixels.
QPoint pointer_position(const QMouseEvent* event)
{
    return event->position().toPoint();
}

// The selection's outline, made once: a drag repaints on every move of the pointer. Flat caps, so
// each dash is exactly as long as asked; Qt counts dashes in line widths.
const QPen& outline_pen()
{
    static const QPen pen = [] {
        QPen made(QColor(SELECTION_OUTLINE_COLOUR), OUTLINE_WIDTH, Qt::SolidLine, Qt::FlatCap);
        QVector<qreal> pattern;
        for (qreal length : OUTLINE_DASHES)
            pattern.push_back(length / OUTLINE_WIDTH);
        made.setDashPattern(pattern);
        return made;
    }();
    return pen;
}

} // namespace

PictureView::PictureView(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

void PictureView::show_picture(const QImage& picture, const QRectF& place)
{
    picture_ = picture;
    picture_place_ = place;
    update();
}

void PictureView::show_outline(std::optional<QRectF> outline)
{
    outline_ = outline;
    update();
}

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (shows_hint()) {
        painter.setFont(make_font(FONT_CANVAS_HINT));
        painter.setPen(QColor(QUIET_TEXT_COLOUR));
        painter.drawText(QRectF(HINT_CORNER, QSizeF(width(), height())),
            Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Obre una foto de signatura"));
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture_place_, picture_);
    if (!outline_)
        return;
    painter.setPen(outline_pen());
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(outline_->normalized());
}

void PictureView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit pressed(pointer_position(event));
}

void PictureView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        emit dragged(pointer_position(event));
}

void PictureView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (ending_double_click_) {
        ending_double_click_ = false;
        return;
    }
    emit released(pointer_position(event));
}

void PictureView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    ending_double_click_ = true;
    emit double_clicked(pointer_position(event));
}

void PictureView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized();
}
