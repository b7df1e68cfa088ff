// Runs the plumvera-trace executable as a user would and checks its outputs, exit codes and files.
#include "document/ink_raster.h"
#include "document/output_size.h"
#include "document/svg_document.h"
#include "files/image_file.h"
#include "files/ink_png.h"
#include "files/path_text.h"
#include "tone/tone_proposal.h"
#include "tone/working_image.h"
#include "trace/signature_box.h"
#include "trace/trace.h"

#include "file_util.h"
#include "heic_writer.h"
#include "hostile_files.h"
#include "lit_photos.h"
#include "office_user.h"
#include "path_raster.h"
#include "rgb_road.h"
#include "sheet_photos.h"
#include "synthetic_images.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace plumvera;
using plumvera::testing::entries_in;
using plumvera::testing::read_text;
using plumvera::testing::TempDir;
using plumvera::testing::write_text;

namespace {

struct CommandResult
{
    int exit_code = -1;
    std::string out;
    std::string err;
};

#ifdef _WIN32
// Command lines for cmd.exe: every part in double quotes, the whole line in one more pair, as
// cmd.exe strips the outer ones.
std::wstring quoted(const std::string& argument)
{
    return L"\"" + path_from_text(argument).wstring() + L"\"";
}

int run_command(const std::string& program, const std::vector<std::string>& arguments,
    const std::string& out, const std::string& err)
{
    std::wstring command = quoted(program);
    for (const auto& argument : arguments)
        command.append(L" ").append(quoted(argument));
    command.append(L" > ").append(quoted(out)).append(L" 2> ").append(quoted(err));
    command.append(L" < NUL");
    return _wsystem((L"\"" + command + L"\"").c_str());
}
#else
std::string quoted(const std::string& argument)
{
    std::string text = "'";
    for (char c : argument)
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

int run_command(const std::string& program, const std::vector<std::string>& arguments,
    const std::string& out, const std::string& err)
{
    std::string command = quoted(program);
    for (const auto& argument : arguments)
        command.append(1, ' ').append(quoted(argument));
    command.append(" > ").append(quoted(out)).append(" 2> ").append(quoted(err));
    command.append(" < /dev/null");
    return WEXITSTATUS(std::system(command.c_str()));
}
#endif

#ifndef _WIN32
// The program of that name on the PATH, as a shell finds it; the name itself when it holds a
// slash or is on none of the PATH's folders.
std::string program_on_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (name.find('/') != std::string::npos || path == nullptr)
        return name;
    std::stringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return name;
}

// Runs the command (its program found on the PATH, as a shell finds it) with its output and
// messages to the given files and nothing on its input; its exit code, or 128 and the signal
// that ended it. The child alone is held to the given bytes of heap and anonymous memory, set
// after the fork: the tests' own process, which may hold more than that already, keeps its
// limit, and can still start the programs of the tests after.
int run_command_with_memory(const std::vector<std::string>& command, const std::string& out,
    const std::string& err, rlim_t data_bytes)
{
    // Everything the child needs is made before the fork: after it, in a process that may have
    // threads, the child makes only the calls that are safe there.
    const std::string program = program_on_path(command.front());
    std::vector<char*> argv;
    for (const auto& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // A call that fails is said by the exit code: 125 before the exec, 127 for the exec.
        const int nothing = ::open("/dev/null", O_RDONLY);
        const int out_file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err_file = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (nothing < 0 || out_file < 0 || err_file < 0 || ::dup2(nothing, 0) < 0
            || ::dup2(out_file, 1) < 0 || ::dup2(err_file, 2) < 0)
            ::_exit(125);
        rlimit limited {};
        if (::getrlimit(RLIMIT_DATA, &limited) != 0)
            ::_exit(125);
        limited.rlim_cur = data_bytes;
        if (::setrlimit(RLIMIT_DATA, &limited) != 0)
            ::_exit(125);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
#endif

class BatchCommand : public ::testing::Test
{
protected:
    CommandResult run(const std::vector<std::string>& arguments)
    {
        return run_program(PLUMVERA_TRACE_EXE, arguments);
    }

    // plumvera-trace on one input, in a child held to 30 seconds and, outside a sanitized build
    // (whose shadow memory takes terabytes of address space before main), to the memory given.
    CommandResult run_bounded(const std::string& input, const std::string& output, int megabytes)
    {
#if defined(_WIN32)
        (void)megabytes;
        return run({ input, output });
#elif defined(PLUMVERA_SANITIZED)
        (void)megabytes;
        return run_program("timeout", { "30", PLUMVERA_TRACE_EXE, input, output });
#else
        const auto out = scratch_ / "stdout.txt";
        const auto err = scratch_ / "stderr.txt";
        const int status
            = run_command_with_memory({ "timeout", "30", PLUMVERA_TRACE_EXE, input, output },
                out.string(), err.string(), static_cast<rlim_t>(megabytes) << 20);
        return { status, read_text(out), read_text(err) };
#endif
    }

    CommandResult run_program(const std::string& program, const std::vector<std::string>& arguments)
    {
        const auto out = scratch_ / "stdout.txt";
        const auto err = scratch_ / "stderr.txt";
        const int status = run_command(program, arguments, out.string(), err.string());
        return { status, unix_lines(read_text(out)), unix_lines(read_text(err)) };
    }

    // A Windows console program writes CR LF, as it should; the expectations are written with LF.
    static std::string unix_lines(std::string text)
    {
        std::erase(text, '\r');
        return text;
    }

    std::string photo(const std::string& name, int width = 320, int height = 200, unsigned seed = 3)
    {
        cv::Mat bgr;
        cv::cvtColor(
            plumvera::testing::signature_photo(width, height, seed), bgr, cv::COLOR_RGB2BGR);
        // Through the path, so that names in other scripts work on Windows too.
        const auto file = folder_.path() / path_from_text(name);
        std::vector<std::uint8_t> bytes;
        cv::imencode(file.extension().string(), bgr, bytes);
        write_text(file, std::string(bytes.begin(), bytes.end()));
        return path_text(file);
    }

    std::string at(const std::string& name) const
    {
        return path_text(folder_.path() / path_from_text(name));
    }

    TempDir folder_;
    TempDir scratch_;
};

int line_count(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

const std::regex REPORT(
    R"(brightness=-?\d+ contrast=-?\d+ width=(\d+) height=(\d+) subpaths=(\d+)\n)");

// A picture with no ink is traced into its empty document, and the line says nothing was found.
TEST_F(BatchCommand, APictureWithNoInkSaysSoOnItsLine)
{
    const std::string input = at("blanc.png");
    cv::imwrite(input, cv::Mat(300, 400, CV_8UC1, cv::Scalar(245)));
    const CommandResult result = run({ input, at("blanc.svg") });
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(
        result.out, "brightness=0 contrast=0 width=1000 height=750 subpaths=0 (no ink traced)\n");
    EXPECT_NE(read_text(at("blanc.svg")).find("viewBox=\"0 0 400 300\""), std::string::npos);
}

TEST_F(BatchCommand, WritesTheDocumentTheWindowWouldSave)
{
    const std::string input = photo("firma.jpg");
    const CommandResult result = run(
        { input, at("firma.svg"), "--working", at("working.png"), "--bitmap", at("bitmap.png") });
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");

    // The same road through the library, as the window takes it.
    const ToneSource source = make_tone_source(read_rgb_image(input));
    const ToneOffsets offsets = propose_offsets(source);
    const cv::Mat working = working_image(source, offsets.brightness, offsets.contrast);
    const TraceResult traced = trace(working);
    EXPECT_EQ(read_text(at("firma.svg")),
        with_platform_line_endings(
            svg_document(traced.polygons, traced.bitmap.size(), { 1000, 625 })));
    EXPECT_EQ(result.out,
        "brightness=" + std::to_string(offsets.brightness)
            + " contrast=" + std::to_string(offsets.contrast)
            + " width=1000 height=625 subpaths=" + std::to_string(traced.polygons.size()) + "\n");
    EXPECT_FALSE(traced.polygons.empty());

    const cv::Mat written_working = cv::imread(at("working.png"), cv::IMREAD_UNCHANGED);
    const cv::Mat written_bitmap = cv::imread(at("bitmap.png"), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(written_working.type(), CV_8UC1);
    ASSERT_EQ(written_bitmap.type(), CV_8UC1);
    EXPECT_EQ(cv::norm(written_working, working, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(written_bitmap, traced.bitmap, cv::NORM_INF), 0);
}

// The document's two line breaks are the platform's, whichever form wrote it: CR LF on Windows,
// as its text programs expect, LF elsewhere, and no other CR or LF.
TEST_F(BatchCommand, DocumentsHaveThePlatformsLineBreaks)
{
#ifdef _WIN32
    const std::string line_break = "\r\n";
#else
    const std::string line_break = "\n";
#endif
    const std::string input = photo("firma.png");
    ASSERT_EQ(run({ input, at("firma.svg") }).exit_code, 0);
    ASSERT_EQ(run({ "-d", at("out"), input }).exit_code, 0);
    for (const std::string& written : { at("firma.svg"), at("out/firma.svg") }) {
        SCOPED_TRACE(written);
        const std::string document = read_text(written);
        ASSERT_TRUE(document.ends_with("</svg>"));
        const std::size_t first = document.find(line_break);
        ASSERT_NE(first, std::string::npos);
        const std::size_t second = document.find(line_break, first + line_break.size());
        ASSERT_NE(second, std::string::npos);
        EXPECT_EQ(document.substr(first + line_break.size(), 2), "  ");
        EXPECT_EQ(document.substr(second + line_break.size()), "</svg>");
        std::string rest = document;
        rest.erase(second, line_break.size());
        rest.erase(first, line_break.size());
        EXPECT_EQ(rest.find_first_of("\r\n"), std::string::npos);
    }
}

TEST_F(BatchCommand, GivenOffsetsSizeAndCropAreUsed)
{
    const std::string input = photo("firma.png");
    const CommandResult result = run({ "--brightness", "-20", "--contrast=+35", "--size",
        " 0800x+0300 ", "--crop", "10,20,210,100", input, at("out.svg") });
    ASSERT_EQ(result.exit_code, 0) << result.err;
    std::smatch match;
    ASSERT_TRUE(std::regex_match(result.out, match, REPORT)) << result.out;
    EXPECT_EQ(result.out.substr(0, 30), "brightness=-20 contrast=35 wid");
    const std::string svg = read_text(at("out.svg"));
    EXPECT_EQ(svg.rfind("<svg width=\"800\" height=\"300\" xmlns=\"http://www.w3.org/2000/svg\" "
                        "viewBox=\"0 0 200 80\">",
                  0),
        0u)
        << svg.substr(0, 120);
}

TEST_F(BatchCommand, DefaultSizeFollowsTheCrop)
{
    const std::string input = photo("firma.png");
    const CommandResult result = run({ "--crop", "0,0,16,1", input, at("out.svg") });
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.out.find(" width=1000 height=62 "), std::string::npos) << result.out;
}

// --crop auto proposes the offsets again from the box it found, as the double-click does, and the
// line says those it traced at; an offset given keeps its value.
TEST_F(BatchCommand, CropAutoTracesAtTheOffsetsOfTheBox)
{
    const plumvera::testing::SheetPhoto photo
        = plumvera::testing::desk_sheet_photo(plumvera::testing::desk_scenes().front());
    const std::string input = at("carta.jpg");
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(photo.file.data()),
            static_cast<std::streamsize>(photo.file.size()));
    const ToneSource source = make_tone_source(read_rgb_image(input));
    const ToneOffsets whole = propose_offsets(source);
    const CropBox box
        = signature_box(ink_levels_bitmap(working_image(source, whole.brightness, whole.contrast)));
    const ToneOffsets for_box = propose_offsets_for_box(source, box);
    ASSERT_NE(for_box, whole) << "the fixture no longer tells the two apart";

    const CommandResult proposed = run({ "--crop", "auto", input, at("carta.svg") });
    ASSERT_EQ(proposed.exit_code, 0) << proposed.err;
    EXPECT_EQ(proposed.out.rfind("brightness=" + std::to_string(for_box.brightness)
                      + " contrast=" + std::to_string(for_box.contrast) + " ",
                  0),
        0u)
        << proposed.out;
    const TraceResult traced
        = trace(working_image(source, for_box.brightness, for_box.contrast), box);
    EXPECT_EQ(read_text(at("carta.svg")),
        with_platform_line_endings(svg_document(traced.polygons, traced.bitmap.size(),
            *proposed_output_size(traced.bitmap.cols, traced.bitmap.rows))));

    const CommandResult given
        = run({ "--crop", "auto", "--brightness", "10", input, at("carta10.svg") });
    ASSERT_EQ(given.exit_code, 0) << given.err;
    EXPECT_EQ(
        given.out.rfind("brightness=10 contrast=" + std::to_string(for_box.contrast) + " ", 0), 0u)
        << given.out;
}

// --crop auto traces the box around the signature, one photo or a folder of them: each document
// holds the signature's strokes and none of the desk around a sheet seen from one side, its
// drawing as large as the signature with a small margin.
TEST_F(BatchCommand, CropAutoTracesTheSignatureAlone)
{
    std::vector<plumvera::testing::LitPhoto> photos;
    for (auto kind : { plumvera::testing::unevenly_lit_photos, plumvera::testing::pen_photos })
        for (auto& photo : kind())
            if (photo.name == "a page on a dark desk" || photo.name == "blue ballpoint, phone photo"
                || photo.name == "light falling across the page")
                photos.push_back(std::move(photo));
    ASSERT_EQ(photos.size(), 3u);
    std::vector<std::string> inputs;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        cv::Mat bgr;
        cv::cvtColor(photos[i].rgb, bgr, cv::COLOR_RGB2BGR);
        inputs.push_back(at("foto" + std::to_string(i) + ".png"));
        cv::imwrite(inputs.back(), bgr);
    }
    std::vector<std::string> arguments = { "--crop", "auto", "-d", at("out") };
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const CommandResult folder_run = run(arguments);
    ASSERT_EQ(folder_run.exit_code, 0) << folder_run.err;
    // The ink of a document, as much as the signature's, and its drawing the signature's box.
    constexpr double MOST_INK_BEYOND = 0.15;
    constexpr double MOST_MARGIN_SHARE = 0.08;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        SCOPED_TRACE(photos[i].name);
        const std::string document = read_text(at("out/foto" + std::to_string(i) + ".svg"));
        std::smatch box;
        ASSERT_TRUE(
            std::regex_search(document, box, std::regex(R"re(viewBox="0 0 (\d+) (\d+)")re")));
        const cv::Size drawing(std::stoi(box[1]), std::stoi(box[2]));
        const cv::Rect signature = cv::boundingRect(photos[i].ink);
        EXPECT_GE(drawing.width, signature.width);
        EXPECT_GE(drawing.height, signature.height);
        EXPECT_LE(drawing.width, signature.width * (1 + MOST_MARGIN_SHARE) + 16);
        EXPECT_LE(drawing.height, signature.height + signature.width * MOST_MARGIN_SHARE + 16);
        const cv::Mat ink = plumvera::testing::rasterize_even_odd(
            plumvera::testing::document_polygons(document), drawing);
        const double true_ink = cv::countNonZero(photos[i].ink);
        EXPECT_LE(cv::countNonZero(ink), true_ink * (1 + MOST_INK_BEYOND));
        EXPECT_GE(cv::countNonZero(ink), true_ink * (1 - MOST_INK_BEYOND));
    }

    // One photo, with the bitmap it traced: the box's.
    const CommandResult one
        = run({ "--crop", "auto", "--bitmap", at("bitmap.png"), inputs[0], at("one.svg") });
    ASSERT_EQ(one.exit_code, 0) << one.err;
    const cv::Mat bitmap = cv::imread(at("bitmap.png"), cv::IMREAD_GRAYSCALE);
    EXPECT_LT(bitmap.cols, photos[0].rgb.cols);
    EXPECT_NE(read_text(at("one.svg"))
                  .find("viewBox=\"0 0 " + std::to_string(bitmap.cols) + " "
                      + std::to_string(bitmap.rows) + "\""),
        std::string::npos);
}

TEST_F(BatchCommand, UsageErrorsExitWith2AndWriteNothing)
{
    const std::string input = photo("firma.png");
    const std::vector<std::vector<std::string>> cases = {
        {},
        { input },
        { input, at("a.svg"), at("b.svg") },
        { "--brightness", "101", input, at("a.svg") },
        { "--brightness", "+-5", input, at("a.svg") },
        { "--contrast=-+5", input, at("a.svg") },
        { "--brightness", "--5", input, at("a.svg") },
        { "--brightness", " 5", input, at("a.svg") },
        { "--crop", "+-0,0,5,5", input, at("a.svg") },
        { "--crop", "0,0,5,++5", input, at("a.svg") },
        { "--jobs", "0", "-d", at("out"), input },
        { "--jobs", "two", "-d", at("out"), input },
        { "--contrast", "1.5", input, at("a.svg") },
        { "--size", "0x10", input, at("a.svg") },
        { "--size", "10x-1", input, at("a.svg") },
        { "--size", "10", input, at("a.svg") },
        { "--crop", "1,2,3", input, at("a.svg") },
        { "--crop", "5,0,5,10", input, at("a.svg") },
        { "--frobnicate", input, at("a.svg") },
        { "--crop", "0,0,5,5", "-d", at("out"), input },
        { "-d", at("out") },
        { input, at("a.svg"), "--size" },
    };
    for (const auto& arguments : cases) {
        std::string shown;
        for (const auto& argument : arguments)
            shown += argument + " ";
        SCOPED_TRACE(shown);
        const CommandResult result = run(arguments);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.out, "");
        // Its one line, then where the help is: two lines, not the whole help.
        EXPECT_EQ(result.err.rfind("plumvera-trace: ", 0), 0u) << result.err;
        const std::size_t first_end = result.err.find('\n');
        ASSERT_NE(first_end, std::string::npos) << result.err;
        EXPECT_EQ(result.err.substr(first_end + 1), "Try 'plumvera-trace --help'.\n") << result.err;
        EXPECT_EQ(entries_in(folder_.path()), 1);
    }
}

TEST_F(BatchCommand, BadInputsGiveOneLineAndLeaveExistingFilesAlone)
{
    const std::string jpeg = read_text(photo("good.jpg"));
    write_text(at("empty.png"), "");
    write_text(at("notes.jpg"), "not an image at all");
    write_text(at("cut.jpg"), jpeg.substr(0, jpeg.size() / 2));
    write_text(at("kept.svg"), "<svg><!-- yesterday's signature --></svg>");
    for (const char* name : { "empty.png", "notes.jpg", "cut.jpg", "absent.png" }) {
        SCOPED_TRACE(name);
        const int before = entries_in(folder_.path());
        const CommandResult result = run({ "--bitmap", at("kept.png"), at(name), at("kept.svg") });
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(line_count(result.err), 1) << result.err;
        EXPECT_EQ(result.err.rfind("plumvera-trace: " + at(name) + ": ", 0), 0u) << result.err;
        EXPECT_EQ(read_text(at("kept.svg")), "<svg><!-- yesterday's signature --></svg>");
        EXPECT_EQ(entries_in(folder_.path()), before);
    }
}

TEST_F(BatchCommand, CropOutsideThePictureIsAnInputFailure)
{
    const std::string input = photo("firma.png", 100, 80);
    const CommandResult result = run({ "--crop", "0,0,101,80", input, at("out.svg") });
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("does not fit the 100 x 80 image"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(at("out.svg")));
}

TEST_F(BatchCommand, FolderFormTracesEveryInputAndReportsEachFailure)
{
    const std::string first = photo("una.jpg", 300, 200, 1);
    const std::string second = photo("dues.png", 200, 300, 2);
    write_text(at("tres.jpg"), "broken");
    const CommandResult result
        = run({ "--size", "500x200", "-d", at("out"), first, at("tres.jpg"), second });
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(line_count(result.err), 1) << result.err;
    EXPECT_EQ(result.err.rfind("plumvera-trace: " + at("tres.jpg") + ": ", 0), 0u) << result.err;
    EXPECT_EQ(line_count(result.out), 2) << result.out;
    EXPECT_NE(result.out.find(first + ": brightness="), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(second + ": brightness="), std::string::npos) << result.out;
    EXPECT_NE(read_text(at("out/una.svg")).find("width=\"500\" height=\"200\""), std::string::npos);
    EXPECT_NE(read_text(at("out/dues.svg")).find("viewBox=\"0 0 200 300\""), std::string::npos);
    EXPECT_EQ(entries_in(at("out")), 2);

    // One photo at a time gives the same documents.
    const CommandResult one_by_one = run(
        { "--jobs", "1", "--size", "500x200", "-d", at("out1"), first, at("tres.jpg"), second });
    EXPECT_EQ(one_by_one.exit_code, 1);
    EXPECT_EQ(read_text(at("out1/una.svg")), read_text(at("out/una.svg")));
    EXPECT_EQ(read_text(at("out1/dues.svg")), read_text(at("out/dues.svg")));
}

TEST_F(BatchCommand, FolderFormRefusesTwoInputsWithOneOutputName)
{
    std::filesystem::create_directories(at("a"));
    std::filesystem::create_directories(at("b"));
    std::vector<std::pair<const char*, const char*>> clashes = {
        { "a/firma.jpg", "b/firma.png" },
        { "a/Firma.jpg", "b/firma.png" }, // one file on Windows and macOS
        { "a/\xc3\x80NGEL.jpg", "b/\xc3\xa0ngel.png" }, // with an accent: A-grave, a-grave
        { "a/\xce\x86\xce\xbd\xce\xbd\xce\xb1.jpg",
            "b/\xce\xac\xce\xbd\xce\xbd\xce\xb1.png" }, // Greek
        { "a/\xef\xbc\xa1.jpg", "b/\xef\xbd\x81.png" }, // full-width A and a
        { "a/\xc7\x84.jpg", "b/\xc7\x86.png" }, // capital DZ and small dz
        { "a/\xd4\xb1.jpg", "b/\xd5\xa1.png" }, // Armenian
    };
#ifndef _WIN32
    // Titlecase Dz folds with small dz as macOS folds names; Windows' tables give it no capital,
    // so there the two are two files.
    clashes.emplace_back("a/\xc7\x85.jpg", "b/\xc7\x86.png");
#endif
    for (const auto& [one, other] : clashes) {
        SCOPED_TRACE(std::string(one) + " and " + other);
        const CommandResult result = run({ "-d", at("out"), photo(one), photo(other) });
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_NE(result.err.find("would both write"), std::string::npos) << result.err;
        // One line that names both inputs, not the usage text of a malformed command.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.err.find("usage:"), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(at("out")));
    }
    // Different letters are different names.
    EXPECT_EQ(run({ "-d", at("out"), photo("a/firma.jpg"), photo("b/firmes.png") }).exit_code, 0);
}

TEST_F(BatchCommand, WriteProtectedOutputIsRefusedAndKept)
{
    if (!plumvera::testing::permissions_apply())
        GTEST_SKIP() << "root writes any file; CTest runs this again as an ordinary user";
    const std::string input = photo("firma.png");
    write_text(at("kept.svg"), "<svg><!-- yesterday's signature --></svg>");
    std::filesystem::permissions(at("kept.svg"), std::filesystem::perms::owner_read);
    const CommandResult result = run({ input, at("kept.svg") });
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(line_count(result.err), 1) << result.err;
    EXPECT_NE(result.err.find("write-protected"), std::string::npos) << result.err;
    EXPECT_EQ(read_text(at("kept.svg")), "<svg><!-- yesterday's signature --></svg>");
    EXPECT_EQ(entries_in(folder_.path()), 2);
}

#ifndef _WIN32
// In a sticky folder only a file's owner may replace it, whatever its permissions say: "nobody"
// saving a working image and root's writable document there is refused before either is
// replaced, and told why, not with the system's bare "Operation not permitted".
TEST_F(BatchCommand, AnotherUsersFileInAStickyFolderIsRefusedBeforeAnyOutputIsReplaced)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's file takes root to make";
    const std::string input = photo("firma.png");
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
    std::filesystem::create_directory(at("shared"));
    ASSERT_EQ(::chmod(at("shared").c_str(), 01777), 0);
    write_text(at("shared/doc.svg"), "<svg>root's</svg>");
    ASSERT_EQ(::chmod(at("shared/doc.svg").c_str(), 0666), 0);
    const CommandResult result = run_program("setpriv",
        { "--reuid=nobody", "--regid=nogroup", "--clear-groups", PLUMVERA_TRACE_EXE, "--working",
            at("shared/w.png"), input, at("shared/doc.svg") });
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(line_count(result.err), 1) << result.err;
    EXPECT_NE(result.err.find("doc.svg: cannot be written: it belongs to another user"),
        std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(at("shared/w.png")));
    EXPECT_EQ(read_text(at("shared/doc.svg")), "<svg>root's</svg>");
    EXPECT_EQ(entries_in(at("shared")), 1);
}
#endif

// The shell's memory limit and a terminal made by script(1) exist on Unix only.
#ifndef _WIN32
TEST_F(BatchCommand, ImageTooLargeForTheMemoryLeftFailsClearly)
{
#ifdef PLUMVERA_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under a memory limit";
#endif
    // 16000 x 16000 in colour compresses to a small file but needs 768 MB once decoded (a gray
    // one is decoded as 256 MB of gray).
    cv::imwrite(at("big.png"), cv::Mat(16000, 16000, CV_8UC3, cv::Scalar(200, 180, 160)));
    write_text(at("big.svg"), "<svg>kept</svg>");
    const std::string command = "ulimit -v 600000; " + quoted(PLUMVERA_TRACE_EXE) + " "
        + quoted(at("big.png")) + " " + quoted(at("big.svg")) + " 2> " + quoted(at("err.txt"));
    const int status = std::system(("bash -c " + quoted(command)).c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = read_text(at("err.txt"));
    EXPECT_EQ(
        err, "plumvera-trace: " + at("big.png") + ": not enough memory for an image this large\n");
    EXPECT_EQ(read_text(at("big.svg")), "<svg>kept</svg>");
}

// A gray picture that decodes within the limit, whose later stages run out of memory or just fit:
// the parallel loops' threads were started before it took the memory, and the run is traced or
// ends with its one line, never aborted from inside the loops, and leaves no file behind.
TEST_F(BatchCommand, MemoryRunningOutAfterTheDecodingIsSaidSo)
{
#ifdef PLUMVERA_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under a memory limit";
#endif
    for (const int side : { 9500, 12000 }) {
        SCOPED_TRACE(side);
        TempDir folder;
        const std::string input = path_text(folder.path() / "gran.png");
        const std::string output = path_text(folder.path() / "gran.svg");
        const std::string err = path_text(scratch_.path() / "err.txt");
        cv::imwrite(input, cv::Mat(side, side, CV_8UC1, cv::Scalar(200)));
        const std::string command = "ulimit -v 600000; " + quoted(PLUMVERA_TRACE_EXE) + " "
            + quoted(input) + " " + quoted(output) + " > /dev/null 2> " + quoted(err);
        const int status = std::system(("bash -c " + quoted(command)).c_str());
        ASSERT_TRUE(WIFEXITED(status)) << status;
        const int exit_code = WEXITSTATUS(status);
        ASSERT_TRUE(exit_code == 0 || exit_code == 1) << exit_code << " " << read_text(err);
        if (exit_code == 1) {
            EXPECT_EQ(read_text(err),
                "plumvera-trace: " + input + ": not enough memory for an image this large\n");
            EXPECT_EQ(entries_in(folder.path()), 1);
        } else {
            EXPECT_TRUE(std::filesystem::exists(output));
            EXPECT_EQ(entries_in(folder.path()), 2);
        }
    }
}

TEST_F(BatchCommand, FolderFormShowsProgressOnATerminal)
{
    const std::string first = photo("una.jpg", 120, 80, 1);
    const std::string second = photo("dues.jpg", 120, 80, 2);
    // script(1) gives the command a terminal; its output is what the terminal would show.
    const std::string command = quoted(PLUMVERA_TRACE_EXE) + " -d " + quoted(at("out")) + " "
        + quoted(first) + " " + quoted(second);
    const std::string run
        = "script -qfec " + quoted(command) + " /dev/null > " + quoted(at("terminal.txt"));
    ASSERT_EQ(WEXITSTATUS(std::system(run.c_str())), 0);
    const std::string terminal = read_text(at("terminal.txt"));
    EXPECT_NE(terminal.find("] 2/2"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("#"), std::string::npos) << terminal;
    // Each result line starts on a cleared line, never after the bar's text.
    for (const std::string& input : { first, second }) {
        const std::size_t at_line = terminal.find(input + ": brightness=");
        ASSERT_NE(at_line, std::string::npos) << terminal;
        EXPECT_EQ(terminal.substr(at_line - 4, 4), "\r\033[K") << terminal;
    }
}

TEST_F(BatchCommand, TargetsThatAreNotPlainFilesAreWrittenDirectlyOrRefused)
{
    const std::string input = photo("firma.png");
    // The terminal or a pipe behind /dev/stdout: the document arrives there.
    // The report line then goes to standard error, never into the document.
    const CommandResult shown = run({ input, "/dev/stdout" });
    EXPECT_EQ(shown.exit_code, 0) << shown.err;
    EXPECT_EQ(shown.out.rfind("<svg width=\"1000\"", 0), 0u) << shown.out.substr(0, 80);
    EXPECT_TRUE(shown.out.ends_with("</svg>")) << shown.out.substr(shown.out.size() - 80);
    EXPECT_TRUE(std::regex_match(shown.err, REPORT)) << shown.err;

    // Standard error, by either name, though the decoders' own messages are kept off it.
    for (const char* name : { "/dev/stderr", "/proc/self/fd/2" }) {
        SCOPED_TRACE(name);
        const CommandResult errors = run({ "--bitmap", "/dev/stdout", input, name });
        EXPECT_EQ(errors.exit_code, 0) << errors.err;
        EXPECT_EQ(errors.err.rfind("<svg width=\"1000\"", 0), 0u) << errors.err.substr(0, 80);
        EXPECT_TRUE(errors.err.ends_with("</svg>")) << "the report was dropped into it";
        EXPECT_EQ(errors.out.rfind("\x89PNG", 0), 0u);
        EXPECT_EQ(errors.out.find("brightness="), std::string::npos);
    }

    const CommandResult discarded = run({ input, "/dev/null" });
    EXPECT_EQ(discarded.exit_code, 0) << discarded.err;
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    const CommandResult full = run({ input, "/dev/full" });
    EXPECT_EQ(full.exit_code, 1);
    EXPECT_EQ(line_count(full.err), 1) << full.err;
    EXPECT_NE(full.err.find("No space left"), std::string::npos) << full.err;
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    // The outputs of one run are written all or none: the document failing on a full device
    // leaves the working image as it was and writes no bitmap.
    write_text(at("working.png"), "the working image of another run");
    const CommandResult none
        = run({ "--working", at("working.png"), "--bitmap", at("bitmap.png"), input, "/dev/full" });
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_EQ(read_text(at("working.png")), "the working image of another run");
    EXPECT_FALSE(std::filesystem::exists(at("bitmap.png")));

    ASSERT_EQ(::mkfifo(at("pipe.svg").c_str(), 0600), 0);
    const CommandResult pipe = run({ input, at("pipe.svg") });
    EXPECT_EQ(pipe.exit_code, 1);
    EXPECT_NE(pipe.err.find("nothing is reading from it"), std::string::npos) << pipe.err;
    EXPECT_TRUE(std::filesystem::is_fifo(at("pipe.svg")));
}

TEST_F(BatchCommand, AReportThatCannotBeWrittenIsAFailure)
{
    const std::string input = photo("firma.png");
    for (const char* form : { "single", "folder" }) {
        SCOPED_TRACE(form);
        const std::string arguments = std::string(form) == "single"
            ? quoted(input) + " " + quoted(at("out.svg"))
            : "-d " + quoted(at("out")) + " " + quoted(input);
        const std::string command = quoted(PLUMVERA_TRACE_EXE) + " " + arguments
            + " > /dev/full 2> " + quoted(at("err.txt"));
        EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
        const std::string err = read_text(at("err.txt"));
        EXPECT_EQ(line_count(err), 1) << err;
        EXPECT_NE(err.find("report cannot be written"), std::string::npos) << err;
    }
}

// A report to a pipe whose reader has gone ("plumvera-trace -d out *.jpg | head -1"): the command
// is not killed by the broken pipe but says so in one line and fails; in the folder form it
// begins no further input, and leaves no temporary file.
TEST_F(BatchCommand, AReportToAClosedPipeIsAFailureSaidInOneLine)
{
    std::vector<std::string> inputs;
    for (int i = 0; i < 6; ++i)
        inputs.push_back(photo("foto" + std::to_string(i) + ".png", 320, 200, i));
    struct Case
    {
        const char* form;
        std::vector<std::string> arguments;
    };
    std::vector<std::string> folder_form = { "--jobs", "1", "-d", at("out") };
    folder_form.insert(folder_form.end(), inputs.begin(), inputs.end());
    const Case cases[] = {
        { "single", { inputs[0], at("one.svg") } },
        { "folder", folder_form },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        int pipe_ends[2];
        ASSERT_EQ(::pipe(pipe_ends), 0);
        ::close(pipe_ends[0]); // no reader: the first write meets a closed pipe
        const std::string err_file = at("err.txt");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err < 0 || ::dup2(pipe_ends[1], 1) < 0 || ::dup2(err, 2) < 0)
                ::_exit(100);
            std::signal(SIGPIPE, SIG_DFL); // as a shell starts it
            std::vector<char*> argv { const_cast<char*>(PLUMVERA_TRACE_EXE) };
            for (const auto& argument : c.arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(PLUMVERA_TRACE_EXE, argv.data());
            ::_exit(101);
        }
        ::close(pipe_ends[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string err = read_text(err_file);
        EXPECT_EQ(line_count(err), 1) << err;
        EXPECT_NE(err.find("the report cannot be written to standard output"), std::string::npos)
            << err;
    }
    EXPECT_TRUE(read_text(at("one.svg")).ends_with("</svg>"));
    // One photo at a time: the first report is lost, and the photos after it are not begun.
    EXPECT_EQ(entries_in(at("out")), 1);
    EXPECT_TRUE(read_text(at("out/foto0.svg")).ends_with("</svg>"));
}

TEST_F(BatchCommand, InputsThatAreNotRegularFilesAreRefusedWithoutWaiting)
{
    ASSERT_EQ(::mkfifo(at("pipe.png").c_str(), 0600), 0);
    // A sparse file: 2.5 GB long, nothing stored, refused before it is read.
    {
        std::ofstream huge(at("huge.png"), std::ios::binary);
        huge.seekp(2'500'000'000LL);
        huge.put('\0');
    }
    struct Case
    {
        std::string input;
        const char* cause;
    };
    for (const Case& c : { Case { at("pipe.png"), "not a regular file" },
             Case { at("huge.png"), "over 2 GB" }, Case { "/dev/zero", "not a regular file" } }) {
        SCOPED_TRACE(c.input);
        const CommandResult result = run({ c.input, at("out.svg") });
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(line_count(result.err), 1) << result.err;
        EXPECT_NE(result.err.find(c.cause), std::string::npos) << result.err;
    }
    // In the folder form the others go on.
    const CommandResult folder = run({ "-d", at("out"), at("pipe.png"), photo("firma.png") });
    EXPECT_EQ(folder.exit_code, 1);
    EXPECT_TRUE(std::filesystem::exists(at("out/firma.svg")));
}

// Stopped part-way, as Ctrl+C, a shutdown, a closed terminal or a reader gone away would stop it:
// once its first report line, printed when the first document is written, has come through a
// pipe. Whatever the signal and however many photos are under way, only whole documents are
// left, and no temporary file; killed outright too, on a disk that makes files without a name.
TEST_F(BatchCommand, InterruptedFolderRunLeavesOnlyWholeDocuments)
{
    constexpr int PHOTOS = 16;
    std::vector<std::string> inputs;
    for (int i = 0; i < PHOTOS; ++i)
        inputs.push_back(photo("foto" + std::to_string(i) + ".png", 800, 500, i));
    const int probe = ::open(folder_.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    const bool unnamed_files = probe >= 0;
    if (probe >= 0)
        ::close(probe);
    struct Case
    {
        const char* signal; // PIPE: the reader closes its end
        int jobs;
        int status; // when the signal comes before the run has ended
    };
    std::vector<Case> cases = { { "TERM", 1, 143 }, { "TERM", 2, 143 }, { "TERM", 64, 143 },
        { "INT", 2, 130 }, { "HUP", 2, 129 }, { "PIPE", 1, 1 }, { "PIPE", 2, 1 } };
    if (unnamed_files)
        cases.insert(cases.end(), { { "KILL", 2, 137 }, { "KILL", 64, 137 } });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.signal) + " with --jobs " + std::to_string(c.jobs));
        const std::string out = at("out-" + std::string(c.signal) + std::to_string(c.jobs));
        std::string command = "exec " + quoted(PLUMVERA_TRACE_EXE) + " --jobs "
            + std::to_string(c.jobs) + " -d " + quoted(out);
        for (const auto& input : inputs)
            command.append(" ").append(quoted(input));
        const std::string report = out + ".report";
        // Job control, so that the command in the background does not ignore SIGINT; the rest
        // of the report is read after the signal, so that no run meets a closed pipe unless
        // meant to.
        const std::string stop = std::string(c.signal) == "PIPE"
            ? "exec 3<&-; "
            : "kill -" + std::string(c.signal) + " $child; cat <&3 > /dev/null; ";
        const std::string script = "set -m; mkfifo " + quoted(report) + "; (" + command + " > "
            + quoted(report) + " 2> /dev/null) & child=$!; exec 3< " + quoted(report)
            + "; read -r -t 300 first <&3; " + stop + "wait $child; echo $? > "
            + quoted(out + ".status");
        std::system(("bash -c " + quoted(script)).c_str());
        const std::string status = read_text(out + ".status");
        // Many photos under way may all end before the signal comes.
        if (c.jobs == 1) {
            EXPECT_EQ(status, std::to_string(c.status) + "\n");
        } else {
            EXPECT_TRUE(status == std::to_string(c.status) + "\n" || status == "0\n") << status;
        }
        int whole = 0;
        for (const auto& entry : std::filesystem::directory_iterator(out)) {
            EXPECT_EQ(entry.path().extension(), ".svg") << entry.path();
            EXPECT_TRUE(read_text(entry.path()).ends_with("</svg>")) << entry.path();
            ++whole;
        }
        EXPECT_GE(whole, 1);
        if (c.jobs == 1) {
            EXPECT_LT(whole, PHOTOS);
        }
    }
}
#endif

TEST_F(BatchCommand, OutputsThatAreInputsAreRefusedBeforeAnyWork)
{
    const std::string input = photo("firma.png");
    const std::string original = read_text(input);
    // An input whose name an output of the folder form takes: out/una.svg.
    std::filesystem::create_directory(at("out"));
    const std::string png_named_svg = path_text(folder_.path() / "out" / "una.svg");
    write_text(png_named_svg, read_text(photo("una.png")));
    std::vector<std::vector<std::string>> cases = {
        { input, input },
        { "--bitmap", input, input, at("out.svg") },
        { "--working", input, input, at("out.svg") },
        { "-d", at("out"), input, png_named_svg },
    };
#ifndef _WIN32
    std::filesystem::create_symlink(input, at("link.svg"));
    cases.push_back({ input, at("link.svg") });
#endif
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.size());
        const CommandResult result = run(arguments);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(line_count(result.err), 1) << result.err;
        EXPECT_NE(result.err.find("is the input"), std::string::npos) << result.err;
        EXPECT_EQ(read_text(input), original);
        EXPECT_TRUE(result.out.empty()) << result.out;
    }
    EXPECT_FALSE(std::filesystem::exists(at("out.svg")));
    EXPECT_FALSE(std::filesystem::exists(at("out/firma.svg")));
}

TEST_F(BatchCommand, OneFileNamedForTwoOutputsIsRefusedBeforeAnyWork)
{
    const std::string input = photo("firma.png");
    std::filesystem::create_directory(at("sub"));
    std::vector<std::vector<std::string>> cases = {
        { "--working", at("x.png"), "--bitmap", at("x.png"), input, at("out.svg") },
        { "--bitmap", at("out.svg"), input, at("out.svg") },
        { "--working", at("sub/../x.png"), "--bitmap", at("x.png"), input, at("out.svg") },
        { "--working", at("X.png"), "--bitmap", at("x.png"), input, at("out.svg") },
    };
#ifndef _WIN32
    // A link to the folder: one file not yet written, under two names.
    std::filesystem::create_directory_symlink("sub", at("alias"));
    cases.push_back(
        { "--working", at("sub/x.png"), "--bitmap", at("alias/x.png"), input, at("out.svg") });
#endif
#ifndef _WIN32
    // A link to a file not yet written: the bitmap would land on the working image.
    std::filesystem::create_symlink("x.png", at("to-x.png"));
    cases.push_back({ "--working", at("x.png"), "--bitmap", at("to-x.png"), input, at("out.svg") });
    std::filesystem::create_symlink("sub/x.png", at("to-sub-x.png"));
    cases.push_back(
        { "--working", at("alias/x.png"), "--bitmap", at("to-sub-x.png"), input, at("out.svg") });
    // In the folder form: out/y.svg a link to out/x.svg, which is not written yet.
    std::filesystem::create_directory(at("out"));
    std::filesystem::create_symlink("x.svg", at("out/y.svg"));
    cases.push_back({ "-d", at("out"), photo("x.jpg"), photo("y.jpg") });
#endif
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments[1] + " " + arguments[3]);
        const CommandResult result = run(arguments);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(line_count(result.err), 1) << result.err;
        EXPECT_NE(result.err.find("one file for two outputs"), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(at("x.png")));
        EXPECT_FALSE(std::filesystem::exists(at("sub/x.png")));
        EXPECT_FALSE(std::filesystem::exists(at("out.svg")));
        EXPECT_FALSE(std::filesystem::exists(at("out/x.svg")));
    }
}

// A document is never written over a file that is not one, told by its first bytes whatever its
// name: "plumvera-trace *.jpg" in a folder of two photos would otherwise turn the second photo
// into a document. The side pictures are named by their own options and written as asked.
TEST_F(BatchCommand, DocumentIsNeverWrittenOverAFileThatIsNotOne)
{
    const std::string input = photo("a.jpg");
    photo("b.jpg");
    photo("dibuix.png");
    write_text(at("notes.txt"), "the minutes of Monday's meeting\n");
    write_text(at("dibuix.svg"), "\x89PNG\r\n\x1a\n a picture under a document's name");
    write_text(at("ahir.svg"), "\xEF\xBB\xBF\n  <?xml version=\"1.0\"?><svg/>");
    write_text(at("buit.svg"), "");
    // A comment or a DOCTYPE says nothing of what follows: the root element tells an SVG.
    write_text(at("page.html"), "<!DOCTYPE html>\n<html><body>the team's page</body></html>\n");
    write_text(at("nota.svg"), "<!-- a note -->\nnot a document at all\n");
    write_text(at("pagina.svg"),
        "<?xml version=\"1.0\"?>\n<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"/>");
    write_text(at("dades.svg"), "<?xml version=\"1.0\"?>\n<svgdata>figures</svgdata>\n");
    write_text(at("inkscape.svg"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- Created with an editor -->\n"
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"svg11.dtd\" [\n"
        "  <!ENTITY ns \"a > b\">\n]>\n<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\"/>\n");
    struct Case
    {
        std::string target;
        bool written;
        // A ".png" output is the trace's picture, which has a rule of its own.
        std::string refusal = "it exists and is not an SVG document";
    };
    const Case cases[] = {
        { .target = "b.jpg", .written = false },
        { .target = "dibuix.png",
            .written = false,
            .refusal = "it exists and is not a picture this program wrote" },
        { .target = "notes.txt", .written = false }, { .target = "dibuix.svg", .written = false },
        { .target = "page.html", .written = false }, { .target = "nota.svg", .written = false },
        { .target = "pagina.svg", .written = false }, { .target = "dades.svg", .written = false },
        { .target = "ahir.svg", .written = true }, { .target = "buit.svg", .written = true },
        { .target = "inkscape.svg", .written = true },
        { .target = "sortida", .written = true }, // a new name, without .svg
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string before = read_text(at(c.target));
        const CommandResult result = run({ "--bitmap", at("bitmap.png"), input, at(c.target) });
        if (c.written) {
            EXPECT_EQ(result.exit_code, 0) << result.err;
            EXPECT_TRUE(read_text(at(c.target)).starts_with("<svg"));
        } else {
            EXPECT_EQ(result.exit_code, 2);
            EXPECT_EQ(line_count(result.err), 1) << result.err;
            EXPECT_NE(
                result.err.find(c.target + ": cannot be written: " + c.refusal), std::string::npos)
                << result.err;
            EXPECT_EQ(read_text(at(c.target)), before);
            EXPECT_TRUE(result.out.empty()) << result.out;
        }
    }

    // The folder form: refused before any work when one of its documents would destroy a file.
    std::filesystem::create_directory(at("out"));
    write_text(at("out/b.svg"), "notes under a document's name\n");
    const CommandResult folder_run = run({ "-d", at("out"), input, at("b.jpg") });
    EXPECT_EQ(folder_run.exit_code, 2);
    EXPECT_EQ(line_count(folder_run.err), 1) << folder_run.err;
    EXPECT_FALSE(std::filesystem::exists(at("out/a.svg")));
    EXPECT_EQ(read_text(at("out/b.svg")), "notes under a document's name\n");
}

// An output named ".png" (in any case) is the document's path drawn as a transparent PNG at the
// document's size; every other name is the document. It replaces an empty file or a PNG this
// program wrote, never a photo, and with the photo kept nothing of the run is written.
TEST_F(BatchCommand, PngOutputIsTheTransparentPictureOfTheDocument)
{
    const std::string input = photo("a.jpg");
    const CommandResult document_run = run({ "--size", "300x120", input, at("firma.svg") });
    ASSERT_EQ(document_run.exit_code, 0) << document_run.err;
    const std::string document = read_text(at("firma.svg"));
    const std::vector<std::vector<cv::Point>> polygons
        = plumvera::testing::document_polygons(document);
    cv::Size area;
    const std::string view_box = "viewBox=\"0 0 ";
    const std::size_t view_box_at = document.find(view_box);
    ASSERT_NE(view_box_at, std::string::npos) << document;
    std::istringstream(document.substr(view_box_at + view_box.size())) >> area.width >> area.height;

    struct Case
    {
        std::string output;
        bool picture;
    };
    const Case cases[] = {
        { "firma.png", true },
        { "FIRMA2.PNG", true },
        { "firma.png.svg", false },
        { "firma-png", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const CommandResult result = run({ "--size", "300x120", input, at(c.output) });
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, document_run.out);
        const std::string written = read_text(at(c.output));
        if (!c.picture) {
            EXPECT_EQ(written, document);
            continue;
        }
        EXPECT_TRUE(plumvera::is_png_this_program_wrote(written));
        const cv::Mat picture = cv::imread(at(c.output), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(picture.type(), CV_8UC4);
        ASSERT_EQ(picture.size(), cv::Size(300, 120));
        cv::Mat alpha;
        cv::extractChannel(picture, alpha, 3);
        EXPECT_EQ(
            cv::norm(alpha, plumvera::ink_coverage(polygons, area, { 300, 120 }), cv::NORM_INF), 0);
        EXPECT_GT(cv::countNonZero(alpha), 0);
    }

    // Its own picture, and an empty file, are replaced; a photo named .png is refused and kept,
    // and the bitmap asked for beside it is not written either.
    const CommandResult again = run({ "--size", "90x40", input, at("firma.png") });
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(cv::imread(at("firma.png"), cv::IMREAD_UNCHANGED).size(), cv::Size(90, 40));
    write_text(at("buit.png"), "");
    EXPECT_EQ(run({ input, at("buit.png") }).exit_code, 0);
    EXPECT_TRUE(plumvera::is_png_this_program_wrote(read_text(at("buit.png"))));

    const std::string photo_file = photo("foto.png");
    const std::string before = read_text(photo_file);
    const CommandResult refused = run({ "--bitmap", at("bitmap.png"), input, photo_file });
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(line_count(refused.err), 1) << refused.err;
    EXPECT_NE(refused.err.find(
                  "foto.png: cannot be written: it exists and is not a picture this program wrote"),
        std::string::npos)
        << refused.err;
    EXPECT_EQ(read_text(photo_file), before);
    EXPECT_FALSE(std::filesystem::exists(at("bitmap.png")));
    EXPECT_TRUE(refused.out.empty()) << refused.out;
}

#ifndef _WIN32
// A newline or a terminal's escape sequence in a file name must neither split a report line nor
// reach the terminal.
TEST_F(BatchCommand, ControlCharactersInNamesAreShownEscaped)
{
    // 0x9B alone is no UTF-8: an 8-bit terminal takes it for the start of an escape sequence.
    const std::vector<std::string> inputs
        = { photo("una\nl\xc3\xadnia.png"), photo("esc\x1b[2J.png"),
              photo("csi\x9b"
                    "2J.png"),
              at("absent\r.png") };
    const CommandResult result
        = run({ "-d", at("out"), inputs[0], inputs[1], inputs[2], inputs[3] });
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(line_count(result.out), 3) << result.out;
    EXPECT_EQ(line_count(result.err), 1) << result.err;
    EXPECT_NE(result.out.find("una\\nl\xc3\xadnia.png: brightness="), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("esc\\x1b[2J.png: brightness="), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("csi\\x9b2J.png: brightness="), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("absent\\r.png"), std::string::npos) << result.err;
    EXPECT_EQ((result.out + result.err).find('\x1b'), std::string::npos);
    EXPECT_EQ((result.out + result.err).find('\r'), std::string::npos);
    EXPECT_EQ((result.out + result.err).find('\x9b'), std::string::npos);
}
#endif

// Each hostile file is refused with its one line, in a child given 200 MB of memory and 30
// seconds (a file that got past the checks would need gigabytes, or minutes).
TEST_F(BatchCommand, HostileImagesAreRefusedWithinSmallBounds)
{
    const auto cut_jpeg = [&] {
        const std::string jpeg = read_text(photo("firma.jpg"));
        return jpeg.substr(0, jpeg.size() * 3 / 5) + "\xff\xd9";
    }();
    auto cases = plumvera::testing::hostile_files(PLUMVERA_FIXTURES);
    cases.push_back({ "cut.jpg", cut_jpeg, "damaged" });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(at(c.name), c.bytes);
        const CommandResult result = run_bounded(at(c.name), at("out.svg"), 200);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(line_count(result.err), 1) << result.err;
        EXPECT_NE(result.err.find(c.refusal), std::string::npos) << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(at("out.svg")));
}

#if !defined(_WIN32) && !defined(PLUMVERA_SANITIZED)
// Memory running out while decoding is said as such, for a WebP too, whose decoder fails after
// the picture itself was had: a lossless stream of 144 megapixels is decoded whole (576 MB)
// beside its picture (432 MB), in a child given 800 MB.
TEST_F(BatchCommand, MemoryRunningOutWhileDecodingIsSaidSo)
{
    write_text(at("white.webp"), plumvera::testing::white_lossless_webp(12000, 12000, 20000));
    const CommandResult result = run_bounded(at("white.webp"), at("out.svg"), 800);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(line_count(result.err), 1) << result.err;
    EXPECT_NE(result.err.find("not enough memory"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(at("out.svg")));
}
#endif

// Small files that once cost minutes or gigabytes (a line of pixels, a one-bit checkerboard,
// cheque hatching, a blank CMYK JPEG, a PNG of a thousand text chunks) end traced or refused with
// one line, in a child given 600 MB of memory and 30 seconds; each takes at most a few seconds and
// 350 MB.
TEST_F(BatchCommand, CostlyFilesEndWithinSmallBounds)
{
    for (const auto& c : plumvera::testing::costly_files()) {
        SCOPED_TRACE(c.name);
        write_text(at(c.name), c.bytes);
        const CommandResult result = run_bounded(at(c.name), at("out.svg"), 600);
        EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 1) << result.exit_code;
        if (result.exit_code == 1) {
            EXPECT_EQ(line_count(result.err), 1) << result.err;
        }
        std::filesystem::remove(at("out.svg"));
    }
}

TEST_F(BatchCommand, AVeryWideAreaStillGetsAHeightOfOnePixel)
{
    cv::imwrite(at("line.png"), cv::Mat(1, 2001, CV_8UC1, cv::Scalar(0)));
    const CommandResult result = run({ at("line.png"), at("line.svg") });
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.out.find(" width=1000 height=1 "), std::string::npos) << result.out;
    EXPECT_NE(read_text(at("line.svg")).find("height=\"1\""), std::string::npos);
}

TEST_F(BatchCommand, WithoutItsCodecsModuleJpegStillTracesAndOtherFilesNameTheModule)
{
    // A copy of the program alone in a folder: its codecs module is not beside it.
    TempDir alone;
    const auto program = alone.path() / std::filesystem::path(PLUMVERA_TRACE_EXE).filename();
    std::filesystem::copy_file(PLUMVERA_TRACE_EXE, program);

    EXPECT_EQ(run_program(path_text(program), { photo("una.jpg"), at("una.svg") }).exit_code, 0);
    const CommandResult png
        = run_program(path_text(program), { photo("dues.png"), at("dues.svg") });
    EXPECT_EQ(png.exit_code, 1);
    EXPECT_EQ(line_count(png.err), 1) << png.err;
    EXPECT_NE(png.err.find(path_text(alone.path() / "plumvera_codecs")), std::string::npos)
        << png.err;
    EXPECT_NE(png.err.find("cannot be loaded"), std::string::npos) << png.err;
    EXPECT_FALSE(std::filesystem::exists(at("dues.svg")));
}

// --flatten auto (the default) flattens an unevenly lit photo as on; an evenly lit one it leaves
// as off does.
TEST_F(BatchCommand, FlattenAsTheWindowDoesOrAsAsked)
{
    const auto save = [&](const plumvera::testing::LitPhoto& lit, const std::string& name) {
        cv::Mat bgr;
        cv::cvtColor(lit.rgb, bgr, cv::COLOR_RGB2BGR);
        cv::imwrite(at(name), bgr);
        return at(name);
    };
    const std::string shadowed = save(plumvera::testing::unevenly_lit_photos()[3], "ombra.png");
    const std::string even = save(plumvera::testing::evenly_lit_photos()[0], "net.png");
    const auto document = [&](const std::string& input, const std::vector<std::string>& options) {
        std::vector<std::string> arguments = options;
        arguments.push_back(input);
        arguments.push_back(at("out.svg"));
        const CommandResult result = run(arguments);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return read_text(at("out.svg"));
    };
    const std::string shadowed_auto = document(shadowed, {});
    EXPECT_EQ(document(shadowed, { "--flatten", "on" }), shadowed_auto);
    EXPECT_NE(document(shadowed, { "--flatten=off" }), shadowed_auto);
    // What the window would save: the same flattened working image, at the same offsets.
    const ToneSource source = make_tone_source(read_rgb_image(shadowed));
    const ToneOffsets offsets = propose_offsets(source);
    const TraceResult traced = trace(working_image(source, offsets.brightness, offsets.contrast));
    EXPECT_EQ(shadowed_auto,
        with_platform_line_endings(
            svg_document(traced.polygons, traced.bitmap.size(), { 1000, 333 })));

    const std::string even_auto = document(even, {});
    EXPECT_EQ(document(even, { "--flatten", "off" }), even_auto);
    EXPECT_NE(document(even, { "--flatten", "on" }), even_auto);

    const CommandResult wrong = run({ "--flatten", "sometimes", even, at("x.svg") });
    EXPECT_EQ(wrong.exit_code, 2);
    EXPECT_NE(wrong.err.find("--flatten takes auto, on or off"), std::string::npos) << wrong.err;
}

#ifdef PLUMVERA_TEST_HEIC
// An iPhone photo stored sideways with its turn in the file traces as the upright picture saved
// as PNG does: the same offsets, the same document, byte for byte, alone and with -d.
TEST_F(BatchCommand, HeicPhotosTraceAsThePngOfTheSamePictureDoes)
{
    const cv::Mat upright = plumvera::testing::signature_photo(320, 200, 3);
    const std::vector<std::uint8_t> heic = plumvera::testing::heic_of_upright(upright, 6);
    write_text(at("iphone.HEIC"), std::string(heic.begin(), heic.end()));
    cv::Mat bgr;
    cv::cvtColor(upright, bgr, cv::COLOR_RGB2BGR);
    ASSERT_TRUE(cv::imwrite(at("same.png"), bgr));

    const CommandResult from_heic = run({ at("iphone.HEIC"), at("iphone.svg") });
    ASSERT_EQ(from_heic.exit_code, 0) << from_heic.err;
    const CommandResult from_png = run({ at("same.png"), at("same.svg") });
    ASSERT_EQ(from_png.exit_code, 0) << from_png.err;
    EXPECT_TRUE(std::regex_match(from_heic.out, REPORT)) << from_heic.out;
    EXPECT_EQ(from_heic.out, from_png.out);
    EXPECT_EQ(read_text(at("iphone.svg")), read_text(at("same.svg")));

    const CommandResult folder = run({ "-d", at("out"), at("iphone.HEIC") });
    ASSERT_EQ(folder.exit_code, 0) << folder.err;
    EXPECT_EQ(read_text(at("out/iphone.svg")), read_text(at("same.svg")));
}
#endif

// A format that does not open is named as such, with the formats that do.
TEST_F(BatchCommand, AFormatThatDoesNotOpenNamesThoseThatDo)
{
    write_text(at("animation.gif"), std::string("GIF89a\x01\x00\x01\x00", 10) + "rest");
    write_text(at("document.pdf"), "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n");
    write_text(at("scan.jp2"), std::string("\0\0\0\x0cjP  \r\n\x87\n", 12) + "rest");
    for (const char* name : { "animation.gif", "document.pdf", "scan.jp2" }) {
        SCOPED_TRACE(name);
        const CommandResult result = run({ at(name), at("out.svg") });
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_NE(result.err.find("not a supported picture (PNG, JPEG, BMP, TIFF, WebP, PNM"),
            std::string::npos)
            << result.err;
#ifdef PLUMVERA_TEST_HEIC
        EXPECT_NE(result.err.find("HEIC or HEIF files open)"), std::string::npos) << result.err;
#endif
        EXPECT_EQ(line_count(result.err), 1) << result.err;
    }
}

TEST_F(BatchCommand, HelpAndVersion)
{
    const CommandResult help = run({ "--help" });
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind("usage: plumvera-trace", 0), 0u);
    const CommandResult version = run({ "--version" });
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "plumvera-trace 1.1.0\n");
}

} // namespace
