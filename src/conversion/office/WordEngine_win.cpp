/*
 * Drives Microsoft Word through late-bound IDispatch calls, looking up every member by name, to
 * open a document and save it in another format. An engine's create or getRunning first opens a
 * ComSession on the calling thread, which initialises COM and registers the busy-retry filter,
 * then wraps Word's application object. The session is shared by the application and by every
 * document opened from it, so COM and the filter stay in place until the last Word object is
 * released. Each failed call becomes an OfficeError carrying Word's own text or the system's.
 * WordOrFallbackEngine switches to a fallback engine for good once Word cannot be created.
 */
#include "conversion/office/WordEngine_win.h"

#include "platform/WinFiles_win.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <ole2.h>
#include <oleauto.h>

#include <array>
#include <exception>
#include <utility>

namespace quillore {

namespace {

// Looked up through CLSIDFromProgID by both the create and the running-instance sources.
constexpr const wchar_t* WordProgId = L"Word.Application";
constexpr const char* WordName = "Microsoft Word";

// Word's own values for the two safety settings.
constexpr long MsoAutomationSecurityForceDisable = 3;
constexpr long WdAlertsNone = 0;

// The system's message text for an HRESULT.
std::string describe(HRESULT hr)
{
    return win::systemMessage(static_cast<unsigned long>(hr));
}

// Word's own text when it raised an exception, otherwise the system's text for the code.
std::string describe(HRESULT hr, EXCEPINFO& info)
{
    // Only DISP_E_EXCEPTION fills EXCEPINFO; for any other failure its fields are left empty.
    if (hr != DISP_E_EXCEPTION)
        return describe(hr);
    // Some servers defer filling in the fields until asked; this call fills them before they are
    // read.
    if (info.pfnDeferredFillIn)
        info.pfnDeferredFillIn(&info);
    std::string text;
    if (info.bstrDescription && SysStringLen(info.bstrDescription) > 0)
        text = win::narrow(std::wstring(info.bstrDescription, SysStringLen(info.bstrDescription)));
    else if (FAILED(info.scode))
        text = describe(info.scode);
    else
        text = describe(hr);
    // The caller owns the three strings in EXCEPINFO, and each exception path frees them here once
    // the text has been taken.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    return text;
}

// Wraps a failed HRESULT as an OfficeError; it never returns, so callers need no value after it.
[[noreturn]] void fail(HRESULT hr)
{
    throw OfficeError(describe(hr));
}

// Owns one reference.
class DispatchRef {
public:
    DispatchRef() = default;
    // Adopts a reference the caller already holds, with no AddRef.
    explicit DispatchRef(IDispatch* p) : m_p(p) {}
    DispatchRef(const DispatchRef&) = delete;
    DispatchRef& operator=(const DispatchRef&) = delete;
    // The moved-from object is left empty, so only one owner ever calls Release.
    DispatchRef(DispatchRef&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~DispatchRef() { reset(); }
    // The pointer is cleared before Release, so this object never keeps a released pointer.
    void reset()
    {
        if (m_p)
            std::exchange(m_p, nullptr)->Release();
    }
    IDispatch* get() const { return m_p; }

private:
    IDispatch* m_p = nullptr;
};

// A BSTR that is freed with its owner; by-reference callees may replace it.
class Bstr {
public:
    // An allocation failure is reported as E_OUTOFMEMORY rather than passing a null BSTR on to
    // Word.
    explicit Bstr(const std::wstring& text)
        : m_b(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
    {
        if (!m_b)
            fail(E_OUTOFMEMORY);
    }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    // Frees whatever m_b holds at the time, which is the replacement if a by-reference callee
    // swapped the string through address().
    ~Bstr() { SysFreeString(m_b); }
    BSTR* address() { return &m_b; }
    BSTR get() const { return m_b; }

private:
    BSTR m_b;
};

// One name at a time; an unknown member name fails with the system's text for the HRESULT.
DISPID dispidOf(IDispatch* object, const wchar_t* name)
{
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr))
        fail(hr);
    return id;
}

// Any failure, including an exception Word raised, throws OfficeError; on success the result is
// left for the caller to clear or take.
void invoke(IDispatch* object, DISPID id, WORD flags, DISPPARAMS& params, VARIANT* result)
{
    EXCEPINFO info{};
    UINT badArgument = 0;
    const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result,
                                      &info, &badArgument);
    if (FAILED(hr))
        throw OfficeError(describe(hr, info));
}

void putLong(IDispatch* object, const wchar_t* name, long value)
{
    VARIANT arg;
    VariantInit(&arg);
    V_VT(&arg) = VT_I4;
    V_I4(&arg) = value;
    // IDispatch requires a property put to pass its value as the single named argument
    // DISPID_PROPERTYPUT.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&arg, &named, 1, 1};
    invoke(object, dispidOf(object, name), DISPATCH_PROPERTYPUT, params, nullptr);
}

// The object a property or method returned; the reference passes to the caller.
DispatchRef takeObject(VARIANT& result, const char* what)
{
    // The reference inside the VARIANT passes to DispatchRef unchanged, so the VARIANT is not
    // cleared on success; any other result is cleared before throwing.
    if (V_VT(&result) == VT_DISPATCH && V_DISPATCH(&result))
        return DispatchRef(V_DISPATCH(&result));
    VariantClear(&result);
    throw OfficeError(std::string("Word returned no ") + what + ".");
}

// COM on this thread, and the busy-retry filter, for as long as any Word object is held.
// Qt has already made the GUI thread a single-threaded apartment; initialising again only
// counts up. On a multi-threaded apartment COM still works, but filters are not supported.
class ComSession {
public:
    ComSession()
    {
        // S_FALSE on an already initialised thread still counts as success and is balanced by
        // CoUninitialize; if the thread is already in another apartment the call fails and no
        // CoUninitialize is owed.
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        m_initialized = SUCCEEDED(hr);
        // Only the outermost session on a thread registers the filter.
        if (s_depth++ == 0) {
            IMessageFilter* filter = word::newBusyRetryFilter(word::BusyRetryLimitMs);
            IMessageFilter* previous = nullptr;
            if (SUCCEEDED(CoRegisterMessageFilter(filter, &previous))) {
                s_filterRegistered = true;
                s_previous = previous;
            }
            // If registration failed, this Release drops the only reference (the filter starts at
            // one) and deletes it.
            filter->Release(); // COM holds its own reference while registered
        }
    }
    ComSession(const ComSession&) = delete;
    ComSession& operator=(const ComSession&) = delete;
    ~ComSession()
    {
        // The last session on the thread restores the filter that was there before; the pointer
        // handed back is our filter with a reference that must be released.
        if (--s_depth == 0 && s_filterRegistered) {
            IMessageFilter* ours = nullptr;
            CoRegisterMessageFilter(s_previous, &ours);
            if (ours)
                ours->Release();
            // Releases the reference received at registration; COM keeps its own while the
            // restored filter is registered.
            if (s_previous)
                s_previous->Release();
            s_previous = nullptr;
            s_filterRegistered = false;
        }
        if (m_initialized)
            CoUninitialize();
    }

private:
    bool m_initialized = false;
    // Sessions nest (a got instance while a created one is held); the outermost one registers.
    static thread_local int s_depth;
    static thread_local bool s_filterRegistered;
    static thread_local IMessageFilter* s_previous;
};

thread_local int ComSession::s_depth = 0;
thread_local bool ComSession::s_filterRegistered = false;
thread_local IMessageFilter* ComSession::s_previous = nullptr;

// Reference counted by hand, starting at one for whoever calls newBusyRetryFilter.
class BusyRetryFilter final : public IMessageFilter {
public:
    explicit BusyRetryFilter(unsigned long limitMs) : m_limitMs(limitMs) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMessageFilter)) {
            *object = static_cast<IMessageFilter*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Interlocked, as COM may call from more than one thread.
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&m_refs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        return refs;
    }

    // Accepts every incoming call; this program serves no COM objects of its own.
    DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override
    {
        return SERVERCALL_ISHANDLED;
    }
    // Word answers "retry later" while it is busy (starting up, a modal state); offering the
    // call again after a pause is what Word expects. Outright rejections are final.
    DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD elapsedMs, DWORD rejectType) override
    {
        // For example, with the 30000 ms limit a call rejected after 29900 ms is offered again in
        // 250 ms, while one rejected after 30100 ms gets -1, which cancels it, and the call fails.
        if (rejectType == SERVERCALL_RETRYLATER && elapsedMs < m_limitMs)
            return word::BusyRetryIntervalMs;
        return static_cast<DWORD>(-1);
    }
    // Keeps waiting and lets COM handle messages that arrive meanwhile in its default way.
    DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override
    {
        return PENDINGMSG_WAITDEFPROCESS;
    }

private:
    // Counts the reference returned by newBusyRetryFilter.
    LONG m_refs = 1;
    unsigned long m_limitMs;
};

class WordDocument final : public OfficeDocument {
public:
    // Holds the session so COM stays initialised for as long as this document reference lives.
    WordDocument(std::shared_ptr<ComSession> session, DispatchRef document)
        : m_session(std::move(session)), m_document(std::move(document))
    {
    }

    void saveAs(const std::string& outputPath, TemplateFormat format) override
    {
        // The names as Word's SaveAs takes them, the method first; GetIDsOfNames answers the
        // method's DISPID and then one per argument name.
        static constexpr std::array<const wchar_t*, 12> SaveAsNames = {L"SaveAs",
                                                                       L"fileName",
                                                                       L"FileFormat",
                                                                       L"LockComments",
                                                                       L"Password",
                                                                       L"AddToRecentFiles",
                                                                       L"WritePassword",
                                                                       L"ReadOnlyRecommended",
                                                                       L"EmbedTrueTypeFonts",
                                                                       L"SaveNativePictureFormat",
                                                                       L"SaveFormsData",
                                                                       L"SaveAsAOCELetter"};
        // Eleven arguments: every name after the method's own.
        constexpr size_t ArgumentCount = SaveAsNames.size() - 1;

        std::array<LPOLESTR, SaveAsNames.size()> nameList{};
        for (size_t i = 0; i < SaveAsNames.size(); ++i)
            nameList[i] = const_cast<LPOLESTR>(SaveAsNames[i]);
        std::array<DISPID, SaveAsNames.size()> ids{};
        // One lookup for the method and all eleven argument names; ids[0] is SaveAs and ids[i]
        // belongs to SaveAsNames[i].
        const HRESULT hr = m_document.get()->GetIDsOfNames(IID_NULL, nameList.data(),
                                                           static_cast<UINT>(SaveAsNames.size()),
                                                           LOCALE_USER_DEFAULT, ids.data());
        if (FAILED(hr))
            fail(hr);

        // Outlives the Invoke call, as the argument below only points at it.
        Bstr fileName(win::widen(outputPath));
        Bstr empty(std::wstring{});
        std::array<VARIANT, ArgumentCount> arguments{};
        for (VARIANT& argument : arguments)
            VariantInit(&argument);
        auto setBool = [](VARIANT& v, bool value) {
            V_VT(&v) = VT_BOOL;
            V_BOOL(&v) = value ? VARIANT_TRUE : VARIANT_FALSE;
        };
        auto setText = [](VARIANT& v, BSTR text) {
            V_VT(&v) = VT_BSTR;
            V_BSTR(&v) = text; // borrowed: the Bstr above frees it
        };
        // Passed by reference, so Word may replace the string; Bstr then frees the replacement.
        V_VT(&arguments[0]) = VT_BSTR | VT_BYREF;
        V_BSTRREF(&arguments[0]) = fileName.address();
        V_VT(&arguments[1]) = VT_I4;
        // The TemplateFormat value is passed as Word's file-format number unchanged.
        V_I4(&arguments[1]) = static_cast<long>(format);
        setBool(arguments[2], false);       // LockComments
        setText(arguments[3], empty.get()); // Password
        setBool(arguments[4], true);        // AddToRecentFiles
        setText(arguments[5], empty.get()); // WritePassword
        // Indices 6 to 10: ReadOnlyRecommended, EmbedTrueTypeFonts, SaveNativePictureFormat,
        // SaveFormsData and SaveAsAOCELetter, all false.
        for (size_t i = 6; i < ArgumentCount; ++i)
            setBool(arguments[i], false);

        // IDispatch::Invoke takes the arguments last to first.
        std::array<VARIANT, ArgumentCount> reversed{};
        std::array<DISPID, ArgumentCount> reversedIds{};
        // Each value and its DISPID move together: fileName (i = 0) lands in slot 10 paired with
        // ids[1], and SaveAsAOCELetter (i = 10) in slot 0 with ids[11].
        for (size_t i = 0; i < ArgumentCount; ++i) {
            reversed[ArgumentCount - 1 - i] = arguments[i];
            reversedIds[ArgumentCount - 1 - i] = ids[i + 1];
        }
        // All eleven arguments are named, so each value is matched to its parameter by DISPID.
        DISPPARAMS params{reversed.data(), reversedIds.data(), ArgumentCount, ArgumentCount};
        VARIANT result;
        VariantInit(&result);
        // The VARIANT copies are shallow; the BSTRs stay owned by fileName and empty, so neither
        // array is cleared.
        invoke(m_document.get(), ids[0], DISPATCH_METHOD, params, &result);
        VariantClear(&result);
    }

private:
    std::shared_ptr<ComSession> m_session; // declared first: outlives the reference
    DispatchRef m_document;
};

class WordApplication final : public OfficeApplication {
public:
    // Holds the session so COM outlives the application reference and any document opened from it.
    WordApplication(std::shared_ptr<ComSession> session, DispatchRef application)
        : m_session(std::move(session)), m_application(std::move(application))
    {
    }

    std::unique_ptr<OfficeDocument> open(const std::string& path) override
    {
        // The two settings are written before every open, so they hold even on a running Word the
        // user has changed since.
        IDispatch* app = m_application.get();
        // An automated Word runs the macros of whatever it opens unless told otherwise, and
        // the job list holds documents from anywhere. A hidden instance must never wait on a
        // dialog that nobody can see.
        putLong(app, L"AutomationSecurity", MsoAutomationSecurityForceDisable);
        putLong(app, L"DisplayAlerts", WdAlertsNone);

        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT result;
        VariantInit(&result);
        // The Documents collection is released when this method returns; the opened document keeps
        // its own reference.
        invoke(app, dispidOf(app, L"Documents"), DISPATCH_PROPERTYGET, none, &result);
        const DispatchRef documents = takeObject(result, "Documents collection");

        Bstr fileName(win::widen(path));
        VARIANT argument;
        VariantInit(&argument);
        V_VT(&argument) = VT_BSTR | VT_BYREF;
        V_BSTRREF(&argument) = fileName.address();
        // One positional argument, the path; Word's Open takes its file name first.
        DISPPARAMS params{&argument, nullptr, 1, 0};
        VariantInit(&result);
        invoke(documents.get(), dispidOf(documents.get(), L"Open"), DISPATCH_METHOD, params,
               &result);
        // The new document shares this application's session.
        return std::make_unique<WordDocument>(m_session, takeObject(result, "document"));
    }

    // Only asks Word to quit; the application reference is still released by the destructor.
    void quit() override
    {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT result;
        VariantInit(&result);
        invoke(m_application.get(), dispidOf(m_application.get(), L"Quit"), DISPATCH_METHOD, none,
               &result);
        VariantClear(&result);
    }

    std::string name() override
    {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT result;
        VariantInit(&result);
        // DISPID_VALUE reads the application's default property, converted in place to a string.
        invoke(m_application.get(), DISPID_VALUE, DISPATCH_PROPERTYGET, none, &result);
        const HRESULT hr = VariantChangeType(&result, &result, 0, VT_BSTR);
        if (FAILED(hr)) {
            VariantClear(&result);
            fail(hr);
        }
        const BSTR text = V_BSTR(&result);
        // SysStringLen counts a null BSTR as zero, so a null result becomes an empty string.
        std::string value = win::narrow(std::wstring(text ? text : L"", SysStringLen(text)));
        VariantClear(&result);
        return value;
    }

private:
    std::shared_ptr<ComSession> m_session; // declared first: outlives the reference
    DispatchRef m_application;
};

// The session starts before the source runs, so COM and the filter are in place for creating or
// finding Word; if the source throws or returns null, the session ends with this call.
std::unique_ptr<OfficeApplication> attach(const DispatchSource& source)
{
    auto session = std::make_shared<ComSession>();
    IDispatch* application = source();
    if (!application)
        throw OfficeError("Word returned no application object.");
    return std::make_unique<WordApplication>(std::move(session), DispatchRef(application));
}

// Fails when no class is registered under the ProgID, for example when Word is not installed.
CLSID classOf(const wchar_t* progId)
{
    CLSID clsid{};
    const HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (FAILED(hr))
        fail(hr);
    return clsid;
}

} // namespace

namespace word {

IDispatch* createInstance(const wchar_t* progId)
{
    const CLSID clsid = classOf(progId);
    void* object = nullptr;
    // A local server runs Word in a process of its own.
    const HRESULT hr =
        CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, &object);
    if (FAILED(hr))
        fail(hr);
    return static_cast<IDispatch*>(object);
}

IDispatch* runningInstance(const wchar_t* progId)
{
    const CLSID clsid = classOf(progId);
    IUnknown* unknown = nullptr;
    // Finds only an instance that has registered itself as running; otherwise the system's text
    // for the failure is thrown.
    HRESULT hr = GetActiveObject(clsid, nullptr, &unknown);
    if (FAILED(hr))
        fail(hr);
    void* object = nullptr;
    // The IUnknown is released whether or not the IDispatch query succeeds.
    hr = unknown->QueryInterface(IID_IDispatch, &object);
    unknown->Release();
    if (FAILED(hr))
        fail(hr);
    return static_cast<IDispatch*>(object);
}

IMessageFilter* newBusyRetryFilter(unsigned long limitMs)
{
    return new BusyRetryFilter(limitMs);
}

} // namespace word

// Both sources look Word up by its ProgID; the second constructor lets callers hand in their own
// sources.
WordEngine::WordEngine()
    : WordEngine([] { return word::createInstance(WordProgId); },
                 [] { return word::runningInstance(WordProgId); })
{
}

WordEngine::WordEngine(DispatchSource create, DispatchSource getRunning)
    : m_create(std::move(create)), m_getRunning(std::move(getRunning))
{
}

// Each call opens a session on the calling thread and starts a new Word.
std::unique_ptr<OfficeApplication> WordEngine::create()
{
    return attach(m_create);
}

std::unique_ptr<OfficeApplication> WordEngine::getRunning()
{
    return attach(m_getRunning);
}

std::string WordEngine::productName() const
{
    return WordName;
}

WordOrFallbackEngine::WordOrFallbackEngine(std::unique_ptr<OfficeEngine> word,
                                           std::unique_ptr<OfficeEngine> fallback)
    : m_word(std::move(word)), m_fallback(std::move(fallback))
{
}

// Once the fallback has served, Word is not tried again for the lifetime of this engine.
std::unique_ptr<OfficeApplication> WordOrFallbackEngine::create()
{
    if (m_useFallback)
        return m_fallback->create();
    try {
        return m_word->create();
    } catch (const OfficeError&) {
        if (!m_fallback)
            throw;
        // Kept so that Word's failure, not the fallback's, reaches the caller if both fail.
        const std::exception_ptr wordFailure = std::current_exception();
        try {
            auto application = m_fallback->create();
            // Set only after the fallback succeeded, so current() never refers to an engine that
            // could not be created.
            m_useFallback = true;
            return application;
        } catch (const OfficeError&) {
            std::rethrow_exception(wordFailure);
        }
    }
}

// Before the first failure of Word this asks Word; afterwards the fallback.
std::unique_ptr<OfficeApplication> WordOrFallbackEngine::getRunning()
{
    return current().getRunning();
}

std::string WordOrFallbackEngine::productName() const
{
    return current().productName();
}

OfficeEngine& WordOrFallbackEngine::current() const
{
    return m_useFallback ? *m_fallback : *m_word;
}

// With no fallback the plain WordEngine is returned, whose failures always reach the caller.
std::unique_ptr<OfficeEngine> makeWordEngine(std::unique_ptr<OfficeEngine> fallback)
{
    if (!fallback)
        return std::make_unique<WordEngine>();
    return std::make_unique<WordOrFallbackEngine>(std::make_unique<WordEngine>(),
                                                  std::move(fallback));
}

} // namespace quillore
