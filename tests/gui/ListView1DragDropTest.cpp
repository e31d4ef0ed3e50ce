/*
 * Tests files dropped on the job list. DragDropWindow extends the fixture with a temporary
 * directory and three helpers: one builds file URLs, one sends the enter, move and drop events
 * straight to the list's viewport, and one reads rows back through the list's 1-based rowText.
 */
#include "gui/WindowFixture.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

using namespace quillore;
using namespace quillore::test;

namespace {

class DragDropWindow : public WindowTest {
protected:
    QString path(const QString& relative) const { return files.path() + '/' + relative; }

    static std::unique_ptr<QMimeData> urls(const QStringList& paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> list;
        for (const QString& p : paths)
            list << QUrl::fromLocalFile(p);
        data->setUrls(list);
        return data;
    }

    // Hovers the data over the list and releases it there, as a file manager would;
    // answers whether the list accepted the hover.
    bool dragAndDrop(const QMimeData& data)
    {
        QWidget* target = list().viewport();
        const QPoint pos(20, 20);
        QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // Only the enter and move events decide the answer; whether the drop itself was accepted
        // is not looked at.
        return enter.isAccepted() && move.isAccepted();
    }

    QStringList rows()
    {
        QStringList out;
        for (int row = 1; row <= list().rowCount(); ++row)
            out << list().rowText(row);
        return out;
    }

    QTemporaryDir files;
};

} // namespace

TEST_F(DragDropWindow, DroppedFilesComeInUnchangedInDropOrder)
{
    form->Form_Load();
    const QString c = writeFile(path("c.doc"));
    const QString a = writeFile(path("a.rtf"));
    const QString lock = writeFile(path("~$c.doc"));
    // The row added directly keeps the string exactly as given, while dropped paths arrive in
    // native form. The lock file and the duplicate of a are both kept.
    list().AddFileToList(a);
    list().setCurrentItem(list().topLevelItem(0));

    EXPECT_TRUE(dragAndDrop(*urls({c, lock, a})));
    // As this system writes paths, otherwise unchanged.
    EXPECT_EQ(rows(), QStringList({a, native(c), native(lock), native(a)}));
    EXPECT_EQ(list().currentItem(), list().topLevelItem(0)); // selection untouched
    EXPECT_TRUE(prompts.calls.empty());
    EXPECT_EQ(form->mousePointer(), MousePointer::Default);
}

TEST_F(DragDropWindow, TwoDroppedFoldersBringTheirWholeTreesOnce)
{
    form->Form_Load();
    writeFile(path("One/Letter.doc"));
    writeFile(path("One/~$Letter.doc"));
    writeFile(path("One/Sub/Report.docx"));
    writeFile(path("Two/notes.txt"));
    QDir(files.path()).mkpath("Two/Empty");

    // Folders expand recursively in drop order, Two before One, and nothing is added for the empty
    // folder. Inside a folder the lock file is skipped, unlike a lock file that is dropped on its
    // own, while notes.txt is taken even though it is not a Word file.
    EXPECT_TRUE(dragAndDrop(*urls({path("Two"), path("One")})));
    EXPECT_EQ(rows(), QStringList({native(path("Two/notes.txt")), native(path("One/Letter.doc")),
                                   native(path("One/Sub/Report.docx"))}));
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(DragDropWindow, AnythingButLocalFilesIsRefused)
{
    form->Form_Load();
    writeFile(path("a.doc"));
    QMimeData text;
    text.setText(path("a.doc"));
    // Plain text and URLs that are not local files are refused at hover time, and no row is added.
    EXPECT_FALSE(dragAndDrop(text));

    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/a.doc"))});
    EXPECT_FALSE(dragAndDrop(web));
    EXPECT_EQ(list().rowCount(), 0);
}
