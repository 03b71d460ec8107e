#pragma once
#include "spapi/json/JsonModel.h"

#include <QString>
#include <QStringList>

// One usage summary: the API calls of one seller and marketplace since the
// last upload, by outcome. Every key is always sent.
struct APIUsageData : JsonModel<APIUsageData> {
    QString MarketplaceId;
    QString SellerId;
    QString OrvantaKey;
    QStringList APINamesOK;
    QStringList Failed400;
    QStringList Failed403;
    QStringList Failed404;
    QStringList Failed429;
    QStringList Failed500;
    QStringList APINamesFailed;

    static auto fields() {
        return std::tuple{req("MarketplaceId", &APIUsageData::MarketplaceId), req("SellerId", &APIUsageData::SellerId),
                          req("OrvantaKey", &APIUsageData::OrvantaKey), req("APINamesOK", &APIUsageData::APINamesOK),
                          req("Failed400", &APIUsageData::Failed400),    req("Failed403", &APIUsageData::Failed403),
                          req("Failed404", &APIUsageData::Failed404),    req("Failed429", &APIUsageData::Failed429),
                          req("Failed500", &APIUsageData::Failed500),
                          req("APINamesFailed", &APIUsageData::APINamesFailed)};
    }
};

// The account services of the maker's server.
class AccountAPI {
public:
    // POST "/APIUsage/usage/" with one usage summary; true when the server
    // answered 200. Nothing is retried or reported.
    bool LogAPIUsage_SellerId_OrvantaKey_APINamesOK_Failed400_Failed403_Failed404_Failed429_Failed500_FailedOther(
        const QString& marketplaceId, const QString& sellerId, const QString& orvantaKey, const QStringList& apiNamesOK,
        const QStringList& failed400, const QStringList& failed403, const QStringList& failed404,
        const QStringList& failed429, const QStringList& failed500, const QStringList& failedOther);

    // The installation key (setting OrvantaKey); made and written through to
    // the settings file the first time it is asked for. Empty when it could
    // not be written: nothing may be sent with it.
    static QString installationKey();
};
