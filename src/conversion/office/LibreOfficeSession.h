#pragma once

// One LibreOffice worker: its process, its UNO connection, and the document open in it.
//
// The document's calls run on the office's main thread, as LibreOffice's own --convert-to
// runs them: from a thread of its connection, a document loaded while the office's main loop
// goes on can be taken down by work that loop does for it meanwhile (comments, fields and
// annotations are laid out there), which aborts the whole office. The main thread is lent to
// this program (through the office's asynchronous callback) from the document's load to its
// close, and its main loop waits meanwhile.

#include <chrono>
#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

#include <com/sun/star/uno/XComponentContext.hpp>

#include "conversion/OfficeAutomation.h"
#include "conversion/office/LibreOfficeInstall.h"
#include "conversion/office/WorkerPool.h"

namespace quillore {

// This program's own UNO runtime, which only connects to the workers: made once, from the
// office's settings and type library (defined with the installation).
com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>
clientContext(const OfficeInstall& install);

// Starts the workers' processes and knows them all, so that a termination request can end
// them wherever they are.
class WorkerProcesses {
public:
    virtual ~WorkerProcesses() = default;
    // Throws OfficeError when it cannot, or when the program is ending.
    virtual qint64 spawn(const QString& binary, const QStringList& arguments) = 0;
    virtual void forget(qint64 pid) = 0;
};

class LibreOfficeSession : public PoolWorker {
public:
    struct Setup {
        OfficeInstall install;
        QString profile;
        QString pipeName;
        std::chrono::milliseconds startLimit = std::chrono::seconds(90);
    };
    // Starts the office and connects to it; throws OfficeError.
    static std::unique_ptr<LibreOfficeSession> start(const Setup& setup,
                                                     WorkerProcesses& processes);
    ~LibreOfficeSession() override;

    qint64 processId() const override;
    void kill() override;
    bool hasEnded() override;
    void end(bool broken) override;

    // The document's steps. Each throws WorkerLost when the office went under it, and
    // OfficeError (in words, naming the document or the target) when the office refused.
    void load(const QString& document, const QString& importFilter);
    // Writes the open document at `path` (a file of ours) in the format.
    void store(const QString& path, TemplateFormat format, const QString& target);
    void close();
    bool hasDocument() const;

    struct Impl;

private:
    explicit LibreOfficeSession(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace quillore
