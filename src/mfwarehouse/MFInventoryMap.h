#pragma once
// The inventory map: a modeless window over the tickets on the ticket
// server. The seller looks them up by a search field or by shelf, narrows
// the result with the filter, and acts on the selected rows: delete them,
// reprint their labels, move them to another shelf; exports the shown rows,
// imports tickets from a file, or purges every ticket of the seller.
// Everything runs on the GUI thread; every server wait keeps the window
// drawn (Dispatch).
#include "mfwarehouse/TicketFilterIndex.h"
#include "mftickets/MFTicketModels.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <vector>

class MFInventoryWindowClosed;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class ServerTicketTableModel;
class BusyPanel;

class MFInventoryMap : public QWidget {
    Q_OBJECT
public:
    explicit MFInventoryMap(QWidget* parent = nullptr);
    ~MFInventoryMap() override;

    void showWindowModeless();
    // Told InventoryMapClosed when the window closes (not owned).
    void setMfwindowcloseddelegate(MFInventoryWindowClosed* delegate) { m_delegate = delegate; }

    // Actions.
    void cmdSearchClicked();
    void cboSearchByChanged();
    void searchFieldChanged();
    void cmdDeleteClicked();
    void cmdPrintClicked();
    void cmdMoveClicked();
    void cmdExportclicked();
    void cmdImportClicked();
    void cmdPurgeClicked();
    void cmdCloseClicked();

    void performSearch(bool ask);
    void filterTableData(const QString& text);
    void sortData();
    void showRowCount();
    void controlSearchMode(const QString& searchBy);
    void controlStatus(bool busy);
    void loadShelfList();
    void asignControls();
    QString convertDateString(const QString& text) const;

    const QList<ServerMFTicket>& tickets() const { return mTickets; }
    const QList<ServerMFTicket>& shownTickets() const { return filteredData; }
    const std::vector<std::unique_ptr<ShelfLocation>>& shelves() const { return locations; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QList<ServerMFTicket> selectedTickets() const;

    QList<ServerMFTicket> mTickets;
    QList<ServerMFTicket> filteredData;
    TicketFilterIndex m_index;
    std::vector<std::unique_ptr<ShelfLocation>> locations;
    QString mDestDateFormat;
    QString m_sortKey = QStringLiteral("sku");
    bool m_sortAscending = true;
    MFInventoryWindowClosed* m_delegate = nullptr;

    QTableView* tbTickets = nullptr;
    QComboBox* cboSearchBy = nullptr;
    QLabel* lblSearchValue = nullptr;
    QLineEdit* txtSearchValue = nullptr;
    QComboBox* cboLocation = nullptr;
    QLineEdit* txtSearch = nullptr;
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdImport = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdPurge = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdMove = nullptr;
    QLabel* lblNumberOfTickets = nullptr;
    BusyPanel* boxInprogress = nullptr;
    ServerTicketTableModel* m_model = nullptr;
};
