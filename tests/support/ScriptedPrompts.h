#pragma once

#include <deque>
#include <variant>
#include <vector>

#include <QString>
#include <QStringList>

#include "support/QtPrinters.h"

#include "core/Prompts.h"

namespace quillore::test {

// One modal interaction as the user would have seen it.
struct PromptCall {
    enum Kind { Message, Input, FileDialog, BrowseFolder, OpenUrl, OpenFolder };
    Kind kind;
    QString text;    // message text, input prompt, dialog title, URL or folder
    QString caption; // message caption or input title
    MessageBoxStyle style = MessageBoxStyle::OkOnly; // message style
    QString defaultText;                             // input preset, initial folder
    FileDialogRequest request;                       // file dialog settings
};

// Records every call and answers from queues. A message box with no queued answer answers
// OK (for OK-only boxes) and fails the test for a Yes/No question; an input box, file
// dialog or folder browser with no queued answer fails the test.
class ScriptedPrompts : public Prompts {
public:
    ScriptedPrompts(); // installs itself as the program's prompts
    ~ScriptedPrompts() override;

    std::deque<MessageBoxAnswer> messageAnswers;
    std::deque<QString> inputAnswers;
    // A file dialog answers with a result text or throws an AppError with the given number.
    std::deque<std::variant<QString, int>> fileDialogAnswers;
    std::deque<QString> folderAnswers;

    std::vector<PromptCall> calls;

    // Texts of the message boxes shown, in order.
    QStringList messages() const;
    // The error reports shown, in order (messages captioned "Application Error").
    QStringList errorReports() const;
    // The "<location>at line <n>" lines of the error reports, in order.
    QStringList reportLines() const;

    MessageBoxAnswer messageBox(const QString& text, MessageBoxStyle style,
                                const QString& caption) override;
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    QString openFileDialog(const FileDialogRequest& request) override;
    QString browseForFolder(const QString& title, const QString& initialFolder) override;
    void openUrl(const QString& url) override;
    void openFolder(const QString& path) override;

private:
    Prompts* m_previous = nullptr;
};

} // namespace quillore::test
