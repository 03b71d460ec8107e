#pragma once
// The two-dimensional box-content labels of a confirmed shipment: for each
// box a PDF417 symbol of "AMZN,PO:<shipment>,FNSKU:..,QTY:..[,EXP:yyMMdd]..."
// beside the box name, the destination warehouse, the unit count and the
// shipment id, in one of two sizes, printed through label printing. The
// placement wizard owns one over its three combo boxes and forwards its
// size/printer loading, the box list of a shown shipment and its view and
// print buttons here.
//
//   ShipmentBoxContentLabels boxLabels(cboBoxes, cboBoxLabels, cboBoxPrinter, wizardWindow);
//   boxLabels.loadBox2dLabels();                               // once, when shown
//   boxLabels.loadBoxes(_Boxes, shipment.shipmentid);           // each shipment shown
//   boxLabels.doPrint2DBarcode(false, getSelectedConfirmShipment().get(), _Boxes);
//
// Of the shipment record it reads `shipmentid` (which boxes are its),
// `shipmentConfirmationId` (printed and encoded) and `warehouse` (printed as
// the location).
//
// GUI thread only. Nothing here writes a setting.
#include "app/BarcodeData.h"
#include "inbound/ShipmentModels.h"
#include "shipping/ScanBoxShipShipment.h"

#include <QList>
#include <QPointer>
#include <QString>

class QComboBox;
class QWidget;

class ShipmentBoxContentLabels {
public:
    // The first entry of the box choice.
    static inline const QString kAllBoxes = QStringLiteral("[ALL]");

    // True for an expiry of exactly 8 characters that reads as a real
    // calendar date in the form MM/dd/yy.
    static bool isDateValid(const QString& text);
    // The expiry as the label writes it, "yyMMdd", or empty. Takes MM/dd/yy
    // (two-digit years count from 2000) and yyyy-MM-dd, the form the
    // marketplace lists; any other text, an impossible date or none gives
    // the empty text.
    static QString expiryPart(const std::optional<QString>& expiration);
    // "AMZN,PO:<confirmation id>" then ",FNSKU:<fnsku>,QTY:<qty>[,EXP:<yyMMdd>]"
    // per item in order; every blank removed, the whole in upper case.
    static QString build2DBarcodeString_box(const QString& shipmentConfirmationId, const Box& box);
    // The same for the shipment's confirmation id (empty when it has none).
    static QString build2DBarcodeString_box(const ScanBoxShipShipment& shipment, const Box& box);
    // The label record of a box: its box-content text as the barcode, the
    // box name, the shipment's warehouse and confirmation id, and the units
    // its items hold.
    static BarcodeData labelRecord(const ScanBoxShipShipment& shipment, const Box& box);
    // The listed boxes of a shipment, in list order.
    static QList<Box> boxesOf(const QList<Box>& listedBoxes, const QString& shipmentid);

    ShipmentBoxContentLabels(QComboBox* cboBoxes, QComboBox* cboBoxLabels, QComboBox* cboBoxPrinter, QWidget* window);

    // The two sizes, the size setting "BoxContentBoxLabel" as the shown text
    // when it is set (also when it is neither size), and the printers with
    // the one of "BoxPrinter" selected without regard to letter case (the
    // application's printer when that setting is empty; none when the named
    // printer is gone).
    void loadBox2dLabels();
    // "[ALL]" and the names of the shipment's listed boxes; "[ALL]" shown.
    void loadBoxes(const QList<Box>& listedBoxes, const QString& shipmentid);

    // The view (preview on) and print (preview off) buttons. Nothing happens
    // without a shipment. An empty size asks "Please select a label type",
    // an empty printer "Please select a printer" ("Invalid", focus on the
    // combo box). "[ALL]" prints every box of the shipment in list order as
    // the pages of one job (with preview, one print dialog for all), asking
    // "Print %ld labels?" first above a thousand boxes; a label whose symbol
    // cannot be made prints without it and the others go on. A box name
    // prints that box; an unknown box or size prints nothing.
    void doPrint2DBarcode(bool preview, const ScanBoxShipShipment* shipment, const QList<Box>& listedBoxes);

    // One label of a size: 612 x 396 landscape, or 288 x 432 portrait.
    void PrintBox_850by850_box_printer_preview(const ScanBoxShipShipment& shipment, const Box& box,
                                               const QString& printerName, bool preview);
    void PrintBox_400by600_box_printer_preview(const ScanBoxShipShipment& shipment, const Box& box,
                                               const QString& printerName, bool preview);

private:
    // The labels of the boxes of a size as one job; each label is made as
    // its page is drawn.
    void printBoxes(const QString& sizeName, const ScanBoxShipShipment& shipment, const QList<Box>& boxes,
                    const QString& printerName, bool preview);

    QPointer<QComboBox> m_cboBoxes;
    QPointer<QComboBox> m_cboBoxLabels;
    QPointer<QComboBox> m_cboBoxPrinter;
    QPointer<QWidget> m_window;
};
