#include "conversion/office/LibreOfficeWorkers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUrl>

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
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include "conversion/office/LibreOfficeEngine.h"
#include "conversion/office/LibreOfficePlaces.h"
#include "platform/Processes.h"
#include "platform/WholeFile.h"

namespace quillore {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

constexpr std::chrono::seconds StartLimit{90};
constexpr std::chrono::seconds EndLimit{10};
// LibreOffice's own exit codes asking whoever started it to start it again: after a new
// profile was made (the first start on it), and after a recovery.
constexpr int RestartExitCodes[] = {79, 81};

[[noreturn]] void fail(const QString& description)
{
    throw OfficeError(description.toStdString());
}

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

QString describeDuration(std::chrono::milliseconds limit)
{
    if (limit.count() % 1000 == 0)
        return QStringLiteral("%1 seconds").arg(limit.count() / 1000);
    return QStringLiteral("%1 milliseconds").arg(limit.count());
}

css::beans::PropertyValue property(const char* name, const css::uno::Any& value)
{
    css::beans::PropertyValue p;
    p.Name = rtl::OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

// soffice on the PATH is a script that starts a launcher, which starts soffice.bin and starts
// it again when it asks for a restart. The worker is soffice.bin itself, so that its process
// id is the office's and this program sees (and handles) the restarts.
struct OfficeInstall {
    QString binary;
    QString unoIni;
};

OfficeInstall locateOffice(const QString& program)
{
    const QString found = program.isEmpty() ? LibreOfficeEngine::findOffice() : program;
    if (found.isEmpty())
        fail(QStringLiteral("LibreOffice (soffice) was found neither on the PATH nor in %1. "
                            "Install LibreOffice Writer to convert documents.")
                 .arg(LibreOfficeEngine::usualInstallPlaces().join(QStringLiteral(", "))));
    const QFileInfo info(found);
    if (!info.isFile() || !info.isExecutable())
        fail(QStringLiteral("LibreOffice was not found at \"%1\".")
                 .arg(QDir::toNativeSeparators(found)));
    const QString folder = QFileInfo(info.canonicalFilePath()).absolutePath();
    OfficeInstall install;
    install.binary = folder + QStringLiteral("/soffice.bin");
    if (!QFileInfo(install.binary).isExecutable())
        install.binary = info.canonicalFilePath();
    for (const QString& ini :
         {folder + QStringLiteral("/" SAL_CONFIGFILE("uno")),
          folder + QStringLiteral("/../Resources/ure/etc/" SAL_CONFIGFILE("uno"))}) {
        if (QFileInfo(ini).isFile()) {
            install.unoIni = QFileInfo(ini).canonicalFilePath();
            break;
        }
    }
    if (install.unoIni.isEmpty())
        fail(QStringLiteral("The LibreOffice at \"%1\" has no UNO settings (%2).")
                 .arg(QDir::toNativeSeparators(folder), QStringLiteral(SAL_CONFIGFILE("uno"))));
    return install;
}

// This program's own UNO runtime, which only connects to the workers: made once.
Reference<css::uno::XComponentContext> clientContext(const QString& unoIni)
{
    static std::mutex mutex;
    // Never destroyed: an engine that lives in a static ends its workers at exit, after the
    // statics made later than it (this one among them) are gone.
    static auto& context = *new Reference<css::uno::XComponentContext>;
    std::lock_guard lock(mutex);
    if (!context.is()) {
        try {
            context = cppu::defaultBootstrap_InitialComponentContext(fileUrl(unoIni));
        } catch (const css::uno::Exception& e) {
            fail(QStringLiteral("The UNO runtime could not be started from \"%1\": %2")
                     .arg(QDir::toNativeSeparators(unoIni), fromOUString(e.Message)));
        }
    }
    return context;
}

// Every engine alive, for the termination handler.
std::mutex g_enginesMutex;
std::set<LibreOfficeWorkers::Impl*> g_engines;
std::atomic<int> g_engineSerial{0};

} // namespace

struct Worker {
    int slot = 0;
    int generation = 0;
    qint64 pid = 0;
    QString pipeName;
    Reference<css::bridge::XBridge> bridge;
    Reference<css::frame::XDesktop2> desktop;
    int documents = 0;
    std::atomic<bool> timedOut{false};
    bool broken = false;
};

struct LibreOfficeWorkers::Impl {
    // Settings and the pool, under m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QString m_program;
    std::chrono::milliseconds m_timeLimit = DefaultTimeLimit;
    int m_poolSize = 1;
    int m_recycleAfter = DefaultRecycleAfter;
    ImportFilterPicker m_pickFilter;
    std::vector<std::unique_ptr<Worker>> m_idle;
    std::set<int> m_freeSlots;
    int m_nextSlot = 0;
    int m_running = 0; // idle and handed out

    // The process ids of all workers, for the termination handler (never held long).
    mutable std::mutex m_pidMutex;
    std::set<qint64> m_pids;
    bool m_terminating = false;

    // This engine's folder and the lock that marks it as in use.
    int m_serial = ++g_engineSerial;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;

    // The watchdog: deadlines of the calls running in workers.
    std::mutex m_watchMutex;
    std::condition_variable m_watchChanged;
    std::map<Worker*, std::chrono::steady_clock::time_point> m_deadlines;
    bool m_watchEnds = false;
    std::thread m_watchdog;

    Impl()
    {
        m_watchdog = std::thread([this] { watch(); });
        {
            std::lock_guard lock(g_enginesMutex);
            g_engines.insert(this);
        }
        static std::once_flag handlerInstalled;
        std::call_once(handlerInstalled, [] {
            runOnTerminationRequest([] {
                std::lock_guard lock(g_enginesMutex);
                for (Impl* engine : g_engines)
                    engine->killAllAndRemoveFolder();
            });
        });
    }

    ~Impl()
    {
        endAll();
        {
            std::lock_guard lock(g_enginesMutex);
            g_engines.erase(this);
        }
        {
            std::lock_guard lock(m_watchMutex);
            m_watchEnds = true;
        }
        m_watchChanged.notify_all();
        m_watchdog.join();
        removeFolder();
    }

    // --- folders ---

    QString folder()
    {
        std::lock_guard lock(m_mutex);
        if (m_folder.isEmpty()) {
            LibreOfficeWorkers::removeStaleFolders();
            const QString root = LibreOfficeWorkers::workersRoot();
            QDir().mkpath(root);
            const QString name =
                QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(m_serial);
            // The lock first: a folder without a live lock is someone's leftover.
            m_lock = std::make_unique<QLockFile>(root + '/' + name + QStringLiteral(".lock"));
            m_lock->setStaleLockTime(0);
            if (!m_lock->tryLock(0))
                fail(QStringLiteral("Cannot write in the folder \"%1\".")
                         .arg(QDir::toNativeSeparators(root)));
            m_folder = root + '/' + name;
            if (!QDir().mkpath(m_folder))
                fail(QStringLiteral("Cannot write in the folder \"%1\".")
                         .arg(QDir::toNativeSeparators(root)));
        }
        return m_folder;
    }

    void removeFolder()
    {
        std::lock_guard lock(m_mutex);
        if (m_folder.isEmpty())
            return;
        QDir(m_folder).removeRecursively();
        m_lock.reset(); // unlocks and removes the lock file
        m_folder.clear();
    }

    // On a termination request. Holding the process list, so that no worker starts after
    // (a conversion whose worker was just killed would start another, on the same folder).
    void killAllAndRemoveFolder()
    {
        std::lock_guard lock(m_pidMutex);
        m_terminating = true;
        for (qint64 pid : m_pids)
            killOwnedProcess(pid);
        for (qint64 pid : m_pids)
            waitForOwnedProcess(pid, std::chrono::seconds(2));
        // The pool may be held by a thread that waits for a worker just killed: the folder
        // is removed without it.
        if (!m_folder.isEmpty())
            QDir(m_folder).removeRecursively();
        for (const QString& pipe : libreOfficePipeFiles(QStringLiteral("quillore-%1-%2-")
                                                            .arg(QCoreApplication::applicationPid())
                                                            .arg(m_serial)))
            QFile::remove(pipe);
        if (m_lock)
            m_lock->unlock();
    }

    qint64 spawn(const QString& binary, const QStringList& arguments)
    {
        std::lock_guard lock(m_pidMutex);
        if (m_terminating)
            fail(QStringLiteral("Quillore is ending."));
        qint64 pid = 0;
        try {
            pid = startOwnedProcess(binary, arguments);
        } catch (const std::exception& e) {
            fail(QStringLiteral("LibreOffice could not be started (%1): %2")
                     .arg(QDir::toNativeSeparators(binary), QString::fromLocal8Bit(e.what())));
        }
        m_pids.insert(pid);
        return pid;
    }

    // --- the watchdog ---

    void watch()
    {
        std::unique_lock lock(m_watchMutex);
        while (!m_watchEnds) {
            const auto now = std::chrono::steady_clock::now();
            auto next = now + std::chrono::hours(1);
            for (auto& [worker, deadline] : m_deadlines) {
                if (deadline <= now) {
                    if (!worker->timedOut.exchange(true))
                        killOwnedProcess(worker->pid);
                } else {
                    next = std::min(next, deadline);
                }
            }
            m_watchChanged.wait_until(lock, next);
        }
    }

    void arm(Worker& worker, std::chrono::milliseconds limit)
    {
        {
            std::lock_guard lock(m_watchMutex);
            m_deadlines[&worker] = std::chrono::steady_clock::now() + limit;
        }
        m_watchChanged.notify_all();
    }

    void disarm(Worker& worker)
    {
        std::lock_guard lock(m_watchMutex);
        m_deadlines.erase(&worker);
    }

    std::chrono::milliseconds timeLimit() const
    {
        std::lock_guard lock(m_mutex);
        return m_timeLimit;
    }

    // --- starting and ending workers ---

    std::unique_ptr<Worker> start(int slot, int generation)
    {
        QString program;
        {
            std::lock_guard lock(m_mutex);
            program = m_program;
        }
        const OfficeInstall install = locateOffice(program);
        const Reference<css::uno::XComponentContext> context = clientContext(install.unoIni);
        auto worker = std::make_unique<Worker>();
        worker->slot = slot;
        worker->generation = generation;
        // Unique to this program, engine, worker and start, so that no two Quillores, and no
        // worker and the one it replaces, ever meet on one pipe.
        worker->pipeName = QStringLiteral("quillore-%1-%2-w%3-%4")
                               .arg(QCoreApplication::applicationPid())
                               .arg(m_serial)
                               .arg(slot)
                               .arg(generation);
        const QString profile = folder() + QStringLiteral("/worker-%1").arg(slot);
        const QStringList arguments = {
            QStringLiteral("--headless"),
            QStringLiteral("--invisible"),
            QStringLiteral("--norestore"),
            QStringLiteral("--nologo"),
            QStringLiteral("--nodefault"),
            QStringLiteral("--nolockcheck"),
            QStringLiteral("--accept=pipe,name=%1;urp;").arg(worker->pipeName),
            LibreOfficeEngine::profileArgument(profile),
        };

        const auto deadline = std::chrono::steady_clock::now() + StartLimit;
        Reference<css::connection::XConnection> connection;
        const Reference<css::connection::XConnector> connector =
            css::connection::Connector::create(context);
        const rtl::OUString address = toOUString(QStringLiteral("pipe,name=") + worker->pipeName);
        bool started = false;
        while (!connection.is()) {
            if (!started) {
                worker->pid = spawn(install.binary, arguments);
                started = true;
            }
            try {
                connection = connector->connect(address);
                break;
            } catch (const css::connection::NoConnectException&) {
            } catch (const css::uno::Exception& e) {
                endProcess(worker->pid);
                fail(QStringLiteral("LibreOffice could not be reached: %1")
                         .arg(fromOUString(e.Message)));
            }
            int exitCode = 0;
            if (waitForOwnedProcess(worker->pid, std::chrono::milliseconds(0), &exitCode)) {
                forget(worker->pid);
                if (std::find(std::begin(RestartExitCodes), std::end(RestartExitCodes), exitCode) ==
                    std::end(RestartExitCodes))
                    fail(QStringLiteral("LibreOffice could not be started (%1, exit code %2).")
                             .arg(QDir::toNativeSeparators(install.binary))
                             .arg(exitCode));
                started = false; // it asked to be started again
                continue;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                endProcess(worker->pid);
                fail(QStringLiteral("LibreOffice did not start within %1 and was stopped.")
                         .arg(describeDuration(StartLimit)));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }

        try {
            arm(*worker, StartLimit);
            worker->bridge = css::bridge::BridgeFactory::create(context)->createBridge(
                rtl::OUString(), "urp", connection, nullptr);
            const Reference<css::uno::XComponentContext> remote(
                worker->bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY_THROW);
            worker->desktop = css::frame::Desktop::create(remote);
            disarm(*worker);
        } catch (const css::uno::Exception& e) {
            disarm(*worker);
            endProcess(worker->pid);
            fail(QStringLiteral("LibreOffice could not be reached: %1")
                     .arg(fromOUString(e.Message)));
        }
        return worker;
    }

    void forget(qint64 pid)
    {
        std::lock_guard lock(m_pidMutex);
        m_pids.erase(pid);
    }

    void endProcess(qint64 pid)
    {
        killOwnedProcess(pid);
        waitForOwnedProcess(pid, EndLimit);
        forget(pid);
    }

    // Lets a healthy worker end on its own (so that its profile is written whole), and kills
    // one that does not.
    void end(Worker& worker)
    {
        if (!worker.broken && worker.desktop.is()) {
            arm(worker, EndLimit);
            try {
                worker.desktop->terminate();
            } catch (const css::uno::Exception&) {
            }
            disarm(worker);
        }
        if (worker.bridge.is()) {
            try {
                Reference<css::lang::XComponent>(worker.bridge, UNO_QUERY_THROW)->dispose();
            } catch (const css::uno::Exception&) {
            }
        }
        worker.desktop.clear();
        worker.bridge.clear();
        if (!waitForOwnedProcess(worker.pid, std::chrono::seconds(worker.broken ? 0 : 5)))
            killOwnedProcess(worker.pid);
        waitForOwnedProcess(worker.pid, EndLimit);
        forget(worker.pid);
        for (const QString& pipe : libreOfficePipeFiles(worker.pipeName))
            if (pipe.endsWith('_' + worker.pipeName)) // not a later worker's "...-w0-1x"
                QFile::remove(pipe);
    }

    // A dead or stopped worker's replacement, in the same slot (its profile is warm).
    std::unique_ptr<Worker> replace(std::unique_ptr<Worker> worker)
    {
        worker->broken = true;
        const int slot = worker->slot;
        const int generation = worker->generation + 1;
        end(*worker);
        worker.reset();
        try {
            return start(slot, generation);
        } catch (...) {
            giveSlotBack(slot);
            throw;
        }
    }

    // --- the pool ---

    std::unique_ptr<Worker> acquire()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!m_idle.empty()) {
                std::unique_ptr<Worker> worker = std::move(m_idle.back());
                m_idle.pop_back();
                return worker;
            }
            if (m_running < m_poolSize) {
                int slot;
                if (!m_freeSlots.empty()) {
                    slot = *m_freeSlots.begin();
                    m_freeSlots.erase(m_freeSlots.begin());
                } else {
                    slot = m_nextSlot++;
                }
                ++m_running;
                lock.unlock();
                try {
                    return start(slot, 0);
                } catch (...) {
                    giveSlotBack(slot);
                    throw;
                }
            }
            m_changed.wait(lock);
        }
    }

    void giveSlotBack(int slot)
    {
        {
            std::lock_guard lock(m_mutex);
            m_freeSlots.insert(slot);
            --m_running;
        }
        m_changed.notify_all();
    }

    void release(std::unique_ptr<Worker> worker)
    {
        if (!worker)
            return;
        bool keep;
        {
            std::lock_guard lock(m_mutex);
            keep = !worker->broken && worker->documents < m_recycleAfter && m_running <= m_poolSize;
        }
        if (keep) {
            {
                std::lock_guard lock(m_mutex);
                m_idle.push_back(std::move(worker));
            }
            m_changed.notify_all();
            return;
        }
        const int slot = worker->slot;
        end(*worker);
        giveSlotBack(slot);
    }

    void endAll()
    {
        std::vector<std::unique_ptr<Worker>> idle;
        {
            std::lock_guard lock(m_mutex);
            idle.swap(m_idle);
        }
        for (auto& worker : idle) {
            end(*worker);
            giveSlotBack(worker->slot);
        }
    }
};

namespace {

enum class Outcome { Done, Failed, TimedOut, Died };

// One leased worker and the document loaded in it.
class Lease {
public:
    Lease(std::shared_ptr<LibreOfficeWorkers::Impl> engine, std::unique_ptr<Worker> worker)
        : m_engine(std::move(engine)), m_worker(std::move(worker))
    {
    }
    ~Lease() { giveBack(); }

    void load(const QString& path)
    {
        closeDocument();
        m_path = path;
        m_retried = false;
        LibreOfficeWorkers::ImportFilterPicker pick;
        {
            std::lock_guard lock(m_engine->m_mutex);
            pick = m_engine->m_pickFilter;
        }
        // Named where the content tells it, so that the office never guesses a format.
        m_filter = pick ? pick(path) : LibreOfficeEngine::importFilterFor(path);
        runWithRetry(QStringLiteral("loading"), [this] { loadNow(); });
    }

    void store(const QString& target, TemplateFormat format)
    {
        if (!m_document.is())
            fail(QStringLiteral("No document is open."));
        const QString folder = QFileInfo(target).absolutePath();
        if (!QFileInfo(folder).isDir())
            fail(QStringLiteral("The folder \"%1\" does not exist.")
                     .arg(QDir::toNativeSeparators(folder)));
        if (QFileInfo(target).isDir())
            fail(QStringLiteral("\"%1\" is a folder.").arg(QDir::toNativeSeparators(target)));
        const bool dot = format == TemplateFormat::Dot;
        // Written beside the target under a temporary name, then put in place by the same
        // rules as every template (no link followed, a read-only one refused, the owner
        // kept): the target is either the old file or a whole template, never a part of one.
        const QString temporary = QString::fromStdString(temporaryPathBeside(target.toStdString()));
        struct Cleanup {
            QString path;
            ~Cleanup() { QFile::remove(path); }
        } cleanup{temporary};
        const rtl::OUString filter =
            dot ? rtl::OUString("MS Word 97 Vorlage") : rtl::OUString("MS Word 2007 XML Template");
        runWithRetry(QStringLiteral("converting"), [&] {
            if (!m_document.is())
                loadNow(); // a restarted worker has lost it
            const css::beans::PropertyValue properties[] = {
                property("FilterName", css::uno::Any(filter)),
                property("Overwrite", css::uno::Any(true))};
            const css::uno::Sequence<css::beans::PropertyValue> args(properties, 2);
            Reference<css::frame::XStorable>(m_document, UNO_QUERY_THROW)
                ->storeToURL(fileUrl(temporary), args);
        });
        if (!QFileInfo(temporary).isFile() || QFileInfo(temporary).size() == 0)
            fail(QStringLiteral("LibreOffice wrote no template for \"%1\".")
                     .arg(QDir::toNativeSeparators(m_path)));
        WriteOptions options;
        options.document = m_path.toStdString();
        const WriteResult committed =
            commitWrittenFile(temporary.toStdString(), target.toStdString(), options);
        if (!committed)
            fail(QStringLiteral("Cannot write \"%1\": %2")
                     .arg(QDir::toNativeSeparators(target),
                          QString::fromStdString(committed.problem)));
        ++m_worker->documents;
    }

    void giveBack()
    {
        if (!m_worker)
            return;
        closeDocument();
        m_engine->release(std::move(m_worker));
    }

    bool active() const { return m_worker != nullptr; }
    const QString& documentPath() const { return m_path; }

private:
    void loadNow()
    {
        std::vector<css::beans::PropertyValue> args = {
            property("Hidden", css::uno::Any(true)),
            property("ReadOnly", css::uno::Any(true)),
            property("MacroExecutionMode",
                     css::uno::Any(css::document::MacroExecMode::NEVER_EXECUTE)),
            property("UpdateDocMode", css::uno::Any(css::document::UpdateDocMode::NO_UPDATE)),
        };
        if (!m_filter.isEmpty())
            args.push_back(property("FilterName", css::uno::Any(toOUString(m_filter))));
        const Reference<css::lang::XComponent> document = m_worker->desktop->loadComponentFromURL(
            fileUrl(m_path), "_blank", 0,
            css::uno::Sequence<css::beans::PropertyValue>(args.data(),
                                                          static_cast<sal_Int32>(args.size())));
        if (!document.is())
            fail(QStringLiteral("LibreOffice could not load the document \"%1\".")
                     .arg(QDir::toNativeSeparators(m_path)));
        m_document = document;
    }

    // Runs a call in the worker against the time limit. A worker that dies or loses its
    // connection is replaced and the call tried once more for this document; one past the
    // time limit is replaced and the document reported.
    void runWithRetry(const QString& doing, const std::function<void()>& call)
    {
        for (;;) {
            QString message;
            const Outcome outcome = runGuarded(call, &message);
            if (outcome == Outcome::Done)
                return;
            if (outcome == Outcome::Failed)
                fail(message.isEmpty() ? QStringLiteral("LibreOffice failed %1 \"%2\".")
                                             .arg(doing, QDir::toNativeSeparators(m_path))
                                       : message);
            m_document.clear();
            QString report;
            if (outcome == Outcome::TimedOut)
                report = QStringLiteral("LibreOffice did not finish %1 \"%2\" within %3 and was "
                                        "stopped.")
                             .arg(doing, QDir::toNativeSeparators(m_path),
                                  describeDuration(m_engine->timeLimit()));
            else if (m_retried)
                report = QStringLiteral("LibreOffice stopped unexpectedly while %1 \"%2\", twice.")
                             .arg(doing, QDir::toNativeSeparators(m_path));
            try {
                m_worker = m_engine->replace(std::move(m_worker));
            } catch (const OfficeError&) {
                if (!report.isEmpty())
                    fail(report); // what happened to the document matters more
                throw;
            }
            if (!report.isEmpty())
                fail(report);
            m_retried = true; // and round again: the call loads the document anew
        }
    }

    Outcome runGuarded(const std::function<void()>& call, QString* message)
    {
        Worker& worker = *m_worker;
        worker.timedOut = false;
        m_engine->arm(worker, m_engine->timeLimit());
        Outcome outcome = Outcome::Done;
        try {
            call();
        } catch (const css::lang::DisposedException& e) {
            outcome = Outcome::Died;
            *message = fromOUString(e.Message);
        } catch (const css::uno::RuntimeException& e) {
            outcome = Outcome::Failed;
            *message = fromOUString(e.Message);
        } catch (const css::uno::Exception& e) {
            outcome = Outcome::Failed;
            *message = fromOUString(e.Message);
            if (message->isEmpty())
                *message = QStringLiteral("LibreOffice could not load or store \"%1\".")
                               .arg(QDir::toNativeSeparators(m_path));
        } catch (const OfficeError& e) {
            outcome = Outcome::Failed;
            *message = QString::fromStdString(e.what());
        }
        m_engine->disarm(worker);
        if (worker.timedOut)
            return Outcome::TimedOut;
        // A call that failed because the worker went is the worker's failure, not the
        // document's, whatever the exception said.
        if (outcome != Outcome::Done &&
            waitForOwnedProcess(worker.pid, std::chrono::milliseconds(0)))
            return Outcome::Died;
        return outcome;
    }

    void closeDocument()
    {
        if (!m_document.is() || !m_worker)
            return;
        const Reference<css::lang::XComponent> document = m_document;
        m_document.clear();
        QString ignored;
        const Outcome outcome = runGuarded(
            [&] {
                const Reference<css::util::XCloseable> closeable(document, UNO_QUERY);
                if (closeable.is())
                    closeable->close(true);
                else
                    document->dispose();
            },
            &ignored);
        if (outcome == Outcome::TimedOut || outcome == Outcome::Died)
            m_worker->broken = true;
    }

    std::shared_ptr<LibreOfficeWorkers::Impl> m_engine;
    std::unique_ptr<Worker> m_worker;
    Reference<css::lang::XComponent> m_document;
    QString m_path;
    QString m_filter;
    bool m_retried = false;
};

class WorkerDocument : public OfficeDocument {
public:
    explicit WorkerDocument(std::shared_ptr<Lease> lease) : m_lease(std::move(lease)) {}
    void saveAs(const std::string& outputPath, TemplateFormat format) override
    {
        if (!m_lease->active())
            fail(QStringLiteral("LibreOffice has been quit."));
        const QString target = QFileInfo(QString::fromStdString(outputPath)).absoluteFilePath();
        if (LibreOfficeEngine::keepsItsOwnTemplate(m_lease->documentPath(), target, format))
            return;
        m_lease->store(target, format);
    }

private:
    std::shared_ptr<Lease> m_lease;
};

class WorkerApplication : public OfficeApplication {
public:
    WorkerApplication(std::shared_ptr<Lease> lease, QString program)
        : m_lease(std::move(lease)), m_program(std::move(program))
    {
    }
    ~WorkerApplication() override { m_lease->giveBack(); }

    std::unique_ptr<OfficeDocument> open(const std::string& path) override
    {
        if (!m_lease->active())
            fail(QStringLiteral("LibreOffice has been quit."));
        const QString document = LibreOfficeEngine::checkDocument(path);
        m_lease->load(document);
        return std::make_unique<WorkerDocument>(m_lease);
    }
    // Gives the worker back to the pool; the office keeps running for the next document.
    void quit() override { m_lease->giveBack(); }
    std::string name() override { return "LibreOffice"; }
    std::string version() override
    {
        const QString program = m_program.isEmpty() ? LibreOfficeEngine::findOffice() : m_program;
        return LibreOfficeEngine::versionOf(program).toStdString();
    }

private:
    std::shared_ptr<Lease> m_lease;
    QString m_program; // as set on the engine; empty when it looks for the office itself
};

} // namespace

LibreOfficeWorkers::LibreOfficeWorkers() : m_impl(std::make_shared<Impl>()) {}

LibreOfficeWorkers::~LibreOfficeWorkers() = default;

std::unique_ptr<OfficeApplication> LibreOfficeWorkers::create()
{
    QString program;
    {
        std::lock_guard lock(m_impl->m_mutex);
        program = m_impl->m_program;
    }
    return std::make_unique<WorkerApplication>(std::make_shared<Lease>(m_impl, m_impl->acquire()),
                                               program);
}

std::unique_ptr<OfficeApplication> LibreOfficeWorkers::getRunning()
{
    // Every worker has a profile of its own: a LibreOffice the user has open (on any other
    // profile) neither slows nor changes a conversion, so none counts as one that would have
    // to be closed first.
    fail(QStringLiteral("No LibreOffice that would interfere with the conversions is running."));
}

int LibreOfficeWorkers::setParallelConversions(int wanted)
{
    setPoolSize(wanted);
    return poolSize();
}

void LibreOfficeWorkers::setProgram(const QString& program)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_program = program;
}

void LibreOfficeWorkers::setTimeLimit(std::chrono::milliseconds limit)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_timeLimit = limit;
}

std::chrono::milliseconds LibreOfficeWorkers::timeLimit() const
{
    return m_impl->timeLimit();
}

void LibreOfficeWorkers::setPoolSize(int workers)
{
    {
        std::lock_guard lock(m_impl->m_mutex);
        m_impl->m_poolSize = std::max(1, workers);
    }
    m_impl->m_changed.notify_all();
}

int LibreOfficeWorkers::poolSize() const
{
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->m_poolSize;
}

void LibreOfficeWorkers::setRecycleAfter(int documents)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_recycleAfter = std::max(1, documents);
}

void LibreOfficeWorkers::setImportFilterPicker(ImportFilterPicker picker)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_pickFilter = std::move(picker);
}

QList<qint64> LibreOfficeWorkers::workerProcesses() const
{
    std::lock_guard lock(m_impl->m_pidMutex);
    return QList<qint64>(m_impl->m_pids.begin(), m_impl->m_pids.end());
}

void LibreOfficeWorkers::endWorkers()
{
    m_impl->endAll();
}

QString LibreOfficeWorkers::workersRoot()
{
    return LibreOfficeEngine::workersFolder();
}

void LibreOfficeWorkers::removeStaleFolders()
{
    const QDir root(workersRoot());
    for (const QFileInfo& entry :
         root.entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.isDir()) {
            const QString lockPath = entry.absoluteFilePath() + QStringLiteral(".lock");
            QLockFile lock(lockPath);
            lock.setStaleLockTime(0);
            // Taken only when its owner has gone (or never made it): then the folder is a
            // leftover of a program that was killed.
            if (lock.tryLock(0)) {
                QDir(entry.absoluteFilePath()).removeRecursively();
                for (const QString& pipe :
                     libreOfficePipeFiles(QStringLiteral("quillore-%1-").arg(entry.fileName())))
                    QFile::remove(pipe);
                lock.unlock();
            }
        } else if (entry.suffix() == QStringLiteral("lock") &&
                   !QFileInfo::exists(entry.absolutePath() + '/' + entry.completeBaseName())) {
            QLockFile lock(entry.absoluteFilePath());
            lock.setStaleLockTime(0);
            if (lock.tryLock(0))
                lock.unlock();
        }
    }
}

} // namespace quillore
