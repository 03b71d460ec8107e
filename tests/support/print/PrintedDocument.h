#pragma once
// PDF documents read back: pages rendered by poppler and their symbols
// decoded by ZXing, so a test sees what a scanner would.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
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
    // The text of a page as poppler reads it (words in reading order).
    QString text(int page) const;
    // The words of a page with the boxes they cover, in points from the
    // page's top-left corner, y downwards.
    struct Word {
        QString text;
        QRectF box;
    };
    QList<Word> words(int page) const;
    // The texts of the symbols on a page.
    QStringList symbols(int page, qreal dpi = 300) const;

private:
    PrintedDocument();
    std::unique_ptr<Poppler::Document> m_document;
};

// The texts of every Code 128 and PDF417 symbol in the image (any turn).
QStringList decodeSymbols(const QImage& image);

// A symbol found on a page: its text and how far it is turned, in degrees
// clockwise (0, 90, 180 or 270, rounded to the nearest quarter).
struct FoundSymbol {
    QString text;
    int turn = 0;
};
QList<FoundSymbol> findSymbols(const QImage& image);
