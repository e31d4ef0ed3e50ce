#include "platform/Processes.h"

#include <QProcess>

namespace quillore {

void startInOwnProcessGroup(QProcess&) {}

void killProcessTree(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(10000);
}

} // namespace quillore
