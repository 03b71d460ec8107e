#pragma once
#include <QPointer>
#include <QTableWidget>

class OVConditionsController;

// The SKU pattern table: one column ("MyPatternCell") of row cells, rows
// 28 points high, rows moved by dragging within the table. Its data and its
// drag and drop are answered by the controller that owns the pattern.
class PatternTable : public QTableWidget {
    Q_OBJECT
public:
    explicit PatternTable(QWidget* parent = nullptr);

    void setController(OVConditionsController* controller) { m_controller = controller; }

    // The drop row for a point of the viewport: the row under it, or the one
    // after when the point is in its lower half; the row count below the rows.
    int dropRowAt(const QPoint& pos) const;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPointer<OVConditionsController> m_controller;
};
