// The trace leaves the window for any document, and pictures come in from anywhere: the PNG a
// save writes, Ctrl+C with the document and its picture, Ctrl+V opening the clipboard's picture.
#include "gui_fixture.h"
#include "stderr_capture.h"

#include "app/file_dialogs.h"
#include "document/ink_raster.h"
#include "files/ink_png.h"
#include "widgets/look.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include <opencv2/imgcodecs.hpp>

#include <string>

using plumvera::testing::read_text;

namespace {

class Clipboard : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        QApplication::setActiveWindow(app.get());
        QGuiApplication::clipboard()->clear();
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(app.get(), static_cast<Qt::Key>(key), modifiers);
    }
    void copy() { press(Qt::Key_C, Qt::ControlModifier); }
    void paste() { press(Qt::Key_V, Qt::ControlModifier); }

    void trace_at(const char* width, const char* height)
    {
        open(photo("una.png", 400, 240));
        probe().vectorize();
        probe().width_field()->setText(width);
        probe().height_field()->setText(height);
    }

    // The last trace's ink as the PNG draws it, at the size.
    cv::Mat traced_coverage(int width, int height)
    {
        return plumvera::ink_coverage(
            probe().traced_polygons(), probe().traced_area(), { width, height });
    }
};

cv::Mat alpha_of(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    cv::Mat alpha(argb.height(), argb.width(), CV_8UC1);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            alpha.at<std::uint8_t>(y, x) = static_cast<std::uint8_t>(qAlpha(argb.pixel(x, y)));
    return alpha;
}

} // namespace

// Saved under a ".png" name, or under the PNG filter without a ".svg" of its own, the trace is
// its transparent picture at the fields' size; otherwise the document.
TEST_F(Clipboard, SaveWritesThePictureForAPngNameOrUnderItsFilter)
{
    trace_at("320", "130");
    const QString svg_filter = QStringLiteral("SVG (*.svg)");
    const QString png_filter = QStringLiteral("PNG transparent (*.png)");
    struct Case
    {
        const char* name;
        QString filter;
        bool picture;
    };
    const Case cases[] = {
        { "firma.png", svg_filter, true },
        { "FIRMA2.PNG", svg_filter, true },
        { "sense-nom", png_filter, true },
        { "document.svg", png_filter, false },
        { "document2.svg", svg_filter, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.save_filters.push_back(c.filter);
        save_as(path(c.name));
        EXPECT_EQ(probe().status_line()->text(), QStringLiteral("  Desat: ") + c.name);
        const std::string written = read_text(folder / c.name);
        if (!c.picture) {
            EXPECT_EQ(written, probe().document_file(320, 130));
            continue;
        }
        EXPECT_TRUE(plumvera::is_png_this_program_wrote(written));
        const cv::Mat picture = cv::imread((folder / c.name).string(), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(picture.size(), cv::Size(320, 130));
        cv::Mat alpha;
        cv::extractChannel(picture, alpha, 3);
        EXPECT_EQ(cv::norm(alpha, traced_coverage(320, 130), cv::NORM_INF), 0);
    }
    EXPECT_EQ(dialogs.save_requests.back().filters,
        QStringList({ svg_filter, png_filter, QStringLiteral("Tots (*.*)") }));
}

// The save dialog's default suffix follows the filter: what a typed name without one gets.
TEST(SaveDialog, SuffixOfAFilterIsItsFirstPatterns)
{
    const std::pair<const char*, const char*> cases[] = {
        { "SVG (*.svg)", "svg" },
        { "PNG transparent (*.png)", "png" },
        { "Imatges (*.png *.jpg)", "png" },
        { "Tots (*.*)", "" },
        { "Tots (*)", "" },
    };
    for (const auto& [filter, suffix] : cases) {
        SCOPED_TRACE(filter);
        EXPECT_EQ(suffix_of_filter(QString::fromUtf8(filter)), QString::fromUtf8(suffix));
    }
}

// Ctrl+C: the document, as image/svg+xml, and the transparent picture at the fields' size, with
// its density, as the PNG a save writes.
TEST_F(Clipboard, CopyPutsTheDocumentAndItsPictureAtTheFieldsSize)
{
    copy(); // nothing traced yet: nothing copied
    const QMimeData* before = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(!before || !before->hasImage());

    trace_at("300", "125");
    copy();
    EXPECT_EQ(probe().status_line()->text(), "  Copiat al porta-retalls");
    EXPECT_EQ(probe().status_colour(), QColor(STATUS_SUCCESS_COLOUR));
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied->hasFormat(QStringLiteral("image/svg+xml")));
    EXPECT_EQ(copied->data(QStringLiteral("image/svg+xml")).toStdString(),
        probe().document_file(300, 125));
    ASSERT_TRUE(copied->hasImage());
    const QImage picture = qvariant_cast<QImage>(copied->imageData());
    ASSERT_EQ(picture.size(), QSize(300, 125));
    EXPECT_EQ(picture.dotsPerMeterX(), 3780);
    EXPECT_EQ(picture.dotsPerMeterY(), 3780);
    EXPECT_TRUE(picture.hasAlphaChannel());
    EXPECT_EQ(cv::norm(alpha_of(picture), traced_coverage(300, 125), cv::NORM_INF), 0);
    EXPECT_EQ(qRed(picture.pixel(0, 0)) + qGreen(picture.pixel(0, 0)), 0);

    // From a resolution field: the trace while nothing in it is selected, its text once it is.
    QGuiApplication::clipboard()->clear();
    probe().width_field()->setFocus();
    probe().width_field()->deselect();
    QTest::keyClick(probe().width_field(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_NE(QGuiApplication::clipboard()->mimeData(), nullptr);
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
    probe().width_field()->selectAll();
    QTest::keyClick(probe().width_field(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "300");
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    probe().width_field()->deselect();
    copy();

    // A size no field holds is said, and the clipboard keeps what it had.
    probe().width_field()->setText("0");
    copy();
    EXPECT_EQ(probe().status_line()->text(), "  Resolucio invalida");
    EXPECT_EQ(qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData()).size(),
        QSize(300, 125));

    // A picture too large to make is refused with its reason, nothing copied.
    probe().width_field()->setText("20000");
    probe().height_field()->setText("20000");
    StderrCapture errors;
    copy();
    EXPECT_EQ(probe().status_line()->text(),
        QString::fromUtf8(
            "  No s'ha pogut copiar: la imatge PNG seria massa gran (més de 100 megapíxels)"));
    EXPECT_EQ(probe().status_colour(), QColor(STATUS_ERROR_COLOUR));
}

// What is copied is what the window shows: after the sliders moved, the copy traces again first.
TEST_F(Clipboard, CopyTracesAgainWhatTheWindowShowsNow)
{
    trace_at("200", "120");
    const auto first = probe().traced_polygons();
    int traces = 0;
    image_work.before_trace = [&traces] { ++traces; };
    probe().move_slider(probe().contrast_slider(), 60);
    copy();
    EXPECT_EQ(traces, 1);
    EXPECT_NE(probe().traced_polygons(), first);
    EXPECT_EQ(QGuiApplication::clipboard()
                  ->mimeData()
                  ->data(QStringLiteral("image/svg+xml"))
                  .toStdString(),
        probe().document_file(200, 120));
    copy(); // nothing changed since: no trace
    EXPECT_EQ(traces, 1);
}

// Ctrl+V opens the clipboard's picture as "Obrir Imatge" opens the same picture from a file: the
// same gray levels, transparent paper laid on white, the same proposal and working image.
TEST_F(Clipboard, PasteOpensThePictureAsOpeningItsFileDoes)
{
    const QImage opaque(photo("foto.png", 360, 220, 4));
    QImage transparent
        = QImage(photo("pad.png", 300, 180, 5)).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < transparent.height(); ++y)
        for (int x = 0; x < transparent.width(); ++x) {
            const QRgb pixel = transparent.pixel(x, y);
            // The paper see-through over black, as a signature pad exports it.
            transparent.setPixel(
                x, y, qGray(pixel) > 160 ? qRgba(0, 0, 0, 0) : qRgba(0, 0, 0, 255 - qGray(pixel)));
        }
    ASSERT_TRUE(transparent.save(path("pad.png")));
    struct Case
    {
        const char* name;
        QImage picture;
    };
    const Case cases[] = { { "foto.png", opaque }, { "pad.png", transparent } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(path(c.name));
        const cv::Mat opened = probe().working_image().clone();
        const auto offsets = app->workbench().offsets();
        probe().vectorize();

        QGuiApplication::clipboard()->setImage(c.picture);
        paste();
        EXPECT_EQ(probe().status_line()->text(), "  Imatge del porta-retalls");
        ASSERT_EQ(probe().working_image().size(), opened.size());
        EXPECT_EQ(cv::norm(probe().working_image(), opened, cv::NORM_INF), 0);
        EXPECT_EQ(app->workbench().offsets().brightness, offsets.brightness);
        EXPECT_EQ(app->workbench().offsets().contrast, offsets.contrast);
        EXPECT_TRUE(app->workbench().photo_path().empty());
        probe().vectorize();
        EXPECT_EQ(probe().status_line()->text(), "  SVG generat correctament");
    }
}

// A clipboard without a picture (empty, or holding text) says so, and the photo stays open.
TEST_F(Clipboard, PasteWithoutAPictureSaysSoAndChangesNothing)
{
    open(photo("una.png"));
    const cv::Mat shown = probe().working_image().clone();
    paste();
    EXPECT_EQ(
        probe().status_line()->text(), QString::fromUtf8("  El porta-retalls no té cap imatge"));
    EXPECT_EQ(probe().status_colour(), QColor(STATUS_ERROR_COLOUR));
    QGuiApplication::clipboard()->setText(QStringLiteral("Joan Puig"));
    paste();
    EXPECT_EQ(
        probe().status_line()->text(), QString::fromUtf8("  El porta-retalls no té cap imatge"));
    EXPECT_EQ(cv::norm(probe().working_image(), shown, cv::NORM_INF), 0);
    EXPECT_EQ(app->workbench().photo_path().filename(), "una.png");
}
