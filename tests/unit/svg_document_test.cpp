#include "document/svg_document.h"

#include <gtest/gtest.h>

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

TEST(SvgDocument, PlatformLineEndings)
{
#ifdef _WIN32
    EXPECT_EQ(with_platform_line_endings("a\nb\n"), "a\r\nb\r\n");
#else
    EXPECT_EQ(with_platform_line_endings("a\nb\n"), "a\nb\n");
#endif
}

} // namespace
