// The printer pane: the printer and label size of each label kind, and the
// test prints, through the routine the printer settings window shares.
#include "preferences/OVConditionsNotesController.h"

#include <QDialog>

namespace {
const QString kPrinterToTest = QStringLiteral("Please select a printer to test");
}  // namespace

void OVConditionsNotesController::loadPrinterSettingTab() { m_printerForm.load(); }

void OVConditionsNotesController::savePrinterSettingTab() { m_printerForm.save(); }

void OVConditionsNotesController::TestPrintFNSKU() {
    m_printerForm.testPrint(PrinterSettingsForm::Kind::FNSKU, settingsWindow, kPrinterToTest);
}

void OVConditionsNotesController::cmdTestProductIdClicked() {
    m_printerForm.testPrint(PrinterSettingsForm::Kind::ProductId, settingsWindow, kPrinterToTest);
}

void OVConditionsNotesController::testPrintBoxId() {
    m_printerForm.testPrint(PrinterSettingsForm::Kind::BoxId, settingsWindow, kPrinterToTest);
}

void OVConditionsNotesController::testPrintTicket() {
    m_printerForm.testPrint(PrinterSettingsForm::Kind::Ticket, settingsWindow, kPrinterToTest);
}
