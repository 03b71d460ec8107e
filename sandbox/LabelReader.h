#pragma once
// What a scanner reads on a PDF of labels: every page rendered (poppler) and
// every Code 128 symbol on it decoded (ZXing), pages in order, each page's
// symbols in reading order (top to bottom, then left to right), a label
// printed twice read twice.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class LabelReader {
public:
    // The symbols' texts; nothing (and `error` set) when the bytes are no
    // readable PDF.
    static std::optional<QStringList> readPdf(const QByteArray& pdf, QString* error = nullptr);

    // Pages are read at this resolution: a label's narrowest bar is then at
    // least a pixel and a half wide.
    static constexpr double kDpi = 200;
};
