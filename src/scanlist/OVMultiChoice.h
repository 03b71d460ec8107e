#pragma once
// The match choice of a scan: when a code matches several catalog items and
// the seller picks matches by hand, this modal window lists them (one line
// per match, in the catalog's order) with OK and Cancel. It only reports the
// chosen line; the scan maps it back to the catalog item at that position.
//
//   dialog.setData(matches);
//   dialog.Reset();
//   Modal::run(dialog);
//   if (dialog.selectedRow() >= 0) ...   // negative: cancelled
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class QPushButton;
class QTableView;
struct OVProductDetails;

class OVMultiChoice : public QDialog {
    Q_OBJECT
public:
    explicit OVMultiChoice(QWidget* parent = nullptr);
    ~OVMultiChoice() override;

    // The column identifiers of the table, left to right.
    static const QStringList& columnIdentifiers();

    // The matches, in the catalog's order. Shared with the caller.
    void setData(QList<std::shared_ptr<OVProductDetails>> data);
    QList<std::shared_ptr<OVProductDetails>> data() const;

    // The chosen line; -1 when none (cancelled).
    qint64 selectedRow() const { return m_selectedRow; }
    void setSelectedRow(qint64 row) { m_selectedRow = row; }
    QTableView* tbProduct() const { return m_tbProduct; }

    // Once, when the window is first shown: nothing chosen, centred.
    void windowDidLoad();
    // Nothing chosen, and the table shows the current data.
    void Reset();

    // The table's content.
    int numberOfRowsInTableView() const;
    // The text of a cell: column by its identifier; empty for a value the
    // product does not have or a line out of range.
    QString tableView_viewForTableColumn_row(const QString& column, int row) const;

    void cmdOKClick();
    void cmdCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    // The title bar's close button and Escape cancel, as Cancel does.
    void reject() override;

private:
    class Model;

    mutable std::mutex m_mutex;  // guards m_data
    QList<std::shared_ptr<OVProductDetails>> m_data;
    qint64 m_selectedRow = -1;
    bool m_loaded = false;
    Model* m_model = nullptr;
    QPointer<QTableView> m_tbProduct;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
};
