#include "printing/PrintingSettings.h"

#include "app/Settings.h"

namespace {
QString readPrintingSetting(const char* key) { return Settings::shared().valueOrDefault(QLatin1String(key)); }
void writePrintingSetting(const char* key, const QString& value) {
    // An empty text is stored as an empty text, not as a missing key.
    Settings::shared().setValue(QLatin1String(key), value.isNull() ? QString(QLatin1String("")) : value);
}
}  // namespace

QString PrintingSettings::lablePrinter() { return readPrintingSetting("LablePrinter"); }
void PrintingSettings::setLablePrinter(const QString& printer) { writePrintingSetting("LablePrinter", printer); }
QString PrintingSettings::fnskuLabel() { return readPrintingSetting("FNSKULabel"); }
void PrintingSettings::setFNSKULabel(const QString& size) { writePrintingSetting("FNSKULabel", size); }

QString PrintingSettings::productIDPrinter() { return readPrintingSetting("ProductIDPrinter"); }
void PrintingSettings::setProductIDPrinter(const QString& printer) {
    writePrintingSetting("ProductIDPrinter", printer);
}
QString PrintingSettings::productIDLabel() { return readPrintingSetting("ProductIDLabel"); }
void PrintingSettings::setProductIDLabel(const QString& size) { writePrintingSetting("ProductIDLabel", size); }

QString PrintingSettings::boxPrinter() { return readPrintingSetting("BoxPrinter"); }
void PrintingSettings::setBoxPrinter(const QString& printer) { writePrintingSetting("BoxPrinter", printer); }
QString PrintingSettings::boxContentBoxLabel() { return readPrintingSetting("BoxContentBoxLabel"); }
void PrintingSettings::setBoxContentBoxLabel(const QString& size) { writePrintingSetting("BoxContentBoxLabel", size); }

QString PrintingSettings::tkPrinter() { return readPrintingSetting("TKPrinter"); }
void PrintingSettings::setTKPrinter(const QString& printer) { writePrintingSetting("TKPrinter", printer); }
QString PrintingSettings::tkLabelSize() { return readPrintingSetting("TKLabelSize"); }
void PrintingSettings::setTKLabelSize(const QString& size) { writePrintingSetting("TKLabelSize", size); }

QString PrintingSettings::boxIDPrinter() { return readPrintingSetting("BoxIDPrinter"); }
void PrintingSettings::setBoxIDPrinter(const QString& printer) { writePrintingSetting("BoxIDPrinter", printer); }
QString PrintingSettings::boxIDLabel() { return readPrintingSetting("BoxIDLabel"); }
void PrintingSettings::setBoxIDLabel(const QString& size) { writePrintingSetting("BoxIDLabel", size); }

void PrintingSettings::synchronize() { Settings::shared().sync(); }
