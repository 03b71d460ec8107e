/*
 * Decodes an identifier before encoding it, so "a b" and "a%20b" both give "a%20b".
 */
#include "catalog/IdentifierEncoding.h"

#include <QByteArray>
#include <QStringDecoder>

QString encodeIdentifier(const QString& text) {
    QByteArray bytes = text.toUtf8();
    if (bytes.contains('%')) {
        const QByteArray decoded = QByteArray::fromPercentEncoding(bytes);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString check = utf8.decode(decoded);
        // Bytes that are not UTF-8 stay undecoded: "%FF" becomes "%25FF".
        if (!utf8.hasError()) bytes = decoded;
    }
    return QString::fromLatin1(bytes.toPercentEncoding());
}
