// Each part of the window on its own: the left pane's selection and crop box, the right pane's
// picture, the control bar's offsets, fields and wrapping.
#include "app/control_bar.h"
#include "preview/left_pane.h"
#include "preview/right_pane.h"
#include "stderr_capture.h"
#include "widgets/handler_guard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <stdexcept>
#include <utility>

namespace {

// Handlers as the window's are: one whose body fails, one that logs a failure it has shown
// from a helper, and one that runs the first inside it.
void logging_helper()
{
    log_failure("the disc is full");
}

void failing_handler()
{
    guarded([] { throw std::runtime_error("the trace failed"); });
}

void logging_handler()
{
    guarded([] { logging_helper(); });
}

void outer_handler()
{
    guarded([] {
        failing_handler();
        logging_helper();
    });
}

TEST(HandlerGuard, LabelsEachFailureWithTheHandlerItHappenedIn)
{
    StderrCapture errors;
    failing_handler();
    logging_handler();
    outer_handler();
    // Outside every handler a logged failure is labelled with the function that logs it.
    logging_helper();
    EXPECT_EQ(errors.text(),
        "plumvera: failing_handler: the trace failed\n"
        "plumvera: logging_handler: the disc is full\n"
        "plumvera: failing_handler: the trace failed\n"
        "plumvera: outer_handler: the disc is full\n"
        "plumvera: logging_helper: the disc is full\n");
}

using Selections = std::vector<std::optional<plumvera::CropBox>>;

// A left pane of 416 x 316 (a canvas of 400 x 300 inside its margins and title), recording what
// it says of its selection.
class LeftPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pane.resize(416, 340);
        pane.show();
        QCoreApplication::processEvents();
        // Connected once the pane is shown and laid out, so the list starts empty and records what
        // the test's own actions cause, in order.
        QObject::connect(&pane, &LeftPane::selection_changed,
            [this](std::optional<plumvera::CropBox> box) { said.push_back(box); });
    }

    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(pane.view(), Qt::LeftButton, {}, from);
        QTest::mouseMove(pane.view(), to);
        QTest::mouseRelease(pane.view(), Qt::LeftButton, {}, to);
    }

    LeftPane pane;
    Selections said;
};

TEST_F(LeftPaneTest, SelectsNothingBeforeAPictureIsShown)
{
    EXPECT_TRUE(pane.view()->shows_hint());
    drag({ 20, 20 }, { 200, 150 });
    EXPECT_FALSE(pane.view()->outline().has_value());
    EXPECT_FALSE(pane.selection().has_value());
    EXPECT_FALSE(pane.crop_box().has_value());
    EXPECT_TRUE(said.empty());
}

TEST_F(LeftPaneTest, AKeptSelectionIsACropBoxOfThePicturesPixels)
{
    // 800 x 600 shown at about half size in the canvas.
    pane.show_picture(cv::Mat(600, 800, CV_8UC1, cv::Scalar(200)));
    EXPECT_FALSE(pane.view()->shows_hint());
    const plumvera::Thumbnail place = pane.picture_place();
    ASSERT_LT(place.size.width, 800);
    const double scale = 800.0 / place.size.width;
    const QPoint origin(place.offset.x, place.offset.y);

    drag(origin + QPoint(10, 20), origin + QPoint(110, 70));
    ASSERT_TRUE(pane.view()->outline().has_value());
    const auto box = pane.crop_box();
    ASSERT_TRUE(box.has_value());
    // Each canvas pixel is scale image pixels each way.
    EXPECT_NEAR(box->x0, 10 * scale, 2);
    EXPECT_NEAR(box->y0, 20 * scale, 2);
    EXPECT_NEAR(box->width(), 100 * scale, 3);
    EXPECT_NEAR(box->height(), 50 * scale, 3);
    EXPECT_EQ(said, Selections { box });

    // A click without movement drops it, and so does the Esc key's drop.
    drag(origin + QPoint(50, 50), origin + QPoint(50, 50));
    EXPECT_FALSE(pane.view()->outline().has_value());
    EXPECT_FALSE(pane.crop_box().has_value());
    EXPECT_EQ(said.back(), std::nullopt);
    drag(origin + QPoint(10, 20), origin + QPoint(110, 70));
    pane.drop_selection();
    EXPECT_EQ(said, (Selections { box, std::nullopt, box, std::nullopt }));
}

TEST_F(LeftPaneTest, ASelectionFollowsThePictureWhenTheCanvasChangesSize)
{
    pane.show_picture(cv::Mat(600, 800, CV_8UC1, cv::Scalar(200)));
    const QPoint origin(pane.picture_place().offset.x, pane.picture_place().offset.y);
    drag(origin + QPoint(10, 20), origin + QPoint(110, 70));
    const auto before = pane.crop_box();
    pane.resize(616, 500);
    QCoreApplication::processEvents();
    EXPECT_GT(pane.picture_place().size.width, 500);
    // The box is the same pixels; its outline moved with the picture.
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(pane.crop_box(), before);
    const auto [corner, opposite]
        = plumvera::image_box_to_canvas(*before, pane.picture_place(), { 800, 600 });
    ASSERT_TRUE(pane.view()->outline().has_value());
    EXPECT_EQ(pane.view()->outline()->normalized(),
        QRectF(QPointF(corner.x, corner.y), QPointF(opposite.x, opposite.y)));
    EXPECT_GT(opposite.x - corner.x, 100);
}

TEST(RightPane, ShowsOneFittedPictureInPlaceOfItsHint)
{
    RightPane pane;
    pane.resize(400, 300);
    pane.show();
    QCoreApplication::processEvents();
    QLabel* picture = pane.picture();
    EXPECT_TRUE(picture->isHidden());
    EXPECT_FALSE(pane.hint()->isHidden());
    const cv::Mat bitmap(100, 400, CV_8UC1, cv::Scalar(255));
    pane.show_bitmap(bitmap);
    pane.show_bitmap(bitmap);
    // Updated in place: the same label, the only one on the card besides the title and the hint.
    EXPECT_EQ(pane.picture(), picture);
    EXPECT_EQ(pane.findChildren<QLabel*>().size(), 3);
    EXPECT_FALSE(picture->isHidden());
    EXPECT_TRUE(pane.hint()->isHidden());
    const QSize shown = picture->pixmap().deviceIndependentSize().toSize();
    EXPECT_LE(shown.width(), 400);
    EXPECT_EQ(shown.width() / shown.height(), 4);

    // Fitted again to a smaller card.
    pane.resize(200, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.picture(), picture);
    EXPECT_LE(picture->pixmap().deviceIndependentSize().width(), 200);

    // Back to the hint, and a new bitmap in the same label.
    pane.clear();
    EXPECT_TRUE(picture->isHidden());
    EXPECT_FALSE(pane.hint()->isHidden());
    pane.show_bitmap(cv::Mat(100, 100, CV_8UC1, cv::Scalar(0)));
    EXPECT_EQ(pane.picture(), picture);
    EXPECT_FALSE(picture->isHidden());
    EXPECT_EQ(pane.findChildren<QLabel*>().size(), 3);
}

TEST(ControlBar, OffsetsAreTheSlidersTruncatedAndSetQuietly)
{
    ControlBar bar;
    QSignalSpy moved(&bar, &ControlBar::offsets_changed);
    // The spy is already listening, so a count of zero afterwards shows that setting offsets from
    // code does not announce a change.
    bar.set_offsets({ -12, 40 });
    EXPECT_EQ(bar.offsets(), (plumvera::ToneOffsets { -12, 40 }));
    EXPECT_EQ(moved.count(), 0);
    auto* brightness = bar.findChild<QSlider*>(QStringLiteral("sl_bright"));
    ASSERT_NE(brightness, nullptr);
    // The slider counts hundredths. Cutting -12.9 toward zero gives -12, where rounding down would
    // give -13, so a negative value is what tells the two apart.
    brightness->setValue(-1290); // -12.9, shown and used as -12
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(bar.offsets().brightness, -12);
    EXPECT_EQ(bar.findChild<QLabel*>(QStringLiteral("lbl_bright"))->text(), "-12");
}

TEST(ControlBar, SliderPositionsTruncateTowardZero)
{
    ControlBar bar;
    auto* brightness = bar.findChild<QSlider*>(QStringLiteral("sl_bright"));
    ASSERT_NE(brightness, nullptr);
    // Slider steps are hundredths of an offset.
    const std::pair<int, int> cases[]
        = { { 90, 0 }, { -90, 0 }, { 60, 0 }, { -790, -7 }, { 3799, 37 }, { -10000, -100 } };
    for (const auto& [steps, offset] : cases) {
        brightness->setValue(steps);
        EXPECT_EQ(bar.offsets().brightness, offset) << steps;
    }
}

TEST(ControlBar, OutputSizeIsTwoWholeNumbersAboveZero)
{
    ControlBar bar;
    bar.propose_output_size({ 1000, 625 });
    EXPECT_EQ(bar.output_size(), (plumvera::OutputSize { 1000, 625 }));
    auto* width = bar.findChild<QLineEdit*>(QStringLiteral("ent_w"));
    ASSERT_NE(width, nullptr);
    // Only the width is changed. The height keeps its proposed 625, so one bad field is enough to
    // leave the bar without an output size.
    for (const char* text : { "", "0", "-5", "12.5", "mil" }) {
        width->setText(QString::fromUtf8(text));
        EXPECT_FALSE(bar.output_size().has_value()) << text;
    }
}

TEST(ControlBar, WrapsItsOutputControlsOnANarrowWindowAndBack)
{
    // As the main window does, the window sets its own minimum, below the bar's one row.
    QWidget window;
    // A layout imposes its contents' minimum on a window that has none of its own. Without this
    // line the window could not be narrowed to 500 if the bar's single row needs more, and
    // wrapping would not be reached.
    window.setMinimumSize(300, 100);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new ControlBar;
    layout->addWidget(bar);
    window.resize(960, 200);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->wrapped());
    const int one_row = bar->height();

    window.resize(500, 200);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->wrapped());
    EXPECT_GT(bar->height(), one_row);
    auto* save = bar->findChild<QPushButton*>(QStringLiteral("btn_save"));
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->isVisible());
    // The mapped point is the button's right edge, one past its last column, so 500 itself is
    // still inside the window.
    EXPECT_LE(save->mapTo(&window, QPoint(save->width(), 0)).x(), 500);

    window.resize(960, 200);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->wrapped());
    // The exact old height must return, so that no empty second row is left behind after the
    // controls move back.
    EXPECT_EQ(bar->height(), one_row);
}

} // namespace
