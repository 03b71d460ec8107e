#pragma once
#include "printing/PDFModels.h"

#include <QByteArray>
#include <QString>

// The maker's label-PDF extraction: sends a PDF of FNSKU labels to the
// maker's server, which answers the products printed on them.
class PDFAPI {
public:
    PDFAPI() = delete;

    // Reads the whole file and POSTs {"based64data": ...} to the maker's base
    // address + "/PDF/ExtractProducts" with exactly the headers api_key,
    // Accept, Content-Type and Content-Length; 300 s; no retry and no usage
    // row. The calling thread waits (the GUI thread keeps drawing).
    // Always answers a record: on a status-200 reply that reads, the reply
    // (replied = true; also logged); otherwise one whose `status` says what
    // failed: the file that cannot be read, the maker's server that is not
    // configured (nothing sent), the system's transport text, "RETRY" for
    // 429, makerErrorText() of another status, and unreadableReplyText() for
    // a 200 that does not read.
    static ExtractProductsFromPDFResult ExtractProducts(const QString& path);

    // The bytes in Base64 (standard alphabet, padded), in lines of 64
    // characters joined by CR LF (no line break after the last line).
    static QString base64Lines(const QByteArray& bytes);

    // The text of a failing status: the "error" of the maker's {"error": ".."}
    // body, else the error text of the body (SPAPIUtils::createError), else
    // the status's reason phrase.
    static QString makerErrorText(int status, const QByteArray& body);

    // "ERROR: The maker's server sent a reply that could not be read"
    static QString unreadableReplyText();
    // "Cannot read the file <path>: <reason>"
    static QString unreadableFileText(const QString& path, const QString& reason);

    static constexpr const char* kPath = "/PDF/ExtractProducts";
};
