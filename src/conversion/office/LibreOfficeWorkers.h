#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QList>
#include <QString>

#include "conversion/OfficeAutomation.h"
#include "conversion/office/WorkerPool.h"

namespace quillore {

// LibreOffice kept running: a pool of `soffice` workers driven over UNO, each on a profile of
// its own kept from run to run. A document is loaded into a warm worker and stored from it,
// which costs a few hundredths of a second where starting the office costs most of a second.
//
// The pool's rules (WorkerPool): a time limit on every call, a worker that dies under a
// document replaced and the document tried once more, recycling. A document that took two
// workers down is converted once more by LibreOffice's own one-shot conversion, on a
// temporary profile, before it is reported. Workers end with this program however it ends.
class LibreOfficeWorkers : public OfficeEngine {
public:
    static constexpr std::chrono::milliseconds DefaultTimeLimit = WorkerPool::DefaultTimeLimit;
    static constexpr int DefaultRecycleAfter = WorkerPool::DefaultRecycleAfter;

    // The import filter to load a document with (LibreOffice's filter name, for example
    // "MS Word 97"); empty lets the office detect the type.
    using ImportFilterPicker = std::function<QString(const QString& documentPath)>;

    LibreOfficeWorkers();
    ~LibreOfficeWorkers() override; // ends every worker; their profiles stay for the next run
    LibreOfficeWorkers(const LibreOfficeWorkers&) = delete;
    LibreOfficeWorkers& operator=(const LibreOfficeWorkers&) = delete;

    // Hands out a warm worker (starting one when fewer than the pool size run), or waits for
    // one to be given back. Safe to call from several threads at once.
    std::unique_ptr<OfficeApplication> create() override;
    // Throws always: no LibreOffice interferes with workers on profiles of their own.
    std::unique_ptr<OfficeApplication> getRunning() override;
    std::string productName() const override { return "LibreOffice"; }
    int setParallelConversions(int wanted) override;
    void setDocumentTimeLimit(std::chrono::milliseconds limit) override { setTimeLimit(limit); }

    // The soffice to run; empty (the default) looks on the PATH and in the usual places.
    void setProgram(const QString& program);
    void setTimeLimit(std::chrono::milliseconds limit);
    std::chrono::milliseconds timeLimit() const;
    // How many workers may run at once (at least one; the window uses one).
    void setPoolSize(int workers);
    int poolSize() const;
    // Documents a worker converts before it is replaced by a fresh one.
    void setRecycleAfter(int documents);
    void setImportFilterPicker(ImportFilterPicker picker);

    // The process ids of the workers running now.
    QList<qint64> workerProcesses() const;

    // Where every Quillore keeps its workers' profiles, one per worker slot.
    static QString workersRoot();
    // Removes what programs that were killed left there.
    static void removeStaleFolders();

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

} // namespace quillore
