#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The authorization of one Google account as the Drive backup keeps it: its
// tokens, when the access token expires (on the process clock) and the
// account's e-mail address. It lives in the system keyring under one item
// (keychainItemName()), never in the settings, the store or a log line.
struct GoogleAuthorization {
    QString accessToken;
    QString refreshToken;
    QString tokenType;
    QString scope;
    QString email;
    QDateTime expiresAt;  // UTC; invalid when not known

    // It can authorize requests: it holds a refresh token, or an access
    // token that is good for more than a minute yet.
    bool canAuthorize() const;
    // The access token is missing or expires within a minute.
    bool needsRefresh() const;

    bool operator==(const GoogleAuthorization& other) const = default;

    QByteArray toJson() const;
    static std::optional<GoogleAuthorization> fromJson(const QByteArray& json);

    // The "email" claim of an OpenID Connect id token. The token comes straight
    // from Google's token service over a checked connection, so its payload
    // is read without checking its signature. Empty when it holds none.
    static QString emailOfIdToken(const QString& idToken);

    // The keyring item: "Orvanta: Google Drive." followed by the profile (the
    // data folder), so each profile keeps its own account.
    static QString keychainItemName();
    // Keyring operations; GUI thread (the keyring vault hops there anyway).
    static std::optional<GoogleAuthorization> load();
    // False with the keyring's reason in *error.
    static bool save(const GoogleAuthorization& authorization, QString* error = nullptr);
    static void remove();
};
