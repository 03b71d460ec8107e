#pragma once
#include "listingmanager/FeedManagerRow.h"
#include "scanlist/OrvantaProduct.h"

#include <QDialog>
#include <QList>

class QLineEdit;

// The summary of one listing session from its sent list file: units, SKUs,
// the average sales rank, the total cost and the expected profit. Counts and
// the rank sum are 64-bit, money is summed in double precision. Set the
// feed, run it modally.
class frmSummary : public QDialog {
    Q_OBJECT
public:
    explicit frmSummary(QWidget* parent = nullptr);

    struct Totals {
        qint64 units = 0;
        qint64 skus = 0;
        qint64 rankSum = 0;
        double cost = 0;
        double profit = 0;
        qint64 averageRank() const { return skus > 0 ? rankSum / skus : 0; }
    };

    void setFeed(const FeedManagerRowPtr& feed) { m_feed = feed; }

    void windowDidLoad();
    void loadData();
    void showSummary(QList<OrvantaProduct> rows);
    static void calculateProfit(OrvantaProduct& row);
    // One row's share of the totals (its profit worked out first when it
    // has none), and the totals of all rows.
    static void addRow(Totals& totals, OrvantaProduct& row);
    static Totals sum(QList<OrvantaProduct>& rows);
    // Money as shown: the user's locale, no grouping, seven significant digits.
    static QString moneyText(double value);
    void cmdCloseClick();
    void CloseMe();

    QLineEdit* txtItem = nullptr;
    QLineEdit* txtSkus = nullptr;
    QLineEdit* txtRank = nullptr;
    QLineEdit* txtCost = nullptr;
    QLineEdit* txtProfit = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // Adds one row while the window sums its list (addRow).
    virtual void summariseRow(Totals& totals, OrvantaProduct& row);

private:
    FeedManagerRowPtr m_feed;
    bool m_loadArmed = false;
};
