#include "app/app.h"

#include "app/logo.h"
#include "app/window_geometry.h"
#include "app/window_texts.h"
#include "platform/window_icon.h"
#include "widgets/handler_guard.h"
#include "widgets/look.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QTimer>

#include <system_error>

namespace {

// The screen in logical pixels, its available area from its own top-left corner; without one, a
// screen where the window fits as it is.
ScreenArea screen_area(const QScreen* screen)
{
    if (!screen)
        return { WINDOW_WIDTH, WINDOW_HEIGHT + 80, 0, 0, WINDOW_WIDTH, WINDOW_HEIGHT + 80 };
    const QRect available = screen->availableGeometry();
    const QRect whole = screen->geometry();
    return { whole.width(), whole.height(), available.x() - whole.x(), available.y() - whole.y(),
        available.width(), available.height() };
}

} // namespace

App::App(FileDialogs dialogs, plumvera::ImageWork work, QWidget* parent)
    : QWidget(parent)
    , dialogs_(std::move(dialogs))
    , workbench_(std::move(work))
{
    setWindowTitle(QString::fromUtf8(WINDOW_TITLE));
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(WINDOW_BACKGROUND));
    setPalette(background);
    setAutoFillBackground(true);

    const QScreen* screen = QGuiApplication::primaryScreen();
    const WindowGeometry geometry = window_geometry(screen_area(screen));
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    resize(geometry.width, geometry.height);
    move(origin + QPoint(geometry.x, geometry.y));
    setMinimumSize(geometry.minimum_width, geometry.minimum_height);

    build();
    build_actions();
    // No control is marked as the keyboard's until Tab or a click puts it there.
    setFocusPolicy(Qt::ClickFocus);
    setFocus();
    setAcceptDrops(true);

    QTimer::singleShot(100, this, [this] { set_window_icon(); });
}

void App::set_window_icon()
{
    try {
#ifdef _WIN32
        // Windows loads the executable's own icon, at 256 pixels, for the title bar and the task
        // bar.
        set_native_window_icon(static_cast<std::uintptr_t>(winId()));
#else
        // Elsewhere the toolkit reads the icon from the program's resources and gives it to the
        // window manager.
        const QIcon icon(ICON_RESOURCE);
        if (!icon.isNull())
            setWindowIcon(icon);
#endif
    } catch (...) { }
}
