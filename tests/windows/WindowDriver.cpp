// Drives the real quillore.exe and quillore-cli.exe as a user would, with the stand-in for Word
// (quillore_fake_word.exe) registered as "Word.Application":
//   1. Word missing: the start-up message, and the program ends after OK without its window;
//   2. the samples (with a damaged document among them) converted to Dot, then to Dotx: the
//      templates' bytes show which went natively and which through Word with which format, the
//      damaged one gets its error report and no template;
//   3. Word running when Start is pressed: the question, and No converts nothing;
//   4. quillore-cli.exe convert on a folder, to Dot and to Dotx, natively and through Word.
// The window is clicked at its design positions; a message box's text is read with Ctrl+C,
// which a Qt message box on Windows answers by putting its title, text and buttons on the
// clipboard.
//
// Usage: quillore_window_driver session <program folder> <fake Word exe> <work folder>
//        quillore_window_driver caption <quillore.exe> <fake Word exe>
// The program folder holds quillore.exe and quillore-cli.exe as installed. Its Samples\ must hold
// the samples and a document named "Broken.rtf", and no "Snapshot" setting may exist yet (a fresh
// Windows user). Exits 0 when every check passed.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const wchar_t* const FakeWordClass = L"{6B1D5E32-8F4C-4A5B-9C61-2D7E0F3A9B14}";

int g_failures = 0;

void log(const std::wstring& text)
{
    std::fwprintf(stdout, L"%ls\n", text.c_str());
    std::fflush(stdout);
}

void check(bool condition, const std::wstring& what)
{
    log((condition ? L"ok:     " : L"FAILED: ") + what);
    if (!condition)
        ++g_failures;
}

// A step that cannot go on without its result.
void require(bool condition, const std::wstring& what)
{
    check(condition, what);
    if (!condition)
        throw std::runtime_error("a required step failed");
}

bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() > end)
            return false;
        Sleep(100);
    }
    return true;
}

std::wstring readFile(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return L"(missing)";
    std::string bytes(4096, '\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    std::wstring text;
    for (unsigned char c : bytes)
        text += static_cast<wchar_t>(c); // bytes as Latin-1: enough to compare and show
    return text;
}

bool exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring quote(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

// What a template's bytes say about who wrote it.
const std::wstring compoundFile = std::wstring(L"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
const std::wstring zipPackage = L"PK\x03\x04";
std::wstring throughWord(int format, const std::wstring& document)
{
    return L"Saved by the stand-in for Word: FileFormat " + std::to_wstring(format) + L", from " +
           document + L"\r\n";
}

void checkNative(const std::wstring& path, const std::wstring& magic)
{
    check(readFile(path).rfind(magic, 0) == 0, L"written natively: " + path + L" (" +
                                                   std::to_wstring(readFile(path).size()) +
                                                   L" bytes read)");
}

void checkThroughWord(const std::wstring& path, int format, const std::wstring& document)
{
    const std::wstring text = readFile(path);
    check(text == throughWord(format, document), L"written through Word: " + path + L": " + text);
}

// Word's class, registered for the machine as the stand-in (the test prefix is the machine).
void registerFakeWord(const std::wstring& server)
{
    HKEY key = nullptr;
    auto setDefault = [&](const std::wstring& path, const std::wstring& value) {
        require(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                &key, nullptr) == ERROR_SUCCESS,
                L"registry key " + path);
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    };
    setDefault(L"Software\\Classes\\Word.Application\\CLSID", FakeWordClass);
    setDefault(std::wstring(L"Software\\Classes\\CLSID\\") + FakeWordClass, L"Microsoft Word");
    setDefault(std::wstring(L"Software\\Classes\\CLSID\\") + FakeWordClass + L"\\LocalServer32",
               quote(server));
    setDefault(std::wstring(L"Software\\Classes\\CLSID\\") + FakeWordClass + L"\\ProgID",
               L"Word.Application");
}

void unregisterFakeWord()
{
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Word.Application");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE,
                   (std::wstring(L"Software\\Classes\\CLSID\\") + FakeWordClass).c_str());
}

class Process {
public:
    Process(const std::wstring& exe, const std::wstring& arguments, const std::wstring& folder)
    {
        std::wstring commandLine = quote(exe) + (arguments.empty() ? L"" : L" " + arguments);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        require(CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               folder.c_str(), &startup, &m_info) != 0,
                L"started " + commandLine);
    }
    ~Process()
    {
        if (!finished(0))
            TerminateProcess(m_info.hProcess, 99);
        CloseHandle(m_info.hThread);
        CloseHandle(m_info.hProcess);
    }
    bool finished(DWORD timeoutMs) const
    {
        return WaitForSingleObject(m_info.hProcess, timeoutMs) == WAIT_OBJECT_0;
    }
    DWORD exitCode() const
    {
        DWORD code = 0;
        GetExitCodeProcess(m_info.hProcess, &code);
        return code;
    }
    DWORD id() const { return m_info.dwProcessId; }
    DWORD threadId() const { return m_info.dwThreadId; }

private:
    PROCESS_INFORMATION m_info{};
};

struct Found {
    DWORD process;
    std::vector<HWND> windows;
};

// The process's visible top-level windows that have a caption (tooltips have none).
std::vector<HWND> windowsOf(DWORD process)
{
    Found found{process, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* f = reinterpret_cast<Found*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == f->process && IsWindowVisible(window) && GetWindowTextLengthW(window) > 0)
                f->windows.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

std::wstring captionOf(HWND window)
{
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

void sendKeys(std::vector<WORD> keys)
{
    std::vector<INPUT> input;
    for (WORD key : keys) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        input.push_back(down);
    }
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        INPUT up{};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = *key;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        input.push_back(up);
    }
    SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

std::wstring clipboardText()
{
    std::wstring text;
    if (!OpenClipboard(nullptr))
        return text;
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void emptyClipboard()
{
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

class Window {
public:
    explicit Window(const Process& program) : m_program(program) {}

    // The main window: the process's window with the program's caption.
    bool waitForMain(DWORD timeoutMs)
    {
        return waitUntil(
            [&] {
                for (HWND w : windowsOf(m_program.id()))
                    if (captionOf(w) == L"Quillore") {
                        RECT client{};
                        GetClientRect(w, &client);
                        if (client.right >= 500 && client.bottom >= 350) {
                            m_main = w;
                            return true;
                        }
                    }
                return false;
            },
            timeoutMs);
    }

    // A message box of the program: any other captioned window; nullptr after the timeout.
    HWND waitForBox(DWORD timeoutMs)
    {
        HWND box = nullptr;
        waitUntil(
            [&] {
                for (HWND w : windowsOf(m_program.id()))
                    if (w != m_main) {
                        box = w;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return box;
    }

    // The box's text, read with Ctrl+C.
    std::wstring textOf(HWND box)
    {
        std::wstring text;
        for (int attempt = 0; attempt < 5 && text.empty(); ++attempt) {
            emptyClipboard();
            SetForegroundWindow(box);
            Sleep(300);
            sendKeys({VK_CONTROL, 'C'});
            waitUntil([&] { return !(text = clipboardText()).empty(); }, 3000);
        }
        return text;
    }

    // Reads the next box, checks that it says `expected`, and answers it with `key`.
    void answerBox(const std::wstring& expected, WORD key, DWORD timeoutMs = 120000)
    {
        const HWND box = waitForBox(timeoutMs);
        require(box != nullptr, L"a message box appears, saying: " + expected);
        const std::wstring text = textOf(box);
        check(text.find(expected) != std::wstring::npos,
              L"the box says \"" + expected + L"\"; it reads:\n" + text);
        SetForegroundWindow(box);
        Sleep(200);
        sendKeys({key});
        require(waitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 10000),
                L"the box closes");
    }

    void click(int leftTwips, int topTwips, int widthTwips, int heightTwips)
    {
        POINT point{(leftTwips + widthTwips / 2) / 15, (topTwips + heightTwips / 2) / 15};
        ClientToScreen(m_main, &point);
        SetForegroundWindow(m_main);
        Sleep(200);
        SetCursorPos(point.x, point.y);
        Sleep(200);
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_MOUSE;
        input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, input, sizeof(INPUT));
        Sleep(300);
    }

    HWND main() const { return m_main; }

private:
    const Process& m_program;
    HWND m_main = nullptr;
};

// The controls' design positions (twips), from the window's layout.
void clickLoadSamples(Window& w)
{
    w.click(4080, 3260, 3840, 405);
}
void clickStart(Window& w)
{
    w.click(120, 4890, 7800, 405);
}
void clickSaveAsDotx(Window& w)
{
    w.click(120 + 240, 3750 + 650, 1335, 255);
}

const wchar_t* const SampleNames[] = {L"Invoice.odt", L"Letter.docx", L"Meeting Agenda.rtf",
                                      L"Memo.doc", L"Press Release.doc"};

std::wstring withExtension(const std::wstring& name, const std::wstring& extension)
{
    return name.substr(0, name.rfind(L'.')) + extension;
}

void checkTemplates(const std::wstring& folder, bool dotx)
{
    for (const wchar_t* sample : SampleNames) {
        const std::wstring document = folder + L"\\" + sample;
        const std::wstring target = withExtension(document, dotx ? L".dotx" : L".dot");
        const std::wstring extension = document.substr(document.rfind(L'.'));
        if (!dotx && extension == L".doc")
            checkNative(target, compoundFile);
        else if (dotx && extension == L".docx")
            checkNative(target, zipPackage);
        else
            checkThroughWord(target, dotx ? 14 : 1, document);
    }
}

void wordMissing(const std::wstring& programFolder)
{
    log(L"-- Word missing");
    unregisterFakeWord();
    Process program(programFolder + L"\\quillore.exe", L"", programFolder);
    Window window(program);
    window.answerBox(L"Error 842001. A normal instance of Word could not be created.", VK_RETURN);
    check(program.finished(20000), L"the program ends after OK");
    check(!window.waitForMain(0), L"the main window never appeared");
}

void convertInWindow(const std::wstring& programFolder, const std::wstring& fakeWord)
{
    log(L"-- The samples through the window, with Word");
    registerFakeWord(fakeWord);
    const std::wstring samplesFolder = programFolder + L"\\Samples";
    Process program(programFolder + L"\\quillore.exe", L"", programFolder);
    Window window(program);
    require(window.waitForMain(120000), L"the main window appears");
    require(window.waitForBox(2000) == nullptr, L"no message at start-up");

    clickLoadSamples(window);
    window.answerBox(L"Would you like this software to open the folder", VK_ESCAPE);

    log(L"-- Save As Dot (chosen at start)");
    clickStart(window);
    window.answerBox(L"Word experienced an error trying to open the file.", VK_RETURN);
    // The window reports what follows from it too, as it always has: no document to save.
    window.answerBox(L"Object variable or With block variable not set", VK_RETURN);
    window.answerBox(L"Done.", VK_RETURN, 300000);
    checkTemplates(samplesFolder, false);
    check(!exists(samplesFolder + L"\\Broken.dot"), L"no template for the damaged document");

    log(L"-- Save As Dotx");
    clickSaveAsDotx(window);
    clickStart(window);
    window.answerBox(L"Word experienced an error trying to open the file.", VK_RETURN);
    // The window reports what follows from it too, as it always has: no document to save.
    window.answerBox(L"Object variable or With block variable not set", VK_RETURN);
    window.answerBox(L"Done.", VK_RETURN, 300000);
    checkTemplates(samplesFolder, true);
    check(!exists(samplesFolder + L"\\Broken.dotx"), L"no template for the damaged document");

    log(L"-- Word already running when Start is pressed");
    const std::wstring again = samplesFolder + L"\\Invoice.dotx";
    DeleteFileW(again.c_str());
    {
        Process running(fakeWord, L"/running", programFolder);
        Sleep(3000);
        clickStart(window);
        window.answerBox(L"Word may be open. It is recommended that you close Word first.",
                         VK_ESCAPE);
        check(window.waitForBox(5000) == nullptr, L"No: nothing more is shown");
        check(!exists(again), L"No: nothing is converted");
        PostThreadMessageW(running.threadId(), WM_QUIT, 0, 0);
        check(running.finished(20000), L"the running Word stand-in ends");
    }

    PostMessageW(window.main(), WM_CLOSE, 0, 0);
    check(program.finished(20000), L"closing the window ends the program");
}

void copyDocuments(const std::wstring& from, const std::wstring& to)
{
    CreateDirectoryW(to.c_str(), nullptr);
    for (const wchar_t* sample : SampleNames)
        CopyFileW((from + L"\\" + sample).c_str(), (to + L"\\" + sample).c_str(), FALSE);
}

void convertWithCli(const std::wstring& programFolder, const std::wstring& fakeWord,
                    const std::wstring& workFolder)
{
    log(L"-- quillore-cli.exe convert on a folder, with Word");
    registerFakeWord(fakeWord);
    for (bool dotx : {false, true}) {
        const std::wstring folder = workFolder + (dotx ? L"\\cli-dotx" : L"\\cli-dot");
        copyDocuments(programFolder + L"\\Samples", folder);
        Process cli(programFolder + L"\\quillore-cli.exe",
                    std::wstring(L"convert --to ") + (dotx ? L"dotx " : L"dot ") + quote(folder),
                    programFolder);
        require(cli.finished(300000), L"quillore-cli.exe ends");
        check(cli.exitCode() == 0,
              L"quillore-cli.exe exits with 0, not " + std::to_wstring(cli.exitCode()));
        checkTemplates(folder, dotx);
    }
}

// The installed window: it starts (with Word there), shows its caption and ends when closed.
void startsWithCaption(const std::wstring& exe, const std::wstring& fakeWord)
{
    log(L"-- The installed program starts");
    registerFakeWord(fakeWord);
    const std::wstring folder = exe.substr(0, exe.rfind(L'\\'));
    Process program(exe, L"", folder);
    Window window(program);
    require(window.waitForMain(120000), L"the window appears with the caption \"Quillore\"");
    PostMessageW(window.main(), WM_CLOSE, 0, 0);
    check(program.finished(20000), L"closing the window ends the program");
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (!((mode == L"session" && argc == 5) || (mode == L"caption" && argc == 4))) {
        log(L"usage: quillore_window_driver session <program folder> <fake Word exe> <work "
            L"folder>");
        log(L"       quillore_window_driver caption <quillore.exe> <fake Word exe>");
        return 2;
    }
    try {
        if (mode == L"session") {
            wordMissing(argv[2]);
            convertInWindow(argv[2], argv[3]);
            convertWithCli(argv[2], argv[3], argv[4]);
        } else {
            startsWithCaption(argv[2], argv[3]);
        }
    } catch (const std::exception&) {
        log(L"stopped: a step that the rest needs failed");
        ++g_failures;
    }
    unregisterFakeWord();
    log(g_failures == 0 ? L"all checks passed" : std::to_wstring(g_failures) + L" checks failed");
    return g_failures == 0 ? 0 : 1;
}
