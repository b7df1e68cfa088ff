#include "app.h"
#include "look.h"
#include "processing/image_memory.h"

#include <QApplication>

#include <opencv2/core/utils/logger.hpp>

int main(int argc, char** argv)
{
    plumvera::use_large_pages_for_images();
    QApplication application(argc, argv);
    // Failures reach standard error as one line from the handler that met them.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    apply_light_appearance();
    App window;
    window.show();
    return QApplication::exec();
}
