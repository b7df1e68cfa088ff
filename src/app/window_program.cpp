#include "app/window_program.h"

#include "app/app.h"
#include "app/qt_texts.h"
#include "pipeline/photo_pipeline.h"
#include "platform/console.h"
#include "widgets/look.h"

#include <QApplication>
#include <QStringList>

int run_window_program(int argc, char** argv, const std::function<void(App&)>& shown)
{
    attach_to_parent_console();
    plumvera::prepare_process_for_pictures();
    QApplication application(argc, argv);
    use_catalan_qt_texts(application);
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
