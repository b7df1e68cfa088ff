#include "app.h"
#include "console.h"
#include "look.h"
#include "processing/image_memory.h"

#include <QApplication>
#include <QStringList>

#include <opencv2/core/utils/logger.hpp>

#ifdef PLUMVERA_STARTUP_PROBE
#include "startup_probe.h"
#endif

int main(int argc, char** argv)
{
    attach_to_parent_console();
    plumvera::use_large_pages_for_images();
    QApplication application(argc, argv);
    // Failures reach standard error as one line from the handler that met them.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    apply_light_appearance();
    App window;
    window.show();
#ifdef PLUMVERA_STARTUP_PROBE
    report_first_paint_and_quit(window);
#endif
    // "Open with", a photo dropped on the program, a file association: the photo's path is the
    // one argument, and it opens as Open does after its dialog.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() >= 2)
        window.open_file(arguments.at(1));
    return QApplication::exec();
}
