#include <QCoreApplication>
#include <QStringList>

#include "cli/Commands.h"
#include "cli/Documents.h"
#include "platform/ProcessSetup.h"
#include "platform/RawNames.h"

int main(int argc, char* argv[])
{
    quillore::prepareProcess();
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    // A name that is not valid in the file system's encoding would come back mangled: it is
    // left out and counted as a failure, shown escaped.
    QStringList unreadable;
    QStringList kept;
    for (int i = 1; i < argc && i - 1 < arguments.size(); ++i) {
        if (quillore::isCarriedName(argv[i]))
            kept << arguments.at(i - 1);
        else
            unreadable << quillore::shownArgument(argv[i]) + quillore::cli::NotCarried;
    }
    if (kept.size() + unreadable.size() != arguments.size())
        kept = arguments;
    return quillore::cli::runCli(kept, unreadable);
}
