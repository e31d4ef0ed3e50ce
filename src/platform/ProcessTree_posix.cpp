#include "platform/Processes.h"

#include <csignal>

#include <QProcess>

#include <sys/types.h>
#include <unistd.h>

namespace quillore {

void startInOwnProcessGroup(QProcess& process)
{
    process.setChildProcessModifier([] { ::setsid(); });
}

void killProcessTree(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process.kill();
    process.waitForFinished(10000);
}

} // namespace quillore
