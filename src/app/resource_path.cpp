/*
 * Finds the program's resource files. resource_path() gathers the possible folders for this run,
 * unpacking embedded resources on the first call if the build has them, and resource_path_in()
 * chooses among them.
 */
#include "app/resource_path.h"

#include "app/qt_path.h"
#include "platform/executable_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <system_error>

namespace fs = std::filesystem;

fs::path resource_path_in(const ResourceLocations& locations, const std::string& name)
{
    // Returned without a look at the disk, so an unpacked folder wins even when the file is not in
    // it.
    if (locations.unpacked_folder)
        return *locations.unpacked_folder / name;
    if (locations.executable_folder) {
        std::error_code error;
        // An executable in Contents/MacOS gives Contents/Resources/name.
        const fs::path bundled = locations.executable_folder->parent_path() / "Resources" / name;
        if (fs::is_regular_file(bundled, error))
            return bundled;
    }
    return locations.executable_folder.value_or(fs::current_path()) / name;
}

namespace {

#ifdef PLUMVERA_EMBED_RESOURCES
// Copies the resources compiled into the executable to a private folder, once per run.
std::optional<fs::path> unpacked_resources()
{
    // Static, so the folder lasts until the program exits, when QTemporaryDir removes it; the
    // paths handed out stay usable until then.
    static QTemporaryDir folder;
    static const bool unpacked = [] {
        if (!folder.isValid())
            return false;
        QDirIterator files(QStringLiteral(":/plumvera"));
        while (files.hasNext()) {
            const QString file = files.next();
            QFile::copy(file, folder.filePath(QFileInfo(file).fileName()));
        }
        return true;
    }();
    if (!unpacked)
        return std::nullopt;
    return to_path(folder.path());
}
#else
std::optional<fs::path> unpacked_resources()
{
    return std::nullopt;
}
#endif

} // namespace

fs::path resource_path(const std::string& name)
{
    return resource_path_in({ unpacked_resources(), plumvera::executable_folder() }, name);
}
