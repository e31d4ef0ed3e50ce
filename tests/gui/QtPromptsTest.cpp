#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "gui/QtPrompts.h"
#include "joblist/AddFilesByDialog.h"
#include "support/QtPrinters.h"

using namespace quillore;

namespace {

// The patterns Qt's file dialog takes from a name filter: the words in its brackets.
QStringList patternsOf(const QString& nameFilter)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(R"(^(.*)\(([^()]*)\)$)")).match(nameFilter);
    return m.hasMatch() ? QDir::nameFiltersFromString(m.captured(2)) : QStringList();
}

} // namespace

TEST(QtPrompts, TheAddFilesFilterShowsWordDocumentsAndEveryFile)
{
    const QStringList filters = QtPrompts::qtFilters(QString::fromLatin1(AddFilesDialogFilter));
    ASSERT_EQ(filters, QStringList({"Word Documents (*.doc*)", "All Files (*)"}));
    const struct {
        const char* name;
        bool word, all;
    } cases[] = {
        {"Report.doc", true, true}, {"Report.DOCX", true, true}, {"notes.txt", false, true},
        {"README", false, true}, // no dot in its name: "*.*" still means every file
        {".hidden", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QDir::match(patternsOf(filters[0]), c.name), c.word);
        EXPECT_EQ(QDir::match(patternsOf(filters[1]), c.name), c.all);
    }
}

TEST(QtPrompts, MessageStylesGiveTheirButtonsDefaultAndIcon)
{
    const struct {
        MessageBoxStyle style;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::Icon icon;
    } cases[] = {
        {MessageBoxStyle::OkOnly, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoIcon},
        {MessageBoxStyle::YesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
         QMessageBox::NoIcon},
        {MessageBoxStyle::OkOnlyExclamation, QMessageBox::Ok, QMessageBox::Ok,
         QMessageBox::Warning},
        {MessageBoxStyle::YesNo | MessageBoxStyle::Exclamation, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Yes, QMessageBox::Warning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        const QtPrompts::MessageBoxLook look = QtPrompts::lookOf(c.style);
        EXPECT_EQ(look.buttons, c.buttons);
        EXPECT_EQ(look.defaultButton, c.defaultButton);
        EXPECT_EQ(look.icon, c.icon);
    }
}
