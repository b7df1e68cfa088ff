// What people expect of a desktop program: sharp pictures on scaled screens, shortcuts, dropped
// photos, a busy pointer, dialogs that propose a name and a folder, a dashed outline.
#include "gui_fixture.h"
#include "heic_writer.h"
#include "hostile_files.h"
#include "stderr_capture.h"

#include "preview/preview_geometry.h"
#include "widgets/look.h"

#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using plumvera::testing::write_text;

namespace {

class Desktop : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        QApplication::setActiveWindow(app.get());
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(app.get(), static_cast<Qt::Key>(key), modifiers);
    }

    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(probe().canvas(), Qt::LeftButton, {}, from);
        QTest::mouseMove(probe().canvas(), to);
        QTest::mouseRelease(probe().canvas(), Qt::LeftButton, {}, to);
    }

    // Drops the files on the window; true when the window took them.
    bool drop(const std::vector<QString>& files)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : files)
            urls.push_back(QUrl::fromLocalFile(file));
        data.setUrls(urls);
        const QPointF where(400, 300);
        QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(app.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(where, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(app.get(), &dropped);
        return dropped.isAccepted();
    }
};

// The gui tests run once more with QT_SCALE_FACTOR=2, as on a laptop at 200 %.
TEST_F(Desktop, PicturesHaveThePixelsOfTheScreenAndGeometryStaysLogical)
{
    const double ratio = app->devicePixelRatioF();
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == "2") {
        EXPECT_EQ(ratio, 2.0);
    }
    open(photo("una.png", 3000, 2000));
    const PictureView* canvas = probe().canvas();
    const plumvera::Thumbnail logical
        = plumvera::place_left_thumbnail({ 3000, 2000 }, { canvas->width(), canvas->height() });
    EXPECT_EQ(probe().picture_offset(), logical.offset);
    EXPECT_EQ(probe().picture_size(), logical.size);

    EXPECT_EQ(canvas->picture_place().size(), QSizeF(logical.size.width, logical.size.height));
    EXPECT_EQ(canvas->picture().size(),
        QSize(std::lround(logical.size.width * ratio), std::lround(logical.size.height * ratio)));
    EXPECT_NEAR(canvas->picture().devicePixelRatio(), ratio, 0.01);

    const QPoint from(logical.offset.x + 30, logical.offset.y + 20);
    const QPoint to(logical.offset.x + 230, logical.offset.y + 120);
    drag(from, to);
    EXPECT_EQ(probe().crop_box(),
        plumvera::box_between(
            plumvera::picture_edge_under({ from.x(), from.y() }, logical, { 3000, 2000 }),
            plumvera::picture_edge_under({ to.x(), to.y() }, logical, { 3000, 2000 })));

    probe().vectorize();
    const QPixmap bitmap = probe().right_images().front()->pixmap();
    EXPECT_NEAR(bitmap.devicePixelRatio(), ratio, 0.01);

    // The logo, from the program's resources: as many pixels as the screen shows in its 60.
    const QPixmap logo = probe().logo()->pixmap();
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.deviceIndependentSize().height(), 60);
    EXPECT_EQ(logo.height(), std::lround(60 * ratio));
}

TEST_F(Desktop, ShortcutsDoWhatTheButtonsDoAndEscapeDropsTheSelection)
{
    press(Qt::Key_Return, Qt::ControlModifier); // nothing to vectorize yet
    EXPECT_EQ(probe().status_line()->text(), "");

    dialogs.open_answers.push_back(photo("una.png", 600, 400));
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(probe().status_line()->text(), "  una.png");

    dialogs.save_answers.push_back(path("never.svg"));
    press(Qt::Key_S, Qt::ControlModifier); // nothing traced yet: Save is disabled
    EXPECT_TRUE(dialogs.save_requests.empty());
    dialogs.save_answers.clear();

    const QPoint origin(probe().picture_offset().x, probe().picture_offset().y);
    drag(origin + QPoint(10, 10), origin + QPoint(120, 40));
    ASSERT_TRUE(probe().selection_outline().has_value());
    EXPECT_NE(probe().height_field()->text(), "667");
    press(Qt::Key_Escape);
    EXPECT_FALSE(probe().selection_outline().has_value());
    EXPECT_FALSE(probe().selection().has_value());
    EXPECT_EQ(
        probe().width_field()->text(), "1000"); // the whole image's proportions, as after a click
    EXPECT_EQ(probe().height_field()->text(), "667");

    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(probe().status_line()->text(), "  SVG generat correctament");
    dialogs.save_answers.push_back(path("una.svg"));
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(probe().status_line()->text(), "  Desat: una.svg");
    EXPECT_TRUE(std::filesystem::exists(folder / "una.svg"));

    // The keypad's Enter vectorizes too, and Ctrl+Insert copies as Ctrl+C does.
    probe().status_line()->clear();
    press(Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(probe().status_line()->text(), "  SVG generat correctament");
    press(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(probe().status_line()->text(), QString::fromUtf8("  Copiat al porta-retalls"));
}

// What "no és una imatge que es pugui llegir" goes on with: the formats that open.
const QString WHAT_OPENS = QStringLiteral("; s'obren PNG, JPEG, BMP, TIFF, WebP, PNM")
#ifdef PLUMVERA_TEST_HEIC
    + QStringLiteral(", HEIC i HEIF");
#else
    ;
#endif

// A drop is never left unanswered: a photo opens, anything else says why on the status line.
TEST_F(Desktop, ADroppedPhotoOpensAndAnythingElseSaysWhy)
{
    const QString photo_file = photo("una.png");
    write_text(folder / "notes.txt", "not a photo");
    std::optional<StderrCapture> refusals(std::in_place);
    EXPECT_TRUE(drop({ path("notes.txt") }));
    EXPECT_EQ(probe().status_line()->text(),
        QStringLiteral("  No s'ha pogut obrir: no és una imatge que es pugui llegir") + WHAT_OPENS);
    EXPECT_EQ(probe().status_colour(), QColor(STATUS_ERROR_COLOUR));
    const QString not_one_file
        = QStringLiteral("  No s'ha pogut obrir: deixeu anar un sol fitxer d'imatge");
    EXPECT_TRUE(drop({ photo_file, photo("dues.jpg") })); // one photo at a time
    EXPECT_EQ(probe().status_line()->text(), not_one_file);
    probe().status_line()->clear();
    {
        // A picture dragged from a web page: an address, no file here.
        QMimeData data;
        data.setUrls({ QUrl(QStringLiteral("https://example.org/firma.png")) });
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(app.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(app.get(), &dropped);
        EXPECT_EQ(probe().status_line()->text(), not_one_file);
    }
    EXPECT_TRUE(probe().tone_source().gray.empty());
    refusals.reset();

    StderrCapture errors;
    EXPECT_TRUE(drop({ photo_file }));
    EXPECT_EQ(probe().status_line()->text(), "  una.png");
    EXPECT_TRUE(probe().vectorize_button()->isEnabled());
    // Every format the programs open is taken, PNM too.
    EXPECT_TRUE(drop({ photo("escaneig.ppm") }));
    EXPECT_EQ(probe().status_line()->text(), "  escaneig.ppm");
    EXPECT_EQ(errors.text(), "");
    EXPECT_TRUE(dialogs.open_requests.empty()); // no dialog on the way
}

#ifdef PLUMVERA_TEST_HEIC
// An iPhone photo, stored sideways with its turn in the file, opens upright whichever way it
// comes, as the same picture saved as PNG opens.
TEST_F(Desktop, AnIphonePhotoOpensUprightWhicheverWayItCame)
{
    const cv::Mat upright = plumvera::testing::signature_photo(300, 200, 5);
    const std::vector<std::uint8_t> heic = plumvera::testing::heic_of_upright(upright, 6);
    write_text(folder / "IMG_0042.HEIC", std::string(heic.begin(), heic.end()));
    cv::Mat bgr;
    cv::cvtColor(upright, bgr, cv::COLOR_RGB2BGR);
    ASSERT_TRUE(cv::imwrite((folder / "same.png").string(), bgr));
    open(path("same.png"));
    const cv::Mat expected = probe().working_image().clone();
    const QString offsets = probe().brightness_value()->text();

    enum Route { DIALOG, DROP, ARGUMENT };
    for (const Route route : { DIALOG, DROP, ARGUMENT }) {
        SCOPED_TRACE(route);
        open(path("same.png"));
        if (route == DIALOG)
            open(path("IMG_0042.HEIC"));
        else if (route == DROP)
            EXPECT_TRUE(drop({ path("IMG_0042.HEIC") }));
        else
            EXPECT_TRUE(app->open_file(path("IMG_0042.HEIC")));
        EXPECT_EQ(probe().status_line()->text(), "  IMG_0042.HEIC");
        ASSERT_EQ(probe().working_image().size(), expected.size());
        EXPECT_EQ(cv::norm(probe().working_image(), expected, cv::NORM_INF), 0);
        EXPECT_EQ(probe().brightness_value()->text(), offsets);
    }
    // The open dialog offers HEIC and HEIF by their names.
    ASSERT_FALSE(dialogs.open_requests.empty());
    const QString images = dialogs.open_requests.back().filters.front();
    for (const char* pattern : { "*.heic", "*.heif", "*.hif" })
        EXPECT_TRUE(images.contains(QString::fromLatin1(pattern))) << images.toStdString();
}
#endif

// Standard error is invisible to a user started from the desktop: a photo that cannot be opened
// says why on the status line, whichever way it came, and changes nothing else.
TEST_F(Desktop, APhotoThatCannotBeOpenedSaysWhyWhicheverWayItCame)
{
    open(photo("una.png"));
    probe().move_slider(probe().brightness_slider(), 20);
    probe().vectorize();
    const cv::Mat orig = probe().tone_source().gray;
    const cv::Mat mono = probe().working_image();
    const auto polygons = probe().traced_polygons();

    const std::string jpeg = [] {
        cv::Mat bgr;
        cv::cvtColor(plumvera::testing::signature_photo(200, 120, 3), bgr, cv::COLOR_RGB2BGR);
        std::vector<std::uint8_t> bytes;
        cv::imencode(".jpg", bgr, bytes);
        return std::string(bytes.begin(), bytes.end());
    }();
    write_text(folder / "text.png", "these are notes, not a picture");
    write_text(folder / "animation.gif", std::string("GIF89a\x01\x00\x01\x00", 10) + "rest");
    write_text(folder / "document.pdf", "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n");
    write_text(folder / "scan.jp2", std::string("\0\0\0\x0cjP  \r\n\x87\n", 12) + "rest");
    write_text(folder / "cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    write_text(folder / "empty.png", "");
    write_text(folder / "huge.bmp", plumvera::testing::bmp_header_claiming(100000, 100000));
    struct Case
    {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        { .file = "text.png", .reason = "no és una imatge que es pugui llegir" },
        { .file = "animation.gif", .reason = "no és una imatge que es pugui llegir" },
        { .file = "document.pdf", .reason = "no és una imatge que es pugui llegir" },
        { .file = "scan.jp2", .reason = "no és una imatge que es pugui llegir" },
        { .file = "cut.jpg", .reason = "la imatge està malmesa o incompleta" },
        { .file = "empty.png", .reason = "el fitxer és buit" },
        { .file = "huge.bmp", .reason = "la imatge és massa gran" },
        { .file = "absent.jpg", .reason = "el fitxer no existeix" },
    };
    enum Route { DIALOG, DROP, ARGUMENT };
    for (const Route route : { DIALOG, DROP, ARGUMENT })
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + " through route " + std::to_string(route));
            StderrCapture errors;
            if (route == DIALOG)
                open(path(c.file));
            else if (route == DROP)
                drop({ path(c.file) });
            else
                EXPECT_FALSE(app->open_file(path(c.file))); // as "plumvera PHOTO" does
            const QString reason = QString::fromUtf8(c.reason);
            EXPECT_EQ(probe().status_line()->text(),
                QStringLiteral("  No s'ha pogut obrir: ") + reason
                    + (reason.startsWith(QStringLiteral("no és una imatge")) ? WHAT_OPENS
                                                                             : QString()));
            EXPECT_EQ(probe().status_colour(), QColor(STATUS_ERROR_COLOUR));
            EXPECT_EQ(probe().tone_source().gray.data, orig.data);
            EXPECT_EQ(probe().working_image().data, mono.data);
            EXPECT_EQ(probe().traced_polygons(), polygons);
            EXPECT_EQ(probe().brightness_value()->text(), "+20");
            const std::string diagnostic = errors.text();
            EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << diagnostic;
        }

    // A dialog cancelled after a failure changes nothing, the status included.
    const QString failed = probe().status_line()->text();
    open(QString());
    EXPECT_EQ(probe().status_line()->text(), failed);
    // The next photo that opens says so, in the usual colour.
    open(photo("dues.png"));
    EXPECT_EQ(probe().status_line()->text(), "  dues.png");
    EXPECT_EQ(probe().status_colour(), QColor(STATUS_INFORMATION_COLOUR));
}

TEST_F(Desktop, DialogsProposeThePhotosNameAndTheLastFolders)
{
    plumvera::testing::TempDir elsewhere;
    open(photo("una.png"));
    ASSERT_EQ(dialogs.open_requests.size(), 1u);
    EXPECT_EQ(dialogs.open_requests[0].folder, "");
    open(photo("dues.jpg"));
    EXPECT_EQ(dialogs.open_requests[1].folder, QString::fromStdString(folder.path().string()));

    probe().vectorize();
    const QString other = QString::fromStdString(elsewhere.path().string());
    save_as(other + "/firma.svg");
    ASSERT_EQ(dialogs.save_requests.size(), 1u);
    EXPECT_EQ(dialogs.save_requests[0].proposed_name, "dues.svg");
    EXPECT_EQ(dialogs.save_requests[0].folder, QString::fromStdString(folder.path().string()));
    save_as(other + "/firma2.svg");
    EXPECT_EQ(dialogs.save_requests[1].proposed_name, "dues.svg");
    EXPECT_EQ(dialogs.save_requests[1].folder, other);
}

// After another photo is opened the document is still the traced photo's, and so is the name
// the save dialog proposes: a colleague's signature is never offered under another's name.
// The save dialog proposes the saved trace's photo with .svg, in the photo's folder or where its
// document was last saved. A save after another photo was opened traces that photo, so the
// proposal is its own.
TEST_F(Desktop, SaveProposesTheNameOfThePhotoWhoseTraceIsSaved)
{
    plumvera::testing::TempDir elsewhere;
    plumvera::testing::TempDir documents;
    open(photo("joan.png"));
    probe().vectorize();
    save_as(QString::fromStdString((documents / "joan-1.svg").string()));
    save_as(path("joan-2.svg"));
    ASSERT_EQ(dialogs.save_requests.size(), 2u);
    EXPECT_EQ(dialogs.save_requests[0].proposed_name, "joan.svg");
    EXPECT_EQ(dialogs.save_requests[0].folder, QString::fromStdString(folder.path().string()));
    EXPECT_EQ(dialogs.save_requests[1].folder, QString::fromStdString(documents.path().string()));

    const auto later = elsewhere / "maria.png";
    std::filesystem::copy_file(folder / "joan.png", later);
    open(QString::fromStdString(later.string()));
    save_as(path("maria-1.svg"));
    ASSERT_EQ(dialogs.save_requests.size(), 3u);
    EXPECT_EQ(dialogs.save_requests[2].proposed_name, "maria.svg");
    EXPECT_EQ(dialogs.save_requests[2].folder, QString::fromStdString(elsewhere.path().string()));
}

// The texts Qt itself shows are Catalan too: the size field's context menu.
TEST_F(Desktop, QtsOwnTextsAreCatalan)
{
    const std::unique_ptr<QMenu> menu(probe().width_field()->createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
    const std::string shown = texts.join(QStringLiteral(", ")).toStdString();
    for (const char* catalan : { "&Desfés", "&Refés", "Re&talla", "&Copia", "&Enganxa" })
        EXPECT_TRUE(texts.contains(QString::fromUtf8(catalan))) << catalan << " in " << shown;
    EXPECT_FALSE(texts.contains(QStringLiteral("&Undo"))) << shown;
}

// Tab reaches every control; the one it is on is marked in the accent colour, the others keep
// their colours.
TEST_F(Desktop, TheControlTheKeyboardIsOnIsMarked)
{
    open(photo("una.png"));
    for (QWidget* control :
        std::vector<QWidget*> { probe().open_button(), probe().brightness_slider(),
            probe().contrast_slider(), probe().vectorize_button(), probe().width_field() }) {
        SCOPED_TRACE(control->objectName().toStdString());
        probe().canvas()->setFocus(); // away from it
        QCoreApplication::processEvents();
        const QImage before = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(control->hasFocus());
        const QImage focused = control->grab().toImage();
        int accent_pixels = 0;
        for (int y = 0; y < focused.height(); ++y)
            for (int x = 0; x < focused.width(); ++x)
                accent_pixels += focused.pixelColor(x, y) == QColor(FOCUS_COLOUR);
        EXPECT_GT(accent_pixels, 8);
        control->clearFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(control->grab().toImage(), before);
    }
}

TEST_F(Desktop, BusyPointerWhileOpeningAndTracingRestoredOnFailureToo)
{
    std::vector<Qt::CursorShape> seen;
    const auto record = [&seen] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        seen.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
    };
    image_work.before_working_image = record;
    image_work.before_trace = record;
    open(photo("una.png"));
    probe().vectorize();
    EXPECT_EQ(seen, std::vector<Qt::CursorShape>({ Qt::WaitCursor, Qt::WaitCursor }));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    image_work.before_trace = [] { throw std::runtime_error("the trace failed"); };
    StderrCapture errors;
    probe().vectorize();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The failure is said, in the error colour, as a failed open is.
    EXPECT_EQ(probe().status_line()->text(),
        QString::fromUtf8("  No s'ha pogut vectoritzar: s'ha produït un error inesperat"));
    EXPECT_EQ(probe().status_colour(), QColor(STATUS_ERROR_COLOUR));
    EXPECT_EQ(errors.text(), "plumvera: vectorize: the trace failed\n");
}

// Lengths of the runs of outline-coloured and other pixels along a row of a picture.
std::vector<std::pair<bool, int>> runs_along(const QImage& image, int y, int from, int to)
{
    std::vector<std::pair<bool, int>> runs;
    for (int x = from; x < to; ++x) {
        const bool outline = image.pixelColor(x, y) == QColor(SELECTION_OUTLINE_COLOUR);
        if (runs.empty() || runs.back().first != outline)
            runs.emplace_back(outline, 0);
        ++runs.back().second;
    }
    return runs;
}

TEST_F(Desktop, SelectionOutlineIsSixOnThreeOffTwoWide)
{
    open(photo("una.png", 1000, 300)); // wide: the outline is drawn on the picture
    const int left = probe().picture_offset().x + 4;
    const int top = probe().picture_offset().y + 40;
    ASSERT_GT(probe().picture_size().width, 120);
    drag({ left, top }, { left + 100, top + 50 });
    const QImage grab = probe().canvas()->grab().toImage().scaled(
        probe().canvas()->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The 2-pixel line is centred on the edge at y = top: rows top - 1 and top.
    for (const int y : { top - 1, top }) {
        const auto runs = runs_along(grab, y, left + 1, left + 99);
        ASSERT_GE(runs.size(), 10u) << "row " << y;
        // Whole runs only: the first and last may be cut by the corners.
        for (std::size_t i = 1; i + 1 < runs.size(); ++i)
            EXPECT_EQ(runs[i].second, runs[i].first ? 6 : 3) << "row " << y << ", run " << i;
    }
    const QColor outline(SELECTION_OUTLINE_COLOUR);
    EXPECT_NE(grab.pixelColor(left + 50, top - 2), outline); // 2 wide: nothing above
    EXPECT_NE(grab.pixelColor(left + 50, top + 1), outline); // nor below
}

} // namespace
