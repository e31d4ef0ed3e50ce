/*
 * Starts a headless soffice.bin worker that listens on a named pipe, and connects this program's
 * UNO runtime to it over a URP bridge. One document at a time then goes through load, store and
 * close. Every office call runs through Impl::onMainThread, which borrows the office's main thread
 * through an AsyncCallback. The callback's notify() keeps running jobs handed over from here until
 * letGo(). Deadline threads kill the worker when bridge setup or terminate() hangs, and gone()
 * polls the process so that every wait ends once the worker dies. end() closes the document, gives
 * back the borrowed thread, asks the office to terminate, disposes the bridge, reaps the process
 * and removes its leftover pipe file.
 */
#include "conversion/office/LibreOfficeSession.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QUrl>

#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>
#include <rtl/ustring.hxx>

#include "conversion/office/LibreOfficeEngine.h"
#include "conversion/office/LibreOfficePlaces.h"
#include "conversion/office/LibreOfficeShared.h"
#include "platform/Processes.h"

namespace quillore {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// How long a killed or terminating worker is waited for, and the Deadline placed on
// desktop->terminate() in end().
constexpr std::chrono::seconds EndLimit{10};
// LibreOffice's own exit codes asking whoever started it to start it again: after a new
// profile was made (the first start on it), and after a recovery.
constexpr int RestartExitCodes[] = {79, 81};

// Both types hold 16-bit UTF-16 code units, so the text is reused unit for unit, with no
// transcoding.
rtl::OUString toOUString(const QString& text)
{
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(text.utf16()), text.size());
}

QString fromOUString(const rtl::OUString& text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getStr()), text.getLength());
}

rtl::OUString fileUrl(const QString& path)
{
    return toOUString(QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()));
}

css::beans::PropertyValue property(const char* name, const css::uno::Any& value)
{
    css::beans::PropertyValue p;
    p.Name = rtl::OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

css::uno::Sequence<css::beans::PropertyValue>
properties(const std::vector<css::beans::PropertyValue>& list)
{
    return css::uno::Sequence<css::beans::PropertyValue>(list.data(),
                                                         static_cast<sal_Int32>(list.size()));
}

// Kills a process that is not done with something by a deadline.
class Deadline {
public:
    // The watcher thread starts at construction and waits up to `limit` for the destructor to set
    // m_done. If the time runs out first, it kills the process, and the blocked call on the
    // caller's thread is left without its peer. The object must outlive the guarded call, which a
    // scoped local does.
    Deadline(qint64 pid, std::chrono::milliseconds limit)
        : m_thread([this, pid, limit] {
              std::unique_lock lock(m_mutex);
              if (!m_changed.wait_for(lock, limit, [this] { return m_done; }))
                  killOwnedProcess(pid);
          })
    {
    }
    // m_done is set under the lock before notifying, so the watcher sees it and returns without
    // killing, whether it is already waiting or has not yet begun. join() keeps the thread from
    // outliving the members it uses.
    ~Deadline()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    // Declared after the mutex, the condition and the flag, so that all three exist before this
    // thread, which uses them, starts in the constructor.
    std::thread m_thread;
};

// The office's main thread, lent to this program: the office calls notify() from it, and
// every call made from inside notify() runs on it. notify() runs the jobs it is handed until
// it is let go.
class MainThread : public cppu::WeakImplHelper1<css::awt::XCallback> {
public:
    // The office calls this once after addCallback, and it keeps that call here until letGo().
    // m_lent is set first so that waitLent() can return.
    void SAL_CALL notify(const css::uno::Any&) override
    {
        std::unique_lock lock(m_mutex);
        m_lent = true;
        m_changed.notify_all();
        for (;;) {
            // A pending job is run before a let-go is honoured, because the loop breaks only when
            // no job is set.
            m_changed.wait(lock, [this] { return m_job || m_letGo; });
            if (!m_job)
                break;
            std::function<void()> job = std::move(m_job);
            m_job = nullptr;
            // The lock is dropped while the job runs, so that run() can keep polling gone() and
            // call cutOff() meanwhile.
            lock.unlock();
            std::exception_ptr error;
            try {
                job();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            // An exception from the job is carried to run()'s thread and rethrown there.
            m_error = error;
            m_jobDone = true;
            m_changed.notify_all();
        }
        // m_returned tells a waitLent() still waiting that this callback has given the thread back
        // and will not lend it again.
        m_lent = false;
        m_returned = true;
        m_changed.notify_all();
    }

    // Waits until the office lends its main thread; false when `gone` became true first.
    bool waitLent(const std::function<bool()>& gone)
    {
        std::unique_lock lock(m_mutex);
        while (!m_lent) {
            // Polls every 20 ms instead of relying on a notify, because the worker dying never
            // signals the condition. gone() is checked on each round.
            if (m_returned || gone())
                return false;
            m_changed.wait_for(lock, std::chrono::milliseconds(20));
        }
        return true;
    }

    // Runs the job on the office's main thread. When the office goes in the middle, `cutOff`
    // ends the connection, so that the job's call returns at once; false then.
    bool run(std::function<void()> job, const std::function<bool()>& gone,
             const std::function<void()>& cutOff)
    {
        // There is a single job slot, so calls to run() must follow one another.
        std::unique_lock lock(m_mutex);
        m_job = std::move(job);
        m_jobDone = false;
        m_error = nullptr;
        m_changed.notify_all();
        bool wentAway = false;
        while (!m_jobDone) {
            // On the first sign that the worker died, the bridge is disposed so that the job's
            // blocked office call fails. The loop still waits for m_jobDone, because the job must
            // finish before the references it captured go away. The lock is released around
            // cutOff() so that the job's thread can take it when it finishes.
            if (!wentAway && gone()) {
                wentAway = true;
                lock.unlock();
                cutOff();
                lock.lock();
                continue;
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(20));
        }
        // A job that finished after the office went still counts as lost, even if it succeeded.
        // The caller turns false into WorkerLost.
        if (wentAway)
            return false;
        if (m_error)
            std::rethrow_exception(m_error);
        return true;
    }

    void letGo()
    {
        std::lock_guard lock(m_mutex);
        m_letGo = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_job;
    std::exception_ptr m_error;
    bool m_jobDone = false;
    bool m_lent = false;
    bool m_letGo = false;
    bool m_returned = false;
};

} // namespace

// The state of one worker. `processes` belongs to the caller of start() and is used again in
// end(), so it must outlive the session.
struct LibreOfficeSession::Impl {
    WorkerProcesses* processes = nullptr;
    qint64 pid = 0;
    QString pipeName;
    Reference<css::uno::XComponentContext> remote;
    Reference<css::bridge::XBridge> bridge;
    Reference<css::frame::XDesktop2> desktop;
    Reference<css::lang::XComponent> document;
    QString documentPath;
    rtl::Reference<MainThread> mainThread;
    std::atomic<bool> ended{false};

    bool gone()
    {
        if (ended)
            return true;
        // A zero-wait poll. Once the process is found to have exited, `ended` stays set and later
        // checks skip the poll.
        if (waitForOwnedProcess(pid, std::chrono::milliseconds(0))) {
            ended = true;
            return true;
        }
        return false;
    }

    // Runs the call on the office's main thread, borrowing it first where it is not yet.
    void onMainThread(const std::function<void()>& call)
    {
        try {
            // The first call borrows the thread: addCallback asks the office to call notify() on
            // its main thread. The borrowed thread then serves every later call until
            // giveMainThreadBack().
            if (!mainThread.is()) {
                rtl::Reference<MainThread> lent(new MainThread);
                css::awt::AsyncCallback::create(remote)->addCallback(
                    Reference<css::awt::XCallback>(lent.get()), css::uno::Any());
                // Stored before waiting, so that giveMainThreadBack() can still let the callback
                // go if waiting fails.
                mainThread = lent;
                if (!lent->waitLent([this] { return gone(); }))
                    throw WorkerLost("the office ended");
            }
            if (!mainThread->run(
                    call, [this] { return gone(); }, [this] { cutOff(); }))
                throw WorkerLost("the office ended");
        } catch (const css::lang::DisposedException&) {
            // A disposed bridge, after cutOff() or a lost pipe, becomes WorkerLost, the same as a
            // dead process.
            throw WorkerLost("the connection to the office was lost");
        }
    }

    // Runs an office call on its main thread; what the office says when it refuses the call
    // comes back as text (a single space where it said nothing), a lost office as WorkerLost.
    QString refusalOnMainThread(const std::function<void()>& call)
    {
        // Disposed exceptions are rethrown so that onMainThread turns them into WorkerLost. Any
        // other UNO exception is a refusal, and a refusal with an empty message becomes " ", so a
        // non-empty result always means refused.
        QString refused;
        onMainThread([&] {
            try {
                call();
            } catch (const css::lang::DisposedException&) {
                throw;
            } catch (const css::uno::Exception& e) {
                refused = fromOUString(e.Message);
                if (refused.isEmpty())
                    refused = QStringLiteral(" ");
            }
        });
        return refused;
    }

    void cutOff()
    {
        // Disposing the bridge makes pending and later calls over it throw DisposedException.
        // Errors while disposing are ignored, because the worker is treated as gone either way.
        try {
            if (bridge.is())
                Reference<css::lang::XComponent>(bridge, UNO_QUERY_THROW)->dispose();
        } catch (const css::uno::Exception&) {
        }
    }

    void giveMainThreadBack()
    {
        if (mainThread.is()) {
            mainThread->letGo();
            // With the reference cleared, the next office call borrows the thread again through a
            // new callback.
            mainThread.clear();
        }
    }
};

LibreOfficeSession::LibreOfficeSession(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

LibreOfficeSession::~LibreOfficeSession()
{
    // A session that was never ended is ended as broken: no close and no terminate, only a kill
    // and the cleanup.
    if (!m_impl->ended)
        end(true);
}

std::unique_ptr<LibreOfficeSession> LibreOfficeSession::start(const Setup& setup,
                                                              WorkerProcesses& processes)
{
    const Reference<css::uno::XComponentContext> context = clientContext(setup.install);
    auto impl = std::make_unique<Impl>();
    impl->processes = &processes;
    impl->pipeName = setup.pipeName;
    // The pipe name in --accept must match the address the connector dials below.
    const QStringList arguments = {
        QStringLiteral("--headless"),
        QStringLiteral("--invisible"),
        QStringLiteral("--norestore"),
        QStringLiteral("--nologo"),
        QStringLiteral("--nodefault"),
        QStringLiteral("--nolockcheck"),
        QStringLiteral("--accept=pipe,name=%1;urp;").arg(setup.pipeName),
        LibreOfficeEngine::profileArgument(setup.profile),
    };
    // Used on every failure path after a spawn: it kills the worker, waits up to EndLimit, and
    // drops the pid from the caller's process list.
    auto endProcess = [&](qint64 pid) {
        killOwnedProcess(pid);
        waitForOwnedProcess(pid, EndLimit);
        processes.forget(pid);
    };

    const auto deadline = std::chrono::steady_clock::now() + setup.startLimit;
    Reference<css::connection::XConnection> connection;
    const Reference<css::connection::XConnector> connector =
        css::connection::Connector::create(context);
    const rtl::OUString address = toOUString(QStringLiteral("pipe,name=") + setup.pipeName);
    bool started = false;
    // Connecting is retried every 25 ms while the office starts, and a NoConnectException only
    // means the pipe is not open yet. A process that exits with a restart code is spawned again
    // under the same deadline, so a worker that exits with 81 is followed by a second one that
    // accepts the connection.
    while (!connection.is()) {
        if (!started) {
            impl->pid = processes.spawn(setup.install.binary, arguments);
            started = true;
        }
        try {
            connection = connector->connect(address);
            break;
        } catch (const css::connection::NoConnectException&) {
        } catch (const css::uno::Exception& e) {
            endProcess(impl->pid);
            failOffice(QStringLiteral("LibreOffice could not be reached: %1")
                           .arg(fromOUString(e.Message)));
        }
        int exitCode = 0;
        // Checked with no wait after each failed attempt, so a failed start ends at once instead
        // of waiting out the deadline. Any other exit code, such as 1, fails with that code in the
        // message.
        if (waitForOwnedProcess(impl->pid, std::chrono::milliseconds(0), &exitCode)) {
            processes.forget(impl->pid);
            if (std::find(std::begin(RestartExitCodes), std::end(RestartExitCodes), exitCode) ==
                std::end(RestartExitCodes))
                failOffice(QStringLiteral("LibreOffice could not be started (%1, exit code %2).")
                               .arg(QDir::toNativeSeparators(setup.install.binary))
                               .arg(exitCode));
            started = false; // it asked to be started again
            continue;
        }
        // The deadline covers every spawn and restart together, not each one alone.
        if (std::chrono::steady_clock::now() >= deadline) {
            endProcess(impl->pid);
            failOffice(officeText::startTimedOut(setup.startLimit));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }

    try {
        // Bridge creation and the first remote calls block on the worker. If they outlast
        // startLimit the worker is killed, so that start() is not held past the limit.
        const Deadline guard(impl->pid, setup.startLimit);
        impl->bridge = css::bridge::BridgeFactory::create(context)->createBridge(
            rtl::OUString(), "urp", connection, nullptr);
        // The office answers this name with its component context, and Desktop and AsyncCallback
        // are then created through it.
        impl->remote.set(impl->bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY_THROW);
        impl->desktop = css::frame::Desktop::create(impl->remote);
    } catch (const css::uno::Exception& e) {
        endProcess(impl->pid);
        failOffice(
            QStringLiteral("LibreOffice could not be reached: %1").arg(fromOUString(e.Message)));
    }
    return std::unique_ptr<LibreOfficeSession>(new LibreOfficeSession(std::move(impl)));
}

qint64 LibreOfficeSession::processId() const
{
    return m_impl->pid;
}

void LibreOfficeSession::kill()
{
    killOwnedProcess(m_impl->pid);
}

bool LibreOfficeSession::hasEnded()
{
    return m_impl->gone();
}

void LibreOfficeSession::end(bool broken)
{
    Impl& s = *m_impl;
    // A broken session skips close() and terminate() and goes straight to killing.
    if (!broken && s.document.is())
        close();
    // The borrowed thread is given back before terminate(), so notify() returns and the office's
    // main thread is no longer held here while the office shuts down.
    s.giveMainThreadBack();
    s.document.clear();
    if (!broken && s.desktop.is() && !s.gone()) {
        // Lets a healthy worker end on its own, so that its profile is written whole.
        const Deadline guard(s.pid, EndLimit);
        try {
            s.desktop->terminate();
        } catch (const css::uno::Exception&) {
        }
    }
    if (s.bridge.is()) {
        try {
            Reference<css::lang::XComponent>(s.bridge, UNO_QUERY_THROW)->dispose();
        } catch (const css::uno::Exception&) {
        }
    }
    s.desktop.clear();
    s.remote.clear();
    s.bridge.clear();
    // A healthy worker gets 5 seconds to exit after terminate(), and a broken one none, so it is
    // killed at once. The wait that follows reaps the process either way.
    if (!waitForOwnedProcess(s.pid, std::chrono::seconds(broken ? 0 : 5)))
        killOwnedProcess(s.pid);
    waitForOwnedProcess(s.pid, EndLimit);
    s.ended = true;
    s.processes->forget(s.pid);
    // The pattern also finds longer names that start with this pipe's name. For pipe name p-1 it
    // finds ..._p-10 as well, whose name does not end in _p-1.
    for (const QString& pipe : libreOfficePipeFiles(s.pipeName))
        if (pipe.endsWith('_' + s.pipeName)) // not a later worker's "...-w0-1x"
            QFile::remove(pipe);
}

bool LibreOfficeSession::hasDocument() const
{
    return m_impl->document.is();
}

// The document is opened hidden and read-only, with macros never run and links not updated. A
// given import filter overrides the office's own type detection.
void LibreOfficeSession::load(const QString& document, const QString& importFilter)
{
    Impl& s = *m_impl;
    s.documentPath = document;
    std::vector<css::beans::PropertyValue> args = {
        property("Hidden", css::uno::Any(true)),
        property("ReadOnly", css::uno::Any(true)),
        property("MacroExecutionMode", css::uno::Any(css::document::MacroExecMode::NEVER_EXECUTE)),
        property("UpdateDocMode", css::uno::Any(css::document::UpdateDocMode::NO_UPDATE)),
    };
    if (!importFilter.isEmpty())
        args.push_back(property("FilterName", css::uno::Any(toOUString(importFilter))));
    const QString refused = s.refusalOnMainThread([&] {
        s.document =
            s.desktop->loadComponentFromURL(fileUrl(document), "_blank", 0, properties(args));
    });
    // Both a refusal and a null component fail. Whether the file is password-protected decides the
    // message.
    if (!refused.isEmpty() || !s.document.is()) {
        // Given back before throwing, so the failed session does not keep holding the office's
        // main thread.
        s.giveMainThreadBack();
        failOffice(officeText::loadFailure(document, refused, isPasswordProtected(document)));
    }
}

void LibreOfficeSession::store(const QString& path, TemplateFormat format, const QString& target)
{
    Impl& s = *m_impl;
    if (!s.document.is())
        failOffice(QStringLiteral("No document is open."));
    const std::vector<css::beans::PropertyValue> args = {
        property("FilterName", css::uno::Any(toOUString(exportFilterName(format)))),
        property("Overwrite", css::uno::Any(true)),
    };
    // storeToURL writes a copy in the export filter of `format` and leaves the loaded document as
    // it is. `target` is used only in the failure message.
    const QString refused = s.refusalOnMainThread([&] {
        Reference<css::frame::XStorable>(s.document, UNO_QUERY_THROW)
            ->storeToURL(fileUrl(path), properties(args));
    });
    if (!refused.isEmpty())
        failOffice(officeText::storeFailure(target, refused));
}

void LibreOfficeSession::close()
{
    Impl& s = *m_impl;
    // The member is cleared before the office call, so the session no longer counts as holding a
    // document even when closing throws.
    const Reference<css::lang::XComponent> document = s.document;
    s.document.clear();
    // The office call is made only while the thread borrowed by load is still held. Otherwise the
    // reference is just dropped.
    if (document.is() && s.mainThread.is()) {
        try {
            s.onMainThread([&] {
                // close(true) is used where the document supports closing, and a document that
                // does not is disposed instead.
                const Reference<css::util::XCloseable> closeable(document, UNO_QUERY);
                if (closeable.is())
                    closeable->close(true);
                else
                    document->dispose();
            });
        } catch (...) {
            // The thread is given back on failure too, before the error reaches the caller.
            s.giveMainThreadBack();
            throw;
        }
    }
    s.giveMainThreadBack();
}

} // namespace quillore
