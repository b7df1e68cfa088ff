// The window on the screen it starts on: inside the screen's available area, every control
// visible. CTest runs these on a 1920 x 1080 and a 1366 x 768 screen at 100 % to 200 %.
#include "gui_fixture.h"

#include "app/window_geometry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>

#include <string>
#include <vector>

namespace {

// A widget's rectangle in the window's coordinates.
QRect rect_in_window(const QWidget* widget, const QWidget* window)
{
    // mapTo needs the second widget to be an ancestor of the first. The rectangle has the widget's
    // own size, so it can be compared with the window's rect() and with the rectangles of other
    // widgets.
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

class FitsTheScreen : public WindowTest
{
protected:
    // Every control the user needs, with the bands around them.
    std::vector<const QWidget*> controls()
    {
        AppProbe p = probe();
        // The listed widgets must not lie inside one another, because the overlap check below
        // compares them in pairs. The control bar is therefore absent from the list, while the
        // controls in it are present.
        return { p.open_button(), p.brightness_slider(), p.brightness_value(), p.contrast_slider(),
            p.contrast_value(), p.vectorize_button(), p.width_field(), p.height_field(),
            p.save_button(), p.status_line(), p.footer(), p.header(), p.canvas(), p.right_card() };
    }

    void expect_every_control_shown(const std::string& when)
    {
        SCOPED_TRACE(when);
        // Resize and layout events may still be queued after a change of size, and geometry read
        // before they are handled would be the old one.
        QCoreApplication::processEvents();
        const QRect window = app->rect();
        const auto shown = controls();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const QWidget* control = shown[i];
            SCOPED_TRACE(control->objectName().toStdString());
            EXPECT_TRUE(control->isVisible());
            const QRect rect = rect_in_window(control, app.get());
            EXPECT_TRUE(window.contains(rect))
                << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
            EXPECT_GT(rect.height(), 0);
            // Comparing with the earlier controls alone visits each pair once. Rectangles that
            // merely touch do not intersect, so neighbours without a gap pass.
            for (std::size_t j = 0; j < i; ++j) {
                EXPECT_FALSE(rect.intersects(rect_in_window(shown[j], app.get())))
                    << "overlaps " << shown[j]->objectName().toStdString();
            }
        }
        // Each card's picture lies inside the card, below its title.
        const auto expect_below_title
            = [&](const QWidget* card, const QWidget* title, const QWidget* picture) {
                  SCOPED_TRACE(card->objectName().toStdString());
                  const QRect card_rect = rect_in_window(card, app.get());
                  const QRect picture_rect = rect_in_window(picture, app.get());
                  EXPECT_TRUE(card_rect.contains(picture_rect))
                      << picture_rect.x() << "," << picture_rect.y() << " " << picture_rect.width()
                      << "x" << picture_rect.height();
                  // QRect::bottom() is the last row, top + height - 1: a title of 30 rows from row
                  // 0 has its bottom at 29, so a picture that starts at row 30 passes.
                  EXPECT_GE(picture_rect.top(), rect_in_window(title, app.get()).bottom());
              };
        expect_below_title(probe().named<QWidget>("left_card"),
            probe().named<QWidget>("left_title"), probe().canvas());
        for (const QLabel* picture : probe().right_images())
            expect_below_title(
                probe().right_card(), probe().named<QWidget>("right_title"), picture);
        // The status line shows its whole message.
        EXPECT_GE(probe().status_line()->width(), probe().status_line()->sizeHint().width());
    }
};

TEST_F(FitsTheScreen, TheWindowOpensInsideTheAvailableAreaWithEveryControlShown)
{
    const QRect available = app->screen()->availableGeometry();
    SCOPED_TRACE(std::to_string(available.width()) + " x " + std::to_string(available.height()));
    // frameGeometry() counts the window manager's frame, while minimumSize() is the inside alone.
    // That is why the minimum height gets an allowance added before it is compared with the
    // screen.
    const QRect frame = app->frameGeometry();
    EXPECT_TRUE(available.contains(frame)) << frame.width() << "x" << frame.height();
    EXPECT_LE(app->minimumSize().width(), available.width());
    EXPECT_LE(app->minimumSize().height() + FRAME_HEIGHT_ALLOWANCE, available.height());
    expect_every_control_shown("as it opens");

    open(photo("una.png", 1600, 1000));
    // The trace comes before the second check so that right_images() has a picture to compare with
    // its card.
    probe().vectorize();
    expect_every_control_shown("with a photo traced");

    // The photo and its trace stay in place, so the smallest and the maximized window are both
    // checked with filled panes.
    app->resize(app->minimumSize());
    expect_every_control_shown("at its minimum size");
    app->showMaximized();
    expect_every_control_shown("maximized");
}

} // namespace
