#pragma once
#include "listingmanager/FeedManagerRow.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <memory>

class BackgroundJob;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
struct InboundPlan2026;

// The active workflows tab: the seller's inbound plans whose status is
// ACTIVE, every page of them, whether or not this program made them. A row
// shows at once with empty counts; the plan's items are then counted plan by
// plan, 0.6 s between pages, and the loading state ends when the last count
// is in. Nothing is downloaded until the tab is first chosen. The download
// runs on a background job; closing the window stops it, and nothing more
// reaches the screen.
class ListingActiveWorkflow : public QWidget, public FeedDelegate {
    Q_OBJECT
public:
    explicit ListingActiveWorkflow(QWidget* parent = nullptr);
    ~ListingActiveWorkflow() override;

    static constexpr int kItemPagePauseMs = 600;
    static constexpr int kSearchDelayMs = 250;
    static constexpr int kRowHeight = 29;

    FeedDelegate* delegate = nullptr;

    void InitMe();
    void LoadData();
    void cmdRefreshClicked();
    void closeMe();
    void searchChanged();
    void applySearch(const QString& text);
    void filterTableData(const QString& text);
    void reload();
    void refreshRow(const FeedManagerRowPtr& row);
    void addRowToUI(const FeedManagerRowPtr& row);
    void showLoading(bool on);
    // The row of one plan summary (the linked batch and feed are looked up
    // on the GUI thread).
    FeedManagerRowPtr processWorkflow(const InboundPlan2026& plan) const;
    static QDateTime dateFromISOString(const QString& text);

    void performAction_feed(const QString& action, const FeedManagerRowPtr& feed) override;
    void openInSC(const FeedManagerRowPtr& feed);
    void DeleteWorkflow(const FeedManagerRowPtr& feed);
    bool doCancelSTA(const QString& inboundPlanId);

    const QList<FeedManagerRowPtr>& data() const { return m_data; }
    const QList<FeedManagerRowPtr>& filteredData() const { return m_filteredData; }
    bool isLoading() const { return m_loading; }
    // Downloads that ran to their end (every count in).
    int downloadsFinished() const { return m_downloadsFinished; }
    bool hasInit() const { return m_hasInit; }
    bool isClosed() const { return m_isClosed; }
    // The text of a shown cell (the table's columns other than "action").
    QString cellText(int row, const QString& column) const;

    QLineEdit* txtSearch = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QProgressBar* progressIndicator = nullptr;
    QTableWidget* tbTable = nullptr;

private:
    void fillRow(int index);
    // Selects the row at `selected` again, when there is one, and shows it.
    void reselect(int selected);
    static QString foldedSearch(const QString& text);
    static bool matchesSearch(const FeedManagerRowPtr& row, const QString& folded);
    static bool newerFirst(const FeedManagerRowPtr& a, const FeedManagerRowPtr& b);

    QHash<QString, QString> m_staMap;
    QList<FeedManagerRowPtr> m_data;
    QList<FeedManagerRowPtr> m_filteredData;
    std::unique_ptr<BackgroundJob> m_job;
    bool m_hasInit = false;
    bool m_isClosed = false;
    bool m_loading = false;
    int m_downloadsFinished = 0;
    quint64 m_searchGeneration = 0;
    // The search the shown rows were filtered with (trimmed and folded).
    QString m_appliedSearch;
};
