#pragma once
#include <QString>

// The result of one help-desk call: `error` is empty on success, otherwise
// the text to show; `extdata` is the upload token (an upload) or the ticket id
// (a ticket), empty when there is none.
struct ZendeskResponse {
    QString error = QStringLiteral("");
    QString extdata = QStringLiteral("");
};
