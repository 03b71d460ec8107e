#pragma once
// PDF documents read back: pages rendered by poppler and their symbols
// decoded by ZXing, so a test sees what a scanner would.
#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>

namespace Poppler {
class Document;
}

class PrintedDocument {
public:
    static PrintedDocument fromFile(const QString& path);
    static PrintedDocument fromBytes(const QByteArray& bytes);
    PrintedDocument(PrintedDocument&&) noexcept;
    ~PrintedDocument();

    bool isValid() const;
    int pageCount() const;
    QSizeF pageSize(int page) const;  // points, as the page lies
    QImage render(int page, qreal dpi = 300) const;
    // The texts of the symbols on a page.
    QStringList symbols(int page, qreal dpi = 300) const;

private:
    PrintedDocument();
    std::unique_ptr<Poppler::Document> m_document;
};

// The texts of every Code 128 and PDF417 symbol in the image (any turn).
QStringList decodeSymbols(const QImage& image);
