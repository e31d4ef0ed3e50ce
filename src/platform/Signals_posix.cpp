#include "platform/Processes.h"
#include "platform/TerminationCleanups.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace quillore {

namespace {

// Set before the handler can see them, read inside it: plain flags a handler may touch.
volatile std::sig_atomic_t g_deferring = 0;
volatile std::sig_atomic_t g_interrupted = 0;

// The handler only notes a deferred interrupt, or writes the signal's number into a pipe: a
// thread of its own runs the cleanups, which may take locks and remove folders.
int g_pipe[2] = {-1, -1};

extern "C" void onSignal(int signal)
{
    if (g_deferring && signal != SIGHUP) {
        g_interrupted = 1;
        return;
    }
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

void install()
{
    if (::pipe(g_pipe) != 0)
        return;
    for (const int end : g_pipe)
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    std::thread([] {
        unsigned char number = 0;
        ssize_t got;
        do
            got = ::read(g_pipe[0], &number, 1);
        while (got < 0 && errno == EINTR);
        termination::runAll();
        ::signal(number, SIG_DFL);
        ::kill(::getpid(), number);
        ::_exit(128 + number);
    }).detach();
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    // Blocking calls go on after a deferred interrupt: the work looks at the flag itself.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // Started in the background or under nohup: what the starter chose to ignore stays
        // ignored.
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

void installOnce()
{
    static std::once_flag installed;
    std::call_once(installed, install);
}

} // namespace

void runOnTerminationRequest(std::function<void()> cleanup)
{
    installOnce();
    termination::add(std::move(cleanup));
}

void deferInterrupts()
{
    g_deferring = 1;
    installOnce();
}

bool interrupted()
{
    return g_interrupted != 0;
}

} // namespace quillore
