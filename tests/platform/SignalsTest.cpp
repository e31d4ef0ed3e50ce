// The requests to end the program have one owner: whichever of its two answers a program asks
// for first, an interrupt it defers only sets its flag, and a hangup runs its cleanups and ends
// it as the signal would.

#include <gtest/gtest.h>

#include <QtGlobal>

#ifdef Q_OS_UNIX

#include <csignal>

#include <QProcess>

namespace {

// Reads the probe's output until the line comes; false when it does not within the time.
bool waitForLine(QProcess& probe, const QByteArray& line)
{
    QByteArray seen;
    for (int i = 0; i < 100; ++i) {
        seen += probe.readAllStandardOutput();
        if (seen.split('\n').contains(line))
            return true;
        probe.waitForReadyRead(100);
    }
    return false;
}

} // namespace

TEST(Signals, InstallOrderDoesNotDecideWhoAnswers)
{
    for (const char* order : {"defer-first", "cleanup-first"}) {
        for (const int signal : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(testing::Message() << order << ", signal " << signal);
            QProcess probe;
            probe.start(QStringLiteral(QUILLORE_SIGNALS_PROBE), {QString::fromLatin1(order)});
            ASSERT_TRUE(waitForLine(probe, "ready"));
            ::kill(static_cast<pid_t>(probe.processId()), signal);
            EXPECT_TRUE(waitForLine(probe, "interrupted"));
            EXPECT_EQ(probe.state(), QProcess::Running);

            ::kill(static_cast<pid_t>(probe.processId()), SIGHUP);
            EXPECT_TRUE(waitForLine(probe, "cleanup"));
            ASSERT_TRUE(probe.waitForFinished(10000));
            EXPECT_EQ(probe.exitStatus(), QProcess::CrashExit); // ended by the signal
        }
    }
}

#endif
