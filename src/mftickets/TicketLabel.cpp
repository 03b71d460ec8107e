/*
 * Fills one label's view from its ticket data when the view loads. The constructor only hangs
 * viewDidLoad on the view, so the data has to be set before the view is first loaded. The kind of
 * the size picks the roll or the compact filling, and both end with the PDF417 symbol, so a
 * failure there leaves the texts in place.
 */
#include "mftickets/TicketLabel.h"

#include "app/Utilities.h"
#include "platform/Barcode.h"

#include <QLocale>

#include <exception>
#include <utility>

namespace {

// Function-local so that it exists before its first use, whatever the order of static
// initialization; while it is empty, fillRoll reads the system clock.
std::function<QDateTime()>& ticketLabelNow() {
    static std::function<QDateTime()> now;
    return now;
}

const LabelLayout& ticketLayoutOf(const TicketLabelSize& size) {
    const LabelLayout* layout = TicketLabelLayouts::layoutNamed(size.layout);
    // Every size names one of the six layouts (a test holds the table to it).
    Q_ASSERT(layout);
    return *layout;
}

}  // namespace

// The label keeps a reference to the size, so the size must outlive it.
TicketLabel::TicketLabel(const TicketLabelSize& size) : m_size(size), m_view(ticketLayoutOf(size)) {
    m_view.setViewDidLoadHook([this](LabelView& view) { viewDidLoad(view); });
}

void TicketLabel::setNowForTests(std::function<QDateTime()> now) { ticketLabelNow() = std::move(now); }

QString TicketLabel::printedDateText(const QDateTime& local) {
    // The C locale gives the same digits on every machine: 5 March 2024, 2:07 pm prints as
    // 03/05/2024 14:07:00.
    return QLocale::c().toString(local, QStringLiteral("MM/dd/yyyy HH:mm:ss"));
}

void TicketLabel::viewDidLoad(LabelView& view) {
    try {
        if (m_size.kind == TicketLabelSize::Kind::Roll) {
            fillRoll(view);
        } else {
            fillCompact(view);
        }
    } catch (const std::exception& e) {
        // The label prints with what was filled so far.
        Utilities::LogException_showMsg(e, true);
    }
}

void TicketLabel::fillRoll(LabelView& view) {
    view.setText(QStringLiteral("txtSKU"), m_barcodedata.sku);
    view.setText(QStringLiteral("txtTicketNumber"), m_barcodedata.ticket_number);
    view.setText(QStringLiteral("txtCondition"), m_barcodedata.condition);
    const QDateTime now = ticketLabelNow() ? ticketLabelNow()() : QDateTime::currentDateTime();
    view.setText(QStringLiteral("lblPrintedDate"), printedDateText(now.toLocalTime()));
    view.setText(QStringLiteral("txtTitle"), m_barcodedata.name);
    drawSymbol(view);
}

void TicketLabel::fillCompact(LabelView& view) {
    view.setText(QStringLiteral("txtASIN"), m_barcodedata.asin);
    view.setText(QStringLiteral("txtSKU"), m_barcodedata.sku);
    view.setText(QStringLiteral("txtTicketNumber"), m_barcodedata.ticket_number);
    // The turned layout's five fields lie at their turned frames already
    // (TicketLabelLayouts).
    view.setText(QStringLiteral("txtTitle"), QStringLiteral("%1 - %2").arg(m_barcodedata.condition, m_barcodedata.name));
    drawSymbol(view);
}

void TicketLabel::drawSymbol(LabelView& view) {
    const Barcode::Result symbol = Barcode::encode(Barcode::Symbology::PDF417, m_barcodedata.sku, m_size.symbol);
    // Tested before ok(), so that a missing bitmap gets its own message and not the encoder's
    // error text.
    if (symbol.noBitmap) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Cannot create label"), QStringLiteral("Error"), true);
        return;
    }
    if (!symbol.ok()) {
        if (!symbol.error.isEmpty()) Utilities::LogError_showMsg(symbol.error, true);
        return;
    }
    // The picture carries the size asked of the encoder, not the matrix's own.
    view.setPicture(QStringLiteral("txtImage"), LabelView::Picture{symbol.matrix, QSizeF(m_size.symbol)});
}
