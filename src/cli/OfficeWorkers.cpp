/*
 * Shares one office program among the conversion threads of a run by wrapping the real engine in
 * two ways. Gated hands out applications that take a place through createHoldingPlace, unless the
 * thread already holds one. Lazy hands out a LazyApplication that calls createHoldingPlace only
 * when a document is opened in it. Each of the two is wrapped in a NativeEngine. A
 * PlacedApplication gives its place back through release() when it is destroyed, and a failed
 * start is remembered under m_mutex so that every later creation throws at once.
 */
#include "cli/OfficeWorkers.h"

#include <chrono>

#include <QFile>
#include <QFileInfo>

#include "conversion/native/CompoundFile.h"
#include "conversion/native/NativeEngine.h"
#include "conversion/native/OoxmlPackage.h"
#include "conversion/office/LibreOfficeEngine.h"
#include "platform/WholeFile.h"

namespace quillore::cli {

namespace {

// The record of the document now converting on this thread, reset by beginDocument. placeHeld
// means the thread took a place before the conversion began, so Gated must not take a second one.
struct ThreadState {
    bool placeHeld = false;
    bool officeUsed = false;
    bool startFailed = false;
};
// One copy for each thread, so each conversion thread reads and sets the flags of its own document
// without a lock.
thread_local ThreadState t_state;

// An office application that gives its place back when it is released.
class PlacedApplication : public OfficeApplication {
public:
    PlacedApplication(std::unique_ptr<OfficeApplication> real, OfficeWorkers* owner)
        : m_real(std::move(real)), m_owner(owner)
    {
    }
    ~PlacedApplication() override
    {
        // The real application goes first, so the place is given back only once it is gone and a
        // waiting thread never starts another beside it.
        m_real.reset();
        if (m_owner)
            m_owner->release();
    }
    std::unique_ptr<OfficeDocument> open(const std::string& path) override
    {
        // Set before opening, so a document whose open throws still counts as having used the
        // office.
        t_state.officeUsed = true;
        return m_real->open(path);
    }
    void quit() override { m_real->quit(); }
    std::string name() override { return m_real->name(); }
    std::string version() override { return m_real->version(); }

private:
    std::unique_ptr<OfficeApplication> m_real;
    OfficeWorkers* m_owner; // nullptr when the caller holds the place
};

// Starts the office only when a document is opened in it.
class LazyApplication : public OfficeApplication {
public:
    explicit LazyApplication(OfficeWorkers& workers) : m_workers(workers) {}
    std::unique_ptr<OfficeDocument> open(const std::string& path) override
    {
        // The first open starts the office, waiting for a free place if none is left. Later opens
        // reuse the same application.
        if (!m_real)
            m_real = m_workers.createHoldingPlace(false);
        return m_real->open(path);
    }
    void quit() override
    {
        if (m_real)
            m_real->quit();
    }
    // Empty while no document has been opened, since nothing has been started yet.
    std::string name() override { return m_real ? m_real->name() : std::string(); }

private:
    OfficeWorkers& m_workers;
    std::unique_ptr<OfficeApplication> m_real;
};

} // namespace

class OfficeWorkers::Gated : public OfficeEngine {
public:
    Gated(OfficeWorkers& workers, OfficeEngine& office) : m_workers(workers), m_office(office) {}
    std::unique_ptr<OfficeApplication> create() override
    {
        // When the thread took its place before the document, the application holds none of its
        // own and releases nothing.
        return m_workers.createHoldingPlace(t_state.placeHeld);
    }
    std::unique_ptr<OfficeApplication> getRunning() override { return m_office.getRunning(); }
    std::string productName() const override { return m_office.productName(); }

private:
    OfficeWorkers& m_workers;
    OfficeEngine& m_office;
};

class OfficeWorkers::Lazy : public OfficeEngine {
public:
    Lazy(OfficeWorkers& workers, OfficeEngine& office) : m_workers(workers), m_office(office) {}
    std::unique_ptr<OfficeApplication> create() override
    {
        return std::make_unique<LazyApplication>(m_workers);
    }
    std::unique_ptr<OfficeApplication> getRunning() override { return m_office.getRunning(); }
    std::string productName() const override { return m_office.productName(); }

private:
    OfficeWorkers& m_workers;
    OfficeEngine& m_office;
};

int prepareOfficeWorkers(OfficeEngine& office, int jobs, int timeoutSeconds)
{
    // A timeout of zero or less leaves the engine's time limit as it is.
    if (timeoutSeconds > 0)
        office.setDocumentTimeLimit(std::chrono::seconds(timeoutSeconds));
    // LibreOffice's pool takes one worker a job; Word and the one-process-per-document
    // engine convert one document at a time.
    return office.setParallelConversions(jobs);
}
bool likelyNative(const QString& path, TemplateFormat format)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // opening fails there as well, with the native engine's description
    const QByteArray head = file.read(8);
    const std::span<const std::uint8_t> bytes = bytesOf(head);
    // For .dot only the compound-file signature counts, whatever the extension. For .dotx a zip
    // signature counts only with a docx or dotx extension, so a zip named .docm is treated as
    // needing the office.
    if (format == TemplateFormat::Dot)
        return cfb::hasSignature(bytes);
    const QString suffix = QFileInfo(path).suffix().toLower();
    return ooxml::looksLikeZip(bytes) &&
           (suffix == QLatin1String("docx") || suffix == QLatin1String("dotx"));
}

// A count of places below one becomes one, so acquire always has a place that can free up.
OfficeWorkers::OfficeWorkers(OfficeEngine& office, int places)
    : m_office(office), m_gated(std::make_unique<Gated>(*this, office)),
      m_lazy(std::make_unique<Lazy>(*this, office)),
      m_nativeOverGated(std::make_unique<NativeEngine>(*m_gated)),
      m_nativeOverLazy(std::make_unique<NativeEngine>(*m_lazy)), m_free(places > 0 ? places : 1)
{
}

OfficeWorkers::~OfficeWorkers() = default;

OfficeEngine& OfficeWorkers::forOfficeDocuments()
{
    return *m_nativeOverGated;
}

OfficeEngine& OfficeWorkers::forNativeDocuments()
{
    return *m_nativeOverLazy;
}

void OfficeWorkers::acquire()
{
    // Waits with no way of being stopped.
    acquire([] { return false; });
}

void OfficeWorkers::release()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_free;
    }
    // Notified after the lock is dropped. Only one waiter is woken because only one place came
    // free.
    m_freed.notify_one();
}

std::unique_ptr<OfficeApplication> OfficeWorkers::createHoldingPlace(bool placeHeld)
{
    {
        std::lock_guard lock(m_mutex);
        // After a failed start, every later creation on any thread throws the first failure's
        // message without taking a place or trying again.
        if (m_startFailed) {
            t_state.startFailed = t_state.officeUsed = true;
            throw OfficeError(m_startFailure);
        }
    }
    // The place is taken before the office is created, so no more applications run than there are
    // places.
    if (!placeHeld)
        acquire();
    try {
        auto real = m_office.create();
        return std::make_unique<PlacedApplication>(std::move(real), placeHeld ? nullptr : this);
    } catch (const std::exception& e) {
        // No PlacedApplication exists to give the place back, so it is released here before the
        // failure is recorded.
        if (!placeHeld)
            release();
        std::lock_guard lock(m_mutex);
        m_startFailed = true;
        m_startFailure = e.what();
        t_state.startFailed = t_state.officeUsed = true;
        throw;
    }
}

void OfficeWorkers::beginDocument(bool placeHeld)
{
    // Must be called on a thread before each of its documents; otherwise the flags of the previous
    // document carry over.
    t_state = ThreadState{placeHeld, false, false};
}

bool OfficeWorkers::officeUsed()
{
    return t_state.officeUsed;
}

bool OfficeWorkers::officeStartFailed()
{
    return t_state.startFailed;
}

// The run-wide flag, as opposed to officeStartFailed, which is only for the calling thread's
// current document.
bool OfficeWorkers::startFailed() const
{
    std::lock_guard lock(m_mutex);
    return m_startFailed;
}

} // namespace quillore::cli
