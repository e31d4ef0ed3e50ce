#include <memory>

#include <QApplication>

#include "core/Prompts.h"
#include "gui/DisplayCheck.h"
#include "gui/Form1.h"
#include "gui/QtPrompts.h"
#include "platform/ProcessSetup.h"

int main(int argc, char** argv)
{
    quillore::prepareProcess();
    // Without a display the program says so itself rather than through Qt's abort.
    const quillore::DisplayEnvironment display = quillore::currentDisplayEnvironment(argc, argv);
    if (const QString problem = quillore::missingDisplayMessage(display); !problem.isEmpty())
        return quillore::reportDisplayProblem(problem);
    auto failure = std::make_unique<quillore::DisplayFailureAnswer>(display);
    QApplication app(argc, argv);
    failure.reset();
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
