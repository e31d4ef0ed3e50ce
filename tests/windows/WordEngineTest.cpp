/*
 * Tests the Word automation engine against a fake Word from FakeWord.h, whose shared
 * fakeword::State records every dispatch call with its flags and arguments, the names looked up,
 * and an ordered event log of creations, gets, calls and releases. Most tests build a WordEngine
 * whose factories hand out that fake, drive it through create, open, saveAs and quit, then compare
 * the recorded calls and events, or the text of the OfficeError raised when a failure is injected
 * by member name or for every call. Later tests cover the busy-retry message filter,
 * WordOrFallbackEngine's choice between Word and a stub fallback, and one real conversion where
 * Word is registered.
 */
#include "FakeWord.h"

#include "conversion/office/WordEngine_win.h"
#include "platform/WinFiles_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

using namespace quillore;
using fakeword::Argument;
using fakeword::Call;

namespace {

// The description a failure with this code must carry: the system's text, or the code itself
// where the system has no text (Wine lacks most COM texts).
std::string systemText(HRESULT hr)
{
    // Several tests compare e.what() with this exactly, so they first assert it does not start
    // with "Error 0x"; otherwise a missing system text could make the comparison pass without
    // proving anything.
    return win::systemMessage(static_cast<unsigned long>(hr));
}

// A Word engine whose create and get-running both hand out the double.
WordEngine engineOver(fakeword::State& state)
{
    // Both factories capture the State by reference, so the State must outlive the engine and
    // every object it hands out; each call builds a fresh fake application that writes to the same
    // log.
    return WordEngine([&state] { return fakeword::newApplication(state); },
                      [&state] { return fakeword::newApplication(state); });
}

// A second match records a non-fatal failure but still returns the last match; no match throws,
// which ends the test instead of returning a reference to nothing. The result points into
// state.calls and is valid only while that vector is unchanged.
const Call& onlyCall(const fakeword::State& state, const std::wstring& member)
{
    const Call* found = nullptr;
    for (const Call& call : state.calls) {
        if (call.member == member) {
            EXPECT_EQ(found, nullptr) << "called more than once: " << win::narrow(member);
            found = &call;
        }
    }
    if (!found)
        throw std::runtime_error("never called: " + win::narrow(member));
    return *found;
}

// What one conversion of the converter does, in its order.
void convertOnce(OfficeEngine& engine, const std::string& document, const std::string& output,
                 TemplateFormat format)
{
    auto application = engine.create();
    auto opened = application->open(document);
    opened->saveAs(output, format);
    application->quit();
    // Quit runs while the document is still held, then the document is released before the
    // application; the expected event list depends on this order.
    opened.reset();
    application.reset();
}

TEST(WordEngine, oneConversion_makesWordsCallsInOrderAndReleasesEverything)
{
    fakeword::State state;
    WordEngine engine = engineOver(state);
    convertOnce(engine, "C:\\Docs\\Report.doc", "C:\\Docs\\Report.dot", TemplateFormat::Dot);

    // Security and alerts are set before Documents is fetched, and the Documents collection is
    // released as soon as Open returns, before SaveAs.
    const std::vector<std::string> expected = {
        "create",           "put AutomationSecurity", "put DisplayAlerts", "get Documents",
        "call Open",        "release Documents",      "call SaveAs",       "call Quit",
        "release Document", "release Application"};
    EXPECT_EQ(state.events, expected);

    const Call& security = onlyCall(state, L"AutomationSecurity");
    ASSERT_EQ(security.arguments.size(), 1u);
    EXPECT_EQ(security.arguments[0].type, VT_I4);
    EXPECT_EQ(security.arguments[0].number, 3); // force-disable macros
    // A property put carries the single named argument DISPID_PROPERTYPUT, which the fake records
    // as "(put)".
    EXPECT_EQ(security.namedArguments, std::vector<std::wstring>{L"(put)"});
    const Call& alerts = onlyCall(state, L"DisplayAlerts");
    ASSERT_EQ(alerts.arguments.size(), 1u);
    EXPECT_EQ(alerts.arguments[0].type, VT_I4);
    EXPECT_EQ(alerts.arguments[0].number, 0);
    EXPECT_TRUE(onlyCall(state, L"Quit").arguments.empty());
    // Documents must be read as a property, not invoked as a method.
    EXPECT_TRUE(onlyCall(state, L"Documents").flags & DISPATCH_PROPERTYGET);
}

TEST(WordEngine, open_passesThePathAsOnePositionalByReferenceString)
{
    fakeword::State state;
    WordEngine engine = engineOver(state);
    // Non-ASCII and outside Windows-1252 alike: the path reaches Word as UTF-16 unchanged.
    auto application = engine.create();
    // The literal is split because a hex escape keeps consuming hex digits, and the 'b' that
    // follows would otherwise become part of the escape.
    auto opened = application->open("C:\\Dokumente\\\xC3\x9C"
                                    "bersicht \xE2\x82\xAC \xD0\x96.doc");

    const Call& open = onlyCall(state, L"Open");
    EXPECT_TRUE(open.flags & DISPATCH_METHOD);
    ASSERT_EQ(open.arguments.size(), 1u);
    EXPECT_TRUE(open.namedArguments.empty());
    EXPECT_EQ(open.arguments[0].type, VT_BSTR);
    EXPECT_TRUE(open.arguments[0].byRef);
    // The UTF-8 bytes must arrive as exactly the UTF-16 text spelled here.
    EXPECT_EQ(open.arguments[0].text, L"C:\\Dokumente\\\u00DCbersicht \u20AC \u0416.doc");
}

TEST(WordEngine, saveAs_passesElevenNamedArgumentsWithWordsDispids)
{
    // Each template format paired with the FileFormat number Word must receive for it.
    const std::pair<TemplateFormat, long> formats[] = {{TemplateFormat::Dot, 1},
                                                       {TemplateFormat::Dotx, 14}};
    for (const auto& [format, number] : formats) {
        SCOPED_TRACE(number);
        fakeword::State state;
        WordEngine engine = engineOver(state);
        convertOnce(engine, "C:\\Docs\\a.doc", "C:\\Docs\\a \xC3\xA9t\xC3\xA9.dotx", format);

        // The first entry is the method name and the next eleven are its argument names. std::find
        // compares whole vectors, so exactly this list must have been looked up in a single
        // request.
        const std::vector<std::wstring> names = {L"SaveAs",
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
        EXPECT_NE(std::find(state.namesAsked.begin(), state.namesAsked.end(), names),
                  state.namesAsked.end())
            << "SaveAs and its argument names are asked in one call, in this order";

        const Call& save = onlyCall(state, L"SaveAs");
        EXPECT_TRUE(save.flags & DISPATCH_METHOD);
        ASSERT_EQ(save.arguments.size(), 11u);
        ASSERT_EQ(save.namedArguments.size(), 11u);

        // Invoke receives them last to first: turn them round to read them as passed.
        struct Expected {
            const wchar_t* name;
            VARTYPE type;
            bool byRef;
            std::wstring text;
            long number;
            bool boolean;
        };
        // Only FileName is passed by reference; the passwords are empty strings, and
        // AddToRecentFiles is the only flag set to true.
        const Expected expected[] = {
            {L"FileName", VT_BSTR, true, L"C:\\Docs\\a \u00E9t\u00E9.dotx", 0, false},
            {L"FileFormat", VT_I4, false, L"", number, false},
            {L"LockComments", VT_BOOL, false, L"", 0, false},
            {L"Password", VT_BSTR, false, L"", 0, false},
            {L"AddToRecentFiles", VT_BOOL, false, L"", 0, true},
            {L"WritePassword", VT_BSTR, false, L"", 0, false},
            {L"ReadOnlyRecommended", VT_BOOL, false, L"", 0, false},
            {L"EmbedTrueTypeFonts", VT_BOOL, false, L"", 0, false},
            {L"SaveNativePictureFormat", VT_BOOL, false, L"", 0, false},
            {L"SaveFormsData", VT_BOOL, false, L"", 0, false},
            {L"SaveAsAOCELetter", VT_BOOL, false, L"", 0, false},
        };
        for (size_t i = 0; i < 11; ++i) {
            // For i = 0 this reads arguments[10], which is FileName, the first argument passed;
            // for i = 10 it reads arguments[0], which is SaveAsAOCELetter.
            const Argument& got = save.arguments[10 - i];
            const Expected& want = expected[i];
            SCOPED_TRACE(win::narrow(want.name));
            EXPECT_EQ(win::narrow(save.namedArguments[10 - i]), win::narrow(want.name));
            EXPECT_EQ(got.type, want.type);
            EXPECT_EQ(got.byRef, want.byRef);
            EXPECT_EQ(got.text, want.text);
            EXPECT_EQ(got.number, want.number);
            EXPECT_EQ(got.boolean, want.boolean);
        }
    }
}

TEST(WordEngine, failureInsideWord_carriesWordsTextElseTheSystems)
{
    struct Case {
        const char* what;
        fakeword::Failure failure;
        std::string description;
    };
    // The cases run from richest to poorest: an exception with Word's text, the same text supplied
    // only when asked for, an exception with no text but with an scode, and a call that fails
    // outright with no exception information at all.
    const Case cases[] = {
        {"Word's text",
         {DISP_E_EXCEPTION, L"Der Speicherort ist schreibgesch\u00FCtzt.", E_FAIL, false},
         "Der Speicherort ist schreibgesch\xC3\xBCtzt."},
        {"Word's text, filled in on demand",
         {DISP_E_EXCEPTION, L"This file is in use by another application or user.", E_FAIL, true},
         "This file is in use by another application or user."},
        {"no text: the scode's",
         {DISP_E_EXCEPTION, L"", E_ACCESSDENIED, false},
         systemText(E_ACCESSDENIED)},
        {"a failed call: the HRESULT's",
         {HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), L"", S_OK, false},
         systemText(HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // rfind at position 0 tests for a prefix; this requires the expected text to be a real
        // system message.
        ASSERT_NE(c.description.rfind("Error 0x", 0), 0u) << "the system has a text for this";
        fakeword::State state;
        state.failures[L"SaveAs"] = c.failure;
        WordEngine engine = engineOver(state);
        auto application = engine.create();
        auto opened = application->open("C:\\a.doc");
        try {
            opened->saveAs("C:\\a.dot", TemplateFormat::Dot);
            ADD_FAILURE() << "saveAs did not throw";
        } catch (const OfficeError& e) {
            // Word's wide text must come through as UTF-8, matching the narrow literal byte for
            // byte.
            EXPECT_EQ(std::string(e.what()), c.description);
        }
    }
}

TEST(WordEngine, openFailure_reachesTheCallerAndLeaksNothing)
{
    fakeword::State state;
    state.failures[L"Open"] = {
        DISP_E_EXCEPTION, L"Word experienced an error trying to open the file.", E_FAIL, false};
    WordEngine engine = engineOver(state);
    {
        auto application = engine.create();
        // quit must still work on the same application after open has thrown.
        EXPECT_THROW(application->open("C:\\damaged.doc"), OfficeError);
        application->quit();
    }
    // Documents is still released after Open fails. No document is released because none was
    // returned.
    const std::vector<std::string> expected = {
        "create",    "put AutomationSecurity", "put DisplayAlerts", "get Documents",
        "call Open", "release Documents",      "call Quit",         "release Application"};
    EXPECT_EQ(state.events, expected);
}

TEST(WordEngine, macroSecurityRefused_opensNothing)
{
    // A Word that cannot be told to keep macros off must not open the document.
    fakeword::State state;
    // Creation succeeds even though security is refused; the refusal surfaces from open, and the
    // loop below proves Open was never invoked.
    state.failures[L"AutomationSecurity"] = {DISP_E_MEMBERNOTFOUND, L"", S_OK, false};
    WordEngine engine = engineOver(state);
    auto application = engine.create();
    EXPECT_THROW(application->open("C:\\a.doc"), OfficeError);
    for (const Call& call : state.calls)
        EXPECT_NE(call.member, L"Open");
}

TEST(WordEngine, runningInstance_answersItsDefaultPropertyAndIsNeverQuit)
{
    fakeword::State state;
    state.defaultValue = L"Microsoft Word";
    WordEngine engine = engineOver(state);
    // productName makes no call on the fake: the only property read in the log comes from
    // running->name().
    EXPECT_EQ(engine.productName(), "Microsoft Word");
    {
        auto running = engine.getRunning();
        EXPECT_EQ(running->name(), "Microsoft Word");
    }
    // "(0)" is the default member, DISPID_VALUE, read as a plain property get.
    const Call& value = onlyCall(state, L"(0)");
    EXPECT_EQ(value.flags, DISPATCH_PROPERTYGET);
    EXPECT_TRUE(value.arguments.empty());
    // There is no "call Quit": releasing a running instance only releases it.
    const std::vector<std::string> expected = {"create", "get (0)", "release Application"};
    EXPECT_EQ(state.events, expected);
}

TEST(WordEngine, wordThatHasGoneAway_everyOperationThrowsWithADescription)
{
    fakeword::State state;
    WordEngine engine = engineOver(state);
    auto application = engine.create();
    auto opened = application->open("C:\\a.doc");
    // What COM answers once Word's process has ended.
    state.everyCallFails = HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE);
    const std::string description = systemText(state.everyCallFails);
    ASSERT_NE(description.rfind("Error 0x", 0), 0u);
    // Each operation must throw an OfficeError carrying the system text; returning normally
    // records a failure.
    auto expectDescription = [&](auto operation) {
        try {
            operation();
            ADD_FAILURE() << "did not throw";
        } catch (const OfficeError& e) {
            EXPECT_EQ(std::string(e.what()), description);
        }
    };
    expectDescription([&] { application->open("C:\\b.doc"); });
    expectDescription([&] { opened->saveAs("C:\\a.dot", TemplateFormat::Dotx); });
    expectDescription([&] { application->quit(); });
    expectDescription([&] { application->name(); });
}

TEST(WordEngine, busyWordIsRetriedForABoundedTime)
{
    // In COM's contract for RetryRejectedCall, -1 cancels the call, 0 to 99 retries at once, and
    // 100 or more waits that many milliseconds first. With a bound of 1000, elapsed times 0 and
    // 999 keep retrying, 1000 gives up, and an outright rejection gives up at once.
    IMessageFilter* filter = word::newBusyRetryFilter(1000);
    // Below 100 would mean "at once"; the pause lets a busy Word finish.
    EXPECT_GE(filter->RetryRejectedCall(nullptr, 0, SERVERCALL_RETRYLATER), 100u);
    EXPECT_GE(filter->RetryRejectedCall(nullptr, 999, SERVERCALL_RETRYLATER), 100u);
    EXPECT_EQ(filter->RetryRejectedCall(nullptr, 1000, SERVERCALL_RETRYLATER),
              static_cast<DWORD>(-1));
    EXPECT_EQ(filter->RetryRejectedCall(nullptr, 0, SERVERCALL_REJECTED), static_cast<DWORD>(-1));
    // The test owns the one reference the filter was returned with.
    filter->Release();
}

TEST(WordEngine, busyRetryFilter_isInPlaceExactlyWhileWordIsHeld)
{
    // COM offers no read-only query. The first call unregisters and returns the current filter;
    // the second registers it again, and the reference returned by the first call is then
    // released.
    auto registered = [] {
        IMessageFilter* current = nullptr;
        // Reading the registration means replacing it; put it straight back.
        CoRegisterMessageFilter(nullptr, &current);
        IMessageFilter* none = nullptr;
        CoRegisterMessageFilter(current, &none);
        const bool any = current != nullptr;
        if (current)
            current->Release();
        return any;
    };
    // Message filters can only be registered in a single-threaded apartment. S_OK also shows that
    // this thread had no apartment yet.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_FALSE(registered());
    {
        fakeword::State state;
        WordEngine engine = engineOver(state);
        auto application = engine.create();
        EXPECT_TRUE(registered());
        // A running instance taken and released while the created one is still held must not
        // remove the filter; the filter goes only when the last holder is gone.
        auto running = engine.getRunning();
        running.reset();
        EXPECT_TRUE(registered()) << "a nested release must not take the filter away";
    }
    EXPECT_FALSE(registered());
    CoUninitialize();
}

bool wordIsRegistered()
{
    CLSID clsid{};
    // The ProgID resolves only where Word's class is registered, which is how the tests decide to
    // skip.
    return SUCCEEDED(CLSIDFromProgID(L"Word.Application", &clsid));
}

TEST(WordEngine, noWordInstalled_createAndGetRunningFailWithTheSystemsText)
{
    if (wordIsRegistered())
        GTEST_SKIP() << "Word is installed here";
    // The operations that reach for Word without an object in hand; everything else needs
    // one of these first. CLSIDFromProgID cannot resolve the class name.
    WordEngine engine;
    // Without a fallback, the factory's engine still reports Word as its product.
    const std::unique_ptr<OfficeEngine> factoryMade = makeWordEngine();
    EXPECT_EQ(factoryMade->productName(), "Microsoft Word");
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"create", [&] { engine.create(); }},
        {"get running", [&] { engine.getRunning(); }},
        {"create through the factory", [&] { factoryMade->create(); }},
    };
    for (const auto& [what, operation] : operations) {
        SCOPED_TRACE(what);
        try {
            operation();
            ADD_FAILURE() << "reached a Word on a machine without Word";
        } catch (const OfficeError& e) {
            // CO_E_CLASSSTRING is the error CLSIDFromProgID gives for an unregistered ProgID, so
            // every path must pass its system text through unchanged.
            EXPECT_EQ(std::string(e.what()), systemText(CO_E_CLASSSTRING));
        }
    }
}

// Stands in for the LibreOffice engine: counts creations, fails on request.
class StubEngine : public OfficeEngine {
public:
    // creates refers to the caller's counter, so the count can still be read after the stub is
    // moved into another engine; the counter must outlive the stub.
    StubEngine(std::string product, bool works, int& creates)
        : m_product(std::move(product)), m_works(works), m_creates(creates)
    {
    }
    std::unique_ptr<OfficeApplication> create() override
    {
        // A failed attempt counts as well, so the tests can see how often Word was tried.
        ++m_creates;
        if (!m_works)
            throw OfficeError(m_product + " cannot be started");
        return std::make_unique<Application>(m_product);
    }
    // getRunning neither counts nor fails, which lets the tests check which engine answers after
    // creation.
    std::unique_ptr<OfficeApplication> getRunning() override
    {
        return std::make_unique<Application>(m_product);
    }
    std::string productName() const override { return m_product; }

private:
    struct Application : OfficeApplication {
        explicit Application(std::string product) : m_product(std::move(product)) {}
        std::unique_ptr<OfficeDocument> open(const std::string&) override
        {
            throw OfficeError("not in this test");
        }
        void quit() override {}
        std::string name() override { return m_product; }
        std::string m_product;
    };
    std::string m_product;
    bool m_works;
    int& m_creates;
};

TEST(WordOrFallbackEngine, wordFirst_fallbackOnlyOnceWordCannotBeCreated)
{
    struct Case {
        const char* what;
        bool wordWorks;
        bool fallbackWorks;
        std::string served;      // name of the first created instance; empty: creation fails
        int wordCreatesAfterTwo; // Word is not tried again once the fallback serves
    };
    // With no Word, Word is tried once and the fallback then serves both creations. When neither
    // works, Word is tried both times and its own error is the one reported, so a failing fallback
    // is not remembered.
    const Case cases[] = {
        {"Word works", true, true, "Microsoft Word", 2},
        {"no Word, LibreOffice", false, true, "LibreOffice", 1},
        {"neither", false, false, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int wordCreates = 0;
        int fallbackCreates = 0;
        WordOrFallbackEngine engine(
            std::make_unique<StubEngine>("Microsoft Word", c.wordWorks, wordCreates),
            std::make_unique<StubEngine>("LibreOffice", c.fallbackWorks, fallbackCreates));
        // Before any creation the engine presents itself as Word.
        EXPECT_EQ(engine.productName(), "Microsoft Word");
        for (int i = 0; i < 2; ++i) {
            try {
                EXPECT_EQ(engine.create()->name(), c.served);
            } catch (const OfficeError& e) {
                EXPECT_TRUE(c.served.empty());
                EXPECT_EQ(std::string(e.what()), "Microsoft Word cannot be started");
            }
        }
        EXPECT_EQ(wordCreates, c.wordCreatesAfterTwo);
        if (!c.served.empty()) {
            // Once an instance is served, productName and getRunning follow the engine that served
            // it.
            EXPECT_EQ(engine.productName(), c.served);
            EXPECT_EQ(engine.getRunning()->name(), c.served);
        }
    }
}

TEST(WordOrFallbackEngine, noWordInstalled_theFallbackServes)
{
    if (wordIsRegistered())
        GTEST_SKIP() << "Word is installed here";
    int creates = 0;
    // On a machine without Word the factory's engine must hand creation to the supplied fallback.
    auto engine = makeWordEngine(std::make_unique<StubEngine>("LibreOffice", true, creates));
    EXPECT_EQ(engine->create()->name(), "LibreOffice");
    EXPECT_EQ(engine->productName(), "LibreOffice");
}

// Only where Word is installed: one real conversion of each format. Under Wine this is skipped.
TEST(RealWord, convertsADocumentToBothTemplateFormats)
{
    if (!wordIsRegistered())
        GTEST_SKIP() << "no Word here";
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // The process id in the folder name keeps concurrent runs apart; CreateDirectoryW fails if the
    // folder already exists, which stops the test.
    const std::string folder =
        win::narrow(base) + "quillore-word-" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(win::widen(folder).c_str(), nullptr));
    // The non-ASCII name checks that paths survive the trip to real Word.
    const std::string document = folder + "\\report \xC3\xA9t\xC3\xA9.rtf";
    {
        const HANDLE file = CreateFileW(win::widen(document).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const char rtf[] = "{\\rtf1\\ansi Quillore test document.\\par}";
        DWORD written = 0;
        // sizeof counts the terminating null, which is not written.
        WriteFile(file, rtf, sizeof rtf - 1, &written, nullptr);
        CloseHandle(file);
    }
    // Returns an empty string when the file cannot be opened and fewer than four bytes for a short
    // file, so in both cases the comparison with the magic fails.
    auto firstBytes = [](const std::string& path) {
        std::string bytes(4, '\0');
        const HANDLE file = CreateFileW(win::widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return std::string();
        DWORD read = 0;
        ReadFile(file, bytes.data(), 4, &read, nullptr);
        CloseHandle(file);
        bytes.resize(read);
        return bytes;
    };
    // A default-constructed engine reaches the real, registered Word.
    WordEngine engine;
    const std::pair<TemplateFormat, std::string> outputs[] = {
        {TemplateFormat::Dot, std::string("\xD0\xCF\x11\xE0", 4)}, // compound file
        {TemplateFormat::Dotx, std::string("PK\x03\x04", 4)},      // OOXML package
    };
    for (const auto& [format, magic] : outputs) {
        const std::string output =
            folder + (format == TemplateFormat::Dot ? "\\report.dot" : "\\report.dotx");
        convertOnce(engine, document, output, format);
        EXPECT_EQ(firstBytes(output), magic);
        // Each output is deleted so the folder is empty when it is removed below.
        DeleteFileW(win::widen(output).c_str());
    }
    DeleteFileW(win::widen(document).c_str());
    RemoveDirectoryW(win::widen(folder).c_str());
}

} // namespace
