/*
 * Keeps child widgets in place relative to their parent. place() finds or creates the parent's
 * single Placer, which stores the placement, arranges the child at once and then watches both
 * widgets through event filters to arrange again.
 */
#include "placer.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// One per parent: repositions the placed children whenever the parent or their size hint changes.
class Placer : public QObject
{
public:
    explicit Placer(QWidget* parent)
        : QObject(parent)
        , parent_(parent)
    {
        parent->installEventFilter(this);
    }

    // The Placer is found among the parent's QObject children, so no separate table is needed and
    // it is destroyed with the parent.
    static Placer* of(QWidget* parent)
    {
        for (QObject* child : parent->children())
            if (auto* placer = dynamic_cast<Placer*>(child))
                return placer;
        return new Placer(parent);
    }

    void add(QWidget* child, const Placement& placement)
    {
        // Placing a child again replaces its old entry; entries of destroyed children go at the
        // same time.
        std::erase_if(placed_,
            [child](const auto& entry) { return entry.first == child || entry.first.isNull(); });
        placed_.emplace_back(child, placement);
        child->installEventFilter(this);
        arrange(child, placement);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto type = event->type();
        if (watched == parent_
            && (type == QEvent::Resize || type == QEvent::LayoutRequest || type == QEvent::Show))
            arrange_all();
        else if (type == QEvent::LayoutRequest || type == QEvent::FontChange)
            arrange_all();
        // The filter only observes: returning false lets the event reach its widget.
        return false;
    }

private:
    void arrange_all()
    {
        for (const auto& [child, placement] : placed_)
            if (child)
                arrange(child, placement);
    }

    // With a parent 960 wide, relx 0.5, anchor_x 0.5 and a hint 200 wide, left is 480 - 100 = 380.
    void arrange(QWidget* child, const Placement& p) const
    {
        const QSize hint = child->sizeHint().expandedTo(child->minimumSize());
        const int width = p.relwidth ? static_cast<int>(std::lround(*p.relwidth * parent_->width()))
                                     : hint.width();
        const int height = hint.height();
        const double left = p.relx * parent_->width() + p.x - p.anchor_x * width;
        const double top = p.rely * parent_->height() + p.y - p.anchor_y * height;
        child->setGeometry(
            static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)), width, height);
    }

    QWidget* parent_;
    std::vector<std::pair<QPointer<QWidget>, Placement>> placed_;
};

} // namespace

// The child must already have a parent widget, whose children are searched here.
void place(QWidget* child, const Placement& placement)
{
    Placer::of(child->parentWidget())->add(child, placement);
}
