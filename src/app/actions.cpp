// The window's actions: each asks the workbench, then shows what it came to. Open: read the
// photo, propose the tone offsets, show the working image. A slider's move: rebuild it.
// Vectorize: trace it, or the selected part. Save: the trace of what the window shows, at the
// size in the two resolution fields, as its SVG document or its PNG. Copy: the same trace onto the
// clipboard as both. Paste: a picture from the clipboard, opened as a file is.
#include "app/app.h"

#include "app/control_bar.h"
#include "app/qt_path.h"
#include "app/status_texts.h"
#include "document/output_size.h"
#include "files/image_file.h"
#include "preview/left_pane.h"
#include "preview/right_pane.h"
#include "tone/tone_proposal.h"
#include "widgets/handler_guard.h"
#include "widgets/wait_cursor.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <utility>
#include <variant>

namespace {

// Qt's PNG writer at its lightest compression: the bytes are read back at once.
constexpr int FASTEST_PNG_QUALITY = 100;

// "*.png *.jpg ...": the open dialog's filter, from the table of picture formats.
QString image_name_patterns()
{
    QStringList patterns;
    for (const std::string& extension : plumvera::picture_extensions())
        patterns << QStringLiteral("*") + QString::fromStdString(extension);
    return patterns.join(QLatin1Char(' '));
}

// The trace as the clipboard holds it: the document as image/svg+xml, for the programs that take
// SVG, and the picture, for every other; the picture is the PNG a save writes, read back, so it
// keeps its density. Throws when the picture cannot be read back.
void put_on_clipboard(const plumvera::CopiedTrace& files)
{
    QImage picture;
    if (!picture.loadFromData(reinterpret_cast<const uchar*>(files.png_file.data()),
            static_cast<int>(files.png_file.size()), "PNG"))
        throw std::runtime_error("the trace's PNG cannot be read back for the clipboard");
    auto clipboard_data = std::make_unique<QMimeData>();
    clipboard_data->setData(
        QStringLiteral("image/svg+xml"), QByteArray::fromStdString(files.svg_file));
    clipboard_data->setImageData(picture);
    QGuiApplication::clipboard()->setMimeData(clipboard_data.release());
}

// A picture as PNG file content, its transparency kept. Throws when Qt cannot encode it.
QByteArray png_of(const QImage& picture)
{
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG", FASTEST_PNG_QUALITY))
        throw std::runtime_error("the clipboard's picture cannot be encoded as PNG");
    return encoded;
}

} // namespace

void App::show_status(const Status& status)
{
    control_bar_->show_status(status.text, status.colour);
}

void App::open_image()
{
    guarded([this] {
        const QString path = dialogs_.open(this,
            { QStringLiteral("Selecciona la foto de signatura"),
                { QStringLiteral("Imatges (%1)").arg(image_name_patterns()),
                    QStringLiteral("Tots els arxius (*.*)") },
                {},
                workbench_.photo_is_open() ? to_qstring(workbench_.photo_path().parent_path())
                                           : QString() });
        if (path.isEmpty())
            return;
        open_file(path);
    });
}

bool App::open_file(const QString& path)
{
    bool opened = false;
    guarded([&] {
        const WaitCursor busy;
        opened = show_opened(workbench_.read_photo(to_path(path)), QFileInfo(path).fileName());
    });
    return opened;
}

bool App::show_opened(
    std::variant<plumvera::OpenedPhoto, plumvera::OpenFailure> read, const QString& name)
{
    // Everything that can fail on a bad or huge picture is made first; the record and the screen
    // change only once all of it is ready. A failure leaves them as they were and says why on the
    // status line.
    if (const auto* failure = std::get_if<plumvera::OpenFailure>(&read)) {
        show_status(status::open_failed(failure->problem));
        log_failure(failure->detail);
        return false;
    }
    auto& photo = std::get<plumvera::OpenedPhoto>(read);
    std::pair<plumvera::Thumbnail, QImage> shown;
    try {
        shown = left_pane_->prepare(photo.working);
    } catch (...) {
        show_status(status::open_failed(plumvera::problem_of_failure(std::current_exception())));
        throw;
    }
    const plumvera::ToneOffsets offsets = photo.offsets;
    workbench_.take_photo(std::move(photo));
    left_pane_->clear_selection();
    // The last trace was of another photo: it is no longer shown.
    right_pane_->clear();
    control_bar_->set_offsets(offsets);
    left_pane_->show_prepared(workbench_.working_image(), shown.first, shown.second);
    propose_output_size(std::nullopt);
    vectorize_action_->setEnabled(true);
    show_status(status::opened(name));
    return true;
}

void App::rebuild_working_image()
{
    guarded([this] {
        if (!workbench_.photo_is_open())
            return;
        workbench_.set_offsets(control_bar_->offsets());
        left_pane_->show_picture(workbench_.working_image());
    });
}

void App::propose_offsets_for_signature(const plumvera::CropBox& box)
{
    guarded([&] {
        if (!workbench_.photo_is_open())
            return;
        // The picture rebuilt first: should that fail, the sliders stay where they were.
        const plumvera::ToneOffsets offsets
            = plumvera::propose_offsets_for_box(workbench_.tone_source(), box);
        workbench_.set_offsets(offsets);
        control_bar_->set_offsets(offsets);
        left_pane_->show_picture(workbench_.working_image());
    });
}

void App::refuse_signature_box()
{
    guarded([this] { show_status(status::trace_failed(plumvera::TraceProblem::too_much_ink)); });
}

void App::propose_output_size(const std::optional<plumvera::CropBox>& selection)
{
    guarded([&] {
        std::optional<plumvera::OutputSize> proposal;
        if (selection)
            proposal = plumvera::proposed_output_size(selection->width(), selection->height());
        else if (workbench_.photo_is_open())
            proposal = plumvera::proposed_output_size(
                workbench_.working_image().cols, workbench_.working_image().rows);
        if (proposal)
            control_bar_->propose_output_size(*proposal);
    });
}

void App::vectorize()
{
    guarded([this] {
        if (workbench_.photo_is_open())
            trace_what_is_shown();
    });
}

bool App::trace_what_is_shown()
{
    // The trace holds the event loop, so the message is put on screen first.
    show_status(status::tracing());
    QCoreApplication::processEvents();
    control_bar_->repaint_status();

    std::optional<plumvera::TraceFailure> failure;
    {
        const WaitCursor busy;
        failure = workbench_.trace(left_pane_->crop_box());
    }
    if (failure) {
        // The previous result, if any, stays on the right, but it is not what the left shows:
        // a save traces again.
        show_status(status::trace_failed(failure->problem));
        if (failure->problem != plumvera::TraceProblem::too_much_ink)
            log_failure(failure->detail);
        return false;
    }
    right_pane_->show_bitmap(workbench_.traced()->bitmap);
    allow_trace_output(true);
    show_status(workbench_.traced()->polygons.empty() ? status::no_ink_traced() : status::traced());
    return true;
}

void App::allow_trace_output(bool allowed)
{
    save_action_->setEnabled(allowed);
    copy_action_->setEnabled(allowed);
}

bool App::trace_is_of_what_is_shown()
{
    // The photo, the offsets or the selection moved on since the last trace: what is saved or
    // copied is the trace of what the window shows now.
    return !workbench_.photo_is_open() || workbench_.trace_is_of(left_pane_->crop_box())
        || trace_what_is_shown();
}

std::optional<plumvera::OutputSize> App::output_size_of_what_is_shown()
{
    if (!workbench_.traced())
        return std::nullopt;
    const auto size = control_bar_->output_size();
    if (!size) {
        show_status(status::invalid_size());
        return std::nullopt;
    }
    if (!trace_is_of_what_is_shown())
        return std::nullopt;
    return size;
}

void App::save_svg()
{
    guarded([this] {
        const auto size = output_size_of_what_is_shown();
        if (!size)
            return;
        // The name of the photo that was traced, in its folder or where its document was last
        // saved: the document's own, whatever photo is open now.
        const QString png_filter = QStringLiteral("PNG transparent (*.png)");
        const SaveChoice choice = dialogs_.save(this,
            { QStringLiteral("Desa el fitxer SVG"),
                { QStringLiteral("SVG (*.svg)"), png_filter, QStringLiteral("Tots (*.*)") },
                QStringLiteral("svg"), to_qstring(workbench_.proposed_save_folder()),
                to_qstring(workbench_.proposed_save_name()) });
        if (choice.path.isEmpty())
            return;
        // A ".png" name is the picture; so is a name chosen under its filter, unless it says
        // ".svg" itself.
        const std::filesystem::path target = to_path(choice.path);
        plumvera::TraceFileKind kind = plumvera::trace_file_kind_of_name(target);
        if (choice.filter == png_filter
            && !choice.path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
            kind = plumvera::TraceFileKind::png;
        if (const auto failure = workbench_.save(target, *size, kind)) {
            show_status(status::save_failed(*failure));
            log_failure(failure->detail);
            return;
        }
        show_status(status::saved(QFileInfo(choice.path).fileName()));
    });
}

void App::copy_trace()
{
    guarded([this] {
        const auto size = output_size_of_what_is_shown();
        if (!size)
            return;
        const WaitCursor busy;
        auto copy = workbench_.copy(*size);
        if (const auto* failure = std::get_if<plumvera::SaveFailure>(&copy)) {
            show_status(status::copy_failed(*failure));
            log_failure(failure->detail);
            return;
        }
        try {
            put_on_clipboard(std::get<plumvera::CopiedTrace>(copy));
        } catch (...) {
            show_status(status::copy_failed(std::current_exception()));
            throw;
        }
        show_status(status::copied());
    });
}

void App::paste_picture()
{
    guarded([this] {
        const QMimeData* pasted = QGuiApplication::clipboard()->mimeData();
        const QImage picture
            = pasted && pasted->hasImage() ? qvariant_cast<QImage>(pasted->imageData()) : QImage();
        if (picture.isNull()) {
            show_status(status::clipboard_has_no_picture());
            return;
        }
        const WaitCursor busy;
        // The picture goes the road a file's content goes, with its limits and checks: encoded as
        // PNG (keeping its transparency), then read as an opened file is.
        QByteArray encoded;
        try {
            encoded = png_of(picture);
        } catch (...) {
            show_status(
                status::open_failed(plumvera::problem_of_failure(std::current_exception())));
            throw;
        }
        const std::span<const std::uint8_t> bytes(
            reinterpret_cast<const std::uint8_t*>(encoded.constData()),
            static_cast<std::size_t>(encoded.size()));
        show_opened(workbench_.read_picture(bytes), status::pasted_picture_name());
    });
}
