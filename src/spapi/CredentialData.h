#pragma once
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

// The seller-account credential handed to every marketplace client, to the
// token gate and to the account-connection window. One object is shared by
// reference (CredentialRef): new tokens are written into it in place and the
// client reads them back on its next attempt. It is copied into the store
// only by SPAPIUpgrade::Save.
class CredentialData {
public:
    QString sellerid;
    QString marketplaceid;
    QString access_token;
    QString refresh_token;
    std::optional<QDateTime> totenExpireDateUTC;  // absent: no token issued, or discarded

    // The regional Selling Partner API base address for marketplaceid,
    // ending in "/"; empty when marketplaceid is empty.
    QString API_EndPoint() const;
    // "us-east-1", "us-west-2" or "eu-west-1".
    QString AWS_Region() const;
};

using CredentialRef = std::shared_ptr<CredentialData>;
