#pragma once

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

private:
    QWidget* m_parent = nullptr;
};

} // namespace quillore
