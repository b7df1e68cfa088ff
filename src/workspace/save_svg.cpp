// Save: the document at the size in the two resolution fields.
#include "app/app.h"

#include "app/handler_guard.h"
#include "app/look.h"
#include "app/qt_path.h"
#include "files/path_text.h"
#include "files/safe_write.h"
#include "processing/output_size.h"
#include "processing/svg_document.h"
#include "workspace/failure_reasons.h"

#include <QFileInfo>
#include <QLineEdit>

#include <new>

namespace {

QString failed(const QString& reason)
{
    return QStringLiteral("  No s'ha pogut desar: ") + reason;
}

} // namespace

void App::_save_svg()
{
    guarded("_save_svg", [this] {
        if (_svg_str.empty())
            return;
        const auto width = plumvera::parse_output_dimension(_ent_w->text().toStdString());
        const auto height = plumvera::parse_output_dimension(_ent_h->text().toStdString());
        if (!width || !height) {
            _set_status(QStringLiteral("  Resolucio invalida"), C_ERROR);
            return;
        }
        // The name of the photo that was traced, in its folder or where its document was last
        // saved: the document's own, whatever photo is open now.
        const QFileInfo photo(_svg_photo_path);
        const QString path = _dialogs.save(this,
            { QStringLiteral("Desa el fitxer SVG"),
                { QStringLiteral("SVG (*.svg)"), QStringLiteral("Tots (*.*)") },
                QStringLiteral("svg"),
                _last_save_folder.isEmpty() && !_svg_photo_path.isEmpty() ? photo.absolutePath()
                                                                          : _last_save_folder,
                _svg_photo_path.isEmpty() ? QString()
                                          : photo.completeBaseName() + QStringLiteral(".svg") });
        if (path.isEmpty())
            return;
        // A photo being worked on is never replaced by a document.
        for (const QString& photo_file : { _photo_path, _svg_photo_path })
            if (!photo_file.isEmpty() && plumvera::same_file(to_path(path), to_path(photo_file))) {
                _set_status(failed(QStringLiteral("és la foto de la signatura")), C_ERROR);
                throw plumvera::Error(
                    plumvera::path_text(to_path(path)) + ": the signature's photo is not replaced");
            }
        try {
            plumvera::write_file_atomically(
                to_path(path), plumvera::svg_file_text(_svg_str, *width, *height));
        } catch (const plumvera::WriteError& error) {
            _set_status(failed(save_failure_reason(error.problem(), error.why())), C_ERROR);
            throw;
        } catch (const std::bad_alloc&) {
            _set_status(failed(not_enough_memory()), C_ERROR);
            throw;
        }
        _last_save_folder = QFileInfo(path).absolutePath();
        _set_status(QStringLiteral("  Desat: ") + QFileInfo(path).fileName(), C_BTN_RUN);
    });
}
