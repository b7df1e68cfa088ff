#include "app.h"

#include "handler_guard.h"
#include "look.h"
#include "resource_path.h"
#include "window_geometry.h"
#include "window_icon.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QTimer>

#include <system_error>

App::App(FileDialogs dialogs, QWidget* parent)
    : QWidget(parent)
    , _dialogs(std::move(dialogs))
    , _make_working_image([](const plumvera::ToneSource& source, int brightness, int contrast) {
        return plumvera::working_image(source, brightness, contrast);
    })
    , _trace([](const cv::Mat& working, const std::optional<plumvera::CropBox>& box) {
        return plumvera::trace(working, box);
    })
{
    setWindowTitle(QString::fromUtf8(WINDOW_TITLE));
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(C_BG));
    setPalette(background);
    setAutoFillBackground(true);

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screen_size = screen ? screen->size() : QSize(WINDOW_WIDTH, WINDOW_HEIGHT + 80);
    const WindowGeometry geometry = window_geometry(screen_size.width(), screen_size.height());
    resize(geometry.width, geometry.height);
    move(geometry.x, geometry.y);
    setMinimumSize(WINDOW_WIDTH, WINDOW_HEIGHT);

    _build();
    _build_shortcuts();
    setAcceptDrops(true);

    QTimer::singleShot(100, this, [this] { _set_win_icon(); });
}

void App::_set_win_icon()
{
    try {
        const auto icon = resource_path("LogoTervask.ico");
        std::error_code error;
        if (!std::filesystem::exists(icon, error))
            return;
#ifdef _WIN32
        set_native_window_icon(static_cast<std::uintptr_t>(winId()), icon);
#else
        // Elsewhere the toolkit reads the same icon file and gives it to the window manager.
        const QIcon from_file(QString::fromStdU16String(icon.u16string()));
        if (!from_file.isNull())
            setWindowIcon(from_file);
#endif
    } catch (...) { }
}

void App::_set_status(const QString& text, const char* colour)
{
    QPalette status = _status->palette();
    status.setColor(QPalette::WindowText, QColor(colour));
    _status->setPalette(status);
    _status->setText(text);
}
