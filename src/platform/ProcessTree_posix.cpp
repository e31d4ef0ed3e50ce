#include "platform/Processes.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QProcess>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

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

namespace {

struct SpawnRequest {
    std::vector<std::string> argv;
    pid_t pid = -1;
    int error = 0;
    bool done = false;
};

void closeInheritedFiles(int keep)
{
    struct rlimit limit {};
    int highest = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < 65536)
        highest = static_cast<int>(limit.rlim_cur);
    for (int fd = 3; fd < highest; ++fd)
        if (fd != keep)
            ::close(fd);
}

// Everything here runs between fork and exec: async-signal-safe calls only.
[[noreturn]] void becomeOwnedChild(char* const* argv, pid_t parent, int watchedPipe, int errorPipe)
{
    ::setsid();
#ifdef PR_SET_PDEATHSIG
    (void)watchedPipe;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) // the parent ended before the death signal was armed
        ::_exit(127);
#else
    (void)parent;
    // No parent-death signal here: a watcher waits for the pipe from the parent to close,
    // which the system does when the parent ends, and then ends the whole group.
    const pid_t worker = ::getpid();
    if (::fork() == 0) {
        closeInheritedFiles(watchedPipe);
        struct pollfd watched {
            watchedPipe, POLLIN, 0
        };
        for (;;) {
            const int ready = ::poll(&watched, 1, 1000);
            if (ready > 0) {
                ::kill(-worker, SIGKILL);
                ::_exit(0);
            }
            if (::getppid() != worker) // the worker itself ended
                ::_exit(0);
        }
    }
    ::close(watchedPipe);
#endif
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    closeInheritedFiles(errorPipe);
    ::execv(argv[0], argv);
    const int error = errno;
    [[maybe_unused]] const auto written = ::write(errorPipe, &error, sizeof error);
    ::_exit(127);
}

bool makePipe(int ends[2])
{
    if (::pipe(ends) != 0)
        return false;
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    return true;
}

pid_t spawnNow(const std::vector<std::string>& args, int* error)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int errorPipe[2];
    if (!makePipe(errorPipe)) {
        *error = errno;
        return -1;
    }
    // The read end stays open in the child's watcher; the write end, kept by this process
    // alone (close-on-exec), closes when this process ends.
    int watch[2] = {-1, -1};
#ifndef PR_SET_PDEATHSIG
    static int watchWriteEnd = -1;
    static int watchReadEnd = -1;
    if (watchWriteEnd < 0 && makePipe(watch)) {
        watchReadEnd = watch[0];
        watchWriteEnd = watch[1];
    }
    watch[0] = watchReadEnd;
#endif
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(errorPipe[0]);
        if (watch[0] >= 0)
            ::fcntl(watch[0], F_SETFD, 0);
        becomeOwnedChild(argv.data(), parent, watch[0], errorPipe[1]);
    }
    ::close(errorPipe[1]);
    if (pid < 0) {
        *error = errno;
        ::close(errorPipe[0]);
        return -1;
    }
    int childError = 0;
    ssize_t got;
    do
        got = ::read(errorPipe[0], &childError, sizeof childError);
    while (got < 0 && errno == EINTR);
    ::close(errorPipe[0]);
    if (got == static_cast<ssize_t>(sizeof childError)) {
        ::waitpid(pid, nullptr, 0);
        *error = childError;
        return -1;
    }
    return pid;
}

// The parent-death signal follows the thread that forked, not the process: every owned
// process is therefore forked by one thread that lives as long as the program.
class Spawner {
public:
    static Spawner& instance()
    {
        // Never destroyed: it must outlive every child. A forked copy of this program has
        // none of its parent's threads, so it makes a spawner of its own.
        static std::mutex mutex;
        static Spawner* spawner = nullptr;
        std::lock_guard lock(mutex);
        if (!spawner || spawner->m_owner != ::getpid())
            spawner = new Spawner;
        return *spawner;
    }

    pid_t spawn(std::vector<std::string> argv, int* error)
    {
        SpawnRequest request;
        request.argv = std::move(argv);
        std::unique_lock lock(m_mutex);
        m_queue.push_back(&request);
        m_wake.notify_all();
        m_wake.wait(lock, [&] { return request.done; });
        *error = request.error;
        return request.pid;
    }

private:
    Spawner()
    {
        std::thread([this] { run(); }).detach();
    }
    [[noreturn]] void run()
    {
        for (;;) {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return !m_queue.empty(); });
            SpawnRequest* request = m_queue.front();
            m_queue.pop_front();
            request->pid = spawnNow(request->argv, &request->error);
            request->done = true;
            m_wake.notify_all();
        }
    }
    const pid_t m_owner = ::getpid();
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<SpawnRequest*> m_queue;
};

} // namespace

qint64 startOwnedProcess(const QString& program, const QStringList& arguments)
{
    std::vector<std::string> argv;
    argv.push_back(program.toLocal8Bit().toStdString());
    for (const QString& arg : arguments)
        argv.push_back(arg.toLocal8Bit().toStdString());
    int error = 0;
    const pid_t pid = Spawner::instance().spawn(std::move(argv), &error);
    if (pid < 0)
        throw std::runtime_error(std::strerror(error));
    return pid;
}

void killOwnedProcess(qint64 pid)
{
    if (pid <= 0)
        return;
    ::kill(-static_cast<pid_t>(pid), SIGKILL);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
}

bool waitForOwnedProcess(qint64 pid, std::chrono::milliseconds limit, int* exitCode)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t got = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
        if (got == static_cast<pid_t>(pid) || (got < 0 && errno == ECHILD)) {
            if (exitCode)
                *exitCode =
                    got == static_cast<pid_t>(pid) && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace quillore
