// The merchant-fulfilled ticket controls of the main screen, shown and
// filled by the ticket settings.
#include "scanlist/OVScanListController.h"

#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "scanlist/PrintTicketUtils.h"
#include "scanlist/TicketSettings.h"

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
            const QList<ShelfLocation*> shelves = mainContext->fetchObjects<ShelfLocation>(
                FetchRequest(QStringLiteral("ShelfLocation")).sortedBy(QStringLiteral("code")));
            for (ShelfLocation* shelf : shelves) {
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
    QString prefix = TicketSettings().tkPrefix();
    if (prefix.isEmpty()) prefix = QStringLiteral("?");
    lblShelfLocation->setText(QStringLiteral("Shelf Location: %1").arg(prefix));
    lblShelfLocation->show();
    cboShelfLocation->hide();
    cmdMFInventory->hide();
    cmdPrintTicket->show();
}
