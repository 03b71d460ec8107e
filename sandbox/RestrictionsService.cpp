// listings/2021-08-01, getListingsRestrictions:
//   GET /listings/2021-08-01/restrictions?asin=..&sellerId=..&marketplaceIds=..[&conditionType=..]
//       [&reasonLocale=..][&productType=..]
// Answers {"restrictions":[...]} from the product's fixture restriction rules
// (sandbox/data/README.md). With a conditionType, the rules for that
// condition (and those for every condition) give one restriction per
// marketplace, their reasons merged; without one, every condition a rule names
// gives its own restriction and a rule for every condition gives one without a
// conditionType. A rule without reasons gives a restriction without reasons.
// A reason with an approval link links to the approval page below. An ASIN
// the catalog does not have is a restriction with reason ASIN_NOT_FOUND.
// A missing or malformed parameter answers 400 and a sellerId other than the
// seller of the access token 403, each with {"errors":[...]}.
//
//   GET /sellercentral/<site>/hz/approvalrequest/restrictions/approve?asin=..
//       the seller site's approval request page (HTML), where the links lead.
#include "SandboxState.h"

#include <QRegularExpression>
#include <QUrl>

using namespace SandboxText;

namespace {

// A missing or empty conditionTypes gives an empty list, which the handler below reads as a rule
// for every condition.
QStringList conditionsOf(const QJsonObject& rule) {
    QStringList conditions;
    for (const QJsonValue& c : rule.value("conditionTypes").toArray()) conditions.append(c.toString());
    return conditions;
}

// Builds each reason anew instead of copying the fixture's object, since approvalLink is only a
// flag there: when true it becomes a links array pointing at approvalUrl. A reasonCode is left out
// when the fixture has none, while message is written even if empty.
QJsonArray reasonsOf(const QJsonObject& rule, const QString& approvalUrl) {
    QJsonArray reasons;
    for (const QJsonValue& value : rule.value("reasons").toArray()) {
        const QJsonObject r = value.toObject();
        QJsonObject reason{{"message", r.value("message").toString()}};
        if (r.contains("reasonCode")) reason["reasonCode"] = r.value("reasonCode");
        if (r.value("approvalLink").toBool()) {
            reason["links"] = QJsonArray{QJsonObject{{"resource", approvalUrl},
                                                     {"verb", "GET"},
                                                     {"title", "Request Approval via Seller Central."},
                                                     {"type", "text/html"}}};
        }
        reasons.append(reason);
    }
    return reasons;
}

// An empty conditionType leaves that key out. withReasons keeps an empty reasons array apart from
// no reasons key at all, which the array alone could not tell.
QJsonObject restriction(const QString& marketplaceId, const QString& conditionType, const QJsonArray& reasons,
                        bool withReasons) {
    QJsonObject r{{"marketplaceId", marketplaceId}};
    if (!conditionType.isEmpty()) r["conditionType"] = conditionType;
    if (withReasons) r["reasons"] = reasons;
    return r;
}

}  // namespace

void Sandbox::State::installRestrictionsService() {
    serve("GET", "/listings/2021-08-01/restrictions", [this](const httplib::Request& req, httplib::Response& res) {
        // Returns nothing, so a check can answer and leave the handler in one return statement.
        auto invalid = [&](const QString& message) { answerError(res, 400, "InvalidInput", message); };
        // Gives nullopt for an absent parameter and an empty string for one sent without a value.
        // The required parameters treat both as missing; conditionType does not.
        auto value = [&](const char* key) -> std::optional<QString> {
            const auto raw = rawQueryValue(req.target, QLatin1String(key));
            if (!raw) return std::nullopt;
            return decoded(*raw);
        };
        // Static, so the pattern is built once and shared by later requests.
        static const QRegularExpression asinForm(QStringLiteral("^[A-Za-z0-9]{10}$"));
        const QString asin = value("asin").value_or(QString());
        if (asin.isEmpty()) return invalid("Missing required parameter: asin");
        if (!asinForm.match(asin).hasMatch()) return invalid("Invalid 'asin' provided.");
        const QString seller = value("sellerId").value_or(QString());
        if (seller.isEmpty()) return invalid("Missing required parameter: sellerId");
        // Taken raw because the list has to be split at its commas before the percent-encoding is
        // undone.
        const auto rawMarketplaces = rawQueryValue(req.target, QStringLiteral("marketplaceIds"));
        const QStringList marketplaceIds = rawMarketplaces ? decodedList(*rawMarketplaces) : QStringList();
        // The second test catches a list that starts with a comma. Empty ids further on go to the
        // marketplace check below.
        if (marketplaceIds.isEmpty() || marketplaceIds.first().isEmpty()) {
            return invalid("Missing required parameter: marketplaceIds");
        }
        // One unknown id refuses the whole request, before any restriction is built.
        for (const QString& id : marketplaceIds) {
            if (!sandboxKnowsMarketplace(id))
                return invalid(QStringLiteral("Invalid marketplace identifier: %1").arg(id));
        }
        const auto conditionType = value("conditionType");
        if (conditionType && !kConditionTypes.contains(*conditionType)) {
            return invalid(QStringLiteral("Invalid conditionType: %1").arg(*conditionType));
        }
        // Comes after the parameter checks, so a malformed request of the wrong seller gets 400
        // and not 403. sellerOf takes the mutex itself, so it must not be held here.
        if (seller != sellerOf(req)) {
            return answerError(res, 403, "Unauthorized", "Access to requested resource is denied.");
        }

        const QString asked = conditionType.value_or(QString());
        const auto entry = findProduct(asin);
        QJsonArray restrictions;
        for (const QString& marketplaceId : marketplaceIds) {
            // An unknown ASIN still gives one restriction per marketplace, carrying the asked
            // condition if there is one.
            if (!entry) {
                const QJsonObject reason{{"message", "The specified ASIN does not exist in the requested marketplace."},
                                         {"reasonCode", "ASIN_NOT_FOUND"}};
                restrictions.append(restriction(marketplaceId, asked, QJsonArray{reason}, true));
                continue;
            }
            QString approvalUrl;
            {
                // State's baseUrl() does not lock, so the caller does. The block releases the
                // mutex before the rules are gone through.
                std::lock_guard lock(mutex);
                approvalUrl = baseUrl();
            }
            // Both values go into one arg() call, which fills the markers in a single pass, so a
            // percent sign in the encoded ASIN is not taken for a marker.
            approvalUrl += QStringLiteral("/sellercentral/%1/hz/approvalrequest/restrictions/approve?asin=%2")
                               .arg(sandboxSellerSiteOf(marketplaceId),
                                    QString::fromLatin1(QUrl::toPercentEncoding(entry->asin())));

            // Condition type ("" for every condition) -> reasons, in the order the rules name them.
            QList<QPair<QString, QJsonArray>> found;
            // Runs parallel to found: collect appends to both together, so an index means the same
            // condition in each.
            QList<bool> withReasons;
            // Finds the condition's place or appends one, then adds the rule's reasons there.
            // Asked for used_good, a rule for used_good with reason A and a rule for every
            // condition with reason B give one restriction with A and B.
            auto collect = [&](const QString& condition, const QJsonObject& rule) {
                const qsizetype at =
                    std::find_if(found.cbegin(), found.cend(), [&](const auto& f) { return f.first == condition; }) -
                    found.cbegin();
                if (at == found.size()) {
                    found.append({condition, {}});
                    withReasons.append(false);
                }
                for (const QJsonValue& reason : reasonsOf(rule, approvalUrl)) found[at].second.append(reason);
                // Only ever set to true, so one rule with reasons is enough even when merged with
                // rules that have none.
                if (rule.contains("reasons")) withReasons[at] = true;
            };
            // The rules are the same for each marketplace asked for; only the marketplace id and
            // the site in the approval link differ.
            for (const QJsonValue& value : entry->product.value("restrictions").toArray()) {
                const QJsonObject rule = value.toObject();
                const QStringList conditions = conditionsOf(rule);
                if (!asked.isEmpty()) {
                    if (conditions.isEmpty() || conditions.contains(asked)) collect(asked, rule);
                } else if (conditions.isEmpty()) {
                    collect(QString(), rule);
                } else {
                    // A rule naming two conditions counts for both. Rules for every condition are
                    // not merged into these: they stay under the empty string.
                    for (const QString& condition : conditions) collect(condition, rule);
                }
            }
            // When no rule matched, found is empty and the marketplace adds nothing, so an
            // unrestricted product answers an empty list.
            for (qsizetype i = 0; i < found.size(); ++i) {
                restrictions.append(restriction(marketplaceId, found[i].first, found[i].second, withReasons[i]));
            }
        }
        answerJson(res, 200, {{"restrictions", restrictions}});
    });

    serve("GET", R"(/sellercentral/([a-z]+)/hz/approvalrequest/restrictions/approve)",
          [this](const httplib::Request& req, httplib::Response& res) {
              const QString asin = fromStd(req.get_param_value("asin"));
              // An unknown ASIN still gets the page with status 200, only with an empty title.
              const auto entry = findProduct(asin);
              const QString title =
                  entry ? entry->item.value("summaries").toArray().first().toObject().value("itemName").toString()
                        : QString();
              // The ASIN comes straight from the query, so it is escaped like the title before it
              // goes into the page.
              answerHtml(res, 200,
                         QStringLiteral("<!DOCTYPE html><html><head><title>Request approval</title></head><body>"
                                        "<h1>Request approval</h1>"
                                        "<p>ASIN <span id=\"asin\">%1</span>: <span id=\"title\">%2</span></p>"
                                        "<p>The sandbox's seller site takes no approval requests; "
                                        "the listing restriction stays as it is.</p></body></html>")
                             .arg(htmlEscape(asin), htmlEscape(title)));
          });
}
