// Save: the document at the size in the two resolution fields.
#include "app/app.h"

#include "app/handler_guard.h"
#include "app/look.h"
#include "app/qt_path.h"
#include "files/safe_write.h"
#include "processing/output_size.h"
#include "processing/svg_document.h"

#include <QFileInfo>
#include <QLineEdit>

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
        // The photo's own name, in the photo's folder until something was saved elsewhere.
        const QFileInfo photo(_photo_path);
        const QString path = _dialogs.save(this,
            { QStringLiteral("Desa el fitxer SVG"),
                { QStringLiteral("SVG (*.svg)"), QStringLiteral("Tots (*.*)") },
                QStringLiteral("svg"),
                _last_save_folder.isEmpty() && !_photo_path.isEmpty() ? photo.absolutePath()
                                                                      : _last_save_folder,
                _photo_path.isEmpty() ? QString()
                                      : photo.completeBaseName() + QStringLiteral(".svg") });
        if (path.isEmpty())
            return;
        plumvera::write_file_atomically(
            to_path(path), plumvera::svg_file_text(_svg_str, *width, *height));
        _last_save_folder = QFileInfo(path).absolutePath();
        _set_status(QStringLiteral("  Desat: ") + QFileInfo(path).fileName(), C_BTN_RUN);
    });
}
