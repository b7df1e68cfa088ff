#include "app/window_program.h"

#include "app/app.h"
#include "app/qt_texts.h"
#include "files/image_file.h"
#include "files/interruptions.h"
#include "platform/console.h"
#include "platform/image_memory.h"
#include "widgets/look.h"

#include <QApplication>
#include <QStringList>

#include <opencv2/core/utils/logger.hpp>

int run_window_program(int argc, char** argv, const std::function<void(App&)>& shown)
{
    attach_to_parent_console();
    plumvera::use_large_pages_for_images();
    plumvera::apply_image_limits_to_opencv();
    plumvera::remove_unfinished_files_when_interrupted();
    QApplication application(argc, argv);
    use_catalan_qt_texts(application);
    // Failures reach standard error as one line from the handler that met them.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    apply_light_appearance();
    App window;
    window.show();
    if (shown)
        shown(window);
    // A photo dropped on the program's icon, or opened with it: its path is the one argument, and
    // it opens as Open does after its dialog.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() >= 2)
        window.open_file(arguments.at(1));
    return QApplication::exec();
}
