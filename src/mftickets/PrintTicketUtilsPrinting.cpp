// Ticket labels: one ticket printed on the label of a size, runs of ticket
// labels, and the ticket test print of the printer settings.
#include "mftickets/PrintTicketUtils.h"

#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "mftickets/TicketLabel.h"
#include "mftickets/TicketLabelLayouts.h"
#include "platform/Clock.h"
#include "platform/Commands.h"
#include "platform/Printing.h"
#include "printing/LabelCatalogue.h"
#include "printing/PrinterSettingsForm.h"
#include "printing/PrintingCommands.h"
#include "printing/PrintingSettings.h"
#include "printing/PrintingUtils.h"

#include <algorithm>
#include <exception>
#include <limits>

QString PrintTicketUtils::invalidLabelMessage(const QString& labelType) {
    return QStringLiteral("MF Label '%1' is invalid.\nPlease select a correct lable in Settings ->Printers ->Tickets")
        .arg(labelType);
}

// The print runs pass empty label and printer names and use the answer as their signal to go on,
// so a null ticket or one without a number answers true and is passed over, while each path that
// showed a message answers false and ends the run. Any outcome of the print call other than
// NotSent counts as true.
bool PrintTicketUtils::doPrintTicket_window_preview_labelType_printerName(const Tickets* ticket, QWidget* window,
                                                                          bool preview, const QString& labelType,
                                                                          const QString& printerName) {
    // 1.
    if (!ticket || NSString::isNullOrEmpty(ticket->ticket_number())) return true;
    // The settings reads, the layout and the print call all sit inside the try, so a
    // std::exception from any of them becomes a shown message and a false answer instead of
    // leaving a run's loop.
    try {
        // 3.
        const QString label = labelType.isEmpty() ? PrintingSettings().tkLabelSize() : labelType;
        // Label and printer fall back separately: a given size with an empty printer name keeps
        // that size and takes only the printer from the settings.
        const QString printer = printerName.isEmpty() ? PrintingSettings().tkPrinter() : printerName;
        // 4.
        if (printer.isEmpty() || label.isEmpty()) {
            Utilities::warningPrinterNotReady();
            return false;
        }
        // 5.
        const TicketLabelData data = TicketLabelData::InitWithData_sku_condition_name_asin(
            ticket->ticket_number(), ticket->sku(), ticket->condition(), ticket->productname(), ticket->asin());
        // 6., 7.
        const TicketLabelSize* size = TicketLabelLayouts::sizeNamed(label);
        // This check must come before the layout, which dereferences the size; page and
        // orientation are read from it again for the print call.
        if (!size) {
            Utilities::ShowMessage_title_isError(invalidLabelMessage(label), QStringLiteral("Invalid"), true);
            return false;
        }
        // The layout is a local that owns the printed view, so it has to outlive the print call
        // below.
        TicketLabel layout(*size);
        layout.setBarcodedata(data);
        // 8.
        return PrintingUtils::
                   Print_pagesize_printerName_window_preview_orientation_printInfo_expectedPaperName_handlePaper(
                       layout.view(), size->page, printer, window, preview, size->orientation, nullptr, QString(),
                       true) != PrintingUtils::Outcome::NotSent;
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        return false;
    }
}

void PrintTicketUtils::printTickets_count_window_preview(qint64 count, const std::function<TicketRef(qint64)>& ticketAt,
                                                         QWidget* window, bool preview) {
    // The count is tested first, so an empty or negative run ends without a question.
    if (count <= 0 || !LabelCatalogue::confirmCount(count)) return;
    Printing::Turns turns;
    for (qint64 i = 0; i < count; ++i) {
        // Tickets are made in ascending order, each after the label before it went through: if
        // label 2 of 5 fails, ticketAt is never called for the remaining three. The shared pointer
        // keeps the ticket alive while its raw pointer is printed.
        const TicketRef ticket = ticketAt(i);
        if (!doPrintTicket_window_preview_labelType_printerName(ticket.get(), window, preview, QString(), QString()))
            return;
        turns.giveWhenDue();
    }
}

void PrintTicketUtils::printNewMFTickets_printQty_location_locationId_window_preview(
    ScanListObject* product, qint32 printQty, ShelfLocation* location, const std::optional<QString>& locationId,
    QWidget* window, bool preview) {
    // The count includes the row's listed numbers: with 2 listed and printQty 5 it is 5 (2
    // reprinted, 3 new); with 7 listed it stays 7.
    if (!LabelCatalogue::confirmCount(ticketCount_printQty_countExistingTicket(product, printQty, true))) return;
    Printing::Turns turns;
    // The answer can be dropped, since a failed save or label has already shown its message.
    makeMFTickets_printQty_countExistingTicket_location_locationId(
        product, printQty, true, location, locationId, [&](const TicketRef& ticket) {
            // False here stops the making before another number is drawn; this ticket's own number
            // is already stored.
            if (!doPrintTicket_window_preview_labelType_printerName(ticket.get(), window, preview, QString(),
                                                                    QString()))
                return false;
            turns.giveWhenDue();
            return true;
        });
}

void PrintTicketUtils::printAddedMFTickets_addedQty_location_locationId_window_preview(
    ScanListObject* product, qint64 added, ShelfLocation* location, const std::optional<QString>& locationId,
    QWidget* window, bool preview) {
    if (!product || added <= 0) return;
    // The row's numbers come first in the making, unprinted; the new ones follow.
    const qint64 listed = qint64(ticketNumbersOf(product->ticket_number()).size());
    // The making takes a total, so 3 listed and 2 added give 5. The sum is formed in 64 bits and
    // capped at the largest qint32. The listed count is taken before the making, because the row's
    // list grows with each new number.
    const qint32 printQty = qint32(std::min<qint64>(listed + added, std::numeric_limits<qint32>::max()));
    // Only labels that will print are counted, 2 in that example, or fewer than were added when
    // the cap applied.
    if (!LabelCatalogue::confirmCount(printQty - listed)) return;
    Printing::Turns turns;
    qint64 passed = 0;
    // Listed numbers must be counted in, as the total contains them; without that, the example
    // would draw 5 new numbers instead of 2.
    makeMFTickets_printQty_countExistingTicket_location_locationId(
        product, printQty, true, location, locationId, [&](const TicketRef& ticket) {
            // With 3 listed, the first three calls only raise the counter and the fourth prints.
            // They answer true because false would end the making before any new number is drawn.
            if (passed < listed) {
                ++passed;
                return true;
            }
            if (!doPrintTicket_window_preview_labelType_printerName(ticket.get(), window, preview, QString(),
                                                                    QString()))
                return false;
            turns.giveWhenDue();
            return true;
        });
}

void PrintTicketUtils::registerTestPrint() {
    PrinterSettingsForm::setTicketTestPrint([](const QString& label, const QString& printer, QWidget* window) {
        // A sample ticket made in memory, never stored.
        Tickets sample;
        // The label data takes only the ticket number, SKU, condition, product name and ASIN; the
        // id, location and date set here do not reach it.
        sample.setAsin(QStringLiteral("0974320625"));
        sample.setId(QStringLiteral("0974320625"));
        sample.setProductname(QStringLiteral("Emotional Intelligence 2.0"));
        sample.setSku(QStringLiteral("Orvanta5-0034-05-17-2025"));
        sample.setTicket_number(QStringLiteral("SHELF A001"));
        sample.setLocationid(QStringLiteral("SHELF A001"));
        sample.setCondition(QStringLiteral("Used - Very Good"));
        sample.setGenerated_date(Clock::instance().now());
        // The sample goes through the same path as real tickets, without preview, so an empty
        // label or printer falls back to the settings and failures show the same messages.
        doPrintTicket_window_preview_labelType_printerName(&sample, window, false, label, printer);
    });
    // The command is made available once the callback it relies on is in place.
    Commands::setAvailable(QLatin1String(PrintingCommands::kTicketLabels), true);
}
