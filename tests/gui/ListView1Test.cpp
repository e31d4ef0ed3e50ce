/*
 * Tests the job list's rows: adding, exact lookup, dragging a row with the mouse to swap texts,
 * scrolling at the viewport's edges, and removal by key, double-click or Clear. JobListWindow
 * fills the list and shows the form, processing events so item rectangles exist before the mouse
 * helpers aim at them. All helpers count rows from 1, and every mouse event goes to the list's
 * viewport at a row's centre. selectedRow returns 0 when nothing is selected.
 */
#include "gui/WindowFixture.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>

using namespace quillore;
using namespace quillore::test;

namespace {

class JobListWindow : public WindowTest {
protected:
    void fill(const QStringList& rows)
    {
        for (const QString& r : rows)
            list().AddFileToList(r);
        form->show();
        QApplication::processEvents();
    }
    QStringList rows()
    {
        QStringList out;
        for (int i = 1; i <= list().rowCount(); ++i)
            out << list().rowText(i);
        return out;
    }
    QPoint rowCentre(int row) // 1-based
    {
        // topLevelItem counts from 0, hence row minus one.
        return list().visualItemRect(list().topLevelItem(row - 1)).center();
    }
    void press(int row)
    {
        sendMouse(list().viewport(), QEvent::MouseButtonPress, rowCentre(row), Qt::LeftButton,
                  Qt::LeftButton);
    }
    void moveTo(int row)
    {
        sendMouse(list().viewport(), QEvent::MouseMove, rowCentre(row), Qt::LeftButton);
    }
    void release(int row)
    {
        sendMouse(list().viewport(), QEvent::MouseButtonRelease, rowCentre(row), Qt::NoButton,
                  Qt::LeftButton);
    }
    int selectedRow()
    {
        const auto selected = list().selectedItems();
        return selected.isEmpty() ? 0 : list().indexOfTopLevelItem(selected.first()) + 1;
    }
    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, code, modifiers);
        QApplication::sendEvent(&list(), &event);
    }
};

} // namespace

TEST_F(JobListWindow, AddsRowsAndFindsThemExactly)
{
    // Duplicates are allowed, lookup is exact and case-sensitive, and a path prefix does not
    // match. rowText past the last of the three rows throws AppError.
    fill({"/d/a.doc", "/d/a.doc", "/d/B.doc"});
    EXPECT_EQ(rows(), QStringList({"/d/a.doc", "/d/a.doc", "/d/B.doc"})); // duplicates allowed
    EXPECT_TRUE(list().IsInList("/d/B.doc"));
    EXPECT_FALSE(list().IsInList("/d/b.doc")); // case-sensitive
    EXPECT_FALSE(list().IsInList("/d/a"));
    EXPECT_THROW(list().rowText(4), AppError);
    EXPECT_TRUE(list().topLevelItem(0)->icon(0).isNull());
}

TEST_F(JobListWindow, DraggingARowUpSwapsTextsAndKeepsItSelected)
{
    // The press starts the drag with the custom pointer. Each move onto another row swaps the two
    // texts, and the selection follows the carried text.
    fill({"1", "2", "3", "4", "5"});
    press(3);
    EXPECT_EQ(list().listPointer(), MousePointer::Custom);
    moveTo(2);
    EXPECT_EQ(rows(), QStringList({"1", "3", "2", "4", "5"}));
    EXPECT_EQ(selectedRow(), 2);
    moveTo(1);
    EXPECT_EQ(rows(), QStringList({"3", "1", "2", "4", "5"}));
    EXPECT_EQ(selectedRow(), 1);
    release(1);
    // The release ends the drag and puts the arrow back, after which moves carry nothing.
    EXPECT_FALSE(list().isDragging());
    EXPECT_EQ(list().listPointer(), MousePointer::Arrow);
    // Moves after the release carry nothing.
    sendMouse(list().viewport(), QEvent::MouseMove, rowCentre(4));
    EXPECT_EQ(rows(), QStringList({"3", "1", "2", "4", "5"}));
}

TEST_F(JobListWindow, AFastMoveExchangesTheTwoRowsDirectly)
{
    fill({"1", "2", "3", "4", "5"});
    press(2);
    // Jumping from row 2 straight to row 5 swaps only those two rows, leaving 3 and 4 where they
    // were.
    moveTo(5);
    EXPECT_EQ(rows(), QStringList({"1", "5", "3", "4", "2"}));
    EXPECT_EQ(selectedRow(), 5);
}

TEST_F(JobListWindow, ARowNeverPassesARowWithTheSameText)
{
    fill({"a", "b", "a"});
    press(1);
    // The target row holds the same text as the carried row, so no swap happens and draggedRow
    // stays at 1.
    moveTo(3);
    EXPECT_EQ(rows(), QStringList({"a", "b", "a"}));
    EXPECT_EQ(list().draggedRow(), 1);
}

TEST_F(JobListWindow, RemovedRowsAreForgottenByTheDrag)
{
    fill({"1", "2", "3"});
    press(3);
    release(3);
    // Delete removes the current row, row 3, and draggedRow drops to 0 so the drag no longer
    // refers to it.
    key(Qt::Key_Delete);
    EXPECT_EQ(rows(), QStringList({"1", "2"}));
    EXPECT_EQ(list().draggedRow(), 0);
    // A press outside any row, then moves over rows: nothing is carried.
    sendMouse(list().viewport(), QEvent::MouseButtonPress, QPoint(5, 150), Qt::LeftButton,
              Qt::LeftButton);
    moveTo(1);
    EXPECT_EQ(rows(), QStringList({"1", "2"}));
}

TEST_F(JobListWindow, DragScrollsTheNeighbourIntoViewOnlyAtTheEdges)
{
    QStringList many;
    // Forty rows are enough to make the list scroll; the assertion below confirms it.
    for (int i = 1; i <= 40; ++i)
        many << QString::number(i);
    fill(many);
    QScrollBar* bar = list().verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    // Carry row 2 down to the last visible row: the row below comes into view.
    const int lastVisible =
        list().indexOfTopLevelItem(list().itemAt(QPoint(5, list().viewport()->height() - 2))) + 1;
    press(2);
    moveTo(lastVisible);
    EXPECT_EQ(list().rowText(lastVisible), "2");
    EXPECT_GT(bar->value(), 0);
    const QRect below = list().visualItemRect(list().topLevelItem(lastVisible));
    EXPECT_TRUE(list().viewport()->rect().contains(below));

    // A swap in the middle band scrolls nothing.
    const int before = bar->value();
    const int middle =
        list().indexOfTopLevelItem(list().itemAt(QPoint(5, list().viewport()->height() / 2))) + 1;
    moveTo(middle);
    EXPECT_EQ(list().rowText(middle), "2");
    EXPECT_EQ(bar->value(), before);

    // At the top edge the row above comes back into view.
    const int top = list().indexOfTopLevelItem(list().itemAt(QPoint(5, 2))) + 1;
    ASSERT_GE(top, 2);
    moveTo(top);
    EXPECT_LT(bar->value(), before);
}

TEST_F(JobListWindow, DeleteDoubleClickAndClearRemoveRowsUnlessBusy)
{
    fill({"1", "2", "3", "4"});
    list().setCurrentItem(list().topLevelItem(1));
    // Backspace and plain letters must not remove anything, while Shift with Delete still does.
    key(Qt::Key_Backspace);
    key(Qt::Key_D);
    EXPECT_EQ(list().rowCount(), 4);
    key(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(rows(), QStringList({"1", "3", "4"}));

    // While the hourglass shows, Delete, double-click and Clear List all leave the rows alone.
    form->setMousePointer(MousePointer::Hourglass);
    list().setCurrentItem(list().topLevelItem(0));
    key(Qt::Key_Delete);
    sendMouse(list().viewport(), QEvent::MouseButtonDblClick, rowCentre(1), Qt::LeftButton,
              Qt::LeftButton);
    control<QPushButton>("PushButton3")->click();
    EXPECT_EQ(rows(), QStringList({"1", "3", "4"}));

    form->setMousePointer(MousePointer::Default);
    sendMouse(list().viewport(), QEvent::MouseButtonDblClick, rowCentre(2), Qt::LeftButton,
              Qt::LeftButton);
    EXPECT_EQ(rows(), QStringList({"1", "4"}));
    control<QPushButton>("PushButton3")->click();
    EXPECT_EQ(list().rowCount(), 0);
    // Delete on an empty list neither throws nor prompts.
    key(Qt::Key_Delete); // empty list: nothing happens
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(JobListWindow, TheColumnCanBeWidenedPastTheEdge)
{
    form->Form_Load();
    fill({QString(300, 'x')});
    // Widening the column to 2000 pixels, well past the viewport, must bring up a horizontal
    // scroll range.
    list().header()->resizeSection(0, 2000);
    QApplication::processEvents();
    EXPECT_GT(list().horizontalScrollBar()->maximum(), 0);
}
