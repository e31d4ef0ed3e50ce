/*
 * Checks the win:: file helpers against the real file system: existence and folder tests for wide
 * and UTF-8 paths, raw attribute values, the error thrown when attributes cannot be read, the text
 * systemMessage gives for a code, and that fileExists leaves no handle open. Each test builds its
 * files inside a TempFolder, which creates a uniquely named folder under the system temporary
 * folder and deletes it with all its contents when the test ends. The writeFile helper makes each
 * file with fixed contents and the attribute set a test asks for.
 */
#include "platform/WinFiles_win.h"

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

using namespace quillore;

namespace {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        // Process id plus tick count keeps the folders of parallel runs apart; the result of
        // GetTempPathW already ends with a backslash, so the name is appended directly.
        m_path = std::wstring(base) + L"quillore-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(GetTickCount64());
        // CreateDirectoryW fails when the name is taken, so a collision throws instead of reusing
        // an old folder.
        if (!CreateDirectoryW(m_path.c_str(), nullptr))
            throw std::runtime_error("cannot create a temporary folder");
    }
    ~TempFolder() { removeTree(m_path); }
    // Joins with a backslash: temp / L"Sub.doc" gives the temporary folder's path followed by
    // "\Sub.doc".
    std::wstring operator/(const std::wstring& name) const { return m_path + L"\\" + name; }
    const std::wstring& path() const { return m_path; }

private:
    static void removeTree(const std::wstring& folder)
    {
        WIN32_FIND_DATAW entry;
        const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = entry.cFileName;
                // Skipped, or the recursion would walk into the folder itself and its parent.
                if (name == L"." || name == L"..")
                    continue;
                const std::wstring full = folder + L"\\" + name;
                // DeleteFileW refuses read-only files, so attributes are reset first; this is what
                // lets readonly.doc be removed.
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    removeTree(full);
                else
                    DeleteFileW(full.c_str());
            } while (FindNextFileW(search, &entry));
            FindClose(search);
        }
        // RemoveDirectoryW removes only empty folders, which is why the contents go first.
        RemoveDirectoryW(folder.c_str());
    }
    std::wstring m_path;
};

void writeFile(const std::wstring& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL)
{
    // CREATE_NEW fails on an existing name, so a test cannot silently reuse a file.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "text", 4, &written, nullptr);
    CloseHandle(file);
    // SetFileAttributesW replaces the whole set, after the handle is closed, so the file ends with
    // exactly the given attributes.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes));
}

TEST(WinFiles, fileFolderAndMissingPath_areToldApart)
{
    TempFolder temp;
    writeFile(temp / L"report.doc");
    // A folder carrying a document's extension, so the name alone cannot decide between file and
    // folder.
    ASSERT_TRUE(CreateDirectoryW((temp / L"Sub.doc").c_str(), nullptr));
    // Beyond Windows-1252: the wide calls reach it where the ANSI ones could not.
    const std::wstring foreign = temp / L"\u041E\u0442\u0447\u0451\u0442 \u20AC.doc";
    writeFile(foreign);

    struct Case {
        std::wstring path;
        bool exists;
        bool folder;
    };
    // Neither an empty path nor one with characters Windows forbids may make the checks throw;
    // both count as neither file nor folder.
    const Case cases[] = {
        {temp / L"report.doc", true, false},
        {temp / L"REPORT.DOC", true, false}, // Windows names ignore case
        {foreign, true, false},
        {temp / L"Sub.doc", false, true},
        {temp.path(), false, true},
        {temp / L"missing.doc", false, false},
        {temp / L"missing\\report.doc", false, false},
        {L"", false, false},
        {temp / L"bad|name?.doc", false, false},
    };
    // Each path is asked both in wide form and as UTF-8, so the two overloads must agree,
    // including for the name outside Windows-1252.
    for (const Case& c : cases) {
        const std::string utf8 = win::narrow(c.path);
        SCOPED_TRACE(utf8);
        EXPECT_EQ(win::fileExists(c.path), c.exists);
        EXPECT_EQ(win::fileExists(utf8), c.exists);
        EXPECT_EQ(win::isFolder(c.path), c.folder);
        EXPECT_EQ(win::isFolder(utf8), c.folder);
    }
}

TEST(WinFiles, attributeValues_areWindowsOwn)
{
    TempFolder temp;
    writeFile(temp / L"hidden.doc", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    writeFile(temp / L"plain.doc", FILE_ATTRIBUTE_ARCHIVE);
    writeFile(temp / L"readonly.doc", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    ASSERT_TRUE(CreateDirectoryW((temp / L"folder").c_str(), nullptr));

    // Worked values: hidden 2 plus archive 32 gives 34; archive alone is 32; read-only 1 plus
    // archive 32 gives 33.
    EXPECT_EQ(win::fileAttributes(temp / L"hidden.doc"), 34u);
    EXPECT_EQ(win::fileAttributes(win::narrow(temp / L"plain.doc")), 32u);
    EXPECT_EQ(win::fileAttributes(temp / L"readonly.doc"), 33u);
    // Only the directory bit, 16, is tested, since a folder may carry other bits as well.
    EXPECT_TRUE(win::fileAttributes(temp / L"folder") & 16u);
    // A hidden file is a file all the same.
    EXPECT_TRUE(win::fileExists(temp / L"hidden.doc"));
    EXPECT_FALSE(win::isFolder(temp / L"hidden.doc"));
}

TEST(WinFiles, unreadableAttributes_throwWithTheSystemsCodeAndText)
{
    TempFolder temp;
    using Kind = win::FileAttributeError::Kind;
    struct Case {
        std::wstring path;
        DWORD code;
    };
    const Case cases[] = {
        {temp / L"missing.doc", ERROR_FILE_NOT_FOUND},
        {temp / L"missing\\inner", ERROR_PATH_NOT_FOUND},
        {temp / L"bad|name", ERROR_INVALID_NAME},
    };
    for (const auto& [path, code] : cases) {
        SCOPED_TRACE(win::narrow(path));
        try {
            win::fileAttributes(path);
            ADD_FAILURE() << "no error";
        } catch (const win::FileAttributeError& e) {
            EXPECT_EQ(e.code(), code);
            // All three codes, a missing file, a missing parent folder and an invalid name, count
            // as PathNotFound.
            EXPECT_EQ(e.kind(), Kind::PathNotFound);
            EXPECT_EQ(std::string(e.what()), win::systemMessage(code));
            // The message is the system's own text, so it must not be the "Error 0x" fallback that
            // systemMessage uses when the system has none.
            EXPECT_NE(std::string(e.what()).rfind("Error 0x", 0), 0u) << e.what();
        }
    }
}

TEST(WinFiles, deniedAccess_isToldFromAMissingPath)
{
    // Running as an administrator (or under Wine) leaves no path to deny, so the codes speak.
    using Kind = win::FileAttributeError::Kind;
    // The kind is derived from the code alone: a sharing violation counts as denied like access
    // denied, a bad network path as a missing path, and anything else, such as lack of memory, as
    // Other.
    EXPECT_EQ(win::FileAttributeError(ERROR_ACCESS_DENIED, "").kind(), Kind::PermissionDenied);
    EXPECT_EQ(win::FileAttributeError(ERROR_SHARING_VIOLATION, "").kind(), Kind::PermissionDenied);
    EXPECT_EQ(win::FileAttributeError(ERROR_BAD_NETPATH, "").kind(), Kind::PathNotFound);
    EXPECT_EQ(win::FileAttributeError(ERROR_NOT_ENOUGH_MEMORY, "").kind(), Kind::Other);
}

TEST(WinFiles, systemMessage_givesTheSystemsTextElseTheCode)
{
    const std::string notFound = win::systemMessage(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(notFound.empty());
    EXPECT_NE(notFound.rfind("Error 0x", 0), 0u) << notFound;
    // The system's message texts end with a line break; the one returned here must have it
    // removed.
    EXPECT_NE(notFound.back(), '\n');
    // ERROR_ACCESS_DENIED is 5 and HRESULT_FROM_WIN32 makes it 0x80070005; the wrapped and the
    // plain code must give the same text.
    EXPECT_EQ(
        win::systemMessage(static_cast<unsigned long>(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED))),
        win::systemMessage(ERROR_ACCESS_DENIED));
    // A code the system has no text for comes back as "Error 0x" followed by eight upper-case hex
    // digits.
    EXPECT_EQ(win::systemMessage(0xA0FF1234ul), "Error 0xA0FF1234");
}

TEST(WinFiles, fileExists_closesItsHandleAtOnce)
{
    TempFolder temp;
    const std::wstring path = temp / L"report.doc";
    writeFile(path);
    ASSERT_TRUE(win::fileExists(path));
    // An open handle, even one that shares, would keep an exclusive open from succeeding.
    const HANDLE exclusive = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Success of the exclusive open is the proof that fileExists closed its handle before
    // returning.
    EXPECT_NE(exclusive, INVALID_HANDLE_VALUE);
    if (exclusive != INVALID_HANDLE_VALUE)
        CloseHandle(exclusive);
    // Deleting the file confirms that nothing still holds it.
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

} // namespace
