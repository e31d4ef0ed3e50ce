#include "gui/QtPrompts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QUrl>

namespace quillore {

QStringList QtPrompts::qtFilters(const QString& filter)
{
    // "*.*" means every file to the classic dialog, also one without a dot in its name; to
    // Qt it means names with a dot. Qt reads the patterns from the brackets.
    auto everyFile = [](QString patterns) {
        QStringList list = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : list)
            if (p.trimmed() == QLatin1String("*.*"))
                p = QStringLiteral("*");
        return list.join(QLatin1Char(' '));
    };
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const qsizetype open = description.indexOf(QLatin1Char('('));
        if (open >= 0)
            description = description.left(open).trimmed();
        out << QStringLiteral("%1 (%2)").arg(description, everyFile(parts[i + 1]));
    }
    return out;
}

QtPrompts::MessageBoxLook QtPrompts::lookOf(MessageBoxStyle style)
{
    MessageBoxLook look{QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoIcon};
    if (buttonsOf(style) == MessageBoxStyle::YesNo)
        look = {QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::NoIcon};
    if (hasExclamation(style))
        look.icon = QMessageBox::Warning;
    return look;
}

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
    const MessageBoxLook look = lookOf(style);
    box.setIcon(look.icon);
    box.setStandardButtons(look.buttons);
    box.setDefaultButton(look.defaultButton);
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
