/*
 * Keeps a strip of tile widgets in step with the boxes of a shared ShipmentRowData and turns
 * clicks into changes of that data. showData() takes the data, makes sure it holds the add tile
 * and fills the header; refreshBtt() then pairs tile i with box i and places the tiles. A tile
 * click comes back through ButtonClick_clickcount(), which changes the data first and calls
 * refreshBtt() after it. Work outside the row goes to external_function_delegate as an action word
 * with a box number and the shipment's ID.
 */
#include "boxpacking/ScanBoxShip_ShipmentRow.h"

#include "app/Utilities.h"
#include "boxpacking/OVBox.h"
#include "boxpacking/ScanBoxShip_BoxItem.h"
#include "boxpacking/ScanBoxShip_PrintBoxIDOption.h"
#include "platform/Log.h"
#include "platform/Modal.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace {

constexpr int kTileSpacing = 4;
// The data's weights are in pounds and are converted for display alone: 10 lb shows as 4.54 KG.
constexpr double kRowKilogramsPerPound = 0.453592;

}  // namespace

ScanBoxShip_ShipmentRow::ScanBoxShip_ShipmentRow(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ScanBoxShip_ShipmentRow"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    txtShipmentName = new QLabel(this);
    txtShipmentName->setObjectName(QStringLiteral("txtShipmentName"));
    // Without this the label would not paint the Window colour that showData() puts in its
    // palette.
    txtShipmentName->setAutoFillBackground(true);
    QFont bold = txtShipmentName->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() + 2);
    txtShipmentName->setFont(bold);
    txtShipmentName->setMargin(4);
    txtItems = new QLabel(this);
    txtItems->setObjectName(QStringLiteral("txtItems"));
    lblWeight = new QLabel(this);
    lblWeight->setObjectName(QStringLiteral("lblWeight"));
    cmdPrintBoxId = new QPushButton(QStringLiteral("Print Box ID"), this);
    cmdPrintBoxId->setObjectName(QStringLiteral("cmdPrintBoxId"));
    cmdRemaining = new QPushButton(QStringLiteral("Remaining Items"), this);
    cmdRemaining->setObjectName(QStringLiteral("cmdRemaining"));
    txtBoxNoTmp = new QLineEdit(this);
    txtBoxNoTmp->setObjectName(QStringLiteral("txtBoxNoTmp"));
    txtBoxNoTmp->setPlaceholderText(QStringLiteral("Box #"));
    txtBoxNoTmp->setMaximumWidth(60);
    header->addWidget(txtShipmentName);
    header->addWidget(txtItems);
    header->addWidget(lblWeight);
    header->addStretch(1);
    header->addWidget(txtBoxNoTmp);
    header->addWidget(cmdPrintBoxId);
    header->addWidget(cmdRemaining);
    column->addLayout(header);
    lstBoxes = new QWidget(this);
    lstBoxes->setObjectName(QStringLiteral("lstBoxes"));
    column->addWidget(lstBoxes, 1);
    connect(cmdPrintBoxId, &QPushButton::clicked, this, [this] { cmdPrintBoxIdClick(); });
    connect(cmdRemaining, &QPushButton::clicked, this, [this] { cmdRemainingClick(); });
    connect(txtBoxNoTmp, &QLineEdit::returnPressed, this, [this] { cmdSelectTmp(); });
    // Has to come after lstBoxes is made, since it sets that widget's minimum height.
    awakeFromNib();
}

void ScanBoxShip_ShipmentRow::awakeFromNib() { lstBoxes->setMinimumHeight(ScanBoxShip_BoxItem::kHeight); }

void ScanBoxShip_ShipmentRow::showData(const ShipmentRowDataPtr& data) {
    Data = data;
    // Null data leaves the widgets as they were; the click handlers test Data again for this case.
    if (!Data) return;
    // The add tile is an entry in the shared data itself, so data shown a second time already has
    // it and must not get another.
    if (!hasAddBtt()) addAddBox();
    txtShipmentName->setText(Data->ShipmentName);
    const QStringList parts = Data->colors.split(QLatin1Char(','));
    // "255,128,0" gives the parts 1.0, 0.50 and 0.0. With any other number of parts the label
    // keeps the colours it has.
    if (parts.size() == 3) {
        const QColor colour = QColor::fromRgbF(float(parts[0].toDouble() / 255.0), float(parts[1].toDouble() / 255.0),
                                               float(parts[2].toDouble() / 255.0), 1.0f);
        QPalette p = txtShipmentName->palette();
        p.setColor(QPalette::Window, colour);
        p.setColor(QPalette::WindowText, Qt::white);
        txtShipmentName->setPalette(p);
    }
    showScan();
    refreshBtt();
    const float weight = Data->totalWeight();
    lblWeight->setText(Utilities::isEUMetric() ? QString::asprintf("%.02f KG", double(weight) * kRowKilogramsPerPound)
                                               : QString::asprintf("%.02f LB", double(weight)));
}

// Updates the counts alone, such as "3/10 items", without touching the tiles.
void ScanBoxShip_ShipmentRow::showScan() {
    if (Data) txtItems->setText(QStringLiteral("%1/%2 items").arg(Data->Scanned()).arg(Data->Units()));
}

bool ScanBoxShip_ShipmentRow::hasAddBtt() const {
    if (!Data) return false;
    for (const BoxItemDataPtr& box : Data->Boxes) {
        if (box->BoxNumber() == 0) return true;
    }
    return false;
}

void ScanBoxShip_ShipmentRow::addAddBox() {
    if (!Data) return;
    auto tile = std::make_shared<BoxItemData>();
    tile->initData_isSelected_productCount(0, false, 0);
    Data->Boxes.append(tile);
}

// Call this after a change to Data->Boxes: the tiles hold pointers to the boxes they were last
// given, and their count follows the list only here.
void ScanBoxShip_ShipmentRow::refreshBtt() {
    if (!Data) return;
    // Tiles are kept and handed their boxes again; only the count changes.
    while (m_tiles.size() < Data->Boxes.size()) {
        auto* tile = new ScanBoxShip_BoxItem(lstBoxes);
        tile->delegate = this;
        // A child added to a parent that is already visible stays hidden until it is shown.
        tile->show();
        m_tiles.append(tile);
    }
    while (m_tiles.size() > Data->Boxes.size()) {
        // Later: the tile may be the one whose click got us here.
        ScanBoxShip_BoxItem* gone = m_tiles.takeLast();
        gone->hide();
        // The tile lives on until the event loop deletes it, so it must not call the row in the
        // meantime.
        gone->delegate = nullptr;
        gone->deleteLater();
    }
    for (qsizetype i = 0; i < Data->Boxes.size(); ++i) {
        m_tiles[i]->Data = Data->Boxes.at(i);
        m_tiles[i]->delegate = this;
        m_tiles[i]->refreshState();
    }
    layoutTiles();
}

// Places the tiles from left to right, 51 pixels apart, and wraps at the strip's width. With a
// width of 150 three tiles fit, as the third ends at 102 + 47 = 149; the fourth would end at 200
// and goes to x 0, y 99.
void ScanBoxShip_ShipmentRow::layoutTiles() {
    const int width = std::max(lstBoxes->width(), ScanBoxShip_BoxItem::kWidth);
    int x = 0;
    int y = 0;
    for (ScanBoxShip_BoxItem* tile : m_tiles) {
        // The test of x keeps the first tile of a line in place, so a narrow strip cannot cause an
        // empty line.
        if (x > 0 && x + ScanBoxShip_BoxItem::kWidth > width) {
            x = 0;
            y += ScanBoxShip_BoxItem::kHeight + kTileSpacing;
        }
        tile->move(x, y);
        x += ScanBoxShip_BoxItem::kWidth + kTileSpacing;
    }
}

void ScanBoxShip_ShipmentRow::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layoutTiles();
}

void ScanBoxShip_ShipmentRow::mousePressEvent(QMouseEvent* event) {
    QFrame::mousePressEvent(event);
    emit rowClicked(this);
}

// Box 0 is the add tile and makes the next box; another number selects that box, and a double
// click then opens its dialog. The row is reported first, so it counts as clicked even when the
// new box is refused.
void ScanBoxShip_ShipmentRow::ButtonClick_clickcount(qint64 boxNumber, qint64 clickCount) {
    if (!Data) return;
    emit rowClicked(this);
    // The box the add tile has just made stands where the add tile stood:
    // the second click of a double click on the add tile reaches it. That
    // click is the add tile's, so it opens no dialog of the new empty box.
    if (clickCount > 1 && boxNumber > 0) {
        // The weak pointer gives null once the box is gone, so a stale number cannot match.
        const BoxItemDataPtr made = m_boxFromAddTile.lock();
        if (made && made->BoxNumber() == boxNumber && m_addTileClicked.isValid() &&
            m_addTileClicked.elapsed() <= QApplication::doubleClickInterval()) {
            // As box 0 the click takes the add branch, which refuses another box while the new one
            // is empty.
            boxNumber = 0;
        }
    }
    if (boxNumber != 0) {
        Data->selectBox(boxNumber);
    } else {
        const qint64 highest = Data->maxBox();
        // With no numbered box there is no last box to test. If box 3 is the highest and holds
        // products, the new one is box 4; if box 3 is empty, nothing is made.
        if (highest > 0) {
            const BoxItemDataPtr last = Data->getBox(highest);
            if (last && last->productCount() == 0) {
                Utilities::ShowMessage_title_isError(QStringLiteral("Cannot create new box when the last box is empty!"),
                                                     QStringLiteral("Invalid"), true);
                return;
            }
        }
        // Tested before addBox(), so a refusal leaves the data unchanged.
        if (!ShipmentRowData::isValidBoxNumber(highest + 1)) {
            Utilities::ShowMessage_title_isError(ShipmentRowData::boxNumberTooHighText(highest + 1),
                                                 QStringLiteral("Invalid"), true);
            return;
        }
        // The next number, after the highest box and before the add tile.
        const BoxItemDataPtr tile = Data->addBox(highest + 1);
        Data->selectBox(highest + 1);
        m_boxFromAddTile = tile;
        m_addTileClicked.start();
    }
    refreshBtt();
    // boxNumber is still 0 after a click on the add tile, so making a box does not open the
    // dialog.
    if (boxNumber > 0 && clickCount > 1) CompleteBox(boxNumber);
}

// Runs the box dialog and passes its results on. The box pointer and the shipment ID are held
// locally, so they stay valid even if Data is replaced while the dialog runs.
void ScanBoxShip_ShipmentRow::CompleteBox(qint64 boxNumber) {
    try {
        const BoxItemDataPtr box = Data ? Data->getBox(boxNumber) : nullptr;
        if (!box) return;
        const QString shipmentId = Data->ShipmentID;
        OVBox dialog(window());
        dialog.packingGroupId = shipmentId;
        dialog.box = box;
        Modal::run(dialog);
        if (box->iscompleted()) refreshBtt();
        // Printing and deleting are tested separately and both can follow from one dialog; the
        // label is asked for before the box is deleted.
        if (dialog.isPrintBoxId && external_function_delegate) {
            external_function_delegate->doShipmentAction_boxnumber_shipmentid(QStringLiteral("boxid"), boxNumber, shipmentId);
        }
        if (dialog.action == 2 && external_function_delegate) {
            external_function_delegate->doShipmentAction_boxnumber_shipmentid(QStringLiteral("delete_box"), boxNumber,
                                                                               shipmentId);
        }
    } catch (const std::exception& e) {
        // Qt does not support exceptions passing through its event handling, so they end here.
        Utilities::LogException_showMsg(e, true);
    }
}

void ScanBoxShip_ShipmentRow::cmdPrintBoxIdClick() {
    if (!Data) return;
    const BoxItemDataPtr selected = Data->getSelectedBox();
    if (!selected) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Select select a box you want to print Box Id"),
                                             QStringLiteral("Invalid"), true);
        return;
    }
    ScanBoxShip_PrintBoxIDOption option(window());
    option.SelectedBoxNo = selected->BoxNumber();
    option.TotalBox = Data->totalBox();
    option.ShipmentNo = Data->ShipmentName;
    Modal::run(option);
    // A cancelled dialog leaves -1, which matches neither branch below, so nothing is asked for.
    if (!external_function_delegate) return;
    if (option.selectedOption == 0) {
        external_function_delegate->doShipmentAction_boxnumber_shipmentid(QStringLiteral("boxid"), selected->BoxNumber(),
                                                                           Data->ShipmentID);
    } else if (option.selectedOption == 1) {
        external_function_delegate->doShipmentAction_boxnumber_shipmentid(QStringLiteral("boxid_all"),
                                                                           selected->BoxNumber(), Data->ShipmentID);
    }
}

void ScanBoxShip_ShipmentRow::cmdRemainingClick() {
    if (Data && external_function_delegate) {
        // The request concerns the whole pack group, so the box number is 0.
        external_function_delegate->doShipmentAction_boxnumber_shipmentid(QStringLiteral("remaining"), 0, Data->ShipmentID);
    }
}

// Does the same as a single click on the add tile, with the same refusals.
void ScanBoxShip_ShipmentRow::cmdAddBoxTemp() { ButtonClick_clickcount(0, 1); }

void ScanBoxShip_ShipmentRow::cmdSelectTmp() {
    if (!Data) return;
    if (txtBoxNoTmp->text().trimmed().isEmpty()) return;
    QString refusal;
    const std::optional<qint64> number = ShipmentRowData::typedBoxNumber(txtBoxNoTmp->text(), &refusal);
    // Tests for a missing value, not for zero; the reason is then in refusal.
    if (!number) {
        Utilities::ShowMessage_title_isError(refusal, QStringLiteral("Invalid"), true);
        return;
    }
    Data->selectBox(*number);
    refreshBtt();
}

void ScanBoxShip_ShipmentRow::showMessage(const QString& text) {
    if (showmessagedelegate) showmessagedelegate->showMessage(text);
}

void ScanBoxShip_ShipmentRow::setSelected(bool selected) {
    QPalette p = palette();
    // The unselected colour comes from the application's palette, because this row's own Window
    // colour may still be the highlight of an earlier call.
    p.setColor(QPalette::Window, selected ? palette().color(QPalette::Highlight).lighter(170)
                                          : QApplication::palette().color(QPalette::Window));
    setPalette(p);
}
