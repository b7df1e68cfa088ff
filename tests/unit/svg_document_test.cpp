#include "document/svg_document.h"

#include "trace/trace.h"

#include "handwriting.h"
#include "path_raster.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace plumvera;

namespace {

using Polygons = std::vector<std::vector<cv::Point>>;

TEST(SvgDocument, WidthAndHeightFirstThenTheAreasViewBox)
{
    EXPECT_EQ(svg_document({ { { 1, 2 }, { 3, 4 } } }, { 200, 80 }, { 1000, 400 }),
        "<svg width=\"1000\" height=\"400\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 "
        "80\">\n"
        "  <path d=\"M 1,2 L 3,4 Z\" fill=\"black\" fill-rule=\"evenodd\"/>\n"
        "</svg>");
}

// Each polygon "M x,y L x,y ... Z", one blank between them, in their order, the numbers as they
// are.
TEST(SvgDocument, ThePathHoldsEveryPolygonInOrder)
{
    const Polygons polygons = { { { 0, 0 }, { 4000, 0 }, { 4000, 3000 }, { 0, 3000 } },
        { { 12, 345 }, { 6789, 10 }, { -5, 2147483647 } }, { { 7, 7 } } };
    EXPECT_EQ(svg_document(polygons, { 4000, 3000 }, { 1000, 750 }),
        "<svg width=\"1000\" height=\"750\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 "
        "4000 3000\">\n"
        "  <path d=\"M 0,0 L 4000,0 L 4000,3000 L 0,3000 Z M 12,345 L 6789,10 L -5,2147483647 Z "
        "M 7,7 Z\" fill=\"black\" fill-rule=\"evenodd\"/>\n"
        "</svg>");
}

TEST(SvgDocument, EmptyPathLeavesAnEmptyLineAndNoFinalBreak)
{
    EXPECT_EQ(svg_document({}, { 3, 4 }, { 30, 40 }),
        "<svg width=\"30\" height=\"40\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 3 "
        "4\">\n\n</svg>");
}

// The tests read saved documents back into the polygons they were written of; what they read
// back is what the document holds, and a path written otherwise is refused, never misread.
TEST(SvgDocument, ReadsBackAsThePolygonsItWasWrittenOf)
{
    const TraceResult traced = trace(plumvera::testing::handwriting(3, 1.5));
    ASSERT_GT(traced.polygons.size(), 1u);
    EXPECT_EQ(plumvera::testing::document_polygons(
                  svg_document(traced.polygons, traced.bitmap.size(), { 1000, 400 })),
        traced.polygons);
    EXPECT_EQ(
        plumvera::testing::document_polygons(svg_document({}, { 3, 4 }, { 30, 40 })), Polygons {});

    for (const char* path : { "M 0,0 L 1,x Z", "L 0,0 L 1,1 Z", "M 0,0 Q 1,1 Z", "M 0,0 L 1,1",
             "M 0.5,0 L 1,1 Z", "M 0,0 L 1,1 ZM 2,2 Z" }) {
        SCOPED_TRACE(path);
        EXPECT_THROW(plumvera::testing::document_polygons(
                         std::string("<svg><path d=\"") + path + "\" fill=\"black\"/></svg>"),
            std::runtime_error);
    }
}

#ifdef _WIN32
constexpr bool ON_WINDOWS = true;
#else
constexpr bool ON_WINDOWS = false;
#endif

// Every line break written with the ending asked for (each checked on every platform), and with the
// platform's own, CR LF on Windows and LF elsewhere; nothing else changed: a document's own
// breaks, breaks in a row, at the start and the end, none at all.
TEST(SvgDocument, LineBreaksAsThePlatformWritesThem)
{
    struct Case
    {
        std::string text;
        std::string on_windows;
    };
    const Case cases[] = {
        { "", "" },
        { "no break", "no break" },
        { "a\nb\n", "a\r\nb\r\n" },
        { "\n\nend", "\r\n\r\nend" },
        { svg_document(Polygons { { { 1, 2 }, { 3, 4 } } }, { 2, 3 }, { 20, 30 }),
            "<svg width=\"20\" height=\"30\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 2 "
            "3\">\r\n"
            "  <path d=\"M 1,2 L 3,4 Z\" fill=\"black\" fill-rule=\"evenodd\"/>\r\n"
            "</svg>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(with_line_endings(c.text, LineEnding::crlf), c.on_windows);
        EXPECT_EQ(with_line_endings(c.text, LineEnding::lf), c.text);
        EXPECT_EQ(with_platform_line_endings(c.text), ON_WINDOWS ? c.on_windows : c.text);
    }
}

} // namespace
