#pragma once
// The pick list: a modeless window that downloads the seller's unshipped
// merchant-fulfilled orders of the last 30 days (once, when it first becomes
// the active window, and again on Reload), shows one row per order line,
// matches each line to the warehouse tickets on the ticket server (oldest of
// the same SKU first), prints the chosen rows (through the print dialog, as
// one job the printing system is handed; a job it refuses is shown and binds
// nothing) and, when the seller confirms that the pick list came out, binds
// the picked tickets to their order lines on the server. The rows can be
// exported as a tab-separated text file.
//
// The order download and the ticket search of the matching run on workers
// while the window waits, drawn, with input swallowed (Dispatch); a close
// ends such a wait at once and leaves the worker to end on its own, its
// result dropped.
#include "mfwarehouse/PickModel.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <atomic>

class MFInventoryWindowClosed;
class PickListTableModel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class BusyPanel;
struct Order2026;

class MFPickList : public QWidget {
    Q_OBJECT
public:
    explicit MFPickList(QWidget* parent = nullptr);
    ~MFPickList() override;

    // Shows the window, active and in front.
    void showWindowModeless();
    // Told MFPickupClosed when the window closes (not owned).
    void setMfwindowcloseddelegate(MFInventoryWindowClosed* delegate) { m_delegate = delegate; }

    // The full search: download, matching, refresh. The flag is not used.
    void performSearch(bool flag = false);
    // The rows of every page of orders, appended to `rows`; false (with the
    // error text in `error`) when the first page failed. A later page that
    // fails ends the download with the rows gathered so far: `incomplete`
    // then holds its error.
    bool downloadOrders(QList<PickModel>& rows, QString& error, QString& incomplete);
    // One row per new order line of `order`.
    void processOrderItem(const Order2026& order, QList<PickModel>& rows);
    // Asks the ticket server for the tickets to match and matches them to `rows`.
    void Matching(QList<PickModel>& rows);
    // The display date of an order's time text; "" for an empty one.
    QString convertDateString(const QString& text) const;
    void filterTableData(const QString& text);
    void sortData();
    void controlStatus(bool busy);

    // Actions.
    void cmdSearchClicked();
    void cmdExportclicked();
    void cmdPrintClicked();
    void cmdCloseClicked();
    void mnuSelectRowsClicked();
    void mnuDeselectRowsClicked();

    const QList<PickModel>& rows() const { return mData; }
    // The shown rows: indexes into rows(), in the table's order.
    const QList<int>& shownRows() const { return filteredData; }

    static const QMap<QString, QString>& printTitles();
    static const QStringList& printKeys();
    static QMap<QString, double> printWidths();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setSelectedOfHighlighted(bool selected);
    // Waits, drawn, until `done` (set by a worker); false when a close asked
    // meanwhile ended the wait first.
    bool waitForWorker(const std::atomic<bool>& done);

    QList<PickModel> mData;
    QList<int> filteredData;
    QString mDestDateFormat;
    QString m_sortKey = QStringLiteral("orderid");
    bool m_sortAscending = true;
    bool m_searchedOnce = false;
    QSet<QString> m_seenLines;  // the line ids of the rows being downloaded
    bool m_downloadLeft = false;  // the last download was left behind by a close
    MFInventoryWindowClosed* m_delegate = nullptr;

    QLineEdit* txtSearch = nullptr;
    QPushButton* cmdReload = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdClose = nullptr;
    QTableView* tbData = nullptr;
    QMenu* mnuRows = nullptr;
    BusyPanel* boxInprogress = nullptr;
    PickListTableModel* m_model = nullptr;

    friend class PickListTableModel;
};
