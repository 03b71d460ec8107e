#include "spapi/SPAPIUtils.h"

#include "app/AppDelegate.h"
#include "app/Marketplaces.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "spapi/AccountSettings.h"
#include "spapi/AuthAPI.h"
#include "spapi/ErrorResponse.h"
#include "spapi/HttpReasonPhrase.h"
#include "spapi/MakerServer.h"
#include "spapi/SPAPIUpgrade.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringDecoder>

// ------------------------------------------------------------------ addresses

QString SPAPIUtils::getSPAPIEndpoint(const QString& marketplaceId) { return Marketplaces::spapiEndpoint(marketplaceId); }

QString SPAPIUtils::getSellerCentralURL(const QString& marketplaceId) {
    return Marketplaces::sellerCentralURL(marketplaceId);
}

QString SPAPIUtils::getAWSRegion(const QString& marketplaceId) { return Marketplaces::awsRegion(marketplaceId); }

QString SPAPIUtils::getDeveloperId(const QString& marketplaceId) {
    const AccountSettings settings;
    switch (Marketplaces::region(marketplaceId)) {
    case Marketplaces::Region::NorthAmerica:
        return settings.developerIdNA();
    case Marketplaces::Region::Europe:
        return settings.developerIdEU();
    case Marketplaces::Region::FarEast:
        break;
    }
    return QString();
}

// ------------------------------------------------------------------ tokens

bool SPAPIUtils::isDateTokenExpired(const std::optional<QDateTime>& expiry) {
    if (!expiry || !expiry->isValid()) return true;
    return *expiry < Clock::instance().now().addSecs(kTokenRenewalMarginSeconds);
}

// ------------------------------------------------------------------ retry policy

namespace {

bool namesRejectedToken(const QString& error) {
    const QString lower = error.toLower();
    return lower.contains(QLatin1String("security token")) || lower.contains(QLatin1String("signature expired")) ||
           lower.contains(QLatin1String("token is expired"));
}

// Texts of the token gate that another attempt cannot change: retrying them
// would only open the connection window again or wait for nothing.
bool isFinalGateText(const QString& error) {
    return error == AuthAPI::cannotConnectText() || error == AuthAPI::otherMarketplaceText() ||
           error == MakerServer::notConfiguredText();
}

const QString kArrow = QString(QChar(0x2192));

}  // namespace

bool SPAPIUtils::evaluateRetry_credential_rateRetry_retryOtherError_backoffMs_tokenRetry_apiName(
    const QString& error, const CredentialRef& credential, std::int32_t& rateRetry, std::int32_t& retryOtherError,
    std::int32_t& backoffMs, std::int32_t& tokenRetry, const QString& apiName) {
    if (error.isEmpty()) return false;
    if (error == QLatin1String("STOP")) {
        Log::write(QStringLiteral("=====STOP: %1").arg(apiName));
        return false;
    }
    if (error.startsWith(QLatin1String("ERROR:")) || isFinalGateText(error)) {
        Log::write(QStringLiteral("=====ERROR: %1").arg(apiName));
        return false;
    }
    if (SPAPIUtils::isTokenRefusal(error)) {
        // The marketplace refused the access token: renewed once per call.
        Log::write(QStringLiteral("=====TOKEN EXPIRED====="));
        if (tokenRetry <= 0) return false;
        tokenRetry = 0;
        if (credential) {
            credential->totenExpireDateUTC.reset();
            credential->access_token = QStringLiteral("");
        }
        return true;
    }
    if (namesRejectedToken(error)) {
        Log::write(QStringLiteral("=====TOKEN EXPIRED====="));
        if (tokenRetry <= 0) return false;
        --tokenRetry;
        if (credential) {
            credential->totenExpireDateUTC.reset();
            credential->access_token = QStringLiteral("");
        }
        return true;
    }
    if (error == QLatin1String("RETRY")) {
        if (rateRetry <= 0) return false;
        --rateRetry;
        Log::write(QStringLiteral("429 throttle %1 %2 retry after %3 ms").arg(apiName, kArrow).arg(backoffMs));
        applyBackoff(backoffMs);
        return true;
    }
    if (retryOtherError <= 0) return false;
    --retryOtherError;
    Log::write(QStringLiteral("Transient error %1 %2 retry after %3 ms").arg(apiName, kArrow).arg(backoffMs));
    applyBackoff(backoffMs);
    return true;
}

void SPAPIUtils::applyBackoff(std::int32_t& backoffMs) {
    const std::int64_t jitter = QRandomGenerator::global()->bounded(1000);
    Dispatch::sleepFor(Clock::Duration(std::int64_t(backoffMs) + jitter));
    const std::int64_t doubled = std::int64_t(backoffMs) * 2;
    backoffMs = doubled >= kMaxBackoffMs ? kMaxBackoffMs : std::int32_t(doubled);
}

// ------------------------------------------------------------------ error text

QString SPAPIUtils::createError(const QByteArray& body) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asText = utf8.decode(body);
    const QString bodyText = (body.isEmpty() || utf8.hasError()) ? QStringLiteral("") : asText;

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) return bodyText;
    const QJsonValue errors = document.object().value(QLatin1String("errors"));
    if (!errors.isArray() || errors.toArray().isEmpty()) return bodyText;

    // An error reply: an entry that does not read ends the reading, and
    // what went wrong is the text.
    QString readError;
    const std::optional<ErrorResponse> reply = ErrorResponse::fromJson(document.object(), &readError);
    if (!reply) return readError;
    if (!reply->errors || reply->errors->isEmpty()) return bodyText;

    QStringList messages;
    QStringList warnings;
    for (const SPError& entry : *reply->errors) {
        if (!entry.message) continue;
        if (entry.message->startsWith(QLatin1String("WARNING:"))) {
            warnings.append(*entry.message);
        } else {
            messages.append(*entry.message);
        }
    }
    // Warnings alone still tell the seller why the call failed.
    const QStringList& taken = messages.isEmpty() ? warnings : messages;
    return taken.join(QStringLiteral("\n\n"));
}

QString SPAPIUtils::statusText(int status) {
    return QStringLiteral("%1 (%2)").arg(HttpReasonPhrase::forStatus(status)).arg(status);
}

QString SPAPIUtils::errorTextOfReply(int status, const QByteArray& body) {
    const QString text = createError(body);
    return text.isEmpty() ? statusText(status) : text;
}

// ------------------------------------------------------------------ refused tokens

namespace {

const QString kTokenRefusedMarker = QStringLiteral("TOKEN REFUSED: ");

// Words of the marketplace that say an access token is no longer taken.
bool speaksOfRefusedToken(const QString& text) {
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("signature expired"))) return true;
    if (!lower.contains(QLatin1String("token"))) return false;
    for (const char* word : {"expired", "invalid", "revoked", "malformed"}) {
        if (lower.contains(QLatin1String(word))) return true;
    }
    return false;
}

}  // namespace

std::optional<QString> SPAPIUtils::refusedTokenReason(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) return std::nullopt;
    const QJsonValue errors = document.object().value(QLatin1String("errors"));
    if (!errors.isArray()) return std::nullopt;
    for (const QJsonValue& entry : errors.toArray()) {
        if (!entry.isObject()) continue;
        const QString message = entry.toObject().value(QLatin1String("message")).toString();
        const QString details = entry.toObject().value(QLatin1String("details")).toString();
        if (speaksOfRefusedToken(details)) return details;
        if (speaksOfRefusedToken(message)) return message;
    }
    return std::nullopt;
}

QString SPAPIUtils::tokenRefusedText(const QString& reason) { return kTokenRefusedMarker + reason; }

bool SPAPIUtils::isTokenRefusal(const QString& error) { return error.startsWith(kTokenRefusedMarker); }

QString SPAPIUtils::accountRefusedText(const QString& reason) {
    return QStringLiteral("Your Amazon account did not accept Orvanta's access (%1). Please connect Orvanta with your "
                          "Amazon account again in Settings -> Amazon Account.")
        .arg(reason);
}

QString SPAPIUtils::finishCall(const QString& error) {
    if (!isTokenRefusal(error)) return error;
    return accountRefusedText(error.mid(kTokenRefusedMarker.size()));
}

// ------------------------------------------------------------------ usage rows

namespace {

// The usage rows inserted in the main context and not yet saved. They are
// written by whichever save of the main context comes first: a save of the
// program's own (a scan saves its row right after its calls), or this
// keeper's own a moment later. GUI thread only.
class UsageRowKeeper : public QObject {
public:
    static UsageRowKeeper& shared() {
        static auto* keeper = new UsageRowKeeper;
        return *keeper;
    }

    void add(StoreContext* context, APIUsage* row) {
        if (context != m_context) {
            forgetPending();
            m_context = context;
            connect(context, &StoreContext::didSave, this, &UsageRowKeeper::forgetSavedRows);
            // A row deleted or rolled back before it was written leaves the
            // context (and is freed a few saves later): never look at it again.
            connect(context, &StoreContext::objectDeleted, this, [this](StoreObject* object) {
                m_pending.removeIf([object](APIUsage* row) { return row == object; });
            });
            connect(context, &StoreContext::didReset, this, &UsageRowKeeper::forgetPending);
            connect(context, &QObject::destroyed, this, &UsageRowKeeper::forgetPending);
        }
        m_pending.append(row);
        if (!m_timer.isActive()) m_timer.start(SPAPIUtils::kUsageSaveDelayMs);
    }

    bool saveNow() {
        m_timer.stop();
        if (m_pending.isEmpty() || !m_context) return true;
        StoreError error;
        if (!m_context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) {
            Utilities::LogError_showMsg(error.toString(), false);
            return false;
        }
        return true;
    }

private:
    UsageRowKeeper() {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { saveNow(); });
    }

    // Saved, a row is the usage uploader's to read from the store; kept in
    // the context it would stay in memory until uploaded.
    void forgetSavedRows() {
        QList<APIUsage*> unsaved;
        for (APIUsage* row : std::as_const(m_pending)) {
            if (!m_context->forgetSaved(row) && row->isInserted()) unsaved.append(row);
        }
        m_pending = unsaved;
        if (m_pending.isEmpty()) m_timer.stop();
    }
    void forgetPending() {
        if (m_context) disconnect(m_context, nullptr, this, nullptr);
        m_context = nullptr;
        m_pending.clear();
        m_timer.stop();
    }

    QPointer<StoreContext> m_context;
    QList<APIUsage*> m_pending;
    QTimer m_timer;
};

void insertUsageRow(const QString& sellerId, const QString& marketplaceId, const QString& apiname, int code) {
    Dispatch::syncMain([&] {
        AppDelegate* delegate = AppDelegate::shared();
        if (!delegate) return;
        StoreContext* context = delegate->managedObjectContext();
        // A store that did not open takes no rows: they could never be
        // written, and would only pile up in memory.
        if (!context->isOpen()) return;
        context->performAndWait([&] {
            APIUsage* row = context->insertNewObject<APIUsage>();
            row->setId(Utilities::getNewId());
            row->setSellerid(sellerId);
            row->setMarketplaceid(marketplaceId);
            row->setApiname(apiname);
            row->setIsok(code >= 200 && code <= 299);
            row->setErrorcode(code);
            UsageRowKeeper::shared().add(context, row);
        });
    });
}

}  // namespace

void SPAPIUtils::LogAPIUsage_apiname_code(const CredentialRef& credential, const QString& apiname, int code) {
    if (code == 0) return;
    insertUsageRow(credential ? credential->sellerid : QString(), credential ? credential->marketplaceid : QString(),
                   apiname, code);
}

bool SPAPIUtils::saveUsageRows() {
    bool saved = true;
    Dispatch::syncMain([&] { saved = UsageRowKeeper::shared().saveNow(); });
    return saved;
}

void SPAPIUtils::LogAPIUsage(const QString& apiname) {
    const CredentialRef account = SPAPIUpgrade::getActiveAccount();
    insertUsageRow(account->sellerid, account->marketplaceid, apiname, 200);
}

// ------------------------------------------------------------------ account

bool SPAPIUtils::isMWSReady() {
    const CredentialRef account = SPAPIUpgrade::getActiveAccount();
    return account && !account->sellerid.isEmpty() && !account->refresh_token.isEmpty();
}

void SPAPIUtils::installApplicationHooks() { Utilities::setMWSReadyTest([] { return SPAPIUtils::isMWSReady(); }); }

// ------------------------------------------------------------------ request texts

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The percent-decoded bytes, or nothing when a "%" is not followed by two
// hexadecimal digits.
std::optional<QByteArray> percentDecoded(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c != '%') {
            out.append(c);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text.at(i + 1));
        const int low = hexValue(text.at(i + 2));
        if (high < 0 || low < 0) return std::nullopt;
        out.append(char(high * 16 + low));
        i += 2;
    }
    return out;
}

}  // namespace

QString SPAPIUtils::encodeValue(const QString& value) {
    QByteArray bytes = value.toUtf8();
    if (bytes.contains('%')) {
        if (std::optional<QByteArray> decoded = percentDecoded(bytes)) {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = utf8.decode(*decoded);  // decoding happens on conversion
            if (!utf8.hasError()) bytes = *decoded;
        }
    }
    return QString::fromLatin1(bytes.toPercentEncoding());
}

QString SPAPIUtils::encodeList(const QStringList& values) {
    QStringList encoded;
    encoded.reserve(values.size());
    for (const QString& v : values) encoded.append(encodeValue(v));
    return encoded.join(QLatin1Char(','));
}

QString SPAPIUtils::amzDate(const QDateTime& when) {
    return QLocale::c().toString(when.toUTC(), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}
