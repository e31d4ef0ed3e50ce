#include "gui/QtPrompts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QUrl>

namespace quillore {

QList<QtPrompts::NameFilter> QtPrompts::nameFilters(const QString& filter)
{
    // "*.*" means every file to the classic dialog, also one without a dot in its name; to
    // Qt it means names with a dot.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QList<NameFilter> out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        NameFilter entry{parts[i], {}};
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            entry.patterns << (pattern.trimmed() == QLatin1String("*.*") ? QStringLiteral("*")
                                                                         : pattern.trimmed());
        out << entry;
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
    QFileDialog dialog(m_parent, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
#ifndef Q_OS_WIN
    // The platforms' dialogs read the patterns from the labels' brackets, where "*.*" would
    // hide the files without a dot; Qt's own dialog shows the labels as they are and lists
    // by the patterns it is given. Windows' own dialog reads "*.*" as every file.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    const QList<NameFilter> filters = nameFilters(request.filter);
    QStringList labels;
    for (const NameFilter& f : filters)
        labels << f.label;
    dialog.setNameFilters(labels);
    // Qt applies the patterns of a label's brackets when it is chosen; the real ones follow.
    auto usePatterns = [&dialog, &filters](const QString& label) {
        auto* files = dialog.findChild<QFileSystemModel*>();
        for (const NameFilter& f : filters)
            if (files && f.label == label)
                files->setNameFilters(f.patterns);
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, usePatterns);
    if (!labels.isEmpty()) {
        dialog.selectNameFilter(labels.first());
        usePatterns(labels.first());
    }
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return joinFileDialogResult(dialog.selectedFiles(), request.maxFileSize);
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
