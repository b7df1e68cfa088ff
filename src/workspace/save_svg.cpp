// Save: the trace of what the window shows, at the size in the two resolution fields.
#include "app/app.h"

#include "app/control_bar.h"

#include "app/qt_path.h"
#include "files/document_target.h"
#include "files/path_text.h"
#include "files/safe_write.h"
#include "files/same_file.h"
#include "processing/output_size.h"
#include "processing/svg_document.h"
#include "widgets/handler_guard.h"
#include "widgets/look.h"
#include "workspace/failure_reasons.h"

#include <QFileInfo>

#include <new>

namespace {

QString failed(const QString& reason)
{
    return QStringLiteral("  No s'ha pogut desar: ") + reason;
}

} // namespace

void App::save_svg()
{
    guarded("save_svg", [this] {
        if (traced_document_.empty())
            return;
        const auto size = control_bar_->output_size();
        if (!size) {
            control_bar_->show_status(QStringLiteral("  Resolucio invalida"), STATUS_ERROR_COLOUR);
            return;
        }
        // The photo, the offsets or the selection moved on since the last trace: what is saved
        // is the trace of what the window shows now, at the size proposed for it.
        if (image_is_open() && traced_inputs_ != shown_inputs() && !trace_what_is_shown())
            return;
        // The name of the photo that was traced, in its folder or where its document was last
        // saved: the document's own, whatever photo is open now.
        const QFileInfo photo(traced_photo_path_);
        const QString path = dialogs_.save(this,
            { QStringLiteral("Desa el fitxer SVG"),
                { QStringLiteral("SVG (*.svg)"), QStringLiteral("Tots (*.*)") },
                QStringLiteral("svg"),
                last_save_folder_.isEmpty() && !traced_photo_path_.isEmpty() ? photo.absolutePath()
                                                                             : last_save_folder_,
                traced_photo_path_.isEmpty() ? QString()
                                             : photo.completeBaseName() + QStringLiteral(".svg") });
        if (path.isEmpty())
            return;
        // A photo being worked on is never replaced by a document.
        for (const QString& photo_file : { photo_path_, traced_photo_path_ })
            if (!photo_file.isEmpty() && plumvera::same_file(to_path(path), to_path(photo_file))) {
                control_bar_->show_status(
                    failed(QStringLiteral("és la foto de la signatura")), STATUS_ERROR_COLOUR);
                throw plumvera::Error(
                    plumvera::path_text(to_path(path)) + ": the signature's photo is not replaced");
            }
        try {
            plumvera::refuse_document_over_other_file(to_path(path));
            plumvera::write_file_atomically(to_path(path),
                plumvera::svg_file_text(traced_document_, size->width, size->height));
        } catch (const plumvera::WriteError& error) {
            control_bar_->show_status(
                failed(save_failure_reason(error.problem(), error.why())), STATUS_ERROR_COLOUR);
            throw;
        } catch (const std::bad_alloc&) {
            control_bar_->show_status(failed(not_enough_memory()), STATUS_ERROR_COLOUR);
            throw;
        }
        last_save_folder_ = QFileInfo(path).absolutePath();
        control_bar_->show_status(
            QStringLiteral("  Desat: ") + QFileInfo(path).fileName(), STATUS_SUCCESS_COLOUR);
    });
}
