#pragma once

#include <functional>

#include <QCursor>
#include <QTreeWidget>

#include "core/JobList.h"
#include "core/MainWindowPort.h"

namespace quillore {

class MainWindowPort;

// The job list: its rows are the model. Rows are reordered by dragging one row over the
// others (texts swap, rows keep their places), removed with Delete or a double-click, and
// files dropped from other programs are handed to the drop handler.
class ListView1 : public QTreeWidget, public JobList {
    Q_OBJECT
public:
    explicit ListView1(MainWindowPort& window, QWidget* parent = nullptr);

    void AddFileToList(const QString& path) override;
    bool IsInList(const QString& path) const override;
    int rowCount() const override;
    QString rowText(int row) const override;

    // The single column; the window adds it at start-up.
    void addColumn(const QString& header);

    void removeSelectedRow();
    void clearRows();

    // The list's own pointer: 1 arrow, 99 the drag pointer.
    MousePointer listPointer() const { return m_listPointer; }
    bool isDragging() const { return m_dragging; }
    // The 1-based row the current drag carries, 0 for none.
    int draggedRow() const { return m_draggedRow + 1; }

    // Receives the local paths of a drop, in native form and drop order.
    void setDropHandler(std::function<void(const QStringList&)> handler)
    {
        m_dropHandler = std::move(handler);
    }

    // The viewport bands in which a swap scrolls the neighbouring row into view.
    int edgeBand() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ListView1_MouseDown();
    void ListView1_ItemClick();
    void ListView1_MouseMove(const QPoint& viewportPos);
    void ListView1_MouseUp();
    void ListView1_KeyDown(int key);
    void ListView1_DblClick();
    bool ListView1_OLEDragOver(const QMimeData* data) const;
    void ListView1_OLEDragDrop(const QMimeData* data);

    void setListPointer(MousePointer state);
    int selectedRowIndex() const;

    MainWindowPort& m_window;
    std::function<void(const QStringList&)> m_dropHandler;
    bool m_dragging = false;
    int m_draggedRow = -1; // 0-based; -1 none
    MousePointer m_listPointer = MousePointer::Arrow;
};

} // namespace quillore
