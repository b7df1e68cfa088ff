#include "document/svg_document.h"

#include <gtest/gtest.h>

#include <string>

using namespace plumvera;

namespace {

TEST(SvgDocument, WidthAndHeightFirstThenTheAreasViewBox)
{
    EXPECT_EQ(svg_document("M 1,2 L 3,4 Z", { 200, 80 }, { 1000, 400 }),
        "<svg width=\"1000\" height=\"400\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 "
        "80\">\n"
        "  <path d=\"M 1,2 L 3,4 Z\" fill=\"black\" fill-rule=\"evenodd\"/>\n"
        "</svg>");
}

TEST(SvgDocument, EmptyPathLeavesAnEmptyLineAndNoFinalBreak)
{
    EXPECT_EQ(svg_document("", { 3, 4 }, { 30, 40 }),
        "<svg width=\"30\" height=\"40\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 3 "
        "4\">\n\n</svg>");
}

#ifdef _WIN32
constexpr bool ON_WINDOWS = true;
#else
constexpr bool ON_WINDOWS = false;
#endif

// Every line break as the platform writes text, CR LF on Windows and LF elsewhere, and nothing
// else changed: a document's own breaks, breaks in a row, at the start and the end, none at all.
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
        { svg_document("M 1,2 L 3,4 Z", { 2, 3 }, { 20, 30 }),
            "<svg width=\"20\" height=\"30\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 2 "
            "3\">\r\n"
            "  <path d=\"M 1,2 L 3,4 Z\" fill=\"black\" fill-rule=\"evenodd\"/>\r\n"
            "</svg>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(with_platform_line_endings(c.text), ON_WINDOWS ? c.on_windows : c.text);
    }
}

} // namespace
