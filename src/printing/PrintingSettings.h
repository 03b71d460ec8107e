#pragma once
#include "app/SettingsGroup.h"
#include "app/SettingsRegistry.h"

#include <QString>

// The printer and label-size settings that every label printer of the
// program reads: one printer key and one size key per label kind, spelled as
// they are stored ("LablePrinter" included), one typed accessor per key.
// Printer names are as CUPS lists them; size names are the catalogues' texts,
// character for character. The main screen seeds the ticket size with the
// ticket settings (MFTicketSettings).
//
// Read rule (every accessor): text or default (SettingsGroup): the stored
// text; a missing key reads as its registry default (empty for all but the
// ticket size, which the main screen seeds at start-up). Written texts are
// stored as given, also when empty or not one of a list's items.
class PrintingSettings : public SettingsGroup {
public:
    explicit PrintingSettings(Settings& store) : SettingsGroup(store) {}
    PrintingSettings() = default;

    // FNSKU item labels: "LablePrinter", "FNSKULabel".
    QString lablePrinter() const { return textOrDefault("LablePrinter"); }
    void setLablePrinter(const QString& printer) { writeText("LablePrinter", printer); }
    QString fnskuLabel() const { return textOrDefault("FNSKULabel"); }
    void setFNSKULabel(const QString& size) { writeText("FNSKULabel", size); }
    // Product-id labels: "ProductIDPrinter", "ProductIDLabel".
    QString productIDPrinter() const { return textOrDefault("ProductIDPrinter"); }
    void setProductIDPrinter(const QString& printer) { writeText("ProductIDPrinter", printer); }
    QString productIDLabel() const { return textOrDefault("ProductIDLabel"); }
    void setProductIDLabel(const QString& size) { writeText("ProductIDLabel", size); }
    // Two-dimensional box-content labels: "BoxPrinter", "BoxContentBoxLabel".
    QString boxPrinter() const { return textOrDefault("BoxPrinter"); }
    void setBoxPrinter(const QString& printer) { writeText("BoxPrinter", printer); }
    QString boxContentBoxLabel() const { return textOrDefault("BoxContentBoxLabel"); }
    void setBoxContentBoxLabel(const QString& size) { writeText("BoxContentBoxLabel", size); }
    // Ticket labels: "TKPrinter", "TKLabelSize".
    QString tkPrinter() const { return textOrDefault("TKPrinter"); }
    void setTKPrinter(const QString& printer) { writeText("TKPrinter", printer); }
    QString tkLabelSize() const { return textOrDefault(SettingKeys::TKLabelSize); }
    void setTKLabelSize(const QString& size) { writeText(SettingKeys::TKLabelSize, size); }
    // Box-id labels: "BoxIDPrinter", "BoxIDLabel".
    QString boxIDPrinter() const { return textOrDefault("BoxIDPrinter"); }
    void setBoxIDPrinter(const QString& printer) { writeText("BoxIDPrinter", printer); }
    QString boxIDLabel() const { return textOrDefault("BoxIDLabel"); }
    void setBoxIDLabel(const QString& size) { writeText("BoxIDLabel", size); }
};
