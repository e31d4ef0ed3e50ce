#include <QApplication>

#include "core/Prompts.h"
#include "gui/Form1.h"
#include "gui/QtPrompts.h"
#include "platform/ProcessSetup.h"

int main(int argc, char** argv)
{
    quillore::prepareProcess();
    QApplication app(argc, argv);
    // Names the user's data folder (where an installed copy keeps its own samples).
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillore"));
    quillore::QtPrompts dialogs;
    quillore::setPrompts(&dialogs);

    quillore::Form1 window;
    dialogs.setParentWindow(&window);
    window.Form_Load();
    window.centerOnScreen();
    window.show();
    return app.exec();
}
