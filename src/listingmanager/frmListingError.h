#pragma once
#include "listingmanager/FeedManagerRow.h"

#include <QDialog>
#include <QList>

class FeedSKU;
class QTableWidget;

// The SKUs of one sent feed that came back with errors: SKU, ASIN and the
// error text (wrapped to at most 10 lines, rows at most 150 high). Export
// writes them to an XLSX workbook (sheet "<feed id>_errors", data from row
// 2); the support button writes the workbook into the Temp folder and opens a
// support ticket with it attached. Set the feed, run it modally.
class frmListingError : public QDialog {
    Q_OBJECT
public:
    explicit frmListingError(QWidget* parent = nullptr);

    static constexpr int kMaxRowHeight = 150;
    static constexpr int kMaxErrorLines = 10;

    void setFeed(const FeedManagerRowPtr& feed) { m_feed = feed; }

    void windowDidLoad();
    void LoadData();
    void cmdCloseClicked();
    void CloseMe();
    void cmdExportClicked();
    void cmdCreateSupportTicket();
    // Writes the workbook (FeedUtils::writeSKUReport); true when it was
    // written whole (a failure is shown).
    bool exportFile(const QString& path);

    const QList<FeedSKU*>& skus() const { return m_skus; }
    QTableWidget* tbTable = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fitRowHeights();

    FeedManagerRowPtr m_feed;
    QList<FeedSKU*> m_skus;
    bool m_loadArmed = false;
};
