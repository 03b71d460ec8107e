#include "spapi/AccountAPI.h"

#include "app/Utilities.h"
#include "platform/Log.h"
#include "spapi/AccountSettings.h"
#include "spapi/MakerServer.h"

#include <exception>
#include <mutex>

bool AccountAPI::
    LogAPIUsage_SellerId_OrvantaKey_APINamesOK_Failed400_Failed403_Failed404_Failed429_Failed500_FailedOther(
        const QString& marketplaceId, const QString& sellerId, const QString& orvantaKey,
        const QStringList& apiNamesOK, const QStringList& failed400, const QStringList& failed403,
        const QStringList& failed404, const QStringList& failed429, const QStringList& failed500,
        const QStringList& failedOther) {
    try {
        APIUsageData data;
        data.MarketplaceId = marketplaceId;
        data.SellerId = sellerId;
        data.OrvantaKey = orvantaKey;
        data.APINamesOK = apiNamesOK;
        data.Failed400 = failed400;
        data.Failed403 = failed403;
        data.Failed404 = failed404;
        data.Failed429 = failed429;
        data.Failed500 = failed500;
        data.APINamesFailed = failedOther;

        MakerServerRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/APIUsage/usage/");
        request.body = data.toJsonText();
        return MakerServer::send(request).status == 200;
    } catch (...) {
        return false;
    }
}

QString AccountAPI::installationKey() {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    AccountSettings settings;
    QString key = settings.orvantaKey();
    if (key.isEmpty()) {
        key = Utilities::getNewId();
        settings.setOrvantaKey(key);
        // The key names this installation on the maker's server, so it is
        // on disk before any summary carries it: a stop right after a post
        // must not leave the server a key the next run never knew.
        if (!settings.sync()) {
            settings.setOrvantaKey(QString());
            Log::write(QStringLiteral("The installation key could not be written to the settings file; no usage is sent"));
            return QString();
        }
    }
    return key;
}
