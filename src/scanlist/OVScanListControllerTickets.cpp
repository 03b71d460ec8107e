// The merchant-fulfilled ticket controls of the main screen, shown and
// filled by the ticket settings, and the entry points of the ticket and
// shelf-counter upload loops the screen owns.
#include "scanlist/OVScanListController.h"

#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "mftickets/MFTicketSettings.h"
#include "mftickets/PrintTicketUtils.h"
#include "mftickets/ShelfCounterUploader.h"
#include "mftickets/ShelfLocationUtils.h"
#include "mftickets/TicketUploader.h"
#include "platform/Dispatch.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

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
        const QString remembered = cboShelfLocation->currentText();
        cboShelfLocation->clear();
        m_shelfItems.clear();
        if (mainContext) {
            for (ShelfLocation* shelf : ShelfLocationUtils::getShelfLocations()) {
                cboShelfLocation->addItem(shelf->code());
                m_shelfItems.append(QPointer<StoreObject>(shelf));
            }
        }
        cboShelfLocation->setCurrentIndex(cboShelfLocation->count() > 0 ? 0 : -1);
        if (!remembered.isEmpty()) {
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
    QString prefix = MFTicketSettings::prefix();
    if (prefix.isEmpty()) prefix = QStringLiteral("?");
    lblShelfLocation->setText(QStringLiteral("Shelf Location: %1").arg(prefix));
    lblShelfLocation->show();
    cboShelfLocation->hide();
    cmdMFInventory->hide();
    cmdPrintTicket->show();
}

// ============================================================================ upload loops

void OVScanListController::sendMFTickets2Server() {
    if (!Dispatch::isMainThread()) {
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

void OVScanListController::submitTicketData_mainContext(StoreContext* workingCopy, StoreContext* mainContext) {
    TicketUploader::submitTicketData_mainContext(workingCopy, mainContext);
}
