// What people expect of any desktop program: keyboard shortcuts and photos dropped on the window.
#include "app/app.h"

#include "app/handler_guard.h"
#include "app/qt_path.h"
#include "files/image_file.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>

#include <optional>

namespace {

// The photo among what is dragged: one local file with an image's name; none otherwise.
std::optional<QString> dragged_photo(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return std::nullopt;
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile() || !plumvera::has_image_extension(to_path(url.toLocalFile())))
        return std::nullopt;
    return url.toLocalFile();
}

} // namespace

void App::_build_shortcuts()
{
    const auto bind = [this](QKeySequence keys, auto action) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { _open_image(); });
    // The keys do what the buttons do, and nothing while a button is disabled.
    const auto save = [this] {
        if (_btn_save->isEnabled())
            _save_svg();
    };
    const auto vectorize = [this] {
        if (_btn_vec->isEnabled())
            _vectorize();
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_S), save);
    bind(QKeySequence(Qt::CTRL | Qt::Key_Return), vectorize);
    bind(QKeySequence(Qt::CTRL | Qt::Key_Enter), vectorize);
    bind(QKeySequence(Qt::Key_Escape), [this] { _drop_selection(); });
}

void App::_drop_selection()
{
    guarded("_drop_selection", [this] {
        // As a click without movement: no selection, and the fields follow the whole image.
        if (!_image_open())
            return;
        _clear_selection();
        _update_resolution_from_crop();
    });
}

void App::dragEnterEvent(QDragEnterEvent* event)
{
    if (dragged_photo(event->mimeData()))
        event->acceptProposedAction();
}

void App::dropEvent(QDropEvent* event)
{
    const auto photo = dragged_photo(event->mimeData());
    if (!photo)
        return;
    event->acceptProposedAction();
    open_file(*photo);
}
