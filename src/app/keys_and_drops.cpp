// What people expect of any desktop program: keyboard shortcuts and photos dropped on the window.
#include "app/app.h"

#include "app/control_bar.h"
#include "app/qt_path.h"
#include "app/status_texts.h"
#include "preview/left_pane.h"
#include "widgets/handler_guard.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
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

QAction* App::add_action(const QList<QKeySequence>& keys, void (App::*handler)())
{
    auto* action = new QAction(this);
    action->setShortcuts(keys);
    connect(action, &QAction::triggered, this, handler);
    addAction(action);
    return action;
}

void App::build_actions()
{
    // A standard key is taken with every binding the platform gives it: copy and paste are
    // Ctrl+C and Ctrl+V, and Ctrl+Insert and Shift+Insert on Windows and Linux. In a resolution
    // field paste, and copy of a selected text, are the field's own.
    QAction* open = add_action(QKeySequence::keyBindings(QKeySequence::Open), &App::open_image);
    vectorize_action_ = add_action(
        { QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter) },
        &App::vectorize);
    save_action_ = add_action(QKeySequence::keyBindings(QKeySequence::Save), &App::save_svg);
    copy_action_ = add_action(QKeySequence::keyBindings(QKeySequence::Copy), &App::copy_trace);
    add_action(QKeySequence::keyBindings(QKeySequence::Paste), &App::paste_picture);
    add_action(QKeySequence::keyBindings(QKeySequence::Cancel), &App::drop_selection);
    vectorize_action_->setEnabled(false);
    allow_trace_output(false);
    control_bar_->use_actions(open, vectorize_action_, save_action_);

    auto* copy_from_fields = new CopyFromEmptySelection(this);
    for (QLineEdit* field : control_bar_->findChildren<QLineEdit*>())
        field->installEventFilter(copy_from_fields);
}

void App::drop_selection()
{
    guarded([this] {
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
    guarded([&] {
        if (!has_names(event->mimeData()))
            return;
        event->acceptProposedAction();
        if (const auto file = dragged_file(event->mimeData()))
            open_file(*file);
        else
            show_status(status::drop_not_one_file());
    });
}
