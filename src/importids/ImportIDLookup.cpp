/*
 * Turns typed product codes into found, priced records in four blocking steps: catalog search,
 * offer and fee pricing, restriction check, and a match with the seller's own listings. The
 * catalog search has to come first, because it writes the ASIN, and the later steps skip records
 * without one. The steps loop over snapshots or copies and write results back through the locked
 * update, so no marketplace call runs while the records are locked. A failure is shown or kept on
 * the record as its priceError, which bars that record from pricing until its offers are asked for
 * again. A stop request is polled between units of work, and what was already written stays.
 */
#include "importids/ImportIDLookup.h"
#include "importids/IdentifierIntake.h"

#include "app/Utilities.h"
#include "catalog/CatalogAPI.h"
#include "catalog/FeesModels.h"
#include "catalog/Item.h"
#include "catalog/PriceAPI.h"
#include "catalog/ProcessOffers.h"
#include "catalog/ProductFeesAPI.h"
#include "catalog/RestrictionAPI.h"
#include "feeds/ListingAPI.h"
#include "feeds/ReplenishmentUtils.h"
#include "platform/Log.h"
#include "scanlist/ScanListSettings.h"
#include "scanlist/ScanRoad.h"
#include "spapi/SPAPIClient.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

#include <exception>

// ---------------------------------------------------------------- price rules

ImportIDPricingRules ImportIDPricingRules::ofScreen(ScanPricingHost& screen, bool isFBA) {
    // Bound rules the screen does not give fall back to the default configuration, while a missing
    // backup price stays empty, so pricing can tell "no backup" from a backup with default values.
    ImportIDPricingRules rules;
    rules.rule = screen.getPriceMode();
    rules.backup = screen.getBackupPrice();
    rules.minRule = screen.getMinPriceMode().value_or(MinMaxConfig::InitWithDefaults());
    rules.maxRule = screen.getMaxPriceMode().value_or(MinMaxConfig::InitWithDefaults());
    rules.newOffers = screen.shouldGetNewOffer();
    rules.usedOffers = screen.shouldGetUsedOffer();
    rules.feePreview = screen.shouldGetFeePreview();
    rules.isFBA = isFBA;
    return rules;
}

// With the mode "Default Price" and the value 9.99 a found record starts at 9.99; under any other
// mode it starts at 0 until offers are priced.
float ImportIDPricingRules::defaultPrice() const {
    return rule.pricemode == QLatin1String("Default Price") ? rule.value : 0.0f;
}

// AdjustmentValue is read as a price only in the mode "FixedPrice"; in other modes it must not
// leak into a record as its bound, so 0 is answered.
float ImportIDPricingRules::defaultMin() const {
    return minRule.mode == QLatin1String("FixedPrice") ? minRule.AdjustmentValue : 0.0f;
}

float ImportIDPricingRules::defaultMax() const {
    return maxRule.mode == QLatin1String("FixedPrice") ? maxRule.AdjustmentValue : 0.0f;
}

// ---------------------------------------------------------------- the lookup

ImportIDLookup::ImportIDLookup(std::shared_ptr<ImportIDRecords> records, ImportIDLookupHost& host,
                               ImportIDPricingRules rules)
    : m_records(std::move(records)), m_host(host), m_rules(std::move(rules)) {}

// The snapshot is taken once, so ASINs written by earlier batches are not seen in this loop;
// dofindProducts reads the records afresh and drops such codes. The progress text sets the codes
// searched against all records: 50 records that hold 45 distinct new codes, with no repeat across
// batches, show 20/50, 40/50 and 45/50.
void ImportIDLookup::findProducts() {
    const QList<OVProductDetails> records = m_records->snapshot();
    if (records.isEmpty()) return;
    const qsizetype total = records.size();
    int processed = 0;
    QStringList batch;
    auto search = [&] {
        processed += int(batch.size());
        dofindProducts(batch);
        m_host.reloadTable();
        m_host.showProgress(QStringLiteral("Processing %1/%2").arg(processed).arg(total));
        batch.clear();
        m_host.pause(kPause);
    };
    for (const OVProductDetails& record : records) {
        if (stopped()) return;
        if (!record.ASIN.isEmpty()) continue;  // found before
        // A code typed into the grid in no code's form is not searched: in a
        // batch it would keep every other code from being found. It stays
        // not found.
        if (!IdentifierIntake::isProductCode(IdentifierIntake::normalize(record.sourceid))) continue;
        // Duplicates are dropped within the current batch only. A code that returns after the
        // batch was cleared is queued again, but it is searched again only if it is still not
        // found.
        if (!batch.contains(record.sourceid)) batch.append(record.sourceid);
        if (batch.size() == kBatchSize) search();
    }
    // The last batch is usually smaller than kBatchSize and would otherwise not be searched; 45
    // codes leave 5 for this call.
    if (!batch.isEmpty() && !stopped()) search();
}

// The try block spans all identifier types, so an exception is shown and also ends the remaining
// types of this batch. The next batch starts anew with its own API object.
void ImportIDLookup::dofindProducts(const QStringList& batch) {
    try {
        CatalogAPI api = CatalogAPI::InitUsingDefaultAccount();
        // One search per identifier type, of the batch's codes of that form
        // not found yet. A search of identifiers finds every product holding
        // any one of them, so a code the catalog lacks never keeps the codes
        // beside it from being found (a search of several keywords finds
        // only products matching them all).
        for (const QString& type : IdentifierIntake::catalogTypeOrder()) {
            if (stopped()) return;
            QStringList codes;
            // Read again for every type, because the search of the previous type may have filled
            // some records. A code that fits two types is therefore asked under the second only
            // when the first did not find it.
            const QList<OVProductDetails> records = m_records->snapshot();
            for (const QString& code : batch) {
                if (!IdentifierIntake::catalogTypes(IdentifierIntake::normalize(code)).contains(type)) continue;
                const bool found = std::any_of(records.cbegin(), records.cend(), [&](const OVProductDetails& r) {
                    return r.sourceid == code && !r.ASIN.isEmpty();
                });
                if (!found) codes.append(code);
            }
            // No search is sent for a type that none of the open codes has the form of.
            if (codes.isEmpty()) continue;
            // A stop ends the batch's look-up; a failed search is shown, its codes stay not found.
            if (!searchIdentifiers(api, codes, type)) return;
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// The answer tells the caller whether to go on, not whether something was found: a search that
// failed with an error text still answers true, so the next type gets its turn. False means a
// stop, or no result at all, and ends the batch.
bool ImportIDLookup::searchIdentifiers(CatalogAPI& api, const QStringList& codes, const QString& type) {
    // Every page first: a page that fails leaves the whole search unused, so
    // no code reads as not found because its page was lost. A stop asked
    // between pages ends the walk as a refused page would, without a word.
    const std::optional<searchCatalogItemsResults> found =
        CatalogAPI::readAllPages([&](const QString& pageToken) -> std::optional<searchCatalogItemsResults> {
            // The page reader has no stop of its own, so a made-up page with an error is what ends
            // its walk. The text "STOP" does not reach the user, since the check after the walk
            // returns before errors are shown.
            if (stopped()) {
                searchCatalogItemsResults halted;
                halted.error = QStringLiteral("STOP");
                return halted;
            }
            return api.searchCatalogItemsByItemType_identifiersType_pageToken(codes, type, pageToken);
        });
    // Must come before the error check, otherwise the halted page would be handled as a catalog
    // error.
    if (stopped() || !found) return false;
    if (found->hasError()) {
        // Shown in words ("STOP" alone is the catalog's "nothing found"); the
        // next identifier type is still searched.
        const QString text = ScanRoad::lookupErrorText(found->errorText(), api.lastStatus());
        if (!text.isEmpty()) Utilities::LogErrorText_showMsg(text, true);
        return true;
    }
    for (const QJsonObject& object : *found->items) {
        // A stop between two items leaves the earlier items' records filled and the rest not
        // found, so a later search picks up only the rest.
        if (stopped()) return false;
        FillData(Item::initFromDictionary(object));
    }
    return true;
}

// The prices set here are starting values. They remain the record's prices when neither New nor
// Used offers are asked for, because ProcessPrices then returns at once.
void ImportIDLookup::FillData(const Item& item) {
    const float price = m_rules.defaultPrice();
    const float minprice = m_rules.defaultMin();
    const float maxprice = m_rules.defaultMax();
    // What a matching record takes, worked out once.
    const std::optional<ValueWithUnit> weight = item.Weight();
    // Pounds as text with six decimals, so one and a half pounds become "1.500000"; a product
    // without a weight gives an empty text rather than a zero.
    const QString weightText =
        weight ? QString::asprintf("%f", double(Utilities::convert2Pound_v(weight->unit, weight->value))) : QString();
    const qint64 rank = item.SalesRank();
    const QString name = item.Name(), author = item.Author(), publisher = item.Publisher();
    const QString binding = item.Binding(), group = item.ProductGroup(), image = item.ImageURL();
    const QString codes[] = {item.asin, item.UPC(), item.EAN(), item.ISBN()};

    m_records->update([&](QList<OVProductDetails>& list) {
        for (OVProductDetails& record : list) {
            // Checked at the head of each turn, so a stop leaves every record either filled
            // completely or untouched.
            if (stopped()) return;
            // The first item that matches a record keeps it: a later item carrying the same code
            // finds the ASIN set and passes over it.
            if (!record.ASIN.isEmpty()) continue;
            bool match = false;
            for (const QString& code : codes) {
                // Empty codes are skipped, since a product without a UPC would otherwise match a
                // record whose identifier is empty.
                if (!code.isEmpty() && record.sourceid == code) {
                    match = true;
                    break;
                }
            }
            if (!match) match = item.containID(record.sourceid);
            if (!match) continue;
            record.title = name;
            record.author = author;
            record.publisher = publisher;
            record.binding = binding;
            record.productGroup = group;
            record.productLargeImagePath = image;
            record.weight = weightText;
            // The rank is kept twice, as plain digits and in the locale's form: 12345 is stored as
            // "12345" and, in a US English locale, as "12,345".
            record.saleRank = QString::number(rank);
            record.saleRankformated = QLocale().toString(rank);
            record.ASIN = item.asin;
            record.isvalid = true;
            record.price = price;
            record.minprice = minprice;
            record.maxprice = maxprice;
        }
    });
}

namespace {
// The pattern is also part of the key by which failures are grouped, so the same error text from
// the offers call and from the fee call gives two paragraphs.
const QString kOffersFailed = QStringLiteral("The offers could not be fetched for %1:\n%2");
const QString kFeesFailed = QStringLiteral("The fee estimate could not be fetched for %1:\n%2");
const QString kPricingFailed = QStringLiteral("The price could not be worked out for %1:\n%2");
constexpr int kNamedInMessage = 50;
}  // namespace

// An earlier run's failures are dropped before anything is asked, so the closing message speaks of
// this run alone.
void ImportIDLookup::ProcessPrices() {
    const bool wantNew = m_rules.newOffers;
    const bool wantUsed = m_rules.usedOffers;
    if (!wantNew && !wantUsed) return;
    m_unpriced.clear();
    QList<ItemOfferRequest> requests;
    // One request per ASIN and condition: the marketplace refuses a whole
    // batch that asks for the same offers twice, and every record of an ASIN
    // is priced from the same values anyway.
    QSet<QString> asked;
    const QList<OVProductDetails> records = m_records->snapshot();
    for (const OVProductDetails& record : records) {
        // Leaves the loop instead of the method, so that failures gathered before the stop are
        // still reported at the end.
        if (stopped()) break;
        if (record.ASIN.isEmpty() || asked.contains(record.ASIN)) continue;
        asked.insert(record.ASIN);
        if (wantNew) requests.append({record.ASIN, QStringLiteral("New")});
        if (wantUsed) requests.append({record.ASIN, QStringLiteral("Used")});
        // The size is tested only after both conditions of an ASIN were added, so its New and Used
        // requests go out in the same call. This matters because priceCall first clears the
        // priceError of its ASINs: split over two calls, the second would wipe out a failure
        // marked by the first. With both conditions 10 ASINs fill a call, with one condition 20.
        if (requests.size() >= kBatchSize) {
            priceCall(requests);
            requests.clear();
            m_host.reloadTable();
        }
    }
    if (!requests.isEmpty() && !stopped()) {
        priceCall(requests);
        m_host.reloadTable();
    }
    reportUnpriced();
}

// The order is fixed: clear old failures, ask, mark the requests left without offers, then price.
// Pricing skips marked records, so marking after it would let a record with a failed request take
// a price.
void ImportIDLookup::priceCall(const QList<ItemOfferRequest>& requests) {
    // A failure of an earlier lookup no longer counts for what is asked again.
    m_records->update([&](QList<OVProductDetails>& list) {
        for (OVProductDetails& record : list) {
            for (const ItemOfferRequest& request : requests) {
                if (record.ASIN == request.asin) record.priceError.clear();
            }
        }
    });
    GetItemOffersBatchResponse reply;
    QString callError;
    try {
        PriceAPI api = PriceAPI::InitUsingDefaultAccount();
        reply = api.getOffers(requests);
        if (!reply.error.isEmpty()) {
            callError = ScanRoad::lookupErrorText(reply.error, api.lastStatus());
            // The reworded text can be empty; the raw error then stands in, so that the reason the
            // call gave is not lost.
            if (callError.isEmpty()) callError = reply.error;
        }
    } catch (const std::exception& e) {
        callError = QString::fromUtf8(e.what());
    }
    // A record is priced from its own offers or not at all: never from the
    // nothing a failed request leaves. Its first failure is the one shown.
    for (const ItemOfferRequest& request : requests) {
        if (reply.answers(request)) continue;
        // The most specific reason wins: the request's own failure replaces the error of the whole
        // call, and a general text serves when neither says anything. The text must not be empty,
        // because an empty priceError means "not failed" and the record would go on to be priced.
        QString error = callError;
        if (const ItemOffersFailure* failure = reply.failureOf(request)) {
            error = ScanRoad::lookupErrorText(failure->error, failure->status);
        }
        if (error.isEmpty()) error = SPAPIClient::unreadableReplyText();
        markUnpriced(request.asin, error, kOffersFailed);
    }
    calculatePriceAndMinMax_prices(requests, ProcessOffers::ProcessPrices(reply.responses));
}

// Marks the records and files their identifiers under the matching message group. If New offers
// fail with one error and Used offers of the same ASIN with another, the second call finds the
// records marked, changes nothing and adds no second line to the message.
void ImportIDLookup::markUnpriced(const QString& asin, const QString& error, const QString& messagePattern) {
    QStringList identifiers;
    bool marked = false;
    m_records->update([&](QList<OVProductDetails>& list) {
        for (OVProductDetails& record : list) {
            if (record.ASIN != asin || !record.priceError.isEmpty()) continue;
            record.priceError = error;
            marked = true;
            if (!identifiers.contains(record.sourceid)) identifiers.append(record.sourceid);
        }
    });
    if (!marked) return;  // failed already: its first failure stands
    // Groups are matched on pattern and error together, so 20 products refused for the same reason
    // make one paragraph with 20 identifiers instead of 20 paragraphs.
    auto group = std::find_if(m_unpriced.begin(), m_unpriced.end(), [&](const UnpricedGroup& g) {
        return g.messagePattern == messagePattern && g.error == error;
    });
    if (group == m_unpriced.end()) {
        group = m_unpriced.insert(m_unpriced.end(), UnpricedGroup{messagePattern, error, {}});
    }
    for (const QString& id : identifiers) {
        if (!group->identifiers.contains(id)) group->identifiers.append(id);
    }
}

void ImportIDLookup::reportUnpriced() {
    if (m_unpriced.isEmpty()) return;
    QStringList paragraphs;
    for (const UnpricedGroup& group : m_unpriced) {
        // Both texts go in through a single arg call, which replaces the two markers in one pass;
        // chained calls would also replace a "%2" that happened to stand in an identifier.
        paragraphs.append(group.messagePattern.arg(namesText(group.identifiers), group.error));
    }
    m_unpriced.clear();
    Utilities::ShowMessage_title_isError(paragraphs.join(QStringLiteral("\n\n")), QStringLiteral("Error"), true);
}

// For 53 identifiers the text holds the first 50, separated by commas, followed by "and 3 more";
// exactly 50 are named in full.
QString ImportIDLookup::namesText(const QStringList& identifiers) {
    if (identifiers.size() <= kNamedInMessage) return identifiers.join(QStringLiteral(", "));
    return QStringLiteral("%1 and %2 more")
        .arg(identifiers.first(kNamedInMessage).join(QStringLiteral(", ")),
             QString::number(identifiers.size() - kNamedInMessage));
}

// *error is written only on failure, so the caller has to pass in an empty string and reads a
// non-empty one as "no usable fee". The callback notes whether a reply came and what error it
// held, since the returned fee alone does not tell a missing reply from a failed estimate.
FBAFee ImportIDLookup::feeEstimate(const OVProductDetails& product, QString* error) {
    ProductFeesAPI api = ProductFeesAPI::InitUsingDefaultAccount();
    const QString marketplaceId = api.credential ? api.credential->marketplaceid : QString();
    QString failure;
    bool answered = false;
    // Shown here with the records it concerns, not a second time by the reader.
    const FBAFee fee = ProcessOffers::getFBAFee_marketplaceId_feesCall(
        product, marketplaceId,
        [&](const QString& asin, const FeesEstimateRequest& request) {
            std::optional<GetMyFeesEstimateResponse> reply = api.getMyFeesEstimateForASIN_feeRequest(asin, request);
            answered = reply.has_value();
            if (reply) failure = reply->errorText();
            return reply;
        },
        false);
    // No reply and no text is treated as "RETRY", which is then turned into readable words below
    // rather than shown as it is.
    if (!answered && failure.isEmpty()) failure = QStringLiteral("RETRY");
    // A reply that went through but holds no estimate (or the estimate's
    // failure) is a failure too.
    if (failure.isEmpty() && fee.failed()) failure = fee.error;
    if (!failure.isEmpty()) {
        *error = ScanRoad::lookupErrorText(failure, api.lastStatus());
        if (error->isEmpty() || *error == QLatin1String("RETRY")) *error = SPAPIClient::unreadableReplyText();
    }
    return fee;
}

// An ASIN asked for both New and Used comes up twice in the requests, and both turns use the first
// values held for it. If the first turn fails, the second sees the priceError and leaves the
// records alone.
void ImportIDLookup::calculatePriceAndMinMax_prices(const QList<ItemOfferRequest>& requests,
                                                    const QList<PriceValues>& prices) {
    for (const ItemOfferRequest& request : requests) {
        if (stopped()) return;
        try {
            const PriceValues* values = nullptr;
            for (const PriceValues& v : prices) {
                if (v.ASIN == request.asin) {
                    values = &v;
                    break;
                }
            }
            if (!values) continue;
            // The first record of the ASIN is priced; every other record of
            // the same ASIN takes the same figures.
            std::optional<OVProductDetails> first;
            // Only a copy is taken under the lock, because the fee estimate further down can block
            // on the network, and the lock must not be held that long.
            m_records->read([&](const QList<OVProductDetails>& list) {
                for (const OVProductDetails& record : list) {
                    if (record.ASIN == request.asin) {
                        first = record;
                        break;
                    }
                }
            });
            // A record that failed (its offers, or its other condition) stays failed.
            if (!first || !first->priceError.isEmpty()) continue;
            // All figures are worked out on this copy, so an exception or a failed fee estimate
            // halfway leaves no record with a new price beside old bounds.
            OVProductDetails priced = *first;
            priced.price = ProcessOffers::CalculatePrice_mode_backup(values, m_rules.rule,
                                                                     m_rules.backup ? &*m_rules.backup : nullptr);
            priced.minprice = ProcessOffers::CalculateMinMaxPrice_minMaxConfig(values, m_rules.minRule);
            priced.maxprice = ProcessOffers::CalculateMinMaxPrice_minMaxConfig(values, m_rules.maxRule);
            // Reset first, so that a percentage from an earlier lookup does not survive when fee
            // previews are switched off.
            priced.feepreviewPercent = 0;
            FBAFee fee;
            if (m_rules.feePreview) {
                m_host.showProgress(QStringLiteral("Get FBA Fees %1 ...").arg(request.asin));
                QString feeError;
                fee = feeEstimate(priced, &feeError);
                if (!feeError.isEmpty()) {
                    // Fees of nothing would give a profit nobody saw.
                    markUnpriced(request.asin, feeError, kFeesFailed);
                    continue;
                }
                priced.feepreviewPercent = fee.ReferralFeePercent;
            }
            // Without a fee preview this runs on a default FBAFee. The price and bounds are
            // already set on the copy by now, and the bound rules get their second pass only after
            // the fees were applied.
            ProcessOffers::processFee_fees_isFBA(priced, fee, m_rules.isFBA);
            ProcessOffers::processFutherMinMax_minmode_maxmode(priced, m_rules.minRule, m_rules.maxRule);
            // Only the price figures are copied, not the whole record, so other fields changed
            // since the copy was taken are kept, and so is the identifier of each record sharing
            // the ASIN.
            m_records->update([&](QList<OVProductDetails>& list) {
                for (OVProductDetails& record : list) {
                    if (record.ASIN != request.asin) continue;
                    record.price = priced.price;
                    record.minprice = priced.minprice;
                    record.maxprice = priced.maxprice;
                    record.feepreviewPercent = priced.feepreviewPercent;
                    record.fee = priced.fee;
                    record.fbafee = priced.fbafee;
                    record.mffee = priced.mffee;
                    record.profit = priced.profit;
                    record.markup = priced.markup;
                }
            });
        } catch (const std::exception& e) {
            // Not imported at the price it had before this went wrong.
            Log::write(QString::fromUtf8(e.what()));
            markUnpriced(request.asin, QString::fromUtf8(e.what()), kPricingFailed);
        }
    }
}

// Every found record gets its own call, even when two share an ASIN, because the answer is written
// to the record at that position alone. Of several restrictions, only the first reason of the
// first one is kept.
void ImportIDLookup::checkRestriction(const QString& conditionMessage) {
    m_host.showProgress(QStringLiteral("Check Listing Restriction ..."));
    RestrictionAPI api = RestrictionAPI::InitUsingDefaultAccount();
    int checked = 0;
    const QList<OVProductDetails> records = m_records->snapshot();
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (stopped()) break;
        const QString asin = records[i].ASIN;
        if (asin.isEmpty()) continue;
        try {
            const RestrictionResult result = api.getListingsRestrictions_ListCondition(asin, conditionMessage);
            if (!result.error.isEmpty()) Utilities::LogErrorText_showMsg(result.error, true);
            if (result.restrictions && !result.restrictions->isEmpty()) {
                const Restriction& first = result.restrictions->first();
                if (first.reasons && !first.reasons->isEmpty()) {
                    const QString message = first.reasons->first().message;
                    m_records->update([&](QList<OVProductDetails>& list) {
                        // The list may have changed during the call, so the position counts only
                        // if it still exists and still holds the same ASIN; otherwise the answer
                        // is dropped.
                        if (i < list.size() && list[i].ASIN == asin) list[i].restriction = message;
                    });
                }
            }
            // The table is reloaded after every five calls that did not throw; the reload after
            // the loop shows what is left, such as the last 2 of 12.
            if (++checked == 5) {
                m_host.reloadTable();
                checked = 0;
            }
        } catch (const std::exception& e) {
            Utilities::LogException_showMsg(e, true);
        }
        // Stands outside the try block, so a call that threw is also followed by the pause.
        // Records without an ASIN skip it, since nothing was asked for them.
        m_host.pause(kPause);
    }
    m_host.reloadTable();
}

void ImportIDLookup::CheckReplishment(ListingAPI& api, const ImportIDListingMatch& match) {
    m_host.showProgress(QStringLiteral("Check if products were listed on Amazon ..."));
    QStringList batch;
    const QList<OVProductDetails> records = m_records->snapshot();
    for (const OVProductDetails& record : records) {
        if (stopped()) break;
        try {
            // Repeats are dropped within the current batch only; an ASIN that comes back after the
            // batch was cleared is searched again.
            if (record.ASIN.isEmpty() || batch.contains(record.ASIN)) continue;
            batch.append(record.ASIN);
            if (batch.size() == kBatchSize) {
                CheckReplishmentByASINS(batch, api, match);
                batch.clear();
                m_host.pause(kPause);
                m_host.reloadTable();
            }
        } catch (const std::exception& e) {
            Utilities::LogException_showMsg(e, true);
        }
    }
    if (!batch.isEmpty() && !stopped()) CheckReplishmentByASINS(batch, api, match);
    m_host.reloadTable();
}

void ImportIDLookup::CheckReplishmentByASINS(const QStringList& asins, ListingAPI& api,
                                              const ImportIDListingMatch& match) {
    QString failure;
    const QList<ReplishmentProduct> found = ReplenishmentUtils::checkReplishment_api(asins, api, &failure);
    // A search that failed part-way marks none of its products.
    if (!failure.isEmpty()) {
        Utilities::LogErrorText_showMsg(failure, true);
        return;
    }
    if (found.isEmpty()) return;
    QString note = match.note;
    // A New item is matched without its note, so besides New listings only those with an empty
    // note qualify.
    if (match.conditionMessage.compare(QLatin1String("New"), Qt::CaseInsensitive) == 0) note = QString();
    const ScanListSettings settings;
    const QString channel = settings.replenishmentFulfilledBy().isEmpty() ? QStringLiteral("All")
                                                                          : settings.replenishmentFulfilledBy();
    const bool showAll = settings.replenishmentShowAll();
    for (const QString& asin : asins) {
        if (stopped()) return;
        try {
            QList<const ReplishmentProduct*> taken;
            QSet<QString> channels;
            for (const ReplishmentProduct& candidate : found) {
                if (candidate.asin != asin) continue;
                // With the note "Box worn" and the show-all setting off, a New listing qualifies,
                // as does a used one noted "box worn", while a used one noted "Clean" does not.
                const bool qualifies = showAll ||
                                       candidate.condition.compare(QLatin1String("New"), Qt::CaseInsensitive) == 0 ||
                                       candidate.note.compare(note, Qt::CaseInsensitive) == 0;
                if (!qualifies) continue;
                if (channel.compare(QLatin1String("All"), Qt::CaseInsensitive) != 0 &&
                    channel.compare(candidate.fulfillmentby, Qt::CaseInsensitive) != 0) {
                    continue;
                }
                taken.append(&candidate);
                // Lower case makes two spellings of one channel count once; otherwise "FBA" and
                // "fba" would look like mixed channels and the ASIN would go unmatched.
                channels.insert(candidate.fulfillmentby.toLower());
            }
            // One channel also means that at least one listing was taken, which the call to
            // first() below relies on. With two channels it is unclear which listing to replenish,
            // so no SKU is set.
            if (channels.size() != 1) continue;
            const ReplishmentProduct& chosen = *taken.first();
            m_records->update([&](QList<OVProductDetails>& list) {
                for (OVProductDetails& record : list) {
                    if (record.ASIN != asin) continue;
                    record.replist_sku = chosen.sku;
                    // A listing without an FNSKU leaves the record's present one in place instead
                    // of blanking it.
                    if (!chosen.fnsku.isEmpty()) record.replist_fnsku = chosen.fnsku;
                }
            });
        } catch (const std::exception& e) {
            Utilities::LogException_showMsg(e, true);
        }
    }
}
