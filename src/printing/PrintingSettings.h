#pragma once
#include <QString>

// The printer and label-size settings that every label printer of the
// program reads: one printer key and one size key per label kind, spelled as
// they are stored ("LablePrinter" included). Printer names are as CUPS lists
// them; size names are the catalogues' texts, character for character.
//
// Read rule: the stored text; a key that is missing reads as its default in
// the settings registry (empty for all but the ticket size, which the main
// screen seeds at start-up). Written texts are stored as given, also when
// empty or not one of a list's items.
class PrintingSettings {
public:
    PrintingSettings() = delete;

    // FNSKU item labels.
    static QString lablePrinter();
    static void setLablePrinter(const QString& printer);
    static QString fnskuLabel();
    static void setFNSKULabel(const QString& size);
    // Product-id labels.
    static QString productIDPrinter();
    static void setProductIDPrinter(const QString& printer);
    static QString productIDLabel();
    static void setProductIDLabel(const QString& size);
    // Two-dimensional box-content labels.
    static QString boxPrinter();
    static void setBoxPrinter(const QString& printer);
    static QString boxContentBoxLabel();
    static void setBoxContentBoxLabel(const QString& size);
    // Ticket labels.
    static QString tkPrinter();
    static void setTKPrinter(const QString& printer);
    static QString tkLabelSize();
    static void setTKLabelSize(const QString& size);
    // Box-id labels.
    static QString boxIDPrinter();
    static void setBoxIDPrinter(const QString& printer);
    static QString boxIDLabel();
    static void setBoxIDLabel(const QString& size);

    // Writes the settings through to the file.
    static void synchronize();
};
