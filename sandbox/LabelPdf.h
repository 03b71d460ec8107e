#pragma once
// The shipment labels the sandbox hands out: a PDF with one page per box,
// written directly (PDF 1.4, the standard Helvetica font), so that the
// standalone program needs no graphics stack.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct LabelPage {
    QString shipmentConfirmationId;
    QString shipmentName;
    int boxNumber = 0;
    int boxCount = 0;
    QString boxId;
    QString warehouseId;
    QStringList destination;  // address lines
    QStringList contents;     // "<units> x <SKU>"
};

// The page size follows the page type: US Letter for the Letter and plain
// paper types, A4 for the A4 types, 4 x 6 in for the thermal types.
QByteArray sandboxLabelPdf(const QList<LabelPage>& pages, const QString& pageType);
