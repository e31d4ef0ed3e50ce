/*
 * Implements the job list as a one-column tree whose top-level rows hold the file paths and are
 * the list's data, read 1-based through rowText. Qt's mouse, key and drag events are routed into
 * the ListView1_ handlers, which keep the drag state (m_dragging, m_draggedRow) from press through
 * move to release. Carrying a row swaps row texts as the pointer crosses other rows. Delete and
 * double-click remove the selected row, and dropped local files go to the drop handler. Removing
 * and clearing do nothing while the window reports the hourglass.
 */
#include "gui/ListView1.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QUrl>

#include "core/MainWindowPort.h"
#include "platform/AppError.h"
#include "platform/ProgramFolder.h"

namespace quillore {

namespace {
// Keeps only URLs that name local files, in native separators; a drop of only non-file URLs gives
// an empty list and is refused.
QStringList localPaths(const QMimeData* data)
{
    QStringList out;
    if (!data || !data->hasUrls())
        return out;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            out << QDir::toNativeSeparators(url.toLocalFile());
    return out;
}
} // namespace

ListView1::ListView1(MainWindowPort& window, QWidget* parent)
    : QTreeWidget(parent), m_window(window)
{
    setObjectName(QStringLiteral("ListView1"));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    // Rows never leave the list by dragging; only files come in.
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Both the widget and its viewport accept drops; DropOnly keeps the view from starting drags
    // of its own.
    setDragDropMode(QAbstractItemView::DropOnly);
    setMouseTracking(true);
    // The user may widen the column past the right edge and scroll sideways.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setColumnCount(1);
    // The header stays blank until addColumn sets the real label.
    setHeaderLabels({QString()});
    setToolTip(QStringLiteral("Drag and drop files here. Double-click item to remove it. "
                              "Move | line to right and out of window to reveal full names."));
}

void ListView1::AddFileToList(const QString& path)
{
    auto* item = new QTreeWidgetItem();
    item->setText(0, path);
    addTopLevelItem(item);
}

// The match is on exact text, so paths differing only in case or separators count as different
// rows.
bool ListView1::IsInList(const QString& path) const
{
    bool found = false;
    const int n = topLevelItemCount();
    for (int i = 0; i < n; ++i)
        if (topLevelItem(i)->text(0) == path)
            found = true;
    return found;
}

int ListView1::rowCount() const
{
    return topLevelItemCount();
}

// Rows are 1-based: with three rows, 1 reads item 0 and 3 reads item 2, while 0 or 4 throws
// AppError with 35600.
QString ListView1::rowText(int row) const
{
    if (row < 1 || row > topLevelItemCount())
        throw AppError(QStringLiteral("Index out of bounds"), 35600);
    return topLevelItem(row - 1)->text(0);
}

void ListView1::addColumn(const QString& header)
{
    setHeaderLabels({header});
}

// Returns a 0-based index, or -1 when nothing is selected.
int ListView1::selectedRowIndex() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return -1;
    return indexOfTopLevelItem(selected.first());
}

void ListView1::removeSelectedRow()
{
    // The hourglass means a run is using the list, so its rows must stay as they are.
    if (m_window.mousePointer() == MousePointer::Hourglass)
        return;
    if (topLevelItemCount() == 0)
        return;
    const int row = selectedRowIndex();
    if (row < 0)
        return;
    // takeTopLevelItem returns ownership of the item, so it is deleted here.
    delete takeTopLevelItem(row);
    // A removed row must never be read again by a later drag.
    m_draggedRow = -1;
}

void ListView1::clearRows()
{
    if (m_window.mousePointer() == MousePointer::Hourglass)
        return;
    clear();
    m_draggedRow = -1;
}

void ListView1::setListPointer(MousePointer state)
{
    m_listPointer = state;
    if (state == MousePointer::Custom) {
        // The image is read from the program folder on each call; if it is missing or unreadable,
        // Qt's closed hand is used instead.
        const QPixmap image(programFolder() + QDir::separator() + QStringLiteral("drag.ico"));
        if (!image.isNull())
            viewport()->setCursor(QCursor(image)); // an icon points with its centre
        else
            viewport()->setCursor(Qt::ClosedHandCursor);
    } else {
        viewport()->setCursor(Qt::ArrowCursor);
    }
}

int ListView1::edgeBand() const
{
    // For example, rows 18 pixels high give a band of 18, and an empty list gives the minimum of
    // 8.
    const int rowHeight = topLevelItemCount() > 0 ? visualItemRect(topLevelItem(0)).height() : 0;
    return qMax(rowHeight, 8);
}

// --- the list's events -------------------------------------------------------------------

void ListView1::ListView1_MouseDown()
{
    m_dragging = true;
}

void ListView1::ListView1_ItemClick()
{
    setListPointer(MousePointer::Custom);
    m_draggedRow = selectedRowIndex();
}

void ListView1::ListView1_MouseMove(const QPoint& viewportPos)
{
    // Undoes the hand the buttons show; the hourglass stays.
    if (m_window.mousePointer() != MousePointer::Hourglass)
        m_window.setMousePointer(MousePointer::Default);
    if (!m_dragging)
        return;

    QTreeWidgetItem* under = itemAt(viewportPos);
    const int target = under ? indexOfTopLevelItem(under) : -1;
    // Stops when no row is carried, when the carried index no longer exists, or when the pointer
    // is over empty space.
    if (m_draggedRow < 0 || m_draggedRow >= topLevelItemCount() || target < 0)
        return;
    QTreeWidgetItem* dragged = topLevelItem(m_draggedRow);
    // Also keeps a row from passing over another row that holds the same path.
    if (dragged->text(0) == under->text(0))
        return;

    // Only the texts move; a fast move exchanges the two rows directly.
    const QString moved = dragged->text(0);
    // With rows A, B, C and B carried (index 1), reaching C gives A, C, B, and the carried index
    // becomes 2.
    dragged->setText(0, under->text(0));
    under->setText(0, moved);
    setCurrentItem(under);
    m_draggedRow = target;

    // Near the top or bottom edge of the visible rows, bring the next row into view so the
    // drag can carry on beyond them.
    const int band = edgeBand();
    // In the top band, for example, a carried row now at index 4 scrolls index 3 into view.
    if (viewportPos.y() < band) {
        if (target >= 1)
            scrollToItem(topLevelItem(target - 1));
    } else if (viewportPos.y() >= viewport()->height() - band) {
        if (target + 1 < topLevelItemCount())
            scrollToItem(topLevelItem(target + 1));
    }
}

void ListView1::ListView1_MouseUp()
{
    // m_draggedRow is kept, so draggedRow still names the last carried row.
    m_dragging = false;
    setListPointer(MousePointer::Arrow);
}

void ListView1::ListView1_KeyDown(int key)
{
    if (key == Qt::Key_Delete)
        removeSelectedRow();
}

void ListView1::ListView1_DblClick()
{
    removeSelectedRow();
}

bool ListView1::ListView1_OLEDragOver(const QMimeData* data) const
{
    return !localPaths(data).isEmpty();
}

void ListView1::ListView1_OLEDragDrop(const QMimeData* data)
{
    const QStringList paths = localPaths(data);
    if (!paths.isEmpty() && m_dropHandler)
        m_dropHandler(paths);
}

// --- Qt's events mapped onto them ---------------------------------------------------------

void ListView1::mousePressEvent(QMouseEvent* event)
{
    // The base press selects the row under the pointer, and ListView1_ItemClick then reads that
    // selection as the carried row.
    ListView1_MouseDown();
    QTreeWidget::mousePressEvent(event);
    if (itemAt(event->position().toPoint()))
        ListView1_ItemClick();
}

void ListView1::mouseMoveEvent(QMouseEvent* event)
{
    ListView1_MouseMove(event->position().toPoint());
    // While a row is carried the view's own drag-selection stays out of the way.
    if (!m_dragging)
        QTreeWidget::mouseMoveEvent(event);
}

void ListView1::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    ListView1_MouseUp();
}

void ListView1::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler runs first, then the selected row is removed.
    QTreeWidget::mouseDoubleClickEvent(event);
    ListView1_DblClick();
}

void ListView1::keyPressEvent(QKeyEvent* event)
{
    ListView1_KeyDown(event->key());
    // Delete is taken here, so the base view never acts on it.
    if (event->key() != Qt::Key_Delete)
        QTreeWidget::keyPressEvent(event);
}

void ListView1::dragEnterEvent(QDragEnterEvent* event)
{
    if (ListView1_OLEDragOver(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListView1::dragMoveEvent(QDragMoveEvent* event)
{
    if (ListView1_OLEDragOver(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListView1::dropEvent(QDropEvent* event)
{
    // A drop is checked again, as its data may differ from what was offered during the drag.
    if (!ListView1_OLEDragOver(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    ListView1_OLEDragDrop(event->mimeData());
}

} // namespace quillore
