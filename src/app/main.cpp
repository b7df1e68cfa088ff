#include "app.h"
#include "look.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    apply_light_appearance();
    App window;
    window.show();
    return QApplication::exec();
}
