#include "LabelPdf.h"

#include <QLocale>

namespace {

// A text in a PDF string: Latin-1 with the three special characters escaped.
QByteArray pdfString(const QString& text) {
    QByteArray out = "(";
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        const char c = u < 256 ? char(u) : '?';
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    out += ')';
    return out;
}

struct PageSize {
    int width;
    int height;
};

PageSize pageSizeOf(const QString& pageType) {
    if (pageType.contains(QLatin1String("A4"))) return {595, 842};
    if (pageType.contains(QLatin1String("Thermal"))) return {288, 432};
    return {612, 792};
}

QByteArray pageContent(const LabelPage& page, PageSize size) {
    QByteArray s;
    const int left = 24;
    int y = size.height - 40;
    auto line = [&](int fontSize, const QString& text) {
        s += "BT /F1 " + QByteArray::number(fontSize) + " Tf " + QByteArray::number(left) + ' ' + QByteArray::number(y) +
             " Td " + pdfString(text) + " Tj ET\n";
        y -= fontSize + 8;
    };
    line(16, QStringLiteral("FBA shipment label"));
    line(12, page.shipmentConfirmationId + QStringLiteral(" - ") + page.shipmentName);
    line(12, QStringLiteral("Box %1 of %2").arg(page.boxNumber).arg(page.boxCount));
    line(12, page.boxId);
    line(12, QStringLiteral("Ship to: ") + page.warehouseId);
    for (const QString& l : page.destination) line(10, l);
    for (const QString& c : page.contents) line(10, c);
    // A frame around the label.
    s += "1 w " + QByteArray::number(left - 8) + " 16 " + QByteArray::number(size.width - 2 * (left - 8)) + ' ' +
         QByteArray::number(size.height - 32) + " re S\n";
    return s;
}

}  // namespace

QByteArray sandboxLabelPdf(const QList<LabelPage>& pages, const QString& pageType) {
    const PageSize size = pageSizeOf(pageType);
    QList<QByteArray> objects;  // object n is objects[n - 1]
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    objects.append(QByteArray());  // the page tree, filled below
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    QByteArray kids;
    for (const LabelPage& page : pages) {
        const QByteArray content = pageContent(page, size);
        const int contentNumber = int(objects.size()) + 2;
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(size.width) + ' ' +
                       QByteArray::number(size.height) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                       QByteArray::number(contentNumber) + " 0 R >>");
        kids += QByteArray::number(objects.size()) + " 0 R ";
        objects.append("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " + QByteArray::number(pages.size()) + " >>";

    QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}
