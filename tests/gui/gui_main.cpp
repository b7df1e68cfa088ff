// One QApplication for every widget test in this executable.
#include "app/qt_texts.h"
#include "files/image_file.h"
#include "widgets/look.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // CTest sets the platform; listing the tests at build time runs without it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    use_catalan_qt_texts(application);
    apply_light_appearance();
    plumvera::apply_image_limits_to_opencv();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
