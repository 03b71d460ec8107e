#pragma once
// The scan list's figures: the summary panel of the detailed listing mode
// (items, SKUs, average rank, total cost and profit) and the count-and-weight
// line under the grid, with the fallback profit of a row whose profit is not
// positive. The main screen owns it; its named methods forward here.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QGroupBox;
class QLabel;
class QWidget;
class ScanListObject;
class ScanListTally;
class StoreTableModel;

// What the figures need of the screen: its rows and the list's model.
class ScanListSummaryHost {
public:
    virtual ~ScanListSummaryHost() = default;
    // The rows in display order.
    virtual QList<ScanListObject*> productsToList() const = 0;
    // The scan list's model; null before the start-up opened the store.
    virtual StoreTableModel* scanListModel() const = 0;
};

// GUI thread.
class ScanListSummary : public QObject {
    Q_OBJECT
public:
    ScanListSummary(ScanListSummaryHost& host, QObject* parent);

    // The panel "pnBatchAnalytic" (a "Summary" box of `height` with its five
    // figures "txtSumItemCount", "txtSumSKUCount", "txtSumAvgRank",
    // "txtSumTotalCost", "txtSumTotalProfit"), made inside `place`.
    QGroupBox* buildPanel(QWidget* place, int height);
    // The count-and-weight line "lblCount_Weight", made inside `parent`.
    QLabel* buildCountWeightLine(QWidget* parent);

    // The panel moves to the right edge of `extended` (the extended-price
    // area it shares).
    void placeAtRightOf(const QRect& extended);
    // Shown when the listing method is not a bulk one and the setting says
    // so; the count-and-weight line follows.
    void checkShowSummary();
    // Shows the panel (figures worked out anew, above its neighbours) or hides it.
    void doShowSummary(bool show);
    // Works the figures out from the rows: a row whose profit is not
    // positive takes its fallback profit first.
    void showSummary();
    // "Count: n   Weight: w LB" (KG on metric marketplaces, weight x 0.453592).
    void refreshCountAndWeight();

    // The fallback profit of a row: price + markup - cost - fee, "%.02f".
    static void calculateProfit(ScanListObject* row);

private:
    ScanListSummaryHost& m_host;
    QGroupBox* m_panel = nullptr;
    QLabel* m_itemCount = nullptr;
    QLabel* m_skuCount = nullptr;
    QLabel* m_avgRank = nullptr;
    QLabel* m_totalCost = nullptr;
    QLabel* m_totalProfit = nullptr;
    QLabel* m_countWeight = nullptr;
    QPointer<ScanListTally> m_tally;  // the count-and-weight line's figures, following the list's model
};
