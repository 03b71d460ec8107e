#include "importexport/GoogleAuthorization.h"

#include "platform/Clock.h"
#include "platform/CredentialVault.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
constexpr qint64 kMargin = 60;  // seconds an access token must still be good for
}

bool GoogleAuthorization::needsRefresh() const {
    return accessToken.isEmpty() || !expiresAt.isValid() ||
           Clock::instance().now().secsTo(expiresAt) <= kMargin;
}

bool GoogleAuthorization::canAuthorize() const { return !refreshToken.isEmpty() || !needsRefresh(); }

QByteArray GoogleAuthorization::toJson() const {
    const QJsonObject o{{"access_token", accessToken},
                        {"refresh_token", refreshToken},
                        {"token_type", tokenType},
                        {"scope", scope},
                        {"email", email},
                        {"expires_at", expiresAt.isValid() ? expiresAt.toUTC().toString(Qt::ISODate) : QString()}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<GoogleAuthorization> GoogleAuthorization::fromJson(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject()) return std::nullopt;
    const QJsonObject o = document.object();
    GoogleAuthorization a;
    a.accessToken = o.value(QLatin1String("access_token")).toString();
    a.refreshToken = o.value(QLatin1String("refresh_token")).toString();
    a.tokenType = o.value(QLatin1String("token_type")).toString();
    a.scope = o.value(QLatin1String("scope")).toString();
    a.email = o.value(QLatin1String("email")).toString();
    a.expiresAt = QDateTime::fromString(o.value(QLatin1String("expires_at")).toString(), Qt::ISODate);
    if (a.expiresAt.isValid()) a.expiresAt = a.expiresAt.toUTC();
    if (a.accessToken.isEmpty() && a.refreshToken.isEmpty()) return std::nullopt;
    return a;
}

QString GoogleAuthorization::emailOfIdToken(const QString& idToken) {
    const QStringList parts = idToken.split(QLatin1Char('.'));
    if (parts.size() < 2) return QString();
    const QByteArray payload = QByteArray::fromBase64(
        parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QJsonDocument::fromJson(payload).object().value(QLatin1String("email")).toString();
}

QString GoogleAuthorization::keychainItemName() {
    return QStringLiteral("Orvanta: Google Drive.") + Paths::dataFolder();
}

std::optional<GoogleAuthorization> GoogleAuthorization::load() {
    QString error;
    const std::optional<QString> stored = CredentialVault::instance().read(keychainItemName(), &error);
    if (!error.isEmpty()) Log::write(QStringLiteral("The Google Drive authorization could not be read: %1").arg(error));
    if (!stored) return std::nullopt;
    return fromJson(stored->toUtf8());
}

bool GoogleAuthorization::save(const GoogleAuthorization& authorization, QString* error) {
    const VaultResult result =
        CredentialVault::instance().write(keychainItemName(), QString::fromUtf8(authorization.toJson()));
    if (!result.ok && error) *error = result.error;
    return result.ok;
}

void GoogleAuthorization::remove() {
    const VaultResult result = CredentialVault::instance().remove(keychainItemName());
    if (!result.ok) Log::write(QStringLiteral("The Google Drive authorization could not be removed: %1").arg(result.error));
}
