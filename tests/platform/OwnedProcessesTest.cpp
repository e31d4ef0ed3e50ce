// The processes this program owns (LibreOffice's workers): started with their arguments as a
// list, their exit seen, killed by their process id, and gone with the program that started
// them however it ends.

#include <gtest/gtest.h>

#include <QtGlobal>

#ifdef Q_OS_UNIX

#include <chrono>
#include <csignal>
#include <thread>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/Processes.h"

using namespace quillore;
using namespace std::chrono_literals;

namespace {

bool alive(qint64 pid)
{
    // A process that has ended but is not reaped yet has no command line left.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (QDir(QStringLiteral("/proc/self")).exists())
        return cmdline.open(QIODevice::ReadOnly) && !cmdline.readAll().isEmpty();
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

} // namespace

TEST(OwnedProcesses, AreStartedWithTheirArgumentsAndTheirEndIsSeen)
{
    QTemporaryDir dir;
    const QString marker = dir.path() + "/a name with spaces; and $(no shell)";
    const qint64 pid = startOwnedProcess(
        QStringLiteral("/bin/sh"), {"-c", "printf '%s' \"$1\" > \"$1\"; exit 7", "sh", marker});
    int exitCode = 0;
    ASSERT_TRUE(waitForOwnedProcess(pid, 10s, &exitCode));
    EXPECT_EQ(exitCode, 7);
    QFile written(marker);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(written.readAll()), marker);

    try {
        startOwnedProcess(dir.path() + "/no-such-program", {});
        ADD_FAILURE() << "a missing program was started";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No such file or directory");
    }
}

TEST(OwnedProcesses, AreKilledByTheirIdAndWaitedForWithALimit)
{
    const qint64 pid = startOwnedProcess(QStringLiteral("/bin/sleep"), {"30"});
    EXPECT_FALSE(waitForOwnedProcess(pid, 100ms));
    EXPECT_TRUE(alive(pid));
    killOwnedProcess(pid);
    int exitCode = 0;
    EXPECT_TRUE(waitForOwnedProcess(pid, 10s, &exitCode));
    EXPECT_EQ(exitCode, -1);
    EXPECT_FALSE(alive(pid));
}

TEST(OwnedProcesses, EndWithTheProgramThatStartedThem)
{
    // A program that starts an owned process and is then killed: its child goes too. The
    // child is found through the file it writes its process id into.
    QTemporaryDir dir;
    const QString pidFile = dir.path() + "/child.pid";
    const pid_t program = ::fork();
    ASSERT_NE(program, -1);
    if (program == 0) {
        try {
            startOwnedProcess(QStringLiteral("/bin/sh"),
                              {"-c", "echo $$ > \"$1\"; exec sleep 60", "sh", pidFile});
        } catch (...) {
            ::_exit(1);
        }
        for (;;)
            ::pause();
    }
    struct Reaped {
        pid_t pid;
        ~Reaped()
        {
            if (pid <= 0)
                return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reaped{program};
    qint64 child = 0;
    for (int i = 0; i < 200 && child == 0; ++i) {
        std::this_thread::sleep_for(50ms);
        QFile file(pidFile);
        if (file.open(QIODevice::ReadOnly))
            child = file.readAll().trimmed().toLongLong();
    }
    ASSERT_NE(child, 0);
    EXPECT_TRUE(alive(child));
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    reaped.pid = -1;
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = !alive(child);
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(gone) << "the owned process outlived its program";
}

#endif
