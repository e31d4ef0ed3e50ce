#pragma once

#include <QMessageBox>
#include <QStringList>

#include "core/Prompts.h"

class QWidget;

namespace quillore {

// The real dialogs, owned by the main window.
class QtPrompts : public Prompts {
public:
    void setParentWindow(QWidget* parent) { m_parent = parent; }

    MessageBoxAnswer messageBox(const QString& text, MessageBoxStyle style,
                                const QString& caption) override;
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    QString openFileDialog(const FileDialogRequest& request) override;
    QString browseForFolder(const QString& title, const QString& initialFolder) override;
    void openUrl(const QString& url) override;
    void openFolder(const QString& path) override;

    // How a message box of the style looks: its buttons, the default one and its icon.
    struct MessageBoxLook {
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::Icon icon;
    };
    static MessageBoxLook lookOf(MessageBoxStyle style);

    // One entry of the classic filter ("Word Documents (*.doc*)|*.doc*|All Files (*.*)|*.*"):
    // the label the dialog shows, and the patterns its files are listed by. The two differ:
    // "All Files (*.*)" lists every file, also one without a dot in its name.
    struct NameFilter {
        QString label;
        QStringList patterns;
    };
    static QList<NameFilter> nameFilters(const QString& filter);

private:
    QWidget* m_parent = nullptr;
};

} // namespace quillore
