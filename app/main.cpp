#include <QApplication>

#include "platform/Prompts.h"
#include "platform/QtPrompts.h"
#include "shell/Form1.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    quillore::QtPrompts dialogs;
    quillore::setPrompts(&dialogs);

    quillore::Form1 window;
    dialogs.setParentWindow(&window);
    window.Form_Load();
    window.centerOnScreen();
    window.show();
    return app.exec();
}
