// The window's arrangement: fixed bands, the control row's order and sizes, the header's logo.
#include "gui_fixture.h"

#include "app/logo.h"
#include "app/qt_path.h"
#include "widgets/look.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

using Layout = WindowTest;

// A widget's rectangle in another widget's coordinates.
QRect rect_in(const QWidget* widget, const QWidget* ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// The text must match exactly, trailing spaces included. The first match among the descendants is
// returned, and nullptr when there is none, which callers check or compare against.
QLabel* label_with_text(const QWidget* parent, const QString& text)
{
    for (QLabel* label : parent->findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

TEST_F(Layout, FixedBandsKeepTheirHeightAndTheMainAreaTakesTheRest)
{
    // The smallest size comes first and again last, so the bands are also checked when the window
    // shrinks back after growing.
    const QSize sizes[] = { { 960, 620 }, { 1400, 1000 }, { 1000, 700 }, { 960, 620 } };
    for (const QSize& size : sizes) {
        app->resize(size);
        QCoreApplication::processEvents();
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        EXPECT_EQ(probe().header()->height(), 80);
        EXPECT_EQ(probe().control_bar()->height(), 82);
        EXPECT_EQ(probe().footer()->height(), 26);
        // At 960 x 620 the main area gets 620 - 80 - 82 - 26 = 432 pixels. The control bar then
        // starts at 512 and the footer at 594.
        EXPECT_EQ(probe().main_area()->height(), size.height() - 80 - 82 - 26);
        EXPECT_EQ(probe().header()->y(), 0);
        EXPECT_EQ(probe().main_area()->y(), 80);
        EXPECT_EQ(probe().control_bar()->y(), size.height() - 26 - 82);
        EXPECT_EQ(probe().footer()->y(), size.height() - 26);
        for (const QWidget* band :
            { probe().header(), probe().main_area(), probe().control_bar(), probe().footer() })
            EXPECT_EQ(band->width(), size.width());
    }
}

TEST_F(Layout, ControlsHaveTheirSizes)
{
    for (const QPushButton* button :
        { probe().open_button(), probe().vectorize_button(), probe().save_button() })
        EXPECT_EQ(button->size(), QSize(100, 32)) << button->text().toStdString();
    for (const QSlider* slider : { probe().brightness_slider(), probe().contrast_slider() })
        EXPECT_EQ(slider->width(), 80);
    for (const QLabel* value : { probe().brightness_value(), probe().contrast_value() }) {
        EXPECT_EQ(value->width(), 38);
        EXPECT_EQ(value->font().family(), make_font(FONT_MONO).family());
    }
    for (const QLineEdit* entry : { probe().width_field(), probe().height_field() }) {
        EXPECT_EQ(entry->size(), QSize(60, 30));
        // alignment() may carry a vertical flag as well, so the horizontal one is masked out
        // before comparing.
        EXPECT_EQ(entry->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    }
    EXPECT_EQ(probe().open_button()->font().pixelSize(), 12);
    EXPECT_TRUE(probe().open_button()->font().bold());
}

TEST_F(Layout, RowOneRunsInOrderFromTheLeftAndEndsTwentyPixelsFromTheEdge)
{
    const QWidget* bar = probe().control_bar();
    // The captions are found by their text, so a changed caption gives a null entry here, and the
    // ASSERT_NE in the loop stops the test before it is used.
    const std::vector<const QWidget*> order = {
        probe().open_button(),
        label_with_text(bar, "Brillantor"),
        probe().brightness_slider(),
        probe().brightness_value(),
        label_with_text(bar, "Contrast"),
        probe().contrast_slider(),
        probe().contrast_value(),
        probe().vectorize_button(),
        label_with_text(bar, "Res.:"),
        probe().width_field(),
        label_with_text(bar, "x"),
        probe().height_field(),
        label_with_text(bar, "px"),
        probe().save_button(),
    };
    // Holds the x just past the previous widget. It is built from left + width because
    // QRect::right() is one less than that. Equal values pass, so widgets may touch but not
    // overlap or change places.
    int previous_right = 0;
    for (const QWidget* widget : order) {
        ASSERT_NE(widget, nullptr);
        const QRect rect = rect_in(widget, bar);
        EXPECT_GE(rect.left(), previous_right) << widget->metaObject()->className();
        // In a bar 82 pixels high the row's centre line is at 0.28 * 82 = 22.96. The tolerance of
        // 1.5 lets whole-pixel centres of 22, 23 and 24 through, since widgets of odd and even
        // heights cannot share one exact centre.
        EXPECT_NEAR(rect.center().y(), 0.28 * bar->height(), 1.5);
        previous_right = rect.left() + rect.width();
    }
    EXPECT_EQ(rect_in(probe().open_button(), bar).left(), 16);
    // The 100 is the button's width, checked in ControlsHaveTheirSizes. In a bar 960 wide the
    // button starts at 840 and ends at 940.
    EXPECT_EQ(rect_in(probe().save_button(), bar).left() + 100, bar->width() - 20);
    // What remains between the button and the slider after taking off the caption's width is the
    // sum of the gaps on both sides of it. The test fixes that sum, 18, and not how it is split.
    EXPECT_EQ(rect_in(probe().brightness_slider(), bar).left()
            - (rect_in(probe().open_button(), bar).left() + 100)
            - label_with_text(bar, "Brillantor")->width(),
        14 + 4);
    EXPECT_EQ(rect_in(probe().save_button(), bar).left()
            - (rect_in(label_with_text(bar, "px"), bar).left()
                + label_with_text(bar, "px")->width()),
        10);
}

// Nothing inside the control bar paints over its 1-pixel border, the slider groups included.
TEST_F(Layout, ControlBarBorderRunsUnbrokenAllRound)
{
    open(photo("una.png"));
    QWidget* bar = probe().control_bar();
    // grab() renders the bar with its children, so a child that paints on the outermost pixels
    // shows up in the picture.
    const QImage picture = bar->grab().toImage();
    const QColor border(BORDER_COLOUR);
    // The picture is measured in device pixels. At a ratio of 2 a bar 960 wide gives 1920 columns,
    // and the failure messages divide by the ratio to name the place in the bar's own coordinates.
    const double ratio = picture.devicePixelRatio();
    const int last_x = picture.width() - 1;
    const int last_y = picture.height() - 1;
    // The loops run over the corners too, so this border must be square-cornered. ASSERT stops at
    // the first wrong pixel instead of reporting a whole row.
    for (int x = 0; x <= last_x; ++x) {
        ASSERT_EQ(picture.pixelColor(x, 0), border) << "top, x " << x / ratio;
        ASSERT_EQ(picture.pixelColor(x, last_y), border) << "bottom, x " << x / ratio;
    }
    for (int y = 0; y <= last_y; ++y) {
        ASSERT_EQ(picture.pixelColor(0, y), border) << "left, y " << y / ratio;
        ASSERT_EQ(picture.pixelColor(last_x, y), border) << "right, y " << y / ratio;
    }
}

TEST_F(Layout, StatusLineGrowsLeftwardFromItsRightEdge)
{
    const QWidget* bar = probe().control_bar();
    for (const char* text : { "  a.png", "  una foto amb un nom molt llarg de veritat.jpeg" }) {
        // A short and a long text must end at the same x, 16 pixels from the bar's right edge, so
        // a longer message moves the left edge alone. The vertical centre is expected near 0.78 *
        // 82 = 63.96.
        probe().status_line()->setText(text);
        QCoreApplication::processEvents();
        const QRect rect = rect_in(probe().status_line(), bar);
        EXPECT_EQ(rect.left() + rect.width(), bar->width() - 16) << text;
        EXPECT_NEAR(rect.top() + rect.height() / 2.0, 0.78 * bar->height(), 1) << text;
    }
}

TEST_F(Layout, CardsFooterAndHeaderTexts)
{
    EXPECT_NE(label_with_text(app.get(), "ORIGINAL  |  MONOCROM"), nullptr);
    EXPECT_NE(label_with_text(app.get(), "VECTORIAL  |  SVG"), nullptr);
    EXPECT_NE(label_with_text(app.get(), "Plumvera"), nullptr);
    EXPECT_EQ(label_with_text(app.get(), "Plumvera")->font().pixelSize(), 36);
    EXPECT_NE(label_with_text(app.get(), "Versio 1.1.0     "), nullptr);
    // Compares pointers: the label found by its text inside the right card must be the very one
    // the probe calls the hint.
    EXPECT_EQ(label_with_text(probe().right_card(), QString::fromUtf8("El SVG apareixerà aqui")),
        probe().right_hint());
    const QLabel* footer = probe().footer()->findChild<QLabel*>();
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->text().startsWith(QString::fromUtf8("Ver. 1.1.0  \u00b7  ")));
    // Four separators mean five parts in the footer. The one that follows the version number above
    // is among the four.
    EXPECT_EQ(footer->text().count(QString::fromUtf8("  \u00b7  ")), 4);
}

TEST(Header, ShowsTheLogoAtSixtyPixelsHighOrTheNameInstead)
{
    // The logo compiled into the program, 400 x 150, whatever folder the program starts in.
    plumvera::testing::TempDir folder;
    WorkingFolder here(folder.path());
    {
        App window { FileDialogs {} };
        const QLabel* logo = AppProbe { window }.logo();
        EXPECT_EQ(logo->pixmap().deviceIndependentSize(), QSizeF(160, 60));
        EXPECT_TRUE(logo->text().isEmpty());
    }
    // A logo that cannot be read is passed over, and the header shows the name instead.
    EXPECT_FALSE(load_logo(to_qstring(folder / "missing.png"), 1).has_value());
    plumvera::testing::write_text(folder / "unreadable.png", "an unreadable logo is passed over");
    EXPECT_FALSE(load_logo(to_qstring(folder / "unreadable.png"), 1).has_value());
    const std::unique_ptr<QLabel> name(logo_label(to_qstring(folder / "unreadable.png"), 1));
    EXPECT_EQ(name->text(), "TERVASK");
    EXPECT_TRUE(name->font().bold());
    EXPECT_EQ(name->font().pixelSize(), 22);
    // Scaled to 60 logical pixels high, with the screen's pixels in them.
    cv::imwrite(
        (folder / "wide.png").string(), cv::Mat(300, 800, CV_8UC4, cv::Scalar(40, 120, 60, 255)));
    for (const double ratio : { 1.0, 1.5, 2.0 }) {
        const auto logo = load_logo(to_qstring(folder / "wide.png"), ratio);
        ASSERT_TRUE(logo.has_value()) << ratio;
        EXPECT_EQ(logo->deviceIndependentSize(), QSizeF(160, 60)) << ratio;
        EXPECT_EQ(logo->height(), std::lround(60 * ratio)) << ratio;
        EXPECT_EQ(logo->toImage().pixelColor(80 * ratio, 30 * ratio), QColor(60, 120, 40)) << ratio;
    }
}

} // namespace
