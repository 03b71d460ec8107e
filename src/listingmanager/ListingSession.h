#pragma once
#include "listingmanager/FeedManagerRow.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class Batch;
class Feed;
class FeedRefresher;
class ListingManagerCell;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class StoreContext;

// The listing sessions tab: every listing feed of the last six months,
// newest first, with a search field, a status filter and the refresh of the
// feeds not yet complete (FeedRefresher). Each row is drawn by a
// ListingManagerCell, created when the row first comes into view; the
// cells' action keys come back here (handleFunction_feed) and those that
// continue on the main screen are handed on to the window.
class ListingSession : public QWidget, public FeedDelegate {
    Q_OBJECT
public:
    explicit ListingSession(QWidget* parent = nullptr);
    ~ListingSession() override;

    FeedDelegate* delegate = nullptr;

    void LoadData();
    void loadScanLabelMode();
    static void fixBatchQty_moc(Batch* batch, StoreContext* moc);
    static qint32 fixFeedItems(Feed* feed);
    void filterTableData();
    void searchChanged();
    void cboStatusChanged();
    void scheduleApplySearchWithDelay(double delaySeconds);
    void applySearch();
    void cmdRefreshClicked();
    void reload();
    void refreshBatch(const FeedManagerRowPtr& row);
    void reloadRowByBatchId(const QString& feedId);
    void reloadRow(qsizetype index);
    void closeMe();

    void performAction_feed(const QString& action, const FeedManagerRowPtr& feed) override;

    // ---- actions (ListingSessionActions.cpp)
    void handleFunction_feed(const QString& action, const FeedManagerRowPtr& feed);
    void DeleteFeed(const FeedManagerRowPtr& feed);
    void openInSC(const FeedManagerRowPtr& feed);
    void showFeedError(const FeedManagerRowPtr& feed);
    void printLabels(const FeedManagerRowPtr& feed);
    void showSummary(const FeedManagerRowPtr& feed);
    void ViewShipment(const FeedManagerRowPtr& feed);
    void ContinueInOV(const FeedManagerRowPtr& feed);
    void NewSTA(const FeedManagerRowPtr& feed);
    void Relist(const FeedManagerRowPtr& feed);
    void changeSTAName(const FeedManagerRowPtr& feed);
    void Export(const FeedManagerRowPtr& feed);

    const QList<FeedManagerRowPtr>& data() const { return m_data; }
    const QList<FeedManagerRowPtr>& filteredData() const { return m_filteredData; }
    bool isScanBoxShip() const { return m_isScanBoxShip; }
    bool isClosed() const { return m_isClosed; }
    FeedRefresher& refresher() { return *m_refresher; }
    // The cell of a shown row, made when it is first asked for.
    ListingManagerCell* tableView_viewForTableColumn_row(qsizetype row);

    QLineEdit* txtSearch = nullptr;
    QComboBox* cboFilter = nullptr;
    QPushButton* cmdRefresh = nullptr;
    // What the last refresh did, with its time: the seller sees it happened.
    QLabel* lblRefreshed = nullptr;
    QTableWidget* tbTable = nullptr;

    static constexpr int kRowHeight = 108;

private:
protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void handOn(const QString& key, const FeedManagerRowPtr& feed);
    // Makes the waiting SKUs of the rows whose feed has ended due for the
    // listing-status watcher; the sentence that tells the seller (empty when none wait).
    QString askWaitingSKUs(const QList<FeedManagerRowPtr>& rows);
    void showRefreshed(const QString& what);
    void fillVisibleRows();

    QList<FeedManagerRowPtr> m_data;
    QList<FeedManagerRowPtr> m_filteredData;
    bool m_isScanBoxShip = false;
    bool m_isClosed = false;
    quint64 m_searchGeneration = 0;
    std::unique_ptr<FeedRefresher> m_refresher;
};
