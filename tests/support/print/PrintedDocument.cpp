#include "support/print/PrintedDocument.h"

#include <QFile>

#include <poppler-qt6.h>

#include <ZXing/ReadBarcode.h>

PrintedDocument::PrintedDocument() = default;
PrintedDocument::PrintedDocument(PrintedDocument&&) noexcept = default;
PrintedDocument::~PrintedDocument() = default;

PrintedDocument PrintedDocument::fromBytes(const QByteArray& bytes) {
    // Poppler's complaints about the fonts the printing system embeds are not the test's.
    static const bool quiet = [] {
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
        return true;
    }();
    (void)quiet;
    PrintedDocument document;
    document.m_document = Poppler::Document::loadFromData(bytes);
    if (document.m_document) {
        document.m_document->setRenderHint(Poppler::Document::Antialiasing, true);
        document.m_document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    }
    return document;
}

PrintedDocument PrintedDocument::fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return PrintedDocument();
    return fromBytes(file.readAll());
}

bool PrintedDocument::isValid() const { return m_document && !m_document->isLocked(); }

int PrintedDocument::pageCount() const { return m_document ? m_document->numPages() : 0; }

QSizeF PrintedDocument::pageSize(int page) const {
    if (!m_document) return QSizeF();
    const std::unique_ptr<Poppler::Page> p = m_document->page(page);
    return p ? p->pageSizeF() : QSizeF();
}

QImage PrintedDocument::render(int page, qreal dpi) const {
    if (!m_document) return QImage();
    const std::unique_ptr<Poppler::Page> p = m_document->page(page);
    return p ? p->renderToImage(dpi, dpi) : QImage();
}

QString PrintedDocument::text(int page) const {
    if (!m_document) return QString();
    const std::unique_ptr<Poppler::Page> p = m_document->page(page);
    return p ? p->text(QRectF()) : QString();
}

QList<PrintedDocument::Word> PrintedDocument::words(int page) const {
    if (!m_document) return {};
    const std::unique_ptr<Poppler::Page> p = m_document->page(page);
    if (!p) return {};
    QList<Word> found;
    for (const std::unique_ptr<Poppler::TextBox>& box : p->textList()) found << Word{box->text(), box->boundingBox()};
    return found;
}

QStringList PrintedDocument::symbols(int page, qreal dpi) const { return decodeSymbols(render(page, dpi)); }

QStringList decodeSymbols(const QImage& image) {
    QStringList texts;
    for (const FoundSymbol& symbol : findSymbols(image)) texts << symbol.text;
    return texts;
}

QList<FoundSymbol> findSymbols(const QImage& image) {
    if (image.isNull()) return {};
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::PDF417);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    QList<FoundSymbol> found;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid()) continue;
        const int turn = ((result.orientation() % 360 + 360 + 45) / 90 * 90) % 360;
        found << FoundSymbol{QString::fromStdString(result.text()), turn};
    }
    return found;
}
