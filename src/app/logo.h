#pragma once

#include <QPixmap>
#include <QString>

#include <optional>

class QLabel;

// The header's logo and the window's icon, compiled into the program as Qt resources.
inline const QString LOGO_RESOURCE = QStringLiteral(":/plumvera/LogoTervask.png");
inline const QString ICON_RESOURCE = QStringLiteral(":/plumvera/LogoTervask.ico");

// The logo is shown 60 logical pixels high.
inline constexpr int LOGO_HEIGHT = 60;

// The logo in a picture file (a resource or a file on disk), scaled to LOGO_HEIGHT logical pixels
// with as many pixels as the screen shows there; none when it cannot be read.
std::optional<QPixmap> load_logo(const QString& file, double device_pixel_ratio);

// The header's logo label: the logo in the file, or the name in bold where it cannot be read.
QLabel* logo_label(const QString& file, double device_pixel_ratio);
