// The window's record and actions without any widget: open, a slider's move, vectorize, save and
// copy, and what each failure comes to, through the workbench's own header.
#include "workspace/workbench.h"

#include "file_util.h"
#include "hostile_files.h"
#include "synthetic_images.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

using namespace plumvera;
using plumvera::testing::read_text;
using plumvera::testing::TempDir;
using plumvera::testing::write_text;

namespace fs = std::filesystem;

namespace {

constexpr OutputSize SIZE { 800, 320 };

class WorkbenchActions : public ::testing::Test
{
protected:
    // A signature photo of 320 x 200 pixels written as a PNG in the test's folder.
    fs::path photo(const std::string& name, unsigned seed = 3)
    {
        cv::Mat bgr;
        cv::cvtColor(plumvera::testing::signature_photo(320, 200, seed), bgr, cv::COLOR_RGB2BGR);
        const fs::path file = folder / name;
        cv::imwrite(file.string(), bgr);
        return file;
    }

    // The photo read and held, as Open does once its dialog has given the file.
    void open(Workbench& bench, const fs::path& file)
    {
        auto read = bench.read_photo(file);
        ASSERT_TRUE(std::holds_alternative<OpenedPhoto>(read))
            << std::get<OpenFailure>(read).detail;
        bench.take_photo(std::get<OpenedPhoto>(std::move(read)));
    }

    // Vectorize, which must succeed here.
    static void vectorize(Workbench& bench, const std::optional<CropBox>& box = std::nullopt)
    {
        const auto failure = bench.trace(box);
        ASSERT_FALSE(failure.has_value()) << failure->detail;
    }

    static void save(
        Workbench& bench, const fs::path& target, TraceFileKind kind = TraceFileKind::svg)
    {
        const auto failure = bench.save(target, SIZE, kind);
        ASSERT_FALSE(failure.has_value()) << failure->detail;
    }

    static OpenFailure open_failure(const Workbench& bench, const fs::path& file)
    {
        auto read = bench.read_photo(file);
        if (!std::holds_alternative<OpenFailure>(read))
            return { ImageProblem::other, "opened" };
        return std::get<OpenFailure>(read);
    }

    TempDir folder;
};

// Open proposes the offsets and builds the working image at them, as the batch command's road
// does; the record takes the photo only when asked to, and has no trace of it yet.
TEST_F(WorkbenchActions, OpenReadsThePhotoAndTheRecordTakesItWhenAsked)
{
    const fs::path file = photo("una.png");
    Workbench bench;
    EXPECT_FALSE(bench.photo_is_open());
    auto read = bench.read_photo(file);
    ASSERT_TRUE(std::holds_alternative<OpenedPhoto>(read));
    OpenedPhoto& opened = std::get<OpenedPhoto>(read);
    const ToneSource source = read_photo(file, Flattening::automatic);
    const ToneOffsets proposed = tone_offsets(source);
    EXPECT_EQ(opened.path, file);
    EXPECT_EQ(opened.offsets, proposed);
    EXPECT_EQ(opened.working.size(), cv::Size(320, 200));
    EXPECT_EQ(cv::norm(opened.working,
                  working_image(source, proposed.brightness, proposed.contrast), cv::NORM_INF),
        0);
    EXPECT_FALSE(bench.photo_is_open());

    bench.take_photo(std::move(opened));
    EXPECT_TRUE(bench.photo_is_open());
    EXPECT_EQ(bench.photo_path(), file);
    EXPECT_EQ(bench.offsets(), proposed);
    EXPECT_EQ(cv::norm(bench.tone_source().gray, source.gray, cv::NORM_INF), 0);
    EXPECT_FALSE(bench.traced().has_value());
    EXPECT_FALSE(bench.trace_is_of(std::nullopt));
}

// The clipboard's picture opens through the same reading as a file's content, with no path.
TEST_F(WorkbenchActions, APictureThatIsNoFileOpensAsItsFileWould)
{
    const fs::path file = photo("una.png");
    const std::string bytes = read_text(file);
    const std::vector<std::uint8_t> encoded(bytes.begin(), bytes.end());
    Workbench bench;
    auto from_file = bench.read_photo(file);
    auto from_bytes = bench.read_picture(encoded);
    ASSERT_TRUE(std::holds_alternative<OpenedPhoto>(from_file));
    ASSERT_TRUE(std::holds_alternative<OpenedPhoto>(from_bytes));
    const OpenedPhoto& picture = std::get<OpenedPhoto>(from_bytes);
    EXPECT_TRUE(picture.path.empty());
    EXPECT_EQ(picture.offsets, std::get<OpenedPhoto>(from_file).offsets);
    EXPECT_EQ(cv::norm(picture.working, std::get<OpenedPhoto>(from_file).working, cv::NORM_INF), 0);

    const std::string cut = bytes.substr(0, bytes.size() / 3);
    const std::vector<std::uint8_t> cut_bytes(cut.begin(), cut.end());
    auto damaged = bench.read_picture(cut_bytes);
    ASSERT_TRUE(std::holds_alternative<OpenFailure>(damaged));
    EXPECT_EQ(std::get<OpenFailure>(damaged).problem, ImageProblem::damaged);
}

// A slider's move rebuilds the working image at the new offsets; the last trace is then not of
// what is shown, until the offsets it was made at come back.
TEST_F(WorkbenchActions, ASlidersMoveRebuildsTheWorkingImage)
{
    Workbench bench;
    bench.set_offsets({ 20, 30 }); // no photo: nothing to rebuild
    EXPECT_FALSE(bench.photo_is_open());
    EXPECT_TRUE(bench.working_image().empty());

    open(bench, photo("una.png"));
    const ToneOffsets proposed = bench.offsets();
    vectorize(bench);
    const ToneOffsets moved { proposed.brightness + 20, proposed.contrast - 10 };
    bench.set_offsets(moved);
    EXPECT_EQ(bench.offsets(), moved);
    EXPECT_EQ(
        cv::norm(bench.working_image(),
            working_image(bench.tone_source(), moved.brightness, moved.contrast), cv::NORM_INF),
        0);
    EXPECT_FALSE(bench.trace_is_of(std::nullopt));
    bench.set_offsets(proposed);
    EXPECT_TRUE(bench.trace_is_of(std::nullopt));
}

// A rebuild that fails throws what building threw, and the record stays as it was.
TEST_F(WorkbenchActions, ARebuildThatFailsLeavesTheRecordAsItWas)
{
    ImageWork work = library_image_work();
    bool fail = false;
    const auto build = work.working_image;
    work.working_image = [&](const ToneSource& source, int brightness, int contrast) {
        if (fail)
            throw std::bad_alloc();
        return build(source, brightness, contrast);
    };
    Workbench bench(work);
    open(bench, photo("una.png"));
    const ToneOffsets before = bench.offsets();
    const cv::Mat working = bench.working_image().clone();
    fail = true;
    EXPECT_THROW(bench.set_offsets({ before.brightness + 5, before.contrast }), std::bad_alloc);
    EXPECT_EQ(bench.offsets(), before);
    EXPECT_EQ(cv::norm(bench.working_image(), working, cv::NORM_INF), 0);
}

// Vectorize traces the working image, or the box of it, and says whether the trace is of what
// is shown: this photo, these offsets, this box.
TEST_F(WorkbenchActions, VectorizeTracesTheWorkingImageOrItsBox)
{
    Workbench bench;
    EXPECT_FALSE(bench.trace(std::nullopt).has_value()); // no photo: nothing traced
    EXPECT_FALSE(bench.traced().has_value());

    open(bench, photo("una.png"));
    vectorize(bench);
    ASSERT_TRUE(bench.traced().has_value());
    EXPECT_EQ(bench.traced()->bitmap.size(), cv::Size(320, 200));
    EXPECT_FALSE(bench.traced()->polygons.empty());
    EXPECT_EQ(bench.traced()->polygons, trace(bench.working_image()).polygons);

    const CropBox box { 40, 30, 260, 170 };
    vectorize(bench, box);
    EXPECT_EQ(bench.traced()->bitmap.size(), cv::Size(box.width(), box.height()));
    EXPECT_EQ(bench.traced()->polygons, trace(bench.working_image(), box).polygons);
    EXPECT_TRUE(bench.trace_is_of(box));
    EXPECT_FALSE(bench.trace_is_of(std::nullopt));
    EXPECT_FALSE(bench.trace_is_of(CropBox { 40, 30, 260, 171 }));

    // The same photo opened again is a new photo: its trace is to be made again.
    const fs::path again = bench.photo_path();
    open(bench, again);
    EXPECT_FALSE(bench.trace_is_of(box));
    EXPECT_TRUE(bench.traced().has_value());
}

// A page with no ink traces to nothing: no failure, an empty trace, and its empty document saved.
TEST_F(WorkbenchActions, APageWithNoInkTracesToNothing)
{
    const fs::path blank = folder / "blanc.png";
    cv::imwrite(blank.string(), cv::Mat(300, 400, CV_8UC3, cv::Scalar::all(245)));
    Workbench bench;
    open(bench, blank);
    vectorize(bench);
    ASSERT_TRUE(bench.traced().has_value());
    EXPECT_TRUE(bench.traced()->polygons.empty());
    EXPECT_EQ(cv::countNonZero(bench.traced()->bitmap == 0), 0);
    save(bench, folder / "blanc.svg");
    const std::string document = read_text(folder / "blanc.svg");
    EXPECT_EQ(document.find("<path"), std::string::npos) << document;
    EXPECT_NE(document.find("viewBox=\"0 0 400 300\""), std::string::npos) << document;
}

// What no signature holds is refused as too much ink; memory running out and any other failure
// are told apart. Each time the last trace is kept, and is not of what is shown.
TEST_F(WorkbenchActions, ATraceThatFailsKeepsTheLastTraceAndSaysWhy)
{
    Workbench bench;
    open(bench, photo("una.png"));
    vectorize(bench);
    const auto polygons = bench.traced()->polygons;

    const fs::path noise = folder / "soroll.png";
    cv::imwrite(noise.string(), plumvera::testing::tiled_noise(1000));
    open(bench, noise);
    const auto refused = bench.trace(std::nullopt);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->problem, TraceProblem::too_much_ink);
    EXPECT_NE(refused->detail.find("shapes"), std::string::npos) << refused->detail;
    EXPECT_EQ(bench.traced()->polygons, polygons);
    EXPECT_FALSE(bench.trace_is_of(std::nullopt));

    struct Case
    {
        const char* what;
        std::function<void()> fail;
        TraceProblem problem;
    };
    const Case cases[] = {
        { "out of memory", [] { throw std::bad_alloc(); }, TraceProblem::no_memory },
        { "another failure", [] { throw std::runtime_error("the tracer broke"); },
            TraceProblem::other },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageWork work = library_image_work();
        work.trace = [&](const cv::Mat& working, const std::optional<CropBox>& box) {
            (void)working;
            (void)box;
            c.fail();
            return TraceResult {};
        };
        Workbench failing(work);
        open(failing, photo("una.png"));
        const auto failure = failing.trace(std::nullopt);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->problem, c.problem);
        EXPECT_FALSE(failing.traced().has_value());
    }
}

// A file that cannot be read, a picture too large and a damaged one are each said as what they
// are, and the photo held stays.
TEST_F(WorkbenchActions, AFileThatCannotBeOpenedIsSaidAsWhatItIs)
{
    Workbench bench;
    const fs::path file = photo("una.png");
    open(bench, file);
    const std::string png = read_text(file);
    write_text(folder / "broken.jpg", "not a picture");
    write_text(folder / "cut.png", png.substr(0, png.size() / 3));
    write_text(folder / "huge.bmp", plumvera::testing::bmp_header_claiming(100000, 100000));
    fs::create_directory(folder / "carpeta.png");
    write_text(folder / "buit.png", "");
    struct Case
    {
        const char* name;
        ImageProblem problem;
    };
    for (const Case& c :
        { Case { "broken.jpg", ImageProblem::not_a_picture },
            Case { "cut.png", ImageProblem::damaged }, Case { "huge.bmp", ImageProblem::too_large },
            Case { "absent.png", ImageProblem::missing },
            Case { "carpeta.png", ImageProblem::not_a_file },
            Case { "buit.png", ImageProblem::empty } }) {
        SCOPED_TRACE(c.name);
        const OpenFailure failure = open_failure(bench, folder / c.name);
        EXPECT_EQ(failure.problem, c.problem) << failure.detail;
        EXPECT_FALSE(failure.detail.empty());
        EXPECT_EQ(bench.photo_path(), file);
        EXPECT_EQ(bench.working_image().size(), cv::Size(320, 200));
    }
}

// Save writes the last trace's document, or its transparent PNG, at the size given; the save
// dialog then starts where it was saved, with the photo's name.
TEST_F(WorkbenchActions, SaveWritesTheLastTraceAsItsDocumentOrItsPicture)
{
    Workbench bench;
    EXPECT_FALSE(bench.save(folder / "res.svg", SIZE).has_value()); // no trace: nothing written
    EXPECT_FALSE(fs::exists(folder / "res.svg"));

    const fs::path file = photo("una.png");
    open(bench, file);
    const CropBox box { 40, 30, 260, 170 };
    vectorize(bench, box);
    EXPECT_EQ(bench.proposed_save_folder(), folder.path());
    EXPECT_EQ(bench.proposed_save_name(), fs::path("una.svg"));

    fs::create_directory(folder / "desats");
    save(bench, folder / "desats" / "una.svg");
    const std::string document = read_text(folder / "desats" / "una.svg");
    EXPECT_EQ(document, svg_file_for(*bench.traced(), SIZE));
    EXPECT_TRUE(document.starts_with("<svg width=\"800\" height=\"320\" xmlns=\"http://www.w3.org/"
                                     "2000/svg\" viewBox=\"0 0 220 140\">"))
        << document;
    EXPECT_EQ(bench.proposed_save_folder(), folder / "desats");

    save(bench, folder / "una.png.png", TraceFileKind::png);
    const cv::Mat picture = cv::imread((folder / "una.png.png").string(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(picture.type(), CV_8UC4);
    EXPECT_EQ(picture.size(), cv::Size(800, 320));
    std::vector<cv::Mat> channels;
    cv::split(picture, channels);
    EXPECT_GT(cv::countNonZero(channels[3]), 0); // some ink
    EXPECT_GT(cv::countNonZero(channels[3] == 0), 0); // and paper to see through

    // Copy gives the same files, for the clipboard.
    const auto copied = bench.copy(SIZE);
    ASSERT_TRUE(std::holds_alternative<CopiedTrace>(copied));
    EXPECT_EQ(std::get<CopiedTrace>(copied).svg_file, document);
    EXPECT_EQ(std::get<CopiedTrace>(copied).png_file, read_text(folder / "una.png.png"));
}

// A save is refused over the photo itself and over a file that is no document; it fails with its
// cause where the folder is missing, and a picture too large is refused before it is drawn. Each
// time nothing is written, and every file there is kept as it was.
TEST_F(WorkbenchActions, ASaveRefusedOrFailedWritesNothingAndSaysWhy)
{
    Workbench bench;
    const fs::path file = photo("una.png");
    open(bench, file);
    vectorize(bench);
    const std::string photo_bytes = read_text(file);
    const fs::path other = photo("altra.jpg", 5);
    const std::string other_bytes = read_text(other);

    struct Case
    {
        const char* what;
        fs::path target;
        OutputSize size;
        TraceFileKind kind;
        SaveProblem problem;
        WriteProblem write_problem;
    };
    const Case cases[] = {
        { "the photo itself", file, SIZE, TraceFileKind::svg, SaveProblem::is_the_photo,
            WriteProblem::other },
        { "the photo itself as a PNG", file, SIZE, TraceFileKind::png, SaveProblem::is_the_photo,
            WriteProblem::other },
        { "a photo that is no document", other, SIZE, TraceFileKind::svg, SaveProblem::write,
            WriteProblem::not_a_document },
        { "a folder that does not exist", folder / "absent" / "una.svg", SIZE, TraceFileKind::svg,
            SaveProblem::write, WriteProblem::no_folder },
        { "a picture over 100 megapixels", folder / "gran.png", { 10001, 10000 },
            TraceFileKind::png, SaveProblem::picture_too_large, WriteProblem::other },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto failure = bench.save(c.target, c.size, c.kind);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->problem, c.problem) << failure->detail;
        EXPECT_EQ(failure->write_problem, c.write_problem) << failure->detail;
        EXPECT_FALSE(failure->detail.empty());
        EXPECT_EQ(read_text(file), photo_bytes);
        EXPECT_EQ(read_text(other), other_bytes);
        EXPECT_EQ(plumvera::testing::entries_in(folder.path()), 2);
    }
    // Where no save went, the dialog still starts in the photo's folder.
    EXPECT_EQ(bench.proposed_save_folder(), folder.path());
}

} // namespace
