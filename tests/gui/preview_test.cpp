// The preview panes and the crop selection, driven with the pointer on the real view.
#include "gui_fixture.h"
#include "hostile_files.h"

#include "core/value_text.h"
#include "document/output_size.h"
#include "tone/tone_proposal.h"
#include "tone/working_image.h"
#include "trace/signature_box.h"
#include "trace/trace.h"
#include "widgets/look.h"

#include <QLabel>
#include <QTest>

#include <cmath>

using plumvera::testing::read_text;

namespace {

class Preview : public WindowTest
{
protected:
    // The pointer passes through the midpoint, so the canvas handles a movement before the final
    // one, as in a real drag. The points are in canvas coordinates.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(probe().canvas(), Qt::LeftButton, {}, from);
        QTest::mouseMove(probe().canvas(), (from + to) / 2);
        QTest::mouseMove(probe().canvas(), to);
        QTest::mouseRelease(probe().canvas(), Qt::LeftButton, {}, to);
    }

    // The selection's outline as drawn: a rectangle between two canvas corners.
    QRectF drawn_outline() { return probe().selection_outline()->normalized(); }

    // The events have to be handled here, because the new layout and the remapped selection do not
    // exist until the resize reaches the panes.
    void resize_window(int width, int height)
    {
        app->resize(width, height);
        QCoreApplication::processEvents();
    }
};

TEST_F(Preview, LeftPaneShowsTheWorkingImageFittedAndCentred)
{
    open(photo("una.png", 3000, 2000));
    const PictureView* canvas = probe().canvas();
    const plumvera::Thumbnail expected
        = plumvera::place_left_thumbnail({ 3000, 2000 }, { canvas->width(), canvas->height() });
    EXPECT_EQ(probe().picture_offset(), expected.offset);
    EXPECT_EQ(probe().picture_size(), expected.size);
    ASSERT_FALSE(canvas->picture().isNull());
    EXPECT_EQ(canvas->picture_place(),
        QRectF(expected.offset.x, expected.offset.y, expected.size.width, expected.size.height));
}

// A double-click on the picture selects the box around the signature, as if it had been dragged:
// the outline, the crop box, the fields' proportions and the trace follow it, and the sliders move
// to the offsets proposed from the box; Esc drops it, and a drag draws another, the sliders kept.
TEST_F(Preview, DoubleClickSelectsTheSignatureAndEscDropsIt)
{
    cv::Mat bgr;
    cv::cvtColor(plumvera::testing::desk_photo(1200, 900, 2), bgr, cv::COLOR_RGB2BGR);
    cv::imwrite((folder / "escriptori.png").string(), bgr);
    open(path("escriptori.png"));
    // Sliders moved away from the proposal first: the double-click must bring them to the box's.
    probe().move_slider(probe().brightness_slider(), 30);
    const plumvera::CropBox expected
        = plumvera::signature_box(plumvera::ink_levels_bitmap(probe().working_image()));
    ASSERT_LT(expected.width(), 1200 * 3 / 4) << "the desk photo's signature is not found";

    const plumvera::ToneOffsets for_box
        = plumvera::propose_offsets_for_box(probe().tone_source(), expected);
    ASSERT_NE(for_box.brightness, 30);

    const QPoint middle(probe().canvas()->width() / 2, probe().canvas()->height() / 2);
    QTest::mouseDClick(probe().canvas(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(probe().crop_box(), expected);
    // The sliders move to the offsets proposed from the box, and the picture with them.
    EXPECT_EQ(probe().brightness_value()->text().toStdString(),
        plumvera::signed_value_text(for_box.brightness));
    EXPECT_EQ(
        cv::norm(probe().working_image(),
            plumvera::working_image(probe().tone_source(), for_box.brightness, for_box.contrast),
            cv::NORM_INF),
        0);
    EXPECT_TRUE(probe().selection_outline().has_value());
    const plumvera::OutputSize proposed
        = *plumvera::proposed_output_size(expected.width(), expected.height());
    EXPECT_EQ(probe().height_field()->text().toInt(), proposed.height);
    probe().vectorize();
    EXPECT_EQ(
        probe().traced_polygons(), plumvera::trace(probe().working_image(), expected).polygons);

    // After a resize the box is the same, as for a dragged selection.
    resize_window(app->width() - 60, app->height() - 40);
    EXPECT_EQ(probe().crop_box(), expected);

    QTest::keyClick(app.get(), Qt::Key_Escape);
    EXPECT_FALSE(probe().crop_box().has_value());
    EXPECT_FALSE(probe().selection_outline().has_value());
    drag({ 40, 40 }, { 120, 100 });
    EXPECT_TRUE(probe().crop_box().has_value());
    EXPECT_NE(probe().crop_box(), expected);
    EXPECT_EQ(probe().brightness_value()->text().toStdString(),
        plumvera::signed_value_text(for_box.brightness));
}

// A double-click on a page of hairlines, ink no trace takes, is refused before the box is looked
// for: the status line says so in the trace's own words, and the selection stays as it was.
TEST_F(Preview, DoubleClickOnInkNoTraceTakesSaysSoAndKeepsTheSelection)
{
    for (const auto& page : plumvera::testing::long_outline_pages(3000))
        if (page.name.starts_with("hairlines-0-gap1"))
            cv::imwrite((folder / "ratlles.png").string(), page.picture);
    open(path("ratlles.png"));
    drag({ 40, 40 }, { 120, 100 });
    const auto dragged = probe().crop_box();
    ASSERT_TRUE(dragged.has_value());

    const QPoint middle(probe().canvas()->width() / 2, probe().canvas()->height() / 2);
    QTest::mouseDClick(probe().canvas(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(probe().status_line()->text().trimmed(),
        QStringLiteral("Massa traços per a una signatura: seleccioneu només la signatura o aclariu "
                       "la imatge"));
    EXPECT_EQ(probe().crop_box(), dragged);
}

TEST_F(Preview, HintNeverComesBack)
{
    EXPECT_TRUE(probe().shows_canvas_hint());
    open(photo("una.png"));
    EXPECT_FALSE(probe().shows_canvas_hint());
    probe().move_slider(probe().brightness_slider(), 10);
    resize_window(1200, 800);
    open(photo("dues.png"));
    EXPECT_FALSE(probe().shows_canvas_hint());
    EXPECT_FALSE(probe().canvas()->picture().isNull());
}

TEST_F(Preview, PressBeforeAnyImageDoesNothing)
{
    drag({ 20, 20 }, { 200, 150 });
    EXPECT_FALSE(probe().selection_outline().has_value());
    EXPECT_FALSE(probe().selection().has_value());
    EXPECT_EQ(probe().height_field()->text(), "400");
}

TEST_F(Preview, ShortDragsLeaveNoSelectionAndResetTheFields)
{
    open(photo("una.png", 3000, 2000));
    const QPoint inside(probe().picture_offset().x + 20, probe().picture_offset().y + 20);
    const QPoint moves[] = { { 0, 0 }, { 4, 50 }, { 50, 4 }, { -4, -40 } };
    for (const QPoint& move : moves) {
        probe().width_field()->setText("1");
        probe().height_field()->setText("1");
        drag(inside, inside + move);
        EXPECT_FALSE(probe().selection_outline().has_value());
        EXPECT_FALSE(probe().selection().has_value());
        EXPECT_EQ(probe().width_field()->text(), "1000");
        EXPECT_EQ(probe().height_field()->text(), "667");
    }
}

TEST_F(Preview, DragSelectsABoxThatFieldsAndTraceFollow)
{
    open(photo("una.png", 3000, 2000));
    const plumvera::Point origin = probe().picture_offset();
    drag({ origin.x + 10, origin.y + 10 }, { origin.x + 110, origin.y + 40 });

    // Outlined where it was dragged, over the picture, in the outline's colour dashed 6 and 3.
    ASSERT_TRUE(probe().selection_outline().has_value());
    EXPECT_EQ(drawn_outline(), QRectF(origin.x + 10, origin.y + 10, 100, 30));
    const QImage screen = probe().canvas()->grab().toImage();
    const int ratio = static_cast<int>(std::lround(screen.devicePixelRatio()));
    const QColor outline_colour(SELECTION_OUTLINE_COLOUR);
    std::string top_edge;
    for (int x = origin.x + 10; x < origin.x + 28; ++x)
        top_edge
            += screen.pixelColor(x * ratio, (origin.y + 10) * ratio) == outline_colour ? '-' : ' ';
    EXPECT_EQ(top_edge, "------   ------   ");
    EXPECT_NE(screen.pixelColor((origin.x + 60) * ratio, (origin.y + 25) * ratio), outline_colour);

    const auto box = probe().crop_box();
    ASSERT_TRUE(box.has_value());
    const auto proposal = plumvera::proposed_output_size(box->width(), box->height());
    EXPECT_EQ(probe().width_field()->text(), QString::number(proposal->width));
    EXPECT_EQ(probe().height_field()->text(), QString::number(proposal->height));

    probe().vectorize();
    EXPECT_EQ(probe().traced_area(), cv::Size(box->width(), box->height()));
    EXPECT_EQ(probe().traced_polygons(), plumvera::trace(probe().working_image(), box).polygons);
}

TEST_F(Preview, SelectionSurvivesAHundredResizes)
{
    open(photo("una.png", 4000, 3000));
    const plumvera::Point origin = probe().picture_offset();
    drag({ origin.x + 33, origin.y + 21 }, { origin.x + 187, origin.y + 143 });
    const auto drawn = probe().crop_box();
    ASSERT_TRUE(drawn.has_value());
    const QString width = probe().width_field()->text();
    const QString height = probe().height_field()->text();
    for (int step = 0; step < 100; ++step) {
        resize_window(960 + (step * 29) % 500, 620 + (step * 17) % 300);
        ASSERT_EQ(probe().crop_box(), drawn) << "after resize " << step;
    }
    resize_window(960, 620);
    EXPECT_EQ(probe().crop_box(), drawn);
    EXPECT_EQ(probe().width_field()->text(), width); // a resize leaves the fields alone
    EXPECT_EQ(probe().height_field()->text(), height);
    EXPECT_EQ(probe().selection(), drawn);
}

TEST_F(Preview, SelectionPastTheEdgeSitsOnTheEdgeAfterAResize)
{
    open(photo("una.png", 3000, 2000));
    const plumvera::Point origin = probe().picture_offset();
    const plumvera::Size size = probe().picture_size();
    drag({ origin.x + 20, origin.y + 20 },
        { origin.x + size.width + 6, origin.y + size.height + 6 });
    EXPECT_EQ(probe().crop_box()->x1, 3000);
    EXPECT_EQ(probe().crop_box()->y1, 2000);
    resize_window(1100, 700);
    ASSERT_TRUE(probe().selection_outline().has_value());
    EXPECT_DOUBLE_EQ(
        drawn_outline().right(), probe().picture_offset().x + probe().picture_size().width);
    EXPECT_DOUBLE_EQ(
        drawn_outline().bottom(), probe().picture_offset().y + probe().picture_size().height);
}

TEST_F(Preview, SelectionOutsideThePictureMeansTheWholeImage)
{
    open(photo("una.png", 300, 1000)); // tall: blank canvas on both sides
    const plumvera::Point origin = probe().picture_offset();
    ASSERT_GT(origin.x, 40);
    drag({ 2, 10 }, { origin.x - 10, 100 });
    // The outline stays where it was drawn, held to the picture: on its left edge.
    ASSERT_TRUE(probe().selection_outline().has_value());
    EXPECT_EQ(drawn_outline().left(), origin.x);
    EXPECT_EQ(drawn_outline().width(), 0);
    EXPECT_EQ(drawn_outline().bottom(), 100);
    EXPECT_FALSE(probe().crop_box().has_value());
    EXPECT_EQ(probe().height_field()->text(), "3333");
    probe().vectorize();
    EXPECT_EQ(probe().traced_area(), cv::Size(300, 1000));
}

TEST_F(Preview, RightPaneShowsTheBitmapAtFiftyFivePerCent)
{
    open(photo("una.png", 3000, 2000));
    probe().vectorize();
    ASSERT_EQ(probe().right_images().size(), 1u);
    const QLabel* label = probe().right_images().front();
    const QFrame* card = probe().right_card();
    // The title's height is passed along because on a short card it decides where the band for the
    // picture begins.
    const plumvera::Size fitted = plumvera::fit_right_picture({ 3000, 2000 },
        { card->width(), card->height() }, probe().app.right_pane().title()->sizeHint().height());
    EXPECT_EQ(label->pixmap().deviceIndependentSize().toSize(), QSize(fitted.width, fitted.height));
    EXPECT_NEAR(label->x() + label->width() / 2.0, card->width() / 2.0, 1);
    // The band begins a tenth down the card and ends at its bottom, so its middle is (0.1 + 1) / 2
    // = 0.55 of the height.
    EXPECT_NEAR(label->y() + label->height() / 2.0, card->height() * 0.55, 1);
}

// The card's 1-pixel border, away from its rounded corners, is whole: nothing inside paints
// over it.
void expect_border_whole(QWidget* card)
{
    constexpr int CORNER = 10; // the 8-pixel radius and a little more
    const QImage picture = card->grab().toImage();
    const QColor border(BORDER_COLOUR);
    // The picture is in device pixels, so the corner to leave out grows with the ratio: at 2 the
    // loops start at pixel 20 and stop 20 before the end.
    const int ratio = static_cast<int>(std::lround(picture.devicePixelRatio()));
    const int last_x = picture.width() - 1;
    const int last_y = picture.height() - 1;
    for (int x = CORNER * ratio; x <= last_x - CORNER * ratio; ++x) {
        // ASSERT leaves this function at the first wrong pixel but not the test that called it,
        // which goes on to its next check.
        ASSERT_EQ(picture.pixelColor(x, 0), border) << "top, x " << x / ratio;
        ASSERT_EQ(picture.pixelColor(x, last_y), border) << "bottom, x " << x / ratio;
    }
    for (int y = CORNER * ratio; y <= last_y - CORNER * ratio; ++y) {
        ASSERT_EQ(picture.pixelColor(0, y), border) << "left, y " << y / ratio;
        ASSERT_EQ(picture.pixelColor(last_x, y), border) << "right, y " << y / ratio;
    }
}

// A picture's place inside its card, in the card's coordinates.
QRect picture_in_card(const QLabel* label, const QWidget* card)
{
    // The label can be larger than the picture it shows, so the picture's rectangle is built
    // around the label's centre. The label's own rectangle would count its blank margin as
    // picture.
    const QSize size = label->pixmap().deviceIndependentSize().toSize();
    const QRect cell(label->mapTo(card, QPoint(0, 0)), label->size());
    return QRect(cell.center() - QPoint(size.width() / 2, size.height() / 2), size);
}

TEST_F(Preview, PanesKeepTheirSizeAndHoldPicturesOfAnyProportions)
{
    QWidget* left_card = probe().named<QWidget>("left_card");
    QWidget* right_card = probe().right_card();

    struct Step
    {
        const char* name;
        int width;
        int height;
    };
    // Wide, tall and square pictures follow one another, and the first shape returns at the end,
    // so each shape is also shown after a different one.
    const Step steps[] = { { .name = "wide.png", .width = 1500, .height = 500 },
        { .name = "tall.png", .width = 400, .height = 1400 },
        { .name = "square.png", .width = 800, .height = 800 },
        { .name = "wide-again.png", .width = 1500, .height = 500 } };
    // A large window, then one as small as a laptop at 150 % leaves, and back: the traced
    // picture must not hold a card at its old size.
    for (const QSize window : { QSize(1400, 900), QSize(820, 560), QSize(1400, 900) })
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.name) + " in a window " + std::to_string(window.width())
                + " wide");
            resize_window(window.width(), window.height());
            // Taken after the resize and before the photo is opened, this is the size that both
            // cards must keep. A picture that pushed its card wider or taller would show in the
            // comparisons below.
            const QSize card_size = left_card->size();
            EXPECT_EQ(right_card->size(), card_size);
            open(photo(step.name, step.width, step.height));
            // Before the new photo is traced the right card still shows the last trace.
            EXPECT_EQ(left_card->size(), card_size);
            EXPECT_EQ(right_card->size(), card_size);
            probe().vectorize();
            EXPECT_EQ(left_card->size(), card_size);
            EXPECT_EQ(right_card->size(), card_size);

            ASSERT_EQ(probe().right_images().size(), 1u);
            // One pixel is taken off each side for the border, so a picture that reaches the
            // border fails although it is still inside the card.
            const QRect inner = right_card->rect().adjusted(1, 1, -1, -1);
            EXPECT_TRUE(inner.contains(picture_in_card(probe().right_images().front(), right_card)))
                << "the trace runs over the right card's border";
            const QRect thumbnail(probe().picture_offset().x, probe().picture_offset().y,
                probe().picture_size().width, probe().picture_size().height);
            // The thumbnail's place is known in canvas coordinates, so its corner is mapped to the
            // card before the two are compared.
            const QRect on_card(
                probe().canvas()->mapTo(left_card, thumbnail.topLeft()), thumbnail.size());
            EXPECT_TRUE(left_card->rect().adjusted(1, 1, -1, -1).contains(on_card));
            expect_border_whole(left_card);
            expect_border_whole(right_card);
        }
}

TEST_F(Preview, TheSelectionOutlineStaysOnThePicture)
{
    open(photo("tall.png", 400, 1400)); // blank canvas on both sides
    const plumvera::Point origin = probe().picture_offset();
    const plumvera::Size size = probe().picture_size();
    ASSERT_GT(origin.x, 20);
    // From the blank canvas on the left to past the picture's bottom right.
    drag({ origin.x - 15, origin.y + 20 },
        { origin.x + size.width + 15, origin.y + size.height + 5 });
    ASSERT_TRUE(probe().selection_outline().has_value());
    EXPECT_EQ(drawn_outline(), QRectF(origin.x, origin.y + 20, size.width, size.height - 20));
    // The crop box is trimmed to the image as well.
    ASSERT_TRUE(probe().crop_box().has_value());
    EXPECT_EQ(probe().crop_box()->x0, 0);
    EXPECT_EQ(probe().crop_box()->x1, 400);
    EXPECT_EQ(probe().crop_box()->y1, 1400);
}

} // namespace
