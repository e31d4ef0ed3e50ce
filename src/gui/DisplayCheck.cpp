/*
 * Checks before the window opens whether a display can be reached, and replaces Qt's fatal message
 * with a plainer one when none can. currentDisplayEnvironment gathers the platform and display
 * variables. missingDisplayMessage judges them ahead of time. DisplayFailureAnswer installs a Qt
 * message handler for the failures found only at start-up. The handler reads the environment
 * through file-level globals, which the constructor sets and the destructor restores.
 */
#include "gui/DisplayCheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QStringList>
#include <QtGlobal>

namespace quillore {

namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// Qt's window systems that talk to a display server; the others (offscreen, vnc, eglfs,
// linuxfb, ...) need none.
bool needsDisplayServer(const QString& platform)
{
    // Platform options follow a colon, as in "xcb:option", so only the part before it is tested;
    // "wayland-egl" also counts as a display server.
    const QString name = platform.section(QLatin1Char(':'), 0, 0).trimmed();
    return name.startsWith(QLatin1String("xcb")) || name.startsWith(QLatin1String("wayland"));
}
#endif

QString shown(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("not set")
                           : QLatin1Char('"') + value + QLatin1Char('"');
}

// A plain function handler carries no state, so the environment it reports waits here.
DisplayEnvironment g_answered;
QtMessageHandler g_previousHandler = nullptr;

void answerDisplayFailure(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Messages that are not fatal go to the handler that was there before, or are dropped when
    // there was none.
    if (type != QtFatalMsg) {
        if (g_previousHandler)
            g_previousHandler(type, context, message);
        return;
    }
    // Qt's own words here advise reinstalling, which never helps with a display that is
    // not there.
    reportDisplayProblem(
        QStringLiteral("Quillore could not open its window: no display could be reached "
                       "(DISPLAY %1, WAYLAND_DISPLAY %2).\nStart it from a desktop session "
                       "(or under xvfb-run); quillore-cli converts documents without one.")
            .arg(shown(g_answered.display), shown(g_answered.waylandDisplay)));
    // _Exit ends the process at once with status 1, without running exit handlers or static
    // destructors.
    std::_Exit(1);
}

} // namespace

DisplayEnvironment currentDisplayEnvironment(int argc, char** argv)
{
    DisplayEnvironment environment;
    environment.platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // A "-platform" or "--platform" argument overrides QT_QPA_PLATFORM; the last one given wins,
    // and i + 1 < argc makes sure it has a value.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            environment.platform = QString::fromLocal8Bit(argv[i + 1]);
    environment.display = qEnvironmentVariable("DISPLAY");
    environment.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    return environment;
}

QString missingDisplayMessage(const DisplayEnvironment& environment)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Either variable being set is enough to try opening the window.
    if (!environment.display.isEmpty() || !environment.waylandDisplay.isEmpty())
        return {};
    // Qt tries the systems of a list in turn: one that needs no display is enough.
    const QStringList platforms = environment.platform.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& platform : platforms)
        if (!needsDisplayServer(platform))
            return {};
    return QStringLiteral("Quillore is a desktop program and needs a display: neither DISPLAY "
                          "nor WAYLAND_DISPLAY is set.\nStart it from a desktop session (or "
                          "under xvfb-run); quillore-cli converts documents without one.");
#else
    Q_UNUSED(environment);
    return {};
#endif
}

DisplayFailureAnswer::DisplayFailureAnswer(const DisplayEnvironment& environment)
{
    // The environment is stored before the handler is installed, so the handler never reads it
    // unset.
    g_answered = environment;
    g_previousHandler = qInstallMessageHandler(answerDisplayFailure);
}

DisplayFailureAnswer::~DisplayFailureAnswer()
{
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
}

int reportDisplayProblem(const QString& message)
{
    const QByteArray bytes =
        (QStringLiteral("quillore: ") + message + QLatin1Char('\n')).toLocal8Bit();
    // The text is written to stderr and flushed straight away; it returns 1, the same status the
    // handler exits with.
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
    return 1;
}

} // namespace quillore
