/*
 * Provides fake user prompts for tests. Each prompt is appended to calls and answered from that
 * kind's queue, front first. A missing answer is reported through ADD_FAILURE, which does not stop
 * the test, and an empty or negative result is returned. As with the scripted engine, construction
 * installs the object and destruction reinstalls the one it displaced.
 */
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include "platform/AppError.h"

namespace quillore::test {

namespace {
Prompts* g_installed = nullptr;
}

ScriptedPrompts::ScriptedPrompts()
{
    m_previous = g_installed;
    g_installed = this;
    // The previous prompts are kept so the destructor can put them back, which requires nested
    // instances to be destroyed newest first.
    setPrompts(this);
}

ScriptedPrompts::~ScriptedPrompts()
{
    g_installed = m_previous;
    setPrompts(m_previous);
}

QStringList ScriptedPrompts::messages() const
{
    QStringList out;
    for (const auto& c : calls)
        if (c.kind == PromptCall::Message)
            out << c.text;
    return out;
}

QStringList ScriptedPrompts::errorReports() const
{
    QStringList out;
    for (const auto& c : calls)
        if (c.kind == PromptCall::Message && c.caption == QLatin1String("Application Error"))
            out << c.text;
    return out;
}

QStringList ScriptedPrompts::reportLines() const
{
    QStringList out;
    for (const QString& report : errorReports()) {
        const qsizetype start = report.indexOf(QLatin1String("\r\n"));
        const qsizetype end = report.indexOf(QLatin1Char('\r'), start + 2);
        out << report.mid(start + 2, end - start - 2);
    }
    return out;
}

MessageBoxAnswer ScriptedPrompts::messageBox(const QString& text, MessageBoxStyle style,
                                             const QString& caption)
{
    calls.push_back({PromptCall::Message, text, caption, style, {}, {}});
    // A queued answer is consumed by the next message box whatever its style, so OK-only boxes
    // shown in between also take from the queue.
    if (!messageAnswers.empty()) {
        const MessageBoxAnswer answer = messageAnswers.front();
        messageAnswers.pop_front();
        return answer;
    }
    // Only a Yes/No question without a queued answer counts as a test failure, and it is answered
    // No; any other box without one answers Ok.
    if (buttonsOf(style) == MessageBoxStyle::YesNo) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return MessageBoxAnswer::No;
    }
    return MessageBoxAnswer::Ok;
}

QString ScriptedPrompts::inputBox(const QString& prompt, const QString& title,
                                  const QString& defaultText)
{
    calls.push_back({PromptCall::Input, prompt, title, MessageBoxStyle::OkOnly, defaultText, {}});
    if (inputAnswers.empty()) {
        ADD_FAILURE() << "unexpected input box: " << prompt.toStdString();
        return {};
    }
    const QString answer = inputAnswers.front();
    inputAnswers.pop_front();
    return answer;
}

QString ScriptedPrompts::openFileDialog(const FileDialogRequest& request)
{
    calls.push_back(
        {PromptCall::FileDialog, request.title, {}, MessageBoxStyle::OkOnly, {}, request});
    if (fileDialogAnswers.empty()) {
        ADD_FAILURE() << "unexpected file dialog";
        return {};
    }
    const auto answer = fileDialogAnswers.front();
    fileDialogAnswers.pop_front();
    // An int entry simulates a failing dialog: 5 throws AppError("Dialog failure 5", 5) instead of
    // returning a path.
    if (const int* number = std::get_if<int>(&answer))
        throw AppError(QStringLiteral("Dialog failure %1").arg(*number), *number);
    return std::get<QString>(answer);
}

QString ScriptedPrompts::browseForFolder(const QString& title, const QString& initialFolder)
{
    calls.push_back(
        {PromptCall::BrowseFolder, title, {}, MessageBoxStyle::OkOnly, initialFolder, {}});
    if (folderAnswers.empty()) {
        ADD_FAILURE() << "unexpected folder browser";
        return {};
    }
    const QString answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
}

void ScriptedPrompts::openUrl(const QString& url)
{
    // Opening a URL or folder needs no answer, so it is only recorded.
    calls.push_back({PromptCall::OpenUrl, url, {}, MessageBoxStyle::OkOnly, {}, {}});
}

void ScriptedPrompts::openFolder(const QString& path)
{
    calls.push_back({PromptCall::OpenFolder, path, {}, MessageBoxStyle::OkOnly, {}, {}});
}

} // namespace quillore::test
