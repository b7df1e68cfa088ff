// The four actions driven on the real window: open, slider change, vectorize, save.
#include "gui_fixture.h"
#include "hostile_files.h"
#include "stderr_capture.h"

#include "app/status_texts.h"
#include "app/window_geometry.h"
#include "document/svg_document.h"
#include "files/image_file.h"
#include "lit_photos.h"
#include "tone/tone_proposal.h"
#include "trace/trace.h"
#include "widgets/look.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "file_size_limit.h"
#include "office_user.h"

using plumvera::testing::entries_in;
using plumvera::testing::read_text;
using plumvera::testing::write_text;

// How a failing geometry reads in a test's output.
void PrintTo(const WindowGeometry& g, std::ostream* out)
{
    *out << g.x << "," << g.y << " " << g.width << "x" << g.height << " at least "
         << g.minimum_width << "x" << g.minimum_height;
}

namespace {

// The expected rows follow one arithmetic. The window wants 960 x 620, but gives up 16 across and
// 40 down of the available area for its frame and title bar, so a smaller area shrinks it. It is
// then centred on the full screen and pushed back until the frame fits the available area.
TEST(WindowGeometryRule, CentresA960WideWindowAndKeepsItInsideSmallScreens)
{
    struct Case
    {
        const char* screen;
        // Full screen width and height first, then the available area's left, top, width and
        // height. Centring uses the first pair and fitting the rest: with a 60 wide bar on the
        // left, x is still (1366 - 960) / 2 = 203.
        ScreenArea area;
        // Position, size, then minimum size, which equals the size in these rows. At 150 % the
        // area is 911 x 485, so the window is 911 - 16 = 895 by 485 - 40 = 445. On the narrow
        // screen the width is 938 - 16 = 922, and the centred x of 39 moves to the bar's edge at
        // 62.
        WindowGeometry expected;
    };
    // Task bars of 40 device pixels at the bottom; sizes in logical pixels.
    const Case cases[] = {
        { .screen = "1920 x 1080 without a task bar",
            .area = { 1920, 1080, 0, 0, 1920, 1080 },
            .expected = { 480, 230, 960, 620, 960, 620 } },
        { .screen = "1920 x 1080",
            .area = { 1920, 1080, 0, 0, 1920, 1040 },
            .expected = { 480, 230, 960, 620, 960, 620 } },
        // 660 high: centred as 580 high, then kept inside with its 620 and the title bar.
        { .screen = "1366 x 660",
            .area = { 1366, 660, 0, 0, 1366, 660 },
            .expected = { 203, 0, 960, 620, 960, 620 } },
        { .screen = "977 x 701: 81 / 2 rounds down, the frame kept on the screen",
            .area = { 977, 701, 0, 0, 977, 701 },
            .expected = { 1, 40, 960, 620, 960, 620 } },
        { .screen = "1920 x 1080 at 175 %",
            .area = { 1097, 617, 0, 0, 1097, 594 },
            .expected = { 68, 0, 960, 554, 960, 554 } },
        { .screen = "1920 x 1080 at 200 %",
            .area = { 960, 540, 0, 0, 960, 520 },
            .expected = { 0, 0, 944, 480, 944, 480 } },
        { .screen = "1366 x 768 at 125 %",
            .area = { 1093, 614, 0, 0, 1093, 582 },
            .expected = { 66, 0, 960, 542, 960, 542 } },
        { .screen = "1366 x 768 at 150 %",
            .area = { 911, 512, 0, 0, 911, 485 },
            .expected = { 0, 0, 895, 445, 895, 445 } },
        { .screen = "1366 x 768 at 200 %",
            .area = { 683, 384, 0, 0, 683, 364 },
            .expected = { 0, 0, 667, 324, 667, 324 } },
        { .screen = "a task bar on the left",
            .area = { 1366, 768, 60, 0, 1306, 768 },
            .expected = { 203, 74, 960, 620, 960, 620 } },
        { .screen = "a task bar on the left of a narrow screen",
            .area = { 1000, 700, 62, 0, 938, 700 },
            .expected = { 62, 40, 922, 620, 922, 620 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(window_geometry(c.area), c.expected) << c.screen;
}

using Workspace = WindowTest;

TEST_F(Workspace, StartsEmpty)
{
    EXPECT_EQ(app->windowTitle(), QString::fromUtf8("TERVASK \u2014 Plumvera"));
    const QScreen* screen = app->screen();
    const WindowGeometry expected
        = window_geometry({ screen->geometry().width(), screen->geometry().height(),
            screen->availableGeometry().x(), screen->availableGeometry().y(),
            screen->availableGeometry().width(), screen->availableGeometry().height() });
    EXPECT_EQ(app->minimumSize(), QSize(expected.minimum_width, expected.minimum_height));
    EXPECT_TRUE(probe().open_button()->isEnabled());
    EXPECT_FALSE(probe().vectorize_button()->isEnabled());
    EXPECT_FALSE(probe().save_button()->isEnabled());
    EXPECT_EQ(probe().status_line()->text(), "");
    EXPECT_EQ(probe().width_field()->text(), "1000");
    EXPECT_EQ(probe().height_field()->text(), "400");
    EXPECT_EQ(probe().brightness_value()->text(), "+0");
    EXPECT_EQ(probe().contrast_value()->text(), "+0");
    EXPECT_TRUE(probe().shows_canvas_hint());
}

TEST_F(Workspace, DisabledButtonsDoNothingWhenPressed)
{
    probe().vectorize();
    probe().save_svg();
    EXPECT_EQ(probe().status_line()->text(), "");
    EXPECT_TRUE(probe().traced_polygons().empty());

    open(photo("una.png"));
    dialogs.save_answers.push_back(path("never.svg"));
    probe().save_svg(); // still disabled: nothing traced yet
    EXPECT_TRUE(dialogs.save_requests.empty());
    EXPECT_EQ(probe().status_line()->text(), "  una.png");
    EXPECT_EQ(entries_in(folder.path()), 1);
}

TEST_F(Workspace, OpenShowsTheImageAndProposesOffsetsAndSize)
{
    // A dull, flat photo (evenly lit, not dim): the proposal is far from 0, so the sliders
    // visibly move.
    cv::Mat dull(200, 300, CV_8UC3, cv::Scalar(160, 160, 160));
    cv::circle(dull, { 150, 100 }, 40, cv::Scalar(100, 100, 100), 16);
    const auto file = folder / "fosca.png";
    cv::imwrite(file.string(), dull);
    open(QString::fromStdString(file.string()));

    ASSERT_EQ(dialogs.open_requests.size(), 1u);
    EXPECT_EQ(dialogs.open_requests[0].title, "Selecciona la foto de signatura");
#ifdef PLUMVERA_TEST_HEIC
    const char* const heif_patterns = " *.heic *.heif *.hif";
#else
    const char* const heif_patterns = "";
#endif
    EXPECT_EQ(dialogs.open_requests[0].filters,
        QStringList({ QStringLiteral("Imatges (*.png *.jpg *.jpeg *.bmp *.tif *.tiff *.webp *.pnm "
                                     "*.pbm *.pgm *.ppm")
                + heif_patterns + ")",
            "Tots els arxius (*.*)" }));
    EXPECT_EQ(probe().status_line()->text(), "  fosca.png");
    EXPECT_EQ(probe().status_colour(), QColor(STATUS_INFORMATION_COLOUR));
    EXPECT_TRUE(probe().vectorize_button()->isEnabled());
    EXPECT_FALSE(probe().save_button()->isEnabled());
    // The ring at 100 on paper at 160: the cut halfway, at 130, reached with contrast 100 and
    // brightness 22.
    EXPECT_EQ(probe().brightness_slider()->value(), 22 * SLIDER_STEPS_PER_UNIT);
    EXPECT_EQ(probe().brightness_value()->text(), "+22");
    EXPECT_EQ(probe().contrast_value()->text(), "+100");
    EXPECT_EQ(probe().working_image().size(), cv::Size(300, 200));
    EXPECT_EQ(probe().width_field()->text(), "1000");
    EXPECT_EQ(probe().height_field()->text(), "667");
    EXPECT_FALSE(probe().shows_canvas_hint());
}

// The accented name has to survive three conversions: to the path that is read, to the path that
// is written, and to the text on the status line. The last check asks the file system itself, so a
// garbled name on disk cannot hide behind a correct status.
TEST_F(Workspace, NamesWithAccentsOpenAndSave)
{
    open(photo("firma d'en Joan \u00e0\u00e7\u00e9.png"));
    EXPECT_EQ(probe().status_line()->text(),
        QString::fromUtf8("  firma d'en Joan \u00e0\u00e7\u00e9.png"));
    probe().vectorize();
    save_as(path("signatura \u00f1.svg"));
    EXPECT_EQ(probe().status_line()->text(), QString::fromUtf8("  Desat: signatura \u00f1.svg"));
    EXPECT_TRUE(std::filesystem::exists(folder / "signatura \u00f1.svg"));
}

// The slider and the width are first moved off what opening proposed. Otherwise a cancelled open
// that reset them to the proposal would go unnoticed.
TEST_F(Workspace, CancelledOpenChangesNothing)
{
    open(photo("una.png"));
    probe().move_slider(probe().brightness_slider(), 12);
    probe().width_field()->setText("55");
    // Cloned because copying a cv::Mat shares its pixels; a shared copy would change along with an
    // image rewritten in place, and the comparison would still give 0.
    const cv::Mat before = probe().working_image().clone();
    // A null string plays the part of a dialog closed without a choice.
    open(QString());
    EXPECT_EQ(probe().status_line()->text(), "  una.png");
    EXPECT_EQ(probe().brightness_value()->text(), "+12");
    EXPECT_EQ(probe().width_field()->text(), "55");
    EXPECT_EQ(cv::norm(probe().working_image(), before, cv::NORM_INF), 0);
}

TEST_F(Workspace, ReopeningReplacesSlidersAndSelectionAndClearsTheTrace)
{
    open(photo("una.png", 300, 200, 1));
    probe().vectorize();
    probe().move_slider(probe().brightness_slider(), -55);
    probe().move_slider(probe().contrast_slider(), 40);
    QTest::mousePress(probe().canvas(), Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseMove(probe().canvas(), QPoint(120, 110));
    QTest::mouseRelease(probe().canvas(), Qt::LeftButton, {}, QPoint(120, 110));
    ASSERT_TRUE(probe().selection_outline().has_value());
    ASSERT_EQ(probe().right_images().size(), 1u);

    open(photo("dues.png", 200, 400, 2));
    // The sliders stand at the new photo's own proposal, whatever they stood at.
    const plumvera::ToneOffsets proposed = plumvera::propose_offsets(
        plumvera::tone_source_of_gray(plumvera::read_gray_image(folder / "dues.png")));
    EXPECT_EQ(probe().app.control_bar().offsets(), proposed);
    EXPECT_EQ(probe().brightness_slider()->value(), proposed.brightness * SLIDER_STEPS_PER_UNIT);
    EXPECT_EQ(probe().contrast_slider()->value(), proposed.contrast * SLIDER_STEPS_PER_UNIT);
    EXPECT_FALSE(probe().selection_outline().has_value());
    EXPECT_FALSE(probe().selection().has_value());
    EXPECT_EQ(probe().height_field()->text(), "2000");
    // The first photo's trace is no longer shown; the right pane is back to its hint.
    EXPECT_TRUE(probe().right_images().empty());
    EXPECT_FALSE(probe().right_hint()->isHidden());
    EXPECT_TRUE(probe().app.right_pane().bitmap().empty());
}

// The width and height of a saved document as its opening tag gives them, and its viewBox's.
struct SavedSize
{
    // The fields stay 0 when the document lacks the attribute, so a missing size fails the
    // comparison instead of leaving a stray value in it.
    int width = 0;
    int height = 0;
    int drawing_width = 0;
    int drawing_height = 0;
};

// A plain text search is enough here, because the first match of each attribute is the one wanted.
// It is no general parser: it expects double quotes and a viewBox that starts at 0 0.
SavedSize saved_size(const std::string& document)
{
    SavedSize size;
    const auto read = [&](const char* attribute, int& value) {
        const auto at = document.find(attribute);
        // std::stoi stops at the closing quote, so a width of 1000 reads as 1000 whatever follows
        // it. A value without leading digits would throw and fail the test.
        if (at != std::string::npos)
            value = std::stoi(document.substr(at + std::strlen(attribute)));
    };
    // The leading space keeps longer names that end in the same letters, such as stroke-width,
    // from matching.
    read(" width=\"", size.width);
    read(" height=\"", size.height);
    const auto box = document.find("viewBox=\"0 0 ");
    if (box != std::string::npos) {
        // 13 is the length of the text searched for, including the blank after the second 0. From
        // a box of "0 0 110 70" the stream therefore starts at 110, and reading 70 stops at the
        // quote.
        std::istringstream numbers(document.substr(box + 13));
        numbers >> size.drawing_width >> size.drawing_height;
    }
    return size;
}

// A save writes the trace of what the window shows. When the photo, the selection or the
// offsets moved on since "Vectoritzar", Save traces again first and shows the new bitmap, so the
// document's drawing, the size proposed for it and the right pane agree.
TEST_F(Workspace, SaveTracesAgainWhatTheWindowShowsNow)
{
    const auto select = [this](QPoint from, QPoint to) {
        QTest::mousePress(probe().canvas(), Qt::LeftButton, {}, from);
        QTest::mouseMove(probe().canvas(), to);
        QTest::mouseRelease(probe().canvas(), Qt::LeftButton, {}, to);
    };
    struct Case
    {
        const char* change;
        std::function<void()> before_trace;
        std::function<void()> after_trace;
    };
    const Case cases[] = {
        { .change = "another photo opened",
            .before_trace = [] {},
            .after_trace = [&] { open(photo("dues.png", 200, 400, 2)); } },
        { .change = "the selection dropped with Esc",
            .before_trace =
                [&] {
                    select({ 40, 40 }, { 150, 110 });
                },
            .after_trace = [&] { QTest::keyClick(app.get(), Qt::Key_Escape); } },
        { .change = "a new selection drawn",
            .before_trace = [] {},
            .after_trace =
                [&] {
                    select({ 30, 50 }, { 160, 120 });
                } },
        { .change = "a slider moved",
            .before_trace = [] {},
            .after_trace = [&] { probe().move_slider(probe().brightness_slider(), -40); } },
    };
    int saved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        open(photo("una.png", 300, 200, 1));
        c.before_trace();
        probe().vectorize();
        const auto before = probe().traced_polygons();
        c.after_trace();
        const std::string name = "desat" + std::to_string(saved++) + ".svg";
        save_as(path(name));

        EXPECT_EQ(probe().status_line()->text(), QString::fromStdString("  Desat: " + name));
        const auto fields = *probe().app.control_bar().output_size();
        const auto expected = plumvera::trace(probe().working_image(), probe().crop_box()).polygons;
        EXPECT_NE(expected, before);
        EXPECT_EQ(probe().traced_polygons(), expected);
        EXPECT_EQ(read_text(folder / name), probe().document_file(fields.width, fields.height));
        const SavedSize size = saved_size(read_text(folder / name));
        const cv::Mat& shown = probe().app.right_pane().bitmap();
        EXPECT_EQ(cv::Size(size.drawing_width, size.drawing_height), shown.size());
        // The size proposed belongs to this drawing: 1000 wide, as high as its proportions.
        EXPECT_EQ(size.width, 1000);
        EXPECT_NEAR(size.height, 1000.0 * shown.rows / shown.cols, 0.5);
    }
}

// With nothing changed since "Vectoritzar", Save writes that trace without tracing again.
TEST_F(Workspace, SaveWithNothingChangedWritesTheLastTrace)
{
    open(photo("una.png"));
    QTest::mousePress(probe().canvas(), Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseMove(probe().canvas(), QPoint(150, 110));
    QTest::mouseRelease(probe().canvas(), Qt::LeftButton, {}, QPoint(150, 110));
    probe().vectorize();
    const auto polygons = probe().traced_polygons();
    int traces = 0;
    image_work.before_trace = [&] { ++traces; };
    // A slider moved and back, and the window resized, leave what is shown as it was.
    const double proposed_contrast
        = probe().contrast_slider()->value() / static_cast<double>(SLIDER_STEPS_PER_UNIT);
    probe().move_slider(probe().contrast_slider(), proposed_contrast - 30);
    probe().move_slider(probe().contrast_slider(), proposed_contrast);
    app->resize(app->width() + 37, app->height() + 11);
    QCoreApplication::processEvents();
    save_as(path("a.svg"));
    EXPECT_EQ(traces, 0);
    EXPECT_EQ(probe().traced_polygons(), polygons);
    EXPECT_EQ(read_text(folder / "a.svg"),
        probe().document_file(
            probe().width_field()->text().toInt(), probe().height_field()->text().toInt()));
}

// A save whose new trace is refused as too much ink says so, as "Vectoritzar" does, and writes
// nothing: the trace on the right is of another photo.
TEST_F(Workspace, SaveWhoseTraceIsRefusedWritesNothing)
{
    // A first, accepted trace is needed: it is what keeps Save enabled after the noise is refused,
    // and what would end up under the wrong photo's name if the save wrote it.
    open(photo("una.png"));
    probe().vectorize();
    cv::imwrite((folder / "soroll.png").string(), plumvera::testing::tiled_noise(1000));
    open(path("soroll.png"));
    probe().vectorize();
    // The answer is queued by hand. A save that got as far as the dialog would take it and write
    // the file, which both final checks would notice.
    dialogs.save_answers.push_back(path("soroll.svg"));
    probe().save_svg();
    EXPECT_EQ(probe().status_line()->text(),
        QString::fromUtf8("  Massa traços per a una signatura: seleccioneu només la signatura o "
                          "aclariu la imatge"));
    // The refusal comes before the dialog, so the user is not asked for a name that would then go
    // unused.
    EXPECT_TRUE(dialogs.save_requests.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "soroll.svg"));
}

// A document is never written over a file that is not one: a photo, a picture, a text. An SVG
// of an earlier save, an empty file, a new name (with or without .svg) take it.
TEST_F(Workspace, DocumentIsNeverWrittenOverAFileThatIsNotOne)
{
    open(photo("una.png"));
    probe().vectorize();
    cv::Mat other(40, 60, CV_8UC3, cv::Scalar(200, 180, 160));
    cv::imwrite((folder / "copia.jpg").string(), other);
    cv::imwrite((folder / "dibuix.png").string(), other);
    write_text(folder / "notes.txt", "the minutes of Monday's meeting\n");
    write_text(folder / "ahir.svg", "<?xml version=\"1.0\"?>\n<svg></svg>\n");
    write_text(folder / "buit.svg", "");
    struct Case
    {
        const char* name;
        bool written;
        // A ".png" name is saved as the trace's picture, which has a rule of its own.
        const char* refusal = "ja existeix i no és un document SVG";
    };
    const Case cases[] = {
        { .name = "copia.jpg", .written = false },
        { .name = "dibuix.png",
            .written = false,
            .refusal = "ja existeix i no és una imatge desada per Plumvera" },
        { .name = "notes.txt", .written = false },
        { .name = "ahir.svg", .written = true },
        { .name = "buit.svg", .written = true },
        { .name = "nou", .written = true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = read_text(folder / c.name);
        StderrCapture errors;
        save_as(path(c.name));
        if (c.written) {
            EXPECT_EQ(probe().status_line()->text(),
                QString::fromStdString(std::string("  Desat: ") + c.name));
            EXPECT_EQ(read_text(folder / c.name).substr(0, 4), "<svg");
        } else {
            EXPECT_EQ(read_text(folder / c.name), before);
            EXPECT_EQ(probe().status_line()->text(),
                QString::fromUtf8("  No s'ha pogut desar: ") + QString::fromUtf8(c.refusal));
            EXPECT_EQ(probe().status_colour(), QColor(STATUS_ERROR_COLOUR));
            EXPECT_NE(errors.text().find(c.name), std::string::npos) << errors.text();
        }
    }
}

TEST_F(Workspace, SliderLabelsTruncateTowardZero)
{
    // The fractions tell truncating from its neighbours. Rounding would show +1, -1 and -8 for the
    // first three, and rounding down would show -1 for -0.9 and -8 for -7.9. A negative fraction
    // that truncates to zero reads "+0", not "-0".
    const std::pair<double, const char*> cases[]
        = { { 0.9, "+0" }, { -0.9, "+0" }, { -7.9, "-7" }, { 37.2, "+37" }, { -100, "-100" } };
    for (const auto& [position, text] : cases) {
        probe().move_slider(probe().contrast_slider(), position);
        EXPECT_EQ(probe().contrast_value()->text(), text) << position;
    }
    // No image yet: only the label changes.
    EXPECT_TRUE(probe().working_image().empty());
}

TEST_F(Workspace, SliderRebuildsTheWorkingImage)
{
    open(photo("una.png"));
    const cv::Mat before = probe().working_image().clone();
    probe().move_slider(probe().brightness_slider(), -60.7);
    EXPECT_EQ(probe().brightness_value()->text(), "-60");
    EXPECT_GT(cv::norm(probe().working_image(), before, cv::NORM_INF), 0);
    const int contrast = probe().contrast_slider()->value() / SLIDER_STEPS_PER_UNIT;
    EXPECT_EQ(cv::norm(probe().working_image(),
                  plumvera::working_image(probe().tone_source(), -60, contrast), cv::NORM_INF),
        0);
}

// A photo with a shadow across it opens flattened: the left pane shows, and the trace uses, the
// evenly lit working image; the paper's light is estimated once, on Open, not on slider moves.
TEST_F(Workspace, UnevenlyLitPhotoOpensFlattenedOnce)
{
    const plumvera::testing::LitPhoto shadowed = plumvera::testing::unevenly_lit_photos()[3];
    cv::Mat bgr;
    cv::cvtColor(shadowed.rgb, bgr, cv::COLOR_RGB2BGR);
    cv::imwrite((folder / "ombra.png").string(), bgr);
    open(path("ombra.png"));

    const plumvera::ToneSource flattened
        = plumvera::tone_source_of_gray(plumvera::read_gray_image(folder / "ombra.png"));
    ASSERT_TRUE(flattened.flattened);
    const plumvera::ToneOffsets offsets = plumvera::propose_offsets(flattened);
    EXPECT_EQ(
        cv::norm(probe().working_image(),
            plumvera::working_image(flattened, offsets.brightness, offsets.contrast), cv::NORM_INF),
        0);
    const std::uint8_t* gray = probe().tone_source().gray.data;
    probe().move_slider(probe().brightness_slider(), 15);
    probe().move_slider(probe().contrast_slider(), -20);
    EXPECT_EQ(probe().tone_source().gray.data, gray); // not estimated again
    EXPECT_EQ(cv::norm(probe().working_image(), plumvera::working_image(flattened, 15, -20),
                  cv::NORM_INF),
        0);
    probe().vectorize();
    EXPECT_EQ(probe().traced_polygons(), plumvera::trace(probe().working_image()).polygons);
}

TEST_F(Workspace, VectorizeTracesTheWorkingImageAndEnablesSave)
{
    open(photo("una.png"));
    probe().vectorize();
    EXPECT_EQ(probe().status_line()->text(), "  SVG generat correctament");
    EXPECT_EQ(probe().status_colour(), QColor(STATUS_SUCCESS_COLOUR));
    EXPECT_TRUE(probe().save_button()->isEnabled());
    EXPECT_EQ(probe().traced_polygons(), plumvera::trace(probe().working_image()).polygons);
    EXPECT_TRUE(probe().right_hint()->isHidden());
    ASSERT_EQ(probe().right_images().size(), 1u);

    probe().vectorize();
    EXPECT_EQ(probe().right_images().size(), 1u);
}

// A trace that finds no ink (a blank page, a box with nothing in it) keeps its empty document,
// but says so in the error colour: an empty trace reported as success would be a failure the
// user cannot see.
TEST_F(Workspace, ATraceWithNoInkSaysSo)
{
    cv::imwrite((folder / "blanc.png").string(), cv::Mat(300, 400, CV_8UC3, cv::Scalar::all(245)));
    open(path("blanc.png"));
    probe().vectorize();
    EXPECT_EQ(probe().status_line()->text(), "  No s'ha trobat cap traç de tinta");
    EXPECT_EQ(probe().status_colour(), QColor(STATUS_ERROR_COLOUR));
    EXPECT_TRUE(probe().save_button()->isEnabled());
    EXPECT_TRUE(probe().traced_polygons().empty());
}

TEST_F(Workspace, VectorizeBeforeAnyImageDoesNothing)
{
    probe().vectorize();
    EXPECT_EQ(probe().status_line()->text(), "");
    EXPECT_TRUE(probe().traced_polygons().empty());
}

// A page of noise would trace for minutes: the status line says why it is not traced, and the
// last trace is kept.
TEST_F(Workspace, VectorizeRefusesWhatNoSignatureHoldsAndSaysWhy)
{
    open(photo("una.png"));
    probe().vectorize();
    const auto polygons = probe().traced_polygons();
    cv::imwrite((folder / "soroll.png").string(), plumvera::testing::tiled_noise(1000));
    open(path("soroll.png"));
    probe().vectorize();
    EXPECT_EQ(probe().status_line()->text(),
        QString::fromUtf8("  Massa traços per a una signatura: seleccioneu només la signatura o "
                          "aclariu la imatge"));
    EXPECT_EQ(probe().status_colour(), QColor(STATUS_ERROR_COLOUR));
    EXPECT_EQ(probe().traced_polygons(), polygons);
    EXPECT_TRUE(probe().save_button()->isEnabled());
}

TEST_F(Workspace, SavingTwiceWritesEachSizeAndKeepsTheDocument)
{
    open(photo("una.png"));
    probe().vectorize();
    const auto polygons = probe().traced_polygons();
    probe().width_field()->setText("800");
    probe().height_field()->setText("320");
    save_as(path("a.svg"));
    probe().width_field()->setText(" 0012 ");
    probe().height_field()->setText("+5");
    save_as(path("b.svg"));

    ASSERT_EQ(dialogs.save_requests.size(), 2u);
    EXPECT_EQ(dialogs.save_requests[0].title, "Desa el fitxer SVG");
    EXPECT_EQ(dialogs.save_requests[0].filters,
        QStringList({ "SVG (*.svg)", "PNG transparent (*.png)", "Tots (*.*)" }));
    EXPECT_EQ(dialogs.save_requests[0].default_suffix, "svg");
    EXPECT_EQ(read_text(folder / "a.svg"), probe().document_file(800, 320));
    EXPECT_EQ(read_text(folder / "b.svg"), probe().document_file(12, 5));
    EXPECT_EQ(probe().traced_polygons(), polygons);
    EXPECT_EQ(probe().status_line()->text(), "  Desat: b.svg");
    EXPECT_EQ(probe().status_colour(), QColor(STATUS_SUCCESS_COLOUR));
}

TEST_F(Workspace, ResolutionFieldsMustHoldWholeNumbersAboveZero)
{
    open(photo("una.png"));
    probe().vectorize();
    struct Case
    {
        const char* width;
        const char* height;
        bool valid;
    };
    // The two valid rows show which spellings are let through. The others are a fraction, an empty
    // field, letters, zero, a negative number and one of 20 digits, which is too large even for 64
    // bits.
    const Case cases[] = {
        { .width = " 1200 ", .height = "400", .valid = true },
        { .width = "+5", .height = "0012", .valid = true },
        { .width = "12.5", .height = "400", .valid = false },
        { .width = "", .height = "400", .valid = false },
        { .width = "1000", .height = "abc", .valid = false },
        { .width = "0", .height = "400", .valid = false },
        { .width = "1000", .height = "-5", .valid = false },
        { .width = "99999999999999999999", .height = "400", .valid = false },
    };
    int written = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        probe().width_field()->setText(c.width);
        probe().height_field()->setText(c.height);
        // Taken before the save, so a refused size can be shown to add no request: the fields are
        // checked before the dialog opens.
        const auto asked = dialogs.save_requests.size();
        // The number moves on after a successful save only, so the refused rows all aim at
        // out2.svg. If one of them wrote it, the entry count at the end would be too high.
        const std::string name = "out" + std::to_string(written) + ".svg";
        save_as(path(name));
        if (c.valid) {
            ++written;
            EXPECT_EQ(probe().status_line()->text(), QString::fromStdString("  Desat: " + name));
        } else {
            // The refused save left its queued answer behind. Without clearing, a later dialog
            // would be given it.
            dialogs.save_answers.clear();
            EXPECT_EQ(probe().status_line()->text(), "  Resolucio invalida");
            EXPECT_EQ(probe().status_colour(), QColor(STATUS_ERROR_COLOUR));
            EXPECT_EQ(dialogs.save_requests.size(), asked);
        }
    }
    // The photo and the two valid saves: 1 + 2 = 3 entries.
    EXPECT_EQ(entries_in(folder.path()), 1 + written);
}

TEST_F(Workspace, UnreadableFileLeavesEverythingAsItWasAndSaysWhy)
{
    open(photo("una.png"));
    probe().move_slider(probe().brightness_slider(), 20);
    write_text(folder / "broken.jpg", "not a picture");
    const std::string png = read_text(folder / "una.png");
    write_text(folder / "cut.png", png.substr(0, png.size() / 3));
    const cv::Mat before = probe().working_image().clone();

    struct Case
    {
        const char* name;
        const char* reason;
    };
    for (const auto [name, reason] :
        { Case {
              .name = "broken.jpg",
              .reason = "no és una imatge que es pugui llegir; s'obren PNG, JPEG, BMP, TIFF, WebP, "
                        "PNM"
#ifdef PLUMVERA_TEST_HEIC
                        ", HEIC i HEIF"
#endif
          },
            Case { .name = "cut.png", .reason = "la imatge està malmesa o incompleta" } }) {
        SCOPED_TRACE(name);
        StderrCapture errors;
        open(path(name));
        EXPECT_EQ(probe().status_line()->text(),
            QString::fromUtf8("  No s'ha pogut obrir: ") + QString::fromUtf8(reason));
        EXPECT_EQ(probe().status_colour(), QColor(STATUS_ERROR_COLOUR));
        EXPECT_EQ(probe().brightness_value()->text(), "+20");
        EXPECT_EQ(probe().tone_source().gray.size(), cv::Size(300, 200));
        EXPECT_EQ(cv::norm(probe().working_image(), before, cv::NORM_INF), 0);
        // One line of our own; the decoder's own complaints stay off the terminal.
        const std::string diagnostic = errors.text();
        EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << diagnostic;
        EXPECT_NE(diagnostic.find(name), std::string::npos) << diagnostic;
        // Labelled with the handler that read the file.
        EXPECT_EQ(diagnostic.rfind("plumvera: open_file: ", 0), 0u) << diagnostic;
    }
}

TEST_F(Workspace, HugeImageLeavesThePreviousImageAndSaysWhy)
{
    open(photo("una.png"));
    probe().vectorize();
    write_text(folder / "huge.bmp", plumvera::testing::bmp_header_claiming(100000, 100000));
    StderrCapture errors;
    open(path("huge.bmp"));
    EXPECT_EQ(probe().status_line()->text(),
        QString::fromUtf8("  No s'ha pogut obrir: la imatge és massa gran"));
    EXPECT_FALSE(probe().traced_polygons().empty());
    EXPECT_EQ(probe().tone_source().gray.size(), cv::Size(300, 200));
    const std::string diagnostic = errors.text();
    EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << diagnostic;
    EXPECT_NE(diagnostic.find("too large"), std::string::npos) << diagnostic;
}

// Opening has to build the new working image before it replaces anything. The failure is placed at
// that step, when the new file has already been read, and then the record, the controls and the
// drawn canvas are compared with what stood there before.
TEST_F(Workspace, OpenFailingAtTheRebuildLeavesTheRecordAndTheScreenAsTheyWere)
{
    open(photo("una.png"));
    probe().move_slider(probe().brightness_slider(), 20);
    QTest::mousePress(probe().canvas(), Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseMove(probe().canvas(), QPoint(120, 100));
    QTest::mouseRelease(probe().canvas(), Qt::LeftButton, {}, QPoint(120, 100));
    probe().vectorize();
    // Both copies share the window's pixels and keep them alive. The addresses compared below can
    // therefore not be reused by a new image, and equal addresses mean the same image.
    const cv::Mat orig = probe().tone_source().gray;
    const cv::Mat mono = probe().working_image();
    const auto crop = probe().crop_box();
    const auto rect = probe().selection_outline();
    const QString fields = probe().width_field()->text() + "x" + probe().height_field()->text();
    // A picture of the canvas catches a change that was drawn although the recorded values stayed
    // the same.
    const QImage screen = probe().canvas()->grab().toImage();
    ASSERT_TRUE(crop.has_value());

    // From here on, rebuilding the working image fails, and the window reports it as a lack of
    // memory.
    image_work.fail_working_image = true;
    StderrCapture errors;
    open(photo("dues.png", 400, 300, 2));

    EXPECT_EQ(probe().tone_source().gray.data, orig.data);
    EXPECT_EQ(probe().working_image().data, mono.data);
    EXPECT_EQ(probe().brightness_slider()->value(), 20 * SLIDER_STEPS_PER_UNIT);
    EXPECT_EQ(probe().brightness_value()->text(), "+20");
    EXPECT_EQ(probe().crop_box(), crop);
    EXPECT_EQ(probe().selection_outline(), rect);
    EXPECT_EQ(probe().width_field()->text() + "x" + probe().height_field()->text(), fields);
    EXPECT_EQ(probe().status_line()->text(),
        QString::fromUtf8("  No s'ha pogut obrir: no hi ha prou memòria"));
    EXPECT_EQ(probe().status_colour(), QColor(STATUS_ERROR_COLOUR));
    EXPECT_EQ(probe().canvas()->grab().toImage(), screen);
    const std::string diagnostic = errors.text();
    EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << diagnostic;
    EXPECT_NE(diagnostic.find("not enough memory"), std::string::npos) << diagnostic;
}

// Every cause of a refused save has words of its own: a read-only disk is not a write-protected
// file, a folder the user may not write in is neither.
TEST(SaveFailureReasons, EachCauseHasItsOwnWords)
{
    using plumvera::WriteProblem;
    struct Case
    {
        WriteProblem problem;
        const char* reason;
    };
    const Case cases[] = {
        { .problem = WriteProblem::write_protected,
            .reason = "el fitxer està protegit contra escriptura" },
        { .problem = WriteProblem::read_only_file_system, .reason = "el disc és només de lectura" },
        { .problem = WriteProblem::no_folder, .reason = "la carpeta no existeix" },
        { .problem = WriteProblem::name_too_long, .reason = "el nom és massa llarg" },
        { .problem = WriteProblem::disk_full, .reason = "el disc és ple" },
        { .problem = WriteProblem::no_memory, .reason = "no hi ha prou memòria" },
        { .problem = WriteProblem::permission_denied, .reason = "no hi teniu permís d'escriptura" },
        { .problem = WriteProblem::not_writable, .reason = "no s'hi pot escriure" },
        { .problem = WriteProblem::not_a_file, .reason = "no és un nom de fitxer" },
        { .problem = WriteProblem::other, .reason = "Input/output error" }, // as the system says it
    };
    std::set<QString> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const QString reason = save_failure_reason(c.problem, "Input/output error");
        EXPECT_EQ(reason, QString::fromUtf8(c.reason));
        EXPECT_TRUE(seen.insert(reason).second) << "two causes share their words";
    }
}

#ifndef _WIN32
// A failed save keeps the file and says why on the status line, in red, as well as on standard
// error: a user started from the desktop never sees standard error.
TEST_F(Workspace, FailedWriteKeepsTheExistingFileAndSaysWhy)
{
    open(photo("una.png"));
    probe().vectorize();
    write_text(folder / "signatura.svg", "<svg><!-- saved yesterday --></svg>");
    const QString failed = QStringLiteral("  No s'ha pogut desar: ");

    // Into a folder that does not exist.
    {
        StderrCapture errors;
        save_as(path("absent/signatura.svg"));
        EXPECT_EQ(probe().status_line()->text(), failed + "la carpeta no existeix");
        EXPECT_EQ(probe().status_colour(), QColor(STATUS_ERROR_COLOUR));
        const std::string diagnostic = errors.text();
        EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << diagnostic;
    }

    // Onto the existing file, with the disk filling up part-way (root ignores folder permissions,
    // a file-size limit stops root too). The limit leaves room for the diagnostic line only.
    constexpr rlim_t LIMIT = 400;
    const auto fields = *probe().app.control_bar().output_size();
    ASSERT_GT(probe().document_file(fields.width, fields.height).size(), 2 * LIMIT);
    {
        StderrCapture errors;
        {
            const plumvera::testing::FileSizeLimit limit(LIMIT);
            save_as(path("signatura.svg"));
        }
        EXPECT_EQ(read_text(folder / "signatura.svg"), "<svg><!-- saved yesterday --></svg>");
        EXPECT_EQ(probe().status_line()->text(), failed + QString::fromUtf8("el disc és ple"));
        EXPECT_EQ(entries_in(folder.path()), 2); // the photo and the kept file, no temporary left
        const std::string diagnostic = errors.text();
        EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << diagnostic;
        EXPECT_NE(diagnostic.find("signatura.svg"), std::string::npos) << diagnostic;
    }

    // Over the photo itself, which would be lost.
    {
        StderrCapture errors;
        const std::string photo_bytes = read_text(folder / "una.png");
        save_as(path("una.png"));
        EXPECT_EQ(read_text(folder / "una.png"), photo_bytes);
        EXPECT_EQ(probe().status_line()->text(),
            failed + QString::fromUtf8("és la foto de la signatura"));
        EXPECT_EQ(probe().status_colour(), QColor(STATUS_ERROR_COLOUR));
        EXPECT_NE(errors.text().find("una.png"), std::string::npos);
    }

    // The next save that works says so.
    save_as(path("nova.svg"));
    EXPECT_EQ(probe().status_line()->text(), "  Desat: nova.svg");
    EXPECT_EQ(probe().status_colour(), QColor(STATUS_SUCCESS_COLOUR));
}

TEST_F(Workspace, WriteProtectedFileIsRefusedAndKept)
{
    // The refusal depends on file permissions, which do not hold root back, so the check is
    // skipped where they have no effect.
    if (!plumvera::testing::permissions_apply())
        GTEST_SKIP() << "root writes any file; CTest runs this again as an ordinary user";
    open(photo("una.png"));
    probe().vectorize();
    write_text(folder / "signatura.svg", "<svg><!-- saved yesterday --></svg>");
    // Takes away the right to write the file, while the folder stays writable. Replacing the file
    // with a new one would still be possible there, so the save has to respect the protection of
    // the file itself.
    std::filesystem::permissions(folder / "signatura.svg", std::filesystem::perms::owner_read);
    StderrCapture errors;
    save_as(path("signatura.svg"));
    EXPECT_EQ(read_text(folder / "signatura.svg"), "<svg><!-- saved yesterday --></svg>");
    EXPECT_EQ(probe().status_line()->text(),
        QString::fromUtf8("  No s'ha pogut desar: el fitxer està protegit contra escriptura"));
    EXPECT_EQ(probe().status_colour(), QColor(STATUS_ERROR_COLOUR));
    const std::string diagnostic = errors.text();
    EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << diagnostic;
    EXPECT_NE(diagnostic.find("write-protected"), std::string::npos) << diagnostic;
}

TEST_F(Workspace, FolderThatTakesNoNewFileStillSavesOverItsFile)
{
    if (!plumvera::testing::permissions_apply())
        GTEST_SKIP() << "root writes into any folder; CTest runs this again as an ordinary user";
    open(photo("una.png"));
    probe().vectorize();
    // A folder of its own, since the usual one already holds the photo and the entry count below
    // expects a single file.
    plumvera::testing::TempDir locked;
    write_text(locked / "signatura.svg", "<svg><!-- saved yesterday --></svg>");
    // Read and search rights without write: the file inside can be reached and rewritten, but no
    // new entry can be created. A save that depends on a temporary file beside the target cannot
    // succeed here, so it has to write into the existing file.
    std::filesystem::permissions(
        locked.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    save_as(QString::fromStdString((locked / "signatura.svg").string()));
    EXPECT_EQ(read_text(locked / "signatura.svg"),
        probe().document_file(
            probe().width_field()->text().toInt(), probe().height_field()->text().toInt()));
    EXPECT_EQ(probe().status_line()->text(), "  Desat: signatura.svg");
    EXPECT_EQ(entries_in(locked.path()), 1);
}
#endif

} // namespace
