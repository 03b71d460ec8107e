/*
 * Builds store errors shaped like Cocoa's NSError and prints them in that style; the shutdown
 * error is told apart by a fixed underlying text that exiting() writes and isExiting() compares.
 */
#include "app/store/StoreError.h"

#include <QStringList>

StoreError StoreError::cocoa(qint64 code, const QString& description, const QString& reason, const QString& underlying) {
    StoreError e;
    e.domain = kCocoaDomain;
    e.code = code;
    e.description = description;
    e.failureReason = reason;
    e.underlying = underlying;
    return e;
}

QString StoreError::toString() const {
    if (isNull()) return QStringLiteral("(null)");
    // The description is filled in last, so a "%1" inside it stays as text.
    QString text = QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(domain).arg(code).arg(description);
    QStringList info;
    if (!failureReason.isEmpty()) info << QStringLiteral("NSLocalizedFailureReason=%1").arg(failureReason);
    if (!underlying.isEmpty()) info << QStringLiteral("NSUnderlyingError=%1").arg(underlying);
    if (!info.isEmpty()) text += QStringLiteral(" UserInfo={%1}").arg(info.join(QStringLiteral(", ")));
    return text;
}

namespace {
const QString kExitingText = QStringLiteral("The application is exiting.");
}

StoreError StoreError::exiting() {
    return cocoa(kStoreFailed, QStringLiteral("The store could not complete the request."), QString(), kExitingText);
}

// The code alone is not enough, as cocoa() accepts kStoreFailed with any underlying text.
bool StoreError::isExiting() const { return code == kStoreFailed && underlying == kExitingText; }
