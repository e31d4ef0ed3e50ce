// The stand-in for Word run as a real COM local server, so that the real programs take their Word
// paths end to end: registered as "Word.Application" (in a private Wine prefix or a test
// machine), it is what they start, use and quit.
//
//   quillore_fake_word.exe -Embedding   started by COM: serves application objects until the
//                                        last one is released
//   quillore_fake_word.exe /running     registers an application as the running Word and keeps
//                                        it there until the thread gets WM_QUIT
//
// Documents.Open fails, as Word does for a damaged file, for a name that contains "broken";
// Document.SaveAs writes a short text naming the format and the document opened, so that a test
// can tell a template written through Word from one written natively.

#include "FakeWord.h"

#include "platform/WinFiles_win.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

namespace {

// {6B1D5E32-8F4C-4A5B-9C61-2D7E0F3A9B14}: the stand-in's own class; a test registers it under
// Word's ProgID.
const CLSID FakeWordClass = {
    0x6b1d5e32, 0x8f4c, 0x4a5b, {0x9c, 0x61, 0x2d, 0x7e, 0x0f, 0x3a, 0x9b, 0x14}};

const wchar_t* const DamagedDescription =
    L"Word experienced an error trying to open the file. The document may be damaged.";

std::wstring lower(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

// The argument a member was given by name, or at its position (0 = first) when passed without.
const fakeword::Argument* argument(const fakeword::Call& call, const wchar_t* name, size_t position)
{
    if (!call.namedArguments.empty()) {
        for (size_t i = 0; i < call.namedArguments.size() && i < call.arguments.size(); ++i)
            if (lower(call.namedArguments[i]) == lower(name))
                return &call.arguments[i];
        return nullptr;
    }
    if (position >= call.arguments.size())
        return nullptr;
    return &call.arguments[call.arguments.size() - 1 - position];
}

void writeFile(const std::wstring& path, const std::string& text)
{
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// One application object's world: what it opened, and how its calls are answered.
struct Instance {
    fakeword::State state;
    std::wstring opened;

    Instance()
    {
        state.onCall = [this](const fakeword::Call& call) {
            if (call.object == "Documents" && call.member == L"Open") {
                const fakeword::Argument* name = argument(call, L"FileName", 0);
                opened = name ? name->text : std::wstring();
                if (lower(opened).find(L"broken") != std::wstring::npos)
                    state.failures[L"Open"] = {DISP_E_EXCEPTION, DamagedDescription,
                                               static_cast<HRESULT>(0x800a1472), false};
                else
                    state.failures.erase(L"Open");
            } else if (call.object == "Document" && call.member == L"SaveAs") {
                const fakeword::Argument* name = argument(call, L"FileName", 0);
                const fakeword::Argument* format = argument(call, L"FileFormat", 1);
                if (name)
                    writeFile(name->text, "Saved by the stand-in for Word: FileFormat " +
                                              std::to_string(format ? format->number : -1) +
                                              ", from " + quillore::win::narrow(opened) + "\r\n");
            }
        };
    }
    bool released() const
    {
        return std::find(state.events.begin(), state.events.end(), "release Application") !=
               state.events.end();
    }
};

std::vector<Instance*> g_instances;

class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* instance = new Instance; // kept until the process ends, like its log
        g_instances.push_back(instance);
        IDispatch* application = fakeword::newApplication(instance->state);
        const HRESULT hr = application->QueryInterface(riid, object);
        application->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

bool allReleased()
{
    return std::all_of(g_instances.begin(), g_instances.end(),
                       [](const Instance* i) { return i->released(); });
}

int serve()
{
    Factory factory;
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(FakeWordClass, &factory, CLSCTX_LOCAL_SERVER,
                                     REGCLS_MULTIPLEUSE, &cookie)))
        return 1;
    // Served until every object handed out is gone and nobody asked for another for a while.
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, nullptr);
    ULONGLONG idleSince = GetTickCount64();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
        if (g_instances.empty() || !allReleased()) {
            idleSince = GetTickCount64();
        } else if (GetTickCount64() - idleSince > 3000) {
            break;
        }
    }
    KillTimer(nullptr, timer);
    CoRevokeClassObject(cookie);
    return 0;
}

int runAsRunningWord()
{
    auto* instance = new Instance;
    IDispatch* application = fakeword::newApplication(instance->state);
    DWORD cookie = 0;
    if (FAILED(RegisterActiveObject(application, FakeWordClass, ACTIVEOBJECT_STRONG, &cookie)))
        return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    RevokeActiveObject(cookie, nullptr);
    application->Release();
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    const std::wstring mode = argc > 1 ? lower(argv[1]) : std::wstring();
    int result = 2;
    if (mode == L"-embedding" || mode == L"/embedding")
        result = serve();
    else if (mode == L"/running")
        result = runAsRunningWord();
    CoUninitialize();
    return result;
}
