/*
 * Gets the shipping templates of the selected marketplace, from a local cache file or from the
 * network. loadShippingTemplate directs the work: it tries the file, then getShippingGroup, and
 * saves what that returns. getShippingGroup needs two reads in order, the product type definition
 * and then the schema document its link names. The attempts in GetProductTypeDefinition share the
 * credential, whose token is dropped between them when it has to be renewed. Failures past the
 * definition mostly end as an absent result, with some written to the log.
 */
#include "catalog/ProductTypeAPI.h"

#include "app/Utilities.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStringDecoder>

#include <exception>

namespace {

// Recognises an expired token by the wording of the error, so GetProductTypeDefinition depends on
// these two phrases.
bool saysTokenExpired(const QString& error) {
    return error.contains(QLatin1String("The security token included in the request is expired"),
                          Qt::CaseInsensitive) ||
           error.contains(QLatin1String("Signature expired"), Qt::CaseInsensitive);
}

}  // namespace

ProductTypeAPI ProductTypeAPI::InitUsingDefaultAccount() { return withActiveAccount<ProductTypeAPI>(); }

QString ProductTypeAPI::definitionPath(const QString& marketplaceId, const QString& sellerId) {
    return QStringLiteral("definitions/2020-09-01/productTypes/PRODUCT?marketplaceIds=") +
           SPAPIUtils::encodeValue(marketplaceId) + QStringLiteral("&requirements=LISTING&sellerId=") +
           SPAPIUtils::encodeValue(sellerId);
}

ProductTypeDefinition ProductTypeAPI::GetProductTypeDefinition_internal() {
    SPAPIOperation op;
    op.logName = QStringLiteral("getDefinitionsProductType");
    op.usageName = QStringLiteral("getDefinitionsProductType");
    // Made after the token gate: the seller id is the one of the account the
    // gate passed, also when the connection window has just filled it in.
    op.makePath = [](const CredentialData& account) { return definitionPath(account.marketplaceid, account.sellerid); };
    op.needsSellerId = true;
    op.rateOperation = QStringLiteral("getDefinitionsProductType");
    // A success whose body is not an object is a definition without a schema
    // link: the lookup then finds no templates.
    op.unreadable = SPAPIOperation::Unreadable::EmptyModel;
    // An attempt that yields nothing becomes an empty definition, so the retry loop has an object
    // to examine in either case.
    return runAttempt<ProductTypeDefinition>(op).value_or(ProductTypeDefinition{});
}

ProductTypeDefinition ProductTypeAPI::GetProductTypeDefinition() {
    ProductTypeDefinition reply;
    int attempts = 0;
    bool renewedRefusedToken = false;
    for (;;) {
        reply = GetProductTypeDefinition_internal();
        if (!reply.hasError()) break;
        // Words inside a success status never ask for another attempt.
        if (lastStatus() >= 200 && lastStatus() <= 299) break;
        // This test stands before the one on the wording, so a refused token is held to one
        // renewal even if its text also speaks of expiry. Renewals for expiry are limited only by
        // kMaxAttempts.
        if (lastOutcome() == SPAPIOutcome::TokenRefused) {
            // A token the marketplace refuses is renewed once; refused again,
            // it is the account's error.
            if (renewedRefusedToken) {
                reply.error = SPAPIUtils::finishCall(*reply.error);
                break;
            }
            renewedRefusedToken = true;
            forgetAccessToken();
        } else if (saysTokenExpired(*reply.error)) {
            reply.error = QString();
            forgetAccessToken();
        } else if (!reply.error->contains(QLatin1String("RETRY"))) {
            // An error that neither concerns the token nor contains "RETRY" is final, since
            // repeating the same request is not asked for.
            break;
        }
        ++attempts;
        // On the GUI thread the window stays drawn and input is swallowed.
        const bool slept = Dispatch::sleepFor(kRetryPause);
        // A pause that reports false ends the retries early, and the caller gets the reply of the
        // last attempt.
        if (attempts >= kMaxAttempts || !slept) break;
    }
    if (reply.hasError()) reply.error = SPAPIUtils::finishCall(*reply.error);
    return reply;
}

void ProductTypeAPI::forgetAccessToken() {
    if (!credential) return;
    credential->access_token.clear();
    credential->totenExpireDateUTC.reset();
}

std::optional<ShippingTemplates> ProductTypeAPI::getShippingGroup() {
    // Exceptions end in the log and as an absent result, so loadShippingTemplate handles them just
    // like a failed download.
    try {
        const ProductTypeDefinition definition = GetProductTypeDefinition();
        if (definition.hasError()) {
            Utilities::ShowMessage_title_isError(*definition.error, QStringLiteral("Error"), true);
            return std::nullopt;
        }
        if (!definition.schema || !definition.schema->link || definition.schema->link->resource.isEmpty()) {
            return std::nullopt;
        }
        const QUrl address(definition.schema->link->resource);
        const HttpResponse download = Dispatch::runWaiting<HttpResponse>([address] { return Http::get(address); });
        if (download.status < 200 || download.status > 299) {
            Log::write(QStringLiteral("Product type schema download failed: %1 %2")
                           .arg(download.status)
                           .arg(Http::loggableUrl(address)));
            return std::nullopt;
        }
        const QJsonDocument document = QJsonDocument::fromJson(download.body);
        if (!document.isObject()) return std::nullopt;
        const std::optional<ProductTypeSchema> schema = ProductTypeSchema::initFromDictionary(document.object());
        if (!schema) return std::nullopt;
        // Still absent when the schema lacks the shipping group, but an empty set when the group
        // is there without names. The caller saves the second and not the first.
        return schema->shippingTemplates();
    } catch (const std::exception& e) {
        Log::write(QStringLiteral("getShippingGroup: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    } catch (...) {
        Log::write(QStringLiteral("getShippingGroup: an unknown exception was raised"));
        return std::nullopt;
    }
}

QString ProductTypeAPI::getShippingGroupFile() {
    const QString marketplaceId = Utilities::getSelectedMarketPlaceID();
    // The empty path is a signal: saving and loading both stop on it before they touch the disk.
    if (marketplaceId.isEmpty()) return QString();
    return Paths::productFolder() + QStringLiteral("/ShippingTemplate_") + Utilities::getCountryCode(marketplaceId) +
           QStringLiteral(".txt");
}

void ProductTypeAPI::saveNewGroup(const std::optional<ShippingTemplates>& pairs) {
    try {
        // Absent pairs leave the old cache as it is, while an empty set goes on and replaces it
        // with an empty file.
        if (!pairs) return;
        const QString path = getShippingGroupFile();
        if (path.isEmpty()) return;
        QStringList lines;
        lines.reserve(pairs->size());
        for (auto it = pairs->cbegin(); it != pairs->cend(); ++it) {
            lines.append(it.key() + QLatin1Char('\t') + it.value());
        }
        // The program's folder may not exist yet on a first run.
        QDir().mkpath(Paths::productFolder());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(lines.join(QLatin1Char('\n')).toUtf8());
        // QSaveFile writes to a temporary file, and only commit puts it in place of the old one.
        // After a failed write commit discards it, so the old cache stays.
        file.commit();
    } catch (const std::exception& e) {
        Log::write(QStringLiteral("saveNewGroup: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        Log::write(QStringLiteral("saveNewGroup: an unknown exception was raised"));
    }
}

std::optional<ShippingTemplates> ProductTypeAPI::loadExistingShipping() {
    try {
        const QString path = getShippingGroupFile();
        if (path.isEmpty()) return std::nullopt;
        QFile file(path);
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
        const QByteArray bytes = file.readAll();
        // readAll cannot report a failure through its result, so the error state is checked to
        // keep a partly read file from passing as complete.
        if (file.error() != QFileDevice::NoError) return std::nullopt;
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(bytes);
        // One invalid byte sequence rejects the whole file, rather than letting replacement
        // characters into template names. The test has to follow the decoding, which sets the
        // error.
        if (decoder.hasError()) return std::nullopt;

        ShippingTemplates pairs;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            // An empty file splits into one empty line with a single field, so it is skipped and
            // the result is an empty set, not an absent one.
            if (fields.size() == 2) pairs.insert(fields[0], fields[1]);
        }
        return pairs;
    } catch (const std::exception& e) {
        Log::write(QStringLiteral("loadExistingShipping: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    } catch (...) {
        Log::write(QStringLiteral("loadExistingShipping: an unknown exception was raised"));
        return std::nullopt;
    }
}

std::optional<ShippingTemplates> ProductTypeAPI::loadShippingTemplate(bool refresh) {
    std::optional<ShippingTemplates> templates;
    if (!refresh) templates = loadExistingShipping();
    // An empty cache is treated like a missing one, so the marketplace is asked again on the next
    // call even after an empty set was saved. With refresh set, a failed read returns nothing and
    // does not fall back on the file, which stays unchanged.
    if (!templates || templates->isEmpty()) {
        templates = getShippingGroup();
        if (templates) saveNewGroup(templates);
    }
    return templates;
}
