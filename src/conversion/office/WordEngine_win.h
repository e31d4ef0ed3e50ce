#pragma once

// Microsoft Word through late-bound COM automation of "Word.Application". Plain C++ and COM,
// no Qt, so that it builds and is tested with MinGW as well as with MSVC.

#include "conversion/OfficeAutomation.h"

#include <functional>
#include <memory>
#include <string>

struct IDispatch;
struct IMessageFilter;

namespace quillore {

// Hands over a new reference to Word's application object, or throws OfficeError with the
// system's description. The real sources start or find Word; tests hand in a double.
using DispatchSource = std::function<IDispatch*()>;

class WordEngine : public OfficeEngine {
public:
    // Word itself: a new local-server instance, or the one registered as running.
    WordEngine();
    WordEngine(DispatchSource create, DispatchSource getRunning);

    std::unique_ptr<OfficeApplication> create() override;
    std::unique_ptr<OfficeApplication> getRunning() override;
    std::string productName() const override;

private:
    DispatchSource m_create;
    DispatchSource m_getRunning;
};

// Word first; once Word cannot be created, the fallback (LibreOffice) serves for the rest of
// the process, so that a broken Word is not started again for every document. When neither
// can be created, Word's failure is what the caller sees.
class WordOrFallbackEngine : public OfficeEngine {
public:
    WordOrFallbackEngine(std::unique_ptr<OfficeEngine> word,
                         std::unique_ptr<OfficeEngine> fallback);

    std::unique_ptr<OfficeApplication> create() override;
    std::unique_ptr<OfficeApplication> getRunning() override;
    std::string productName() const override;

private:
    OfficeEngine& current() const;

    std::unique_ptr<OfficeEngine> m_word;
    std::unique_ptr<OfficeEngine> m_fallback;
    bool m_useFallback = false;
};

// Word itself, or Word with a fallback for when it cannot be created.
std::unique_ptr<OfficeEngine> makeWordEngine(std::unique_ptr<OfficeEngine> fallback = nullptr);

namespace word {

// CLSIDFromProgID + CoCreateInstance as a local server.
IDispatch* createInstance(const wchar_t* progId);
// GetActiveObject for the class, as IDispatch.
IDispatch* runningInstance(const wchar_t* progId);

// How long a call that a busy Word turned away is offered again before it fails.
inline constexpr unsigned long BusyRetryLimitMs = 30000;
inline constexpr unsigned long BusyRetryIntervalMs = 250;

// The filter registered on the calling thread while any Word object is held: it offers calls
// that Word answered with "retry later" again until limitMs have passed. A new reference.
IMessageFilter* newBusyRetryFilter(unsigned long limitMs);

} // namespace word

} // namespace quillore
