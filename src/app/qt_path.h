#pragma once

#include <QString>

#include <filesystem>

// A path from the toolkit's text, without going through the local 8-bit encoding, so names with
// accents work on every platform.
inline std::filesystem::path to_path(const QString& text)
{
    return std::filesystem::path(text.toStdU16String());
}

inline QString to_qstring(const std::filesystem::path& path)
{
    return QString::fromStdU16String(path.u16string());
}
