#include "spapi/CredentialData.h"

#include "app/Marketplaces.h"

QString CredentialData::API_EndPoint() const {
    if (marketplaceid.isEmpty()) return QString();
    return Marketplaces::spapiEndpoint(marketplaceid);
}

QString CredentialData::AWS_Region() const { return Marketplaces::awsRegion(marketplaceid); }
