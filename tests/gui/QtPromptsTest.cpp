/*
 * Tests QtPrompts in three ways: how nameFilters splits the add-files filter into labels and
 * patterns, a real open dialog driven from a zero-delay timer that runs inside the dialog's modal
 * event loop, and how lookOf maps message styles to buttons, default button and icon.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "gui/QtPrompts.h"
#include "joblist/AddFilesByDialog.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using namespace quillore::test;

namespace {

// The names the open dialog lists in a folder (and lets the user pick), once the listing
// holds the expected names or five seconds have passed.
QStringList listedNames(QFileDialog& dialog, const QString& folder, const QStringList& expected)
{
    // Without a QFileSystemModel, for example in a dialog the platform draws itself, this returns
    // an empty list.
    auto* files = dialog.findChild<QFileSystemModel*>();
    if (!files)
        return {};
    QStringList names;
    const QDeadlineTimer deadline(5000);
    // The model fills folders asynchronously, so this polls in passes of up to 50 ms each. Entries
    // the current filter shuts out are disabled and are left out of the names. On timeout the last
    // listing is returned, so a slow listing shows up as a mismatch.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        names.clear();
        const QModelIndex root = files->index(folder);
        for (int row = 0; row < files->rowCount(root); ++row) {
            const QModelIndex entry = files->index(row, 0, root);
            if (files->flags(entry) & Qt::ItemIsEnabled)
                names << files->fileName(entry);
        }
        names.sort();
    } while (names != expected && !deadline.hasExpired());
    return names;
}

} // namespace

TEST(QtPrompts, TheAddFilesFilterKeepsItsLabelsAndListsEveryFileUnderAllFiles)
{
    const QList<QtPrompts::NameFilter> filters =
        QtPrompts::nameFilters(QString::fromLatin1(AddFilesDialogFilter));
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters[0].label, "Word Documents (*.doc*)");
    EXPECT_EQ(filters[1].label, "All Files (*.*)");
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
        // QDir::match ignores case, so "*.doc*" takes Report.DOCX. A literal "*.*" wildcard would
        // refuse README, so the All Files patterns cannot simply be that label's pattern passed
        // through unchanged.
        EXPECT_EQ(QDir::match(filters[0].patterns, c.name), c.word);
        EXPECT_EQ(QDir::match(filters[1].patterns, c.name), c.all);
    }
}

TEST(QtPrompts, TheFileDialogShowsTheLabelsAsTheyAreAndAllFilesOffersNamesWithoutADot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The canonical path lets the chosen file be compared with the path the dialog reports.
    const QString folder = QDir(dir.path()).canonicalPath();
    for (const char* name : {"Report.doc", "notes.txt", "README"})
        writeFile(folder + "/" + name, "text");
    QStringList labels, underWord, underAll;
    // Runs once openFileDialog's modal loop starts. If the dialog or its Qt file-type combo is
    // missing, the dialog is rejected so the test fails instead of hanging.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* types = dialog ? dialog->findChild<QComboBox*>("fileTypeCombo") : nullptr;
        if (!types)
            return dialog ? dialog->reject() : void();
        dialog->setDirectory(folder);
        for (int i = 0; i < types->count(); ++i)
            labels << types->itemText(i);
        underWord = listedNames(*dialog, folder, {"Report.doc"});
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Down); // the user picks the second entry
        underAll = listedNames(*dialog, folder, {"README", "Report.doc", "notes.txt"});
        dialog->selectFile("README");
        static_cast<QDialog*>(dialog)->accept(); // as the Open button does
    });
    QtPrompts dialogs;
    FileDialogRequest request;
    request.title = QString::fromLatin1(AddFilesDialogTitle);
    request.filter = QString::fromLatin1(AddFilesDialogFilter);
    // Blocks until the timer's callback accepts or rejects the dialog.
    const QString chosen = dialogs.openFileDialog(request);

    EXPECT_EQ(labels, QStringList({"Word Documents (*.doc*)", "All Files (*.*)"}));
    EXPECT_EQ(underWord, QStringList({"Report.doc"}));
    EXPECT_EQ(underAll, QStringList({"README", "Report.doc", "notes.txt"}));
    EXPECT_EQ(chosen, native(folder + "/README"));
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
        // Exclamation adds only the warning icon. The first button, Ok or Yes, is always the
        // default.
        const QtPrompts::MessageBoxLook look = QtPrompts::lookOf(c.style);
        EXPECT_EQ(look.buttons, c.buttons);
        EXPECT_EQ(look.defaultButton, c.defaultButton);
        EXPECT_EQ(look.icon, c.icon);
    }
}
