#include "conversion/office/LibreOfficeWorkers.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "conversion/native/CompoundFile.h"
#include "conversion/office/LibreOfficeEngine.h"
#include "conversion/office/LibreOfficeInstall.h"
#include "conversion/office/LibreOfficePlaces.h"
#include "conversion/office/LibreOfficeSession.h"
#include "conversion/office/LibreOfficeShared.h"
#include "platform/Processes.h"
#include "platform/WholeFile.h"

namespace quillore {

namespace {

// Every engine alive, for the termination handler.
std::mutex g_enginesMutex;
std::set<LibreOfficeWorkers::Impl*> g_engines;

// A worker on its slot's profile: a clean end marks the profile whole again.
class ProfiledWorker : public PoolWorker {
public:
    ProfiledWorker(std::unique_ptr<LibreOfficeSession> session, WorkerProfile& profile)
        : m_session(std::move(session)), m_profile(profile),
          m_output(profile.folder() + QStringLiteral("/output"))
    {
        // What a worker of an earlier run left there, killed in the middle of a store.
        QDir(m_output).removeRecursively();
        QDir().mkpath(m_output);
    }
    qint64 processId() const override { return m_session->processId(); }
    void kill() override { m_session->kill(); }
    bool hasEnded() override { return m_session->hasEnded(); }
    void end(bool broken) override
    {
        m_session->end(broken);
        if (!broken)
            m_profile.ended();
    }
    LibreOfficeSession& session() { return *m_session; }
    // Where the worker stores a template before it is put in place: LibreOffice writes a
    // temporary file of its own beside what it stores, which a kill would leave behind.
    QString outputPath() const { return m_output + QStringLiteral("/template.tmp"); }

private:
    std::unique_ptr<LibreOfficeSession> m_session;
    WorkerProfile& m_profile;
    QString m_output;
};

LibreOfficeSession& sessionOf(PoolWorker& worker)
{
    return static_cast<ProfiledWorker&>(worker).session();
}

// Whether the file holds a macro project: a Word package's vbaProject part, or a compound
// file's Macros storage.
bool holdsMacros(const QString& path)
{
    QByteArray bytes;
    std::string error;
    if (readWholeFile(path.toStdString(), std::int64_t(1) << 30, bytes, error) != ReadOutcome::Read)
        return false;
    if (cfb::hasSignature(bytesOf(bytes))) {
        try {
            const cfb::CompoundFile file(bytesOf(bytes));
            return file.find({u"Macros"}).has_value() ||
                   file.find({u"_VBA_PROJECT_CUR"}).has_value();
        } catch (const std::exception&) {
            return false;
        }
    }
    // A zip's names are in its central directory, as they are: enough to see the part.
    return bytes.startsWith("PK") && bytes.contains("vbaProject.bin");
}

} // namespace

struct LibreOfficeWorkers::Impl : WorkerProcesses {
    mutable std::mutex m_mutex; // the settings and the profiles
    QString m_program;
    ImportFilterPicker m_pickFilter;
    std::map<int, std::unique_ptr<WorkerProfile>> m_profiles;
    std::map<int, int> m_generations;

    // The process ids of all workers, for the termination handler (never held long).
    mutable std::mutex m_pidMutex;
    std::set<qint64> m_pids;
    bool m_terminating = false;

    std::unique_ptr<EngineMark> m_mark;
    WorkerPool m_pool;

    Impl() : m_pool([this](int slot, bool afterCrash) { return startWorker(slot, afterCrash); })
    {
        {
            std::lock_guard lock(g_enginesMutex);
            g_engines.insert(this);
        }
        static std::once_flag handlerInstalled;
        std::call_once(handlerInstalled, [] {
            runOnTerminationRequest([] {
                std::lock_guard lock(g_enginesMutex);
                for (Impl* engine : g_engines)
                    engine->killAll();
            });
        });
    }

    ~Impl() override
    {
        m_pool.endIdle();
        std::lock_guard lock(g_enginesMutex);
        g_engines.erase(this);
    }

    QString program() const
    {
        std::lock_guard lock(m_mutex);
        return m_program;
    }

    std::unique_ptr<PoolWorker> startWorker(int slot, bool afterCrash)
    {
        const OfficeInstall install = locateOffice(program());
        WorkerProfile* profile = nullptr;
        LibreOfficeSession::Setup setup;
        setup.install = install;
        {
            std::lock_guard lock(m_mutex);
            if (!m_mark) {
                WorkerProfile::sweep();
                m_mark = std::make_unique<EngineMark>();
            }
            std::unique_ptr<WorkerProfile>& held = m_profiles[slot];
            if (!held)
                held = WorkerProfile::take();
            else if (afterCrash)
                held->renew();
            profile = held.get();
            // Unique to this program, engine, worker and start, so that no two Quillores,
            // and no worker and the one it replaces, ever meet on one pipe.
            setup.pipeName = m_mark->pipePrefix() +
                             QStringLiteral("w%1-%2").arg(slot).arg(m_generations[slot]++);
        }
        setup.profile = profile->folder();
        profile->starting();
        return std::make_unique<ProfiledWorker>(LibreOfficeSession::start(setup, *this), *profile);
    }

    qint64 spawn(const QString& binary, const QStringList& arguments) override
    {
        std::lock_guard lock(m_pidMutex);
        if (m_terminating)
            failOffice(QStringLiteral("Quillore is ending."));
        qint64 pid = 0;
        try {
            pid = startOwnedProcess(binary, arguments);
        } catch (const std::exception& e) {
            failOffice(officeText::cannotStart(binary, QString::fromLocal8Bit(e.what())));
        }
        m_pids.insert(pid);
        return pid;
    }

    void forget(qint64 pid) override
    {
        std::lock_guard lock(m_pidMutex);
        m_pids.erase(pid);
    }

    // On a termination request. Holding the process list, so that no worker starts after
    // (a conversion whose worker was just killed would start another).
    void killAll()
    {
        std::lock_guard lock(m_pidMutex);
        m_terminating = true;
        for (qint64 pid : m_pids)
            killOwnedProcess(pid);
        for (qint64 pid : m_pids)
            waitForOwnedProcess(pid, std::chrono::seconds(2));
        if (m_mark)
            for (const QString& pipe : libreOfficePipeFiles(m_mark->pipePrefix()))
                QFile::remove(pipe);
    }

    // LibreOffice's own one-shot conversion, on a temporary profile, for a document that took
    // two workers down: it loads and stores on the office's main thread, which is what these
    // documents need.
    void convertOnce(const QString& document, const QString& target, TemplateFormat format)
    {
        QTemporaryDir folder(WorkerProfile::root() + QStringLiteral("/once-XXXXXX"));
        if (!folder.isValid())
            failOffice(officeText::cannotWriteFolder(WorkerProfile::root()));
        LibreOfficeEngine once;
        once.setProgram(program());
        once.setProfileFolder(folder.path() + QStringLiteral("/profile"));
        once.setTimeLimit(m_pool.timeLimit());
        auto app = once.create();
        auto written = app->open(document.toStdString());
        written->saveAs(target.toStdString(), format);
        app->quit();
    }
};

namespace {

// One lent worker and the document open in it.
class Lease {
public:
    Lease(std::shared_ptr<LibreOfficeWorkers::Impl> engine,
          std::unique_ptr<WorkerPool::Lease> lease)
        : m_engine(std::move(engine)), m_lease(std::move(lease))
    {
    }
    ~Lease() { giveBack(); }

    void load(const QString& path)
    {
        closeDocument();
        m_path = path;
        m_crashed = false;
        m_notes.clear();
        m_lease->beginDocument(path);
        LibreOfficeWorkers::ImportFilterPicker pick;
        {
            std::lock_guard lock(m_engine->m_mutex);
            pick = m_engine->m_pickFilter;
        }
        // Named where the content tells it, so that the office never guesses a format.
        m_filter = pick ? pick(path) : LibreOfficeEngine::importFilterFor(path);
        try {
            m_lease->run(QStringLiteral("loading"),
                         [this](PoolWorker& worker) { sessionOf(worker).load(m_path, m_filter); });
        } catch (const WorkerCrashed&) {
            // Converted by the one-shot conversion when the target is known.
            m_crashed = true;
        }
    }

    void store(const QString& target, TemplateFormat format)
    {
        if (m_crashed) {
            convertOnce(target, format);
            return;
        }
        // Written in the worker's own folder, then put in place by the same rules as every
        // template: the target is either the old file or a whole template, and nothing of
        // the office's is ever left beside it.
        struct Cleanup {
            QString path;
            QString targetFolder;
            ~Cleanup()
            {
                if (!path.isEmpty())
                    QFile::remove(path);
                sweepOfficeLockFiles(targetFolder);
            }
        } cleanup{QString(), QFileInfo(target).absolutePath()};
        QString& temporary = cleanup.path;
        try {
            m_lease->run(QStringLiteral("converting"), [&](PoolWorker& worker) {
                LibreOfficeSession& session = sessionOf(worker);
                if (!session.hasDocument())
                    session.load(m_path, m_filter); // a new worker has lost it
                temporary = static_cast<ProfiledWorker&>(worker).outputPath();
                session.store(temporary, format, target);
            });
        } catch (const WorkerCrashed&) {
            m_crashed = true;
            QFile::remove(temporary);
            convertOnce(target, format);
            return;
        }
        if (!QFileInfo(temporary).isFile() || QFileInfo(temporary).size() == 0)
            failOffice(officeText::noTemplateWritten(m_path));
        noteMacros(temporary, format);
        commitTemplate(temporary, target, m_path);
        m_lease->documentDone();
    }

    void giveBack()
    {
        if (!m_lease)
            return;
        closeDocument();
        m_lease.reset();
    }

    bool active() const { return m_lease != nullptr; }
    const QString& documentPath() const { return m_path; }
    const std::vector<std::string>& notes() const { return m_notes; }

private:
    void convertOnce(const QString& target, TemplateFormat format)
    {
        try {
            m_engine->convertOnce(m_path, target, format);
        } catch (const OfficeError&) {
            failOffice(officeText::crashedOn(m_path));
        }
        noteMacros(target, format);
    }

    // What became of the document's macros: a .dotx cannot hold them, and a .dot holds them
    // only where LibreOffice kept the original project.
    void noteMacros(const QString& written, TemplateFormat format)
    {
        if (!holdsMacros(m_path))
            return;
        if (format == TemplateFormat::Dotx)
            m_notes.push_back("its macros were left out: a .dotx template cannot hold them");
        else if (!holdsMacros(written))
            m_notes.push_back("its macros were left out: LibreOffice could not carry them into "
                              "the .dot template");
    }

    void closeDocument()
    {
        if (!m_lease)
            return;
        m_lease->runQuietly([](PoolWorker& worker) {
            LibreOfficeSession& session = sessionOf(worker);
            if (session.hasDocument())
                session.close();
        });
    }

    std::shared_ptr<LibreOfficeWorkers::Impl> m_engine;
    std::unique_ptr<WorkerPool::Lease> m_lease;
    QString m_path;
    QString m_filter;
    bool m_crashed = false;
    std::vector<std::string> m_notes;
};

class WorkerDocument : public OfficeDocument {
public:
    explicit WorkerDocument(std::shared_ptr<Lease> lease) : m_lease(std::move(lease)) {}
    void saveAs(const std::string& outputPath, TemplateFormat format) override
    {
        if (!m_lease->active())
            failOffice(QStringLiteral("LibreOffice has been quit."));
        const QString target = QFileInfo(QString::fromStdString(outputPath)).absoluteFilePath();
        checkTargetPlace(target);
        if (keepsItsOwnTemplate(m_lease->documentPath(), target, format))
            return;
        m_lease->store(target, format);
        m_notes = m_lease->notes();
    }
    std::vector<std::string> notes() const override { return m_notes; }

private:
    std::shared_ptr<Lease> m_lease;
    std::vector<std::string> m_notes;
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
            failOffice(QStringLiteral("LibreOffice has been quit."));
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
    return std::make_unique<WorkerApplication>(
        std::make_shared<Lease>(m_impl, m_impl->m_pool.acquire()), m_impl->program());
}

std::unique_ptr<OfficeApplication> LibreOfficeWorkers::getRunning()
{
    // Every worker has a profile of its own: a LibreOffice the user has open (on any other
    // profile) neither slows nor changes a conversion, so none counts as one that would have
    // to be closed first.
    failOffice(
        QStringLiteral("No LibreOffice that would interfere with the conversions is running."));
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
    m_impl->m_pool.setTimeLimit(limit);
}

std::chrono::milliseconds LibreOfficeWorkers::timeLimit() const
{
    return m_impl->m_pool.timeLimit();
}

void LibreOfficeWorkers::setPoolSize(int workers)
{
    m_impl->m_pool.setPoolSize(workers);
}

int LibreOfficeWorkers::poolSize() const
{
    return m_impl->m_pool.poolSize();
}

void LibreOfficeWorkers::setRecycleAfter(int documents)
{
    m_impl->m_pool.setRecycleAfter(documents);
}

void LibreOfficeWorkers::setImportFilterPicker(ImportFilterPicker picker)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_pickFilter = std::move(picker);
}

QList<qint64> LibreOfficeWorkers::workerProcesses() const
{
    return m_impl->m_pool.processes();
}

QString LibreOfficeWorkers::workersRoot()
{
    return WorkerProfile::root();
}

void LibreOfficeWorkers::removeStaleFolders()
{
    WorkerProfile::sweep();
}

} // namespace quillore
