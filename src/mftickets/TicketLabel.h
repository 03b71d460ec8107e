#pragma once
#include "mftickets/TicketLabelData.h"
#include "mftickets/TicketLabelLayouts.h"
#include "printing/LabelView.h"

#include <QDateTime>

#include <functional>
#include <memory>

// The controller of one ticket label: one of the six ticket layouts, the
// data it shows, and its view. The view is filled when the print path first
// asks for it (view loading), from `barcodedata`:
//
// - roll layouts: txtSKU, txtTicketNumber, txtCondition, lblPrintedDate
//   (the local time of the filling, "MM/dd/yyyy HH:mm:ss"), txtTitle, then
//   the symbol;
// - compact layouts: txtASIN, txtSKU, txtTicketNumber, txtTitle as
//   "<condition> - <name>", then the symbol.
//
// The symbol is a PDF417 of the SKU asked of the encoder at the size's
// symbol width and height. An encoder error is logged and shown; a symbol
// without a bitmap shows "Cannot create label"; in both cases the label
// keeps no symbol and prints its texts. The filling runs under an exception
// guard: the first exception is logged and shown and the rest of the filling
// is skipped. GUI thread only.
class TicketLabel {
public:
    // The label of a size; the layout is the size's.
    explicit TicketLabel(const TicketLabelSize& size);
    TicketLabel(const TicketLabel&) = delete;
    TicketLabel& operator=(const TicketLabel&) = delete;

    const TicketLabelSize& size() const { return m_size; }
    QString name() const { return m_size.layout; }

    const TicketLabelData& barcodedata() const { return m_barcodedata; }
    void setBarcodedata(const TicketLabelData& data) { m_barcodedata = data; }

    // The view the print path draws; asking it for its view fills it.
    LabelView& view() { return m_view; }

    // Tests: the clock of the print time (the system's local time otherwise).
    static void setNowForTests(std::function<QDateTime()> now);
    // "MM/dd/yyyy HH:mm:ss"
    static QString printedDateText(const QDateTime& local);

private:
    void viewDidLoad(LabelView& view);
    void fillRoll(LabelView& view);
    void fillCompact(LabelView& view);
    void drawSymbol(LabelView& view);

    const TicketLabelSize& m_size;
    TicketLabelData m_barcodedata;
    LabelView m_view;
};
