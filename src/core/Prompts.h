#pragma once

#include <QString>
#include <QStringList>

namespace quillore {

// Message box styles and answers, with the values the classic message box uses. A style is
// a set of buttons, optionally combined with an icon.
enum class MessageBoxStyle : int {
    OkOnly = 0,
    YesNo = 4,
    Exclamation = 48,
    OkOnlyExclamation = OkOnly | Exclamation,
};

constexpr MessageBoxStyle operator|(MessageBoxStyle a, MessageBoxStyle b)
{
    return static_cast<MessageBoxStyle>(static_cast<int>(a) | static_cast<int>(b));
}

// The buttons of the style (its low three bits).
constexpr MessageBoxStyle buttonsOf(MessageBoxStyle style)
{
    return static_cast<MessageBoxStyle>(static_cast<int>(style) & 7);
}

constexpr bool hasExclamation(MessageBoxStyle style)
{
    return (static_cast<int>(style) & 48) == 48;
}

enum class MessageBoxAnswer : int {
    Ok = 1,
    Yes = 6,
    No = 7,
};

struct FileDialogRequest {
    QString title;
    QString filter; // "Name (*.a)|*.a|Other (*.*)|*.*"; the first entry is active
    int flags = 0;
    int maxFileSize = 30000; // characters the returned names may take
};

// Every modal interaction and every hand-over to the desktop goes through here, so that the
// tests can answer the dialogs and record what the user would have seen.
class Prompts {
public:
    virtual ~Prompts() = default;

    // A message box; returns the button pressed.
    virtual MessageBoxAnswer messageBox(const QString& text, MessageBoxStyle style,
                                        const QString& caption) = 0;

    // The one-line input box; returns the empty text when cancelled.
    virtual QString inputBox(const QString& prompt, const QString& title,
                             const QString& defaultText) = 0;

    // The file-open dialog. The result has the classic shape: "" on cancel, one full path,
    // or the folder followed by the chosen names, every part separated by one NUL; a chosen
    // file outside that folder is named by its full path.
    // Throws AppError(errnum::FileNameBufferTooSmall) when the names do not fit.
    virtual QString openFileDialog(const FileDialogRequest& request) = 0;

    // The folder browser; returns the chosen folder or "" when cancelled.
    virtual QString browseForFolder(const QString& title, const QString& initialFolder) = 0;

    // Hand an address or a folder to the desktop; the result is not reported.
    virtual void openUrl(const QString& url) = 0;
    virtual void openFolder(const QString& path) = 0;
};

// The prompts the program uses; the Qt ones in the program, a scripted double in tests.
Prompts& prompts();
void setPrompts(Prompts* prompts);

// Joins a file dialog's chosen files into the classic result shape (see openFileDialog).
// Throws AppError(errnum::FileNameBufferTooSmall) when the result exceeds maxFileSize.
QString joinFileDialogResult(const QStringList& files, int maxFileSize);

} // namespace quillore
