/*
 * Turns the boxes of a shipment into two-dimensional box-content labels and hands them to the
 * printing layer. doPrint2DBarcode checks the combo boxes, narrows the listed boxes to the
 * shipment with boxesOf and passes all or one of them to printBoxes, where the two fixed-size
 * methods end as well. For each page labelRecord gathers the box's data, with the barcode text
 * from build2DBarcodeString_box. The combo boxes must be filled by loadBox2dLabels and loadBoxes
 * beforehand, since size, printer and box are all read back from them as text.
 */
#include "shipping/ShipmentBoxContentLabels.h"

#include "app/UtilitiesMessages.h"
#include "printing/LabelCatalogue.h"
#include "printing/LabelRenderer.h"
#include "printing/LabelView.h"
#include "printing/PrintFNSKUUtils.h"
#include "printing/PrintingSettings.h"
#include "printing/PrintingUtils.h"

#include <QComboBox>
#include <QDate>
#include <QPainter>
#include <QRegularExpression>

#include <exception>
#include <memory>

namespace {

// Both texts are looked up in the box-content catalogue by exact match; if one differs from its
// entry there, the fixed-size method that uses it prints nothing.
const QString kBoxContentSize850 = QStringLiteral("8.5 x 5.5\"");
const QString kBoxContentSize400 = QStringLiteral("4 x 6\"");

// Month, day and two-digit year: "03/09/27" gives 9 March 2027. Text of another shape gives a null
// date, and an impossible day such as "02/30/27" an invalid one, because QDate checks the
// calendar.
QDate boxContentMonthDayYear(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return {};
    return QDate(2000 + m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
}

// The pattern is tied to both ends of the text, so "2027-03-09" is read while
// "2027-03-09T00:00:00Z" gives a null date.
QDate boxContentIsoDay(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

}  // namespace

bool ShipmentBoxContentLabels::isDateValid(const QString& text) {
    // The length test is needed beside the pattern: "$" also matches before a final line break, so
    // nine characters could otherwise pass.
    return text.size() == 8 && boxContentMonthDayYear(text).isValid();
}

QString ShipmentBoxContentLabels::expiryPart(const std::optional<QString>& expiration) {
    const QString text = expiration.value_or(QString());
    QDate day;
    if (isDateValid(text)) {
        day = boxContentMonthDayYear(text);
    } else {
        day = boxContentIsoDay(text);
    }
    if (!day.isValid()) return QString();
    // Each part is padded to two digits, so the result has six: "03/09/27" and "2027-03-09" both
    // become "270309".
    return QStringLiteral("%1%2%3")
        .arg(day.year() % 100, 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

// Items "X001" (12 units, expiry 03/09/27) and "X002" (3 units, no expiry) under the id "FBA1"
// give "AMZN,PO:FBA1,FNSKU:X001,QTY:12,EXP:270309,FNSKU:X002,QTY:3". An item without an FNSKU
// keeps its field, with nothing after the colon.
QString ShipmentBoxContentLabels::build2DBarcodeString_box(const QString& shipmentConfirmationId, const Box& box) {
    QString text = QStringLiteral("AMZN,PO:") + shipmentConfirmationId;
    for (const InventoryItem& item : box.items) {
        const QString expiry = expiryPart(item.expiration);
        text += QStringLiteral(",FNSKU:") + item.fnsku.value_or(QString());
        text += QStringLiteral(",QTY:") + QString::number(item.quantity);
        if (!expiry.isEmpty()) text += QStringLiteral(",EXP:") + expiry;
    }
    // Runs on the finished text, so spaces inside the confirmation id and the FNSKUs go too.
    text.remove(QLatin1Char(' '));
    return text.toUpper();
}

QString ShipmentBoxContentLabels::build2DBarcodeString_box(const ScanBoxShipShipment& shipment, const Box& box) {
    return build2DBarcodeString_box(shipment.shipmentConfirmationId.value_or(QString()), box);
}

BarcodeData ShipmentBoxContentLabels::labelRecord(const ScanBoxShipShipment& shipment, const Box& box) {
    const QString confirmationId = shipment.shipmentConfirmationId.value_or(QString());
    BarcodeData record = BarcodeData::InitBox(build2DBarcodeString_box(shipment, box));
    // The label carries the confirmation id here; the shipment's own shipmentid serves only to
    // pick its boxes.
    record.shipmentid = confirmationId;
    record.location = shipment.warehouse;
    record.boxno = box.templateName.value_or(QString());
    // The box's own `quantity` counts identical cartons, not what is in
    // them: the label shows the units its items hold.
    qint64 units = 0;
    // Items of 12 and 3 units give "15"; a box without items gives "0".
    for (const InventoryItem& item : box.items) units += item.quantity;
    record.units = QString::number(units);
    return record;
}

// A box without a shipment id compares as empty text, so it is left out unless the id asked for is
// empty as well.
QList<Box> ShipmentBoxContentLabels::boxesOf(const QList<Box>& listedBoxes, const QString& shipmentid) {
    QList<Box> out;
    for (const Box& box : listedBoxes) {
        if (box.shipmentId.value_or(QString()) == shipmentid) out.append(box);
    }
    return out;
}

// The widgets are not owned. They are held as QPointer, which turns null when a widget is
// destroyed, and the methods test for that before using a combo box.
ShipmentBoxContentLabels::ShipmentBoxContentLabels(QComboBox* cboBoxes, QComboBox* cboBoxLabels,
                                                   QComboBox* cboBoxPrinter, QWidget* window)
    : m_cboBoxes(cboBoxes), m_cboBoxLabels(cboBoxLabels), m_cboBoxPrinter(cboBoxPrinter), m_window(window) {}

void ShipmentBoxContentLabels::loadBox2dLabels() {
    const PrintingSettings settings;
    if (m_cboBoxLabels) {
        PrintFNSKUUtils::Load2DLabels(m_cboBoxLabels);
        const QString size = settings.boxContentBoxLabel();
        if (!size.isEmpty()) {
            // A stored size that is neither entry is still shown (and prints nothing).
            const int index = m_cboBoxLabels->findText(size, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0) {
                m_cboBoxLabels->setCurrentIndex(index);
            } else {
                // setEditText works only on an editable combo box, hence this step first; index -1
                // then leaves no entry selected behind the stored text.
                m_cboBoxLabels->setEditable(true);
                m_cboBoxLabels->setCurrentIndex(-1);
                m_cboBoxLabels->setEditText(size);
            }
        }
    }
    if (m_cboBoxPrinter) PrintingUtils::LoadPrinters_printer(m_cboBoxPrinter, settings.boxPrinter());
}

void ShipmentBoxContentLabels::loadBoxes(const QList<Box>& listedBoxes, const QString& shipmentid) {
    if (!m_cboBoxes) return;
    m_cboBoxes->clear();
    m_cboBoxes->addItem(kAllBoxes);
    // The entries hold names only, so doPrint2DBarcode has to find the box again by its name. A
    // box without a name adds a blank entry, and choosing that prints nothing.
    for (const Box& box : boxesOf(listedBoxes, shipmentid)) m_cboBoxes->addItem(box.templateName.value_or(QString()));
    m_cboBoxes->setCurrentIndex(0);
}

void ShipmentBoxContentLabels::doPrint2DBarcode(bool preview, const ScanBoxShipShipment* shipment,
                                                const QList<Box>& listedBoxes) {
    if (!shipment || !m_cboBoxLabels || !m_cboBoxPrinter || !m_cboBoxes) return;
    const QString size = m_cboBoxLabels->currentText();
    if (size.isEmpty()) {
        UtilitiesMessages::ShowMessage_title_isError(QStringLiteral("Please select a label type"),
                                                     QStringLiteral("Invalid"), true);
        m_cboBoxLabels->setFocus();
        return;
    }
    const QString printer = m_cboBoxPrinter->currentText();
    if (printer.isEmpty()) {
        UtilitiesMessages::ShowMessage_title_isError(QStringLiteral("Please select a printer"),
                                                     QStringLiteral("Invalid"), true);
        m_cboBoxPrinter->setFocus();
        return;
    }
    // Taken from the list passed in, not from the combo box, so the list must be the one loadBoxes
    // was given or the chosen name may not be found.
    const QList<Box> boxes = boxesOf(listedBoxes, shipment->shipmentid);
    const QString choice = m_cboBoxes->currentText();
    if (choice == kAllBoxes) {
        printBoxes(size, *shipment, boxes, printer, preview);
        return;
    }
    for (const Box& box : boxes) {
        // The first box with the chosen name is printed; a later one of the same name is not
        // reached.
        if (box.templateName.value_or(QString()) == choice && !choice.isEmpty()) {
            printBoxes(size, *shipment, {box}, printer, preview);
            return;
        }
    }
}

void ShipmentBoxContentLabels::printBoxes(const QString& sizeName, const ScanBoxShipShipment& shipment,
                                          const QList<Box>& boxes, const QString& printerName, bool preview) {
    // The size text is compared exactly, inch mark included; another text
    // prints nothing.
    const LabelSize* size = PrintFNSKUUtils::boxContentCatalogue().match(sizeName);
    if (!size || boxes.isEmpty()) return;
    try {
        // Asked before the print call, so a refusal leaves without starting a job.
        if (!LabelCatalogue::confirmCount(boxes.size())) return;
        PrintingUtils::PrintPages_pagesize_count_printerName_window_preview_orientation_handlePaper(
            size->page, boxes.size(),
            [&](QPainter& painter, qint64 index) {
                // A box-content view fills itself once, when it loads: a
                // fresh one for every box.
                std::unique_ptr<LabelView> view = LabelView::create(size->layout);
                // Without a view for the layout this page gets no drawing, and the callback goes
                // on to be used for the next index.
                if (!view) return;
                view->setBarcodedata(labelRecord(shipment, boxes[index]));
                LabelRenderer::draw(painter, *view);
            },
            printerName, m_window, preview, size->orientation, size->paperFlag);
    } catch (const std::exception& e) {
        // An exception ends the whole job here and is shown, instead of passing out through the
        // button's handler.
        UtilitiesMessages::LogException_showMsg(e, true);
    }
}

// A one-page job on the same path as the combo box choice, but with size and printer given by the
// caller, so no combo box is read.
void ShipmentBoxContentLabels::PrintBox_850by850_box_printer_preview(const ScanBoxShipShipment& shipment,
                                                                     const Box& box, const QString& printerName,
                                                                     bool preview) {
    printBoxes(kBoxContentSize850, shipment, {box}, printerName, preview);
}

void ShipmentBoxContentLabels::PrintBox_400by600_box_printer_preview(const ScanBoxShipShipment& shipment,
                                                                     const Box& box, const QString& printerName,
                                                                     bool preview) {
    printBoxes(kBoxContentSize400, shipment, {box}, printerName, preview);
}
