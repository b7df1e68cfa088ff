// What people expect of any desktop program: keyboard shortcuts and photos dropped on the window.
#include "app/app.h"

#include "app/control_bar.h"
#include "app/qt_path.h"
#include "app/status_texts.h"
#include "preview/left_pane.h"
#include "widgets/handler_guard.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QShortcut>
#include <QUrl>

#include <optional>

namespace {

// Anything dragged with a name (files, folders, web addresses) is taken, so that a drop never
// goes unanswered: what does not open says why on the status line.
bool has_names(const QMimeData* data)
{
    return data && data->hasUrls() && !data->urls().isEmpty();
}

// The one local file among what is dragged, whatever its name: it opens, or is refused, as the
// dialog's choice is. None for several files or for what is not a local file.
std::optional<QString> dragged_file(const QMimeData* data)
{
    if (data->urls().size() != 1)
        return std::nullopt;
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile())
        return std::nullopt;
    return url.toLocalFile();
}

// In a resolution field with no text selected Ctrl+C has nothing of the field's to copy, so it
// copies the trace, as everywhere else in the window; with text selected it copies that text.
class CopyFromEmptySelection : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        const auto* field = qobject_cast<QLineEdit*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Left unaccepted, the key goes on to the window's shortcut.
        return field && key->matches(QKeySequence::Copy) && !field->hasSelectedText();
    }
};

} // namespace

void App::build_shortcuts()
{
    // A standard key is taken with every binding the platform gives it.
    const auto bind = [this](auto keys, auto action) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { open_image(); });
    // The keys do what the buttons do, and nothing while a button is disabled.
    const auto save_when_enabled = [this] {
        if (control_bar_->save_allowed())
            save_svg();
    };
    const auto vectorize_when_enabled = [this] {
        if (control_bar_->vectorize_allowed())
            vectorize();
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_S), save_when_enabled);
    bind(QKeySequence(Qt::CTRL | Qt::Key_Return), vectorize_when_enabled);
    bind(QKeySequence(Qt::CTRL | Qt::Key_Enter), vectorize_when_enabled);
    bind(QKeySequence(Qt::Key_Escape), [this] { drop_selection(); });
    // Copy and paste as the platform has them (Ctrl+C and Ctrl+V, and Ctrl+Insert and
    // Shift+Insert on Windows and Linux); in a resolution field paste, and copy of a selected
    // text, are the field's own.
    bind(QKeySequence::Copy, [this] {
        if (control_bar_->save_allowed())
            copy_trace();
    });
    bind(QKeySequence::Paste, [this] { paste_picture(); });
    auto* copy_from_fields = new CopyFromEmptySelection(this);
    for (QLineEdit* field : control_bar_->findChildren<QLineEdit*>())
        field->installEventFilter(copy_from_fields);
}

void App::drop_selection()
{
    guarded("drop_selection", [this] {
        // As a click without movement: no selection, and the fields follow the whole image.
        left_pane_->drop_selection();
    });
}

void App::dragEnterEvent(QDragEnterEvent* event)
{
    if (has_names(event->mimeData()))
        event->acceptProposedAction();
}

void App::dropEvent(QDropEvent* event)
{
    guarded("drop", [&] {
        if (!has_names(event->mimeData()))
            return;
        event->acceptProposedAction();
        if (const auto file = dragged_file(event->mimeData()))
            open_file(*file);
        else
            show_status(status::drop_not_one_file());
    });
}
