#include "printing/PrinterSettingsForm.h"

#include "app/BarcodeData.h"
#include "app/Utilities.h"
#include "printing/PrinBoxIdUtils.h"
#include "printing/PrintFNSKUUtils.h"
#include "printing/PrintProductIdUtils.h"
#include "printing/PrintingSettings.h"
#include "printing/PrintingUtils.h"

#include <QComboBox>

#include <utility>

namespace {

using PrinterKind = PrinterSettingsForm::Kind;

struct PrinterKindSettings {
    QString (PrintingSettings::*printer)() const;
    void (PrintingSettings::*setPrinter)(const QString&);
    QString (PrintingSettings::*label)() const;
    void (PrintingSettings::*setLabel)(const QString&);
    void (*loadLabels)(QComboBox*);
    const char* labelMissingMessage;
};

PrinterKindSettings printerKindSettings(PrinterKind kind) {
    switch (kind) {
    case PrinterKind::BoxContent:
        return {&PrintingSettings::boxPrinter, &PrintingSettings::setBoxPrinter, &PrintingSettings::boxContentBoxLabel,
                &PrintingSettings::setBoxContentBoxLabel, &PrintFNSKUUtils::Load2DLabels, nullptr};
    case PrinterKind::FNSKU:
        return {&PrintingSettings::lablePrinter, &PrintingSettings::setLablePrinter, &PrintingSettings::fnskuLabel,
                &PrintingSettings::setFNSKULabel, &PrintFNSKUUtils::LoadFNSKULabels, "Please select a FNSKU label"};
    case PrinterKind::Ticket:
        return {&PrintingSettings::tkPrinter, &PrintingSettings::setTKPrinter, &PrintingSettings::tkLabelSize,
                &PrintingSettings::setTKLabelSize, &PrintFNSKUUtils::LoadTicketLabels, "Please select a Ticket label"};
    case PrinterKind::BoxId:
        return {&PrintingSettings::boxIDPrinter, &PrintingSettings::setBoxIDPrinter, &PrintingSettings::boxIDLabel,
                &PrintingSettings::setBoxIDLabel, &PrinBoxIdUtils::LoadBoxIDLabels, "Please select a Box Id label"};
    case PrinterKind::ProductId:
        break;
    }
    return {&PrintingSettings::productIDPrinter, &PrintingSettings::setProductIDPrinter,
            &PrintingSettings::productIDLabel, &PrintingSettings::setProductIDLabel,
            &PrintProductIdUtils::LoadProductIdLabels, "Please select a Product Id label"};
}

constexpr PrinterKind kPrinterKindOrder[] = {PrinterKind::BoxContent, PrinterKind::FNSKU, PrinterKind::Ticket,
                                             PrinterKind::BoxId, PrinterKind::ProductId};

BarcodeData testPrintRecord(const char* barcode) {
    return BarcodeData::InitWithData_productname_ProductCondition_warehouse(
        QLatin1String(barcode), QStringLiteral("Emotional Intelligence 2.0"), QStringLiteral("Used - Very Good"),
        QString(QLatin1String("")));
}

PrinterSettingsForm::TicketTestPrint& ticketTestPrint() {
    static PrinterSettingsForm::TicketTestPrint print;
    return print;
}

}  // namespace

void PrinterSettingsForm::setTicketTestPrint(TicketTestPrint print) { ticketTestPrint() = std::move(print); }

void PrinterSettingsForm::setCombos(Kind kind, QComboBox* printer, QComboBox* label) {
    m_combos[size_t(kind)] = {printer, label};
}

void PrinterSettingsForm::load() {
    for (PrinterKind kind : kPrinterKindOrder) {
        const Combos& combos = m_combos[size_t(kind)];
        if (!combos.printer || !combos.label) continue;
        const PrinterKindSettings s = printerKindSettings(kind);
        const PrintingSettings settings;
        s.loadLabels(combos.label);
        const QString label = (settings.*s.label)();
        if (!label.isEmpty()) combos.label->setEditText(label);
        PrintingUtils::LoadPrinters_printer(combos.printer, (settings.*s.printer)());
    }
}

void PrinterSettingsForm::save() {
    for (PrinterKind kind : kPrinterKindOrder) {
        const Combos& combos = m_combos[size_t(kind)];
        if (!combos.printer || !combos.label) continue;
        const PrinterKindSettings s = printerKindSettings(kind);
        PrintingSettings settings;
        (settings.*s.setPrinter)(combos.printer->currentText());
        (settings.*s.setLabel)(combos.label->currentText());
    }
}

void PrinterSettingsForm::testPrint(Kind kind, QWidget* window, const QString& printerMissingMessage) {
    const Combos& combos = m_combos[size_t(kind)];
    if (!combos.printer || !combos.label || kind == PrinterKind::BoxContent) return;
    const QString printer = combos.printer->currentText();
    const QString label = combos.label->currentText();
    if (printer.isEmpty()) {
        Utilities::ShowMessage_title_isError(printerMissingMessage, QStringLiteral("Invalid"), true);
        combos.printer->setFocus();
        return;
    }
    if (label.isEmpty()) {
        Utilities::ShowMessage_title_isError(QLatin1String(printerKindSettings(kind).labelMissingMessage),
                                             QStringLiteral("Invalid"), true);
        combos.label->setFocus();
        return;
    }
    switch (kind) {
    case PrinterKind::FNSKU:
        PrintFNSKUUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(
            false, label, printer, {testPrintRecord("X004OUUOSV")}, window);
        break;
    case PrinterKind::ProductId:
        PrintProductIdUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(
            false, label, printer, {testPrintRecord("0974320625")}, window);
        break;
    case PrinterKind::BoxId:
        PrinBoxIdUtils::PrintBoxId_displayTemplateName_printerName_data_window(
            false, label, printer, {QStringLiteral("P1 / B1")}, window);
        break;
    case PrinterKind::Ticket:
        if (ticketTestPrint()) ticketTestPrint()(label, printer, window);
        break;
    case PrinterKind::BoxContent:
        break;
    }
}
