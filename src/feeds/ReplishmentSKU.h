#pragma once
// The relist window: a scanned product's existing listings, from which the
// seller relists with a new SKU, relists chosen existing SKUs with a quantity
// each, or rejects. The caller sets `products` and `theProduct`, runs it
// through Modal::run and then reads `selectedAction` (and, for 2, the
// `isreplish` and `replishQty` of `products`):
//
//   ReplishmentSKU window;
//   window.products = ReplenishmentUtils::checkReplishment_api({asin}, api);
//   window.theProduct = product;
//   Modal::run(window);
//   if (window.selectedAction == ReplishmentSKU::kRelistExisting) ...
//
// Controls carry their outlet names as object names: tbProducts,
// cmdRelistUsingNewSKU, cmdRelistExistingSKU, cmdReject, cmdTurnOff, lblASIN,
// lblTitle; each row's tick box is "isreplish". Closing the window any other
// way leaves selectedAction at 100.
#include "catalog/OVProductDetails.h"
#include "feeds/ReplishmentProduct.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class ReplishmentSKU : public QDialog {
    Q_OBJECT
public:
    static constexpr qint64 kRelistNewSKU = 1;
    static constexpr qint64 kRelistExisting = 2;
    static constexpr qint64 kRejected = 100;

    explicit ReplishmentSKU(QWidget* parent = nullptr);

    // The listings shown, one per row; set before the window loads.
    QList<ReplishmentProduct> products;
    // The scanned product; its ASIN and title are shown.
    OVProductDetails theProduct;
    // 1: relist with a new SKU; 2: relist the ticked SKUs; 100: rejected.
    qint64 selectedAction = kRejected;

    // The pause after the window closed with relist-existing, so that the
    // run loop redraws the screen behind it before the relist goes on.
    // Tests set it to 0.
    static constexpr int kRelistPauseMs = 500;
    static int relistPauseMs();
    static void setRelistPauseMs(int ms);

    // The table's column identifiers, in column order.
    static const QStringList& columnIdentifiers();
    // The column of an identifier; -1 when there is none.
    static int columnOf(const QString& identifier);

    QTableWidget* tbProducts() const { return m_tbProducts; }
    QLabel* lblASIN() const { return m_lblASIN; }
    QLabel* lblTitle() const { return m_lblTitle; }

    // Fills the table from `products`.
    void reloadData();

public slots:
    void cmdRelistNewSKUClick();
    void cmdRelistExistingSKU();
    void cmdReject();
    void cmdTurnOff();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void windowDidLoad();
    void drawRow(int row);
    void tickClicked(QCheckBox* box);
    void cellEdited(QTableWidgetItem* item);

    QTableWidget* m_tbProducts = nullptr;
    QPushButton* m_cmdRelistUsingNewSKU = nullptr;
    QPushButton* m_cmdRelistExistingSKU = nullptr;
    QPushButton* m_cmdReject = nullptr;
    QPushButton* m_cmdTurnOff = nullptr;
    QLabel* m_lblASIN = nullptr;
    QLabel* m_lblTitle = nullptr;
    bool m_loaded = false;
    bool m_drawing = false;  // cell changes made by the window itself
};
