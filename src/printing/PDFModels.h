#pragma once
// The request and reply of the maker's label-PDF extraction
// (POST <maker>/PDF/ExtractProducts): the PDF goes up in Base64, the products
// printed on its labels come back.
#include "spapi/json/JsonModel.h"

#include <QJsonArray>
#include <QList>
#include <QString>

// The request body: {"based64data": "<the file in Base64, 64 characters a
// line, lines joined by CR LF>"} (the key is spelled so).
struct PDFModel : JsonModel<PDFModel> {
    QString based64data;

    static auto fields() { return std::tuple{req("based64data", &PDFModel::based64data)}; }
};

// One product found on the labels; every key is required.
struct PDFData : JsonModel<PDFData> {
    QString fnsku;
    QString title;
    QString condition;  // as the label prints it

    static auto fields() {
        return std::tuple{req("fnsku", &PDFData::fnsku), req("title", &PDFData::title),
                          req("condition", &PDFData::condition)};
    }
};

// The reply. Every key is required: a reply that lacks one (or a product
// that lacks one of its keys) does not read at all.
struct ExtractProductsFromPDFResult : JsonModel<ExtractProductsFromPDFResult> {
    QString status;
    QList<PDFData> products;
    QJsonArray invalidfnskus;  // the FNSKUs the service could not match; not used

    // Not on the wire: true when the record was read from a status-200
    // reply; false for a failed call, whose text is in `status`.
    bool replied = false;

    static auto fields() {
        using R = ExtractProductsFromPDFResult;
        return std::tuple{req("status", &R::status), req("products", &R::products),
                          req("invalidfnskus", &R::invalidfnskus)};
    }
};
