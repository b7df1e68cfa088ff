#include "processing/svg_document.h"

#include <gtest/gtest.h>

using namespace plumvera;

namespace {

TEST(SvgDocument, SizedDocumentPutsWidthAndHeightFirst)
{
    const std::string document = document_text(200, 80, "M 1,2 L 3,4 Z");
    EXPECT_EQ(sized_document(document, 1000, 400),
        "<svg width=\"1000\" height=\"400\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 "
        "80\">\n"
        "  <path d=\"M 1,2 L 3,4 Z\" fill=\"black\" fill-rule=\"evenodd\"/>\n"
        "</svg>");
}

TEST(SvgDocument, EmptyPathLeavesAnEmptyLineAndNoFinalBreak)
{
    EXPECT_EQ(document_text(3, 4, ""),
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 3 4\">\n\n</svg>");
}

TEST(SvgDocument, EachSizeIsInsertedAfresh)
{
    const std::string document = document_text(10, 10, "");
    const std::string first = sized_document(document, 100, 50);
    const std::string second = sized_document(document, 7, 9);
    EXPECT_NE(first.find("width=\"100\" height=\"50\" xmlns"), std::string::npos);
    EXPECT_NE(second.find("<svg width=\"7\" height=\"9\" xmlns"), std::string::npos);
    EXPECT_EQ(second.find("width=\"100\""), std::string::npos);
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
