#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QList>
#include <QString>

#include "conversion/OfficeAutomation.h"

namespace quillore {

// LibreOffice kept running: a pool of `soffice` workers, each with a private profile, driven
// over UNO. A document is loaded into a warm worker and stored from it, which costs a few
// hundredths of a second where starting the office costs most of a second.
//
// Supervision: every call into a worker runs against a time limit; a worker past it is killed
// by its process id and replaced, and the document is reported. A worker that dies or loses
// its connection in the middle of a document is restarted and the document tried once more.
// Workers are recycled after a number of documents, so that the office's memory growth is
// capped. Workers end with this program however it ends, and their folders go with them (or,
// after a kill, at the next start).
class LibreOfficeWorkers : public OfficeEngine {
public:
    static constexpr std::chrono::milliseconds DefaultTimeLimit = std::chrono::minutes(5);
    static constexpr int DefaultRecycleAfter = 300;

    // The import filter to load a document with (LibreOffice's filter name, for example
    // "MS Word 97"); empty lets the office detect the type.
    using ImportFilterPicker = std::function<QString(const QString& documentPath)>;

    LibreOfficeWorkers();
    ~LibreOfficeWorkers() override; // ends every worker and removes their folders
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

    // Where every Quillore keeps its workers' folders, one folder per running engine.
    static QString workersRoot();
    // Removes the folders of engines whose program has ended without removing them.
    static void removeStaleFolders();

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

} // namespace quillore
