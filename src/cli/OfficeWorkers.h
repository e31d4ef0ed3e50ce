#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <QString>

#include "conversion/OfficeAutomation.h"

namespace quillore {
class NativeEngine;
}

namespace quillore::cli {

// How many office conversions may run side by side for --jobs N, with the office engine set
// up for it: LibreOffice's pool of workers takes N, an office without one converts one
// document at a time. --timeout becomes the engine's time limit a document.
int prepareOfficeWorkers(OfficeEngine& office, int jobs, int timeoutSeconds);

// True when the document's first bytes and extension say the native engine converts it into
// the format: a compound file bound for .dot, a .docx or .dotx package bound for .dotx. Only
// the signature is read, so a guess can be wrong both ways (a Word 6 file, a damaged one);
// either engine converts every document, the guess only decides which starts the office
// program up front (the window's way) and which only when a document turns out to need it.
bool likelyNative(const QString& path, TemplateFormat format);

// The office program shared by the conversions of one run, with two faces:
// - for documents that need it: each creation takes one of the office's places (waiting for
//   one) and holds it until the application is released;
// - for documents the native engine converts: an application that starts nothing unless it
//   is asked to open a document after all.
// An office that could not be started is not tried again in the same run.
class OfficeWorkers {
public:
    OfficeWorkers(OfficeEngine& office, int places);
    ~OfficeWorkers();
    OfficeWorkers(const OfficeWorkers&) = delete;
    OfficeWorkers& operator=(const OfficeWorkers&) = delete;

    OfficeEngine& forOfficeDocuments();
    OfficeEngine& forNativeDocuments();

    // Waits for a free place; false when stop became true first (checked every 100 ms).
    template <class Stop> bool acquire(Stop stop)
    {
        std::unique_lock lock(m_mutex);
        while (m_free == 0) {
            if (stop())
                return false;
            m_freed.wait_for(lock, std::chrono::milliseconds(100));
        }
        --m_free;
        return true;
    }
    void acquire();
    void release();

    // Made by the engines' applications.
    std::unique_ptr<OfficeApplication> createHoldingPlace(bool placeHeld);

    // What the conversions on the calling thread did since beginDocument(): whether a
    // document was opened in the office program (or it failed to start), and whether it
    // failed to start.
    static void beginDocument(bool placeHeld);
    static bool officeUsed();
    static bool officeStartFailed();

    bool startFailed() const;

private:
    class Gated;
    class Lazy;

    OfficeEngine& m_office;
    std::unique_ptr<OfficeEngine> m_gated;
    std::unique_ptr<OfficeEngine> m_lazy;
    std::unique_ptr<NativeEngine> m_nativeOverGated;
    std::unique_ptr<NativeEngine> m_nativeOverLazy;

    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    int m_free;
    bool m_startFailed = false;
    std::string m_startFailure;
};

} // namespace quillore::cli
