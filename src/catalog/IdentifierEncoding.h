#pragma once
#include <QString>

// The one rule for identifiers put into a URL path or query (ASIN, seller
// id, ...): percent-decoded when the text decodes to UTF-8, then
// percent-encoded as UTF-8 leaving only RFC 3986's unreserved characters.
// Applying it twice gives the same text.
QString encodeIdentifier(const QString& text);
