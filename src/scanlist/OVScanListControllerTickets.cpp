// The merchant-fulfilled ticket controls of the main screen, shown and
// filled by the ticket settings; the tickets of a row, made and printed; the
// ticket label history; and the entry points of the ticket and
// shelf-counter upload loops the screen owns.
#include "scanlist/OVScanListController.h"
#include "platform/CountText.h"

#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "mftickets/AskPrintMF.h"
#include "mftickets/MFTicketSettings.h"
#include "mftickets/PrintTicketUtils.h"
#include "mftickets/ShelfCounterUploader.h"
#include "mftickets/ShelfLocationUtils.h"
#include "mftickets/TicketLabelHistory.h"
#include "mftickets/TicketUploader.h"
#include "platform/Dispatch.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <exception>
#include <optional>

// Shows the ticket controls for one of three modes (off, advanced with stored shelves, simple with
// a prefix) and turns the same settings into the shelf and id under which tickets are printed. The
// shelf combo and m_shelfItems are filled in step, so an index means the same shelf in both.
// Manual and automatic printing both go through ticketShelf, which speaks to the user only in the
// manual case. The upload entry points share one ticket uploader and one counter uploader, each
// created by whichever call needs it first and then kept.
void OVScanListController::controlPrintTicketStatus() {
    // 1. Ticket printing off.
    if (!PrintTicketUtils::isAllowPrintTicket()) {
        lblShelfLocation->hide();
        cboShelfLocation->hide();
        cmdPrintTicket->hide();
        cmdMFInventory->hide();
        return;
    }
    // 2. Advanced mode: the stored shelf locations by code.
    if (PrintTicketUtils::isAdvancedMode()) {
        lblShelfLocation->setText(QStringLiteral("Shelf Location:"));
        lblShelfLocation->show();
        cboShelfLocation->show();
        cmdPrintTicket->show();
        cmdMFInventory->show();
        // Read before clear(), which would lose it, so that a refresh of the controls does not
        // change the user's shelf.
        const QString remembered = cboShelfLocation->currentText();
        cboShelfLocation->clear();
        m_shelfItems.clear();
        // Without a main context no shelves are fetched, and both the combo and the list stay
        // empty.
        if (mainContext) {
            for (ShelfLocation* shelf : ShelfLocationUtils::getShelfLocations()) {
                cboShelfLocation->addItem(shelf->code());
                // A QPointer turns null when its object is destroyed, so a shelf deleted later
                // leaves an empty entry and the positions of the others do not shift.
                m_shelfItems.append(QPointer<StoreObject>(shelf));
            }
        }
        cboShelfLocation->setCurrentIndex(cboShelfLocation->count() > 0 ? 0 : -1);
        if (!remembered.isEmpty()) {
            // With shelves A1, B2, C3 and "B2" remembered, the loop stops at i = 1 and selects it.
            // If the code is gone, the first shelf chosen above stays selected.
            for (int i = 0; i < m_shelfItems.size(); ++i) {
                const ShelfLocation* shelf = m_shelfItems[i] ? m_shelfItems[i]->as<ShelfLocation>() : nullptr;
                if (shelf && shelf->code() == remembered) {
                    cboShelfLocation->setCurrentIndex(i);
                    break;
                }
            }
        }
        return;
    }
    // 3. Simple mode: the prefix beside the label.
    QString prefix = MFTicketSettings().prefix();
    // A question mark marks the missing prefix on the label only; the setting itself stays empty,
    // and ticketShelf still treats it as missing.
    if (prefix.isEmpty()) prefix = QStringLiteral("?");
    lblShelfLocation->setText(QStringLiteral("Shelf Location: %1").arg(prefix));
    lblShelfLocation->show();
    cboShelfLocation->hide();
    cmdMFInventory->hide();
    cmdPrintTicket->show();
}

// ============================================================================ tickets of a row

void OVScanListController::cmdPrintTicketClick() {
    try {
        ScanListObject* row = selectedRowToPrint();
        if (!row) {
            Utilities::ShowMessage_title_isError(QStringLiteral("Select an ASIN you want to print."),
                                                 QStringLiteral("Invalid"), true);
            return;
        }
        printTicket_isauto(row, false);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// Finds the shelf and id for a ticket; both outputs are reset first, so nothing from an earlier
// call remains. False means a manual request lacked a shelf or prefix and the user has been told.
// An automatic request gets true even then, so true does not promise a usable id.
bool OVScanListController::ticketShelf(bool isauto, ShelfLocation*& location, std::optional<QString>& locationId) {
    location = nullptr;
    locationId.reset();
    if (PrintTicketUtils::isAdvancedMode()) {
        location = getSelectedLocation();
        if (!location && !isauto) {
            Utilities::ShowMessage_title_isError(QStringLiteral("Please select a shelf location to create MF ticket"),
                                                 QStringLiteral("Invalid"), true);
            cboShelfLocation->setFocus();
            return false;
        }
        // In automatic use without a selected shelf the id stays unset, which callers must tell
        // apart from a code.
        if (location) locationId = location->code();
        return true;
    }
    // In simple mode the location stays null and the prefix alone serves as the id.
    locationId = MFTicketSettings().prefix();
    if (locationId->isEmpty() && !isauto) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Please enter ticket prefix in Setting->Tickets->Simple"),
                                             QStringLiteral("Invalid"), true);
        cboShelfLocation->setFocus();
        return false;
    }
    return true;
}

void OVScanListController::printAddedTickets(ScanListObject* row, qint64 added) {
    if (!row || added <= 0) return;
    ShelfLocation* location = nullptr;
    std::optional<QString> locationId;
    // Asked as automatic, so a missing shelf or prefix brings up no message; the next check then
    // ends the call quietly, for an unset id and an empty one alike.
    if (!ticketShelf(true, location, locationId)) return;
    if (locationId.value_or(QString()).isEmpty()) return;
    PrintTicketUtils::printAddedMFTickets_addedQty_location_locationId_window_preview(
        row, added, location, locationId, this, PrintTicketUtils::isPrintTicketPreview());
}

void OVScanListController::printTicket_isauto(ScanListObject* row, bool isauto) {
    if (!row) return;
    // 1. The location and its id.
    ShelfLocation* location = nullptr;
    std::optional<QString> locationId;
    if (!ticketShelf(isauto, location, locationId)) return;
    const QString id = locationId.value_or(QString());
    const bool preview = PrintTicketUtils::isPrintTicketPreview();
    // 4. Each ticket prints as soon as it is stored; the settings choose the
    // label size and the printer.
    if (preview) {
        // 2. One new ticket, or the row's numbers again.
        if (id.isEmpty()) return;
        // A row without a ticket number gets one new ticket, whatever its quantity. A row that has
        // numbers makes no new ones: those parsed for this id are shown again.
        if (NSString::isNullOrEmpty(row->ticket_number())) {
            PrintTicketUtils::printNewMFTickets_printQty_location_locationId_window_preview(row, 1, location,
                                                                                          locationId, this, true);
        } else {
            const QList<TicketRef> tickets = PrintTicketUtils::parseTickets_LocationId(row, id);
            PrintTicketUtils::printTickets_count_window_preview(
                tickets.size(), [&tickets](qint64 i) { return tickets[i]; }, this, true);
        }
        return;
    }
    // 3. The quantity, asked unless automatic: the row's own read as a
    // count; one that is no count is refused with its reason, nothing printed.
    const std::optional<qint64> held = CountText::typed(row->quantity(), CountText::kLargestCount);
    if (!held) return;
    qint32 quantity = qint32(*held);
    // The dialog starts from the row's quantity, and what it holds on return replaces that number
    // for this printing only; the row is not changed.
    if (!isauto) {
        AskPrintMF ask(this);
        ask.setQty(quantity);
        ask.runModal();
        quantity = ask.qty();
        Dispatch::pumpFor(100);
    }
    // A quantity of zero or less, from the row or the dialog, prints nothing.
    if (quantity > 0) {
        PrintTicketUtils::printNewMFTickets_printQty_location_locationId_window_preview(row, quantity, location,
                                                                                      locationId, this, false);
    }
}

void OVScanListController::cmdShowTicketLabelHistoryClick() {
    try {
        // Made at the first opening and kept, so later openings use the same object.
        if (!mTicketLabelHistory) mTicketLabelHistory = std::make_unique<TicketLabelHistory>(this);
        mTicketLabelHistory->runModal();
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// ============================================================================ upload loops

void OVScanListController::sendMFTickets2Server() {
    if (!Dispatch::isMainThread()) {
        // The call is repeated on the main thread. The screen may be destroyed before that
        // happens, so it is held by a QPointer and tested there.
        QPointer<OVScanListController> self(this);
        Dispatch::syncMain([self] {
            if (self) self->sendMFTickets2Server();
        });
        return;
    }
    sendTickets();
    sendTicketCounting();
}

void OVScanListController::sendTickets() {
    // The same creation step stands in each ticket entry point, because any of them may be called
    // first; later calls find the uploader and reuse it.
    if (!m_ticketUploader) m_ticketUploader = std::make_unique<TicketUploader>(mainContext);
    m_ticketUploader->sendTickets();
}

void OVScanListController::sendTickets_internal() {
    if (!m_ticketUploader) m_ticketUploader = std::make_unique<TicketUploader>(mainContext);
    m_ticketUploader->sendTickets_internal();
}

void OVScanListController::ScheduleNext() {
    if (!m_ticketUploader) m_ticketUploader = std::make_unique<TicketUploader>(mainContext);
    m_ticketUploader->ScheduleNext();
}

void OVScanListController::sendTicketCounting() {
    // The counter uploader is separate from the ticket one but made the same way, at first need
    // and with the same main context.
    if (!m_counterUploader) m_counterUploader = std::make_unique<ShelfCounterUploader>(mainContext);
    m_counterUploader->sendTicketCounting();
}

void OVScanListController::sendTicketCounting_internal() {
    if (!m_counterUploader) m_counterUploader = std::make_unique<ShelfCounterUploader>(mainContext);
    m_counterUploader->sendTicketCounting_internal();
}

void OVScanListController::scheduleNextSendingCounting() {
    if (!m_counterUploader) m_counterUploader = std::make_unique<ShelfCounterUploader>(mainContext);
    m_counterUploader->scheduleNextSendingCounting();
}

// Works on the two contexts passed in and needs no uploader to exist. The parameter mainContext
// hides the screen's member of that name.
void OVScanListController::submitTicketData_mainContext(StoreContext* workingCopy, StoreContext* mainContext) {
    TicketUploader::submitTicketData_mainContext(workingCopy, mainContext);
}
