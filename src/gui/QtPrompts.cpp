#include "gui/QtPrompts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace quillore {

namespace {
// "Word Documents (*.doc*)|*.doc*|All Files (*.*)|*.*" -> Qt's "Word Documents (*.doc*);;..."
QStringList qtFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // The description shows the pattern already; Qt takes the pattern from the brackets.
        QString description = parts[i];
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (%1)").arg(parts[i + 1]);
        out << description;
    }
    return out;
}
} // namespace

MessageBoxAnswer QtPrompts::messageBox(const QString& text, MessageBoxStyle style,
                                       const QString& caption)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(caption);
    // The classic boxes separate lines with CR, CR LF or LF; Qt only knows LF.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    box.setTextFormat(Qt::PlainText);
    box.setIcon(hasExclamation(style) ? QMessageBox::Warning : QMessageBox::NoIcon);
    if (buttonsOf(style) == MessageBoxStyle::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.setWindowModality(Qt::ApplicationModal);
    const int result = box.exec();
    if (result == QMessageBox::Yes)
        return MessageBoxAnswer::Yes;
    if (result == QMessageBox::No)
        return MessageBoxAnswer::No;
    return MessageBoxAnswer::Ok;
}

QString QtPrompts::inputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    QString shown = prompt;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    bool ok = false;
    const QString answer =
        QInputDialog::getText(m_parent, title, shown, QLineEdit::Normal, defaultText, &ok);
    return ok ? answer : QString();
}

QString QtPrompts::openFileDialog(const FileDialogRequest& request)
{
    const QStringList filters = qtFilters(request.filter);
    QString selected = filters.value(0);
    const QStringList files = QFileDialog::getOpenFileNames(
        m_parent, request.title, QString(), filters.join(QStringLiteral(";;")), &selected);
    return joinFileDialogResult(files, request.maxFileSize);
}

QString QtPrompts::browseForFolder(const QString& title, const QString& initialFolder)
{
    return QDir::toNativeSeparators(
        QFileDialog::getExistingDirectory(m_parent, title, initialFolder));
}

void QtPrompts::openUrl(const QString& url)
{
    QDesktopServices::openUrl(QUrl(url));
}

void QtPrompts::openFolder(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace quillore
