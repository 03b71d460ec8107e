#pragma once
// The lookup of the Import IDs window, without a window: the catalog search
// of the identifiers not found yet, the pricing of every found record, the
// listing-restriction check and the search for the seller's own listings of
// the found products (replenishment). Each step runs on the lookup job's
// thread and blocks it for every marketplace call; it changes the shared
// records under their lock and asks its host for table reloads, progress
// texts, pauses and the stop request.
#include "catalog/MinMaxConfig.h"
#include "catalog/PriceMode.h"
#include "catalog/PriceValues.h"
#include "catalog/GetOffersResult.h"
#include "importids/ImportIDRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

struct FBAFee;
class CatalogAPI;
class Item;
class ListingAPI;
class ScanPricingHost;

// What the window's lookup asks of the window: any thread.
class ImportIDLookupHost {
public:
    virtual ~ImportIDLookupHost() = default;
    // Reloads the table on the GUI thread and waits for it.
    virtual void reloadTable() = 0;
    // Puts the text into the progress line (GUI thread; waits for it).
    virtual void showProgress(const QString& text) = 0;
    // True once Stop was confirmed (or the window is going).
    virtual bool stopRequested() const = 0;
    // A pause on the clock; a stop may cut it short.
    virtual void pause(std::chrono::milliseconds duration) = 0;
};

// The main screen's price rules as the lookup uses them, read once when a
// lookup starts (the main screen cannot change them while the modal window
// is open).
struct ImportIDPricingRules {
    PriceMode rule = PriceMode::InitWithDefaults();
    std::optional<PriceMode> backup;
    MinMaxConfig minRule = MinMaxConfig::InitWithDefaults();
    MinMaxConfig maxRule = MinMaxConfig::InitWithDefaults();
    bool newOffers = false;   // New offers are asked for
    bool usedOffers = false;  // Used offers are asked for
    bool feePreview = false;  // a fee estimate is asked for each priced request
    bool isFBA = false;       // fees of FBA (else merchant-fulfilled) listing

    // The rules of the main screen (GUI thread).
    static ImportIDPricingRules ofScreen(ScanPricingHost& screen, bool isFBA);
    // What a found record starts with: the default price when the rule is
    // "Default Price", the fixed bounds when the bound rules are "FixedPrice";
    // 0 otherwise.
    float defaultPrice() const;
    float defaultMin() const;
    float defaultMax() const;
};

// What replenishment matching reads: the window's condition and note.
struct ImportIDListingMatch {
    QString conditionMessage;  // "" without a condition
    QString note;              // "" without one; emptied for the condition "New"
};

class ImportIDLookup {
public:
    static constexpr int kBatchSize = 20;
    static constexpr std::chrono::milliseconds kPause{1000};

    ImportIDLookup(std::shared_ptr<ImportIDRecords> records, ImportIDLookupHost& host, ImportIDPricingRules rules);

    // Step 1: the identifiers of the records without an ASIN, in batches of
    // 20 distinct ones, each batch's look-up followed by a reload,
    // "Processing n/total" and a pause of a second.
    void findProducts();
    // The look-up of a batch: per identifier type (IdentifierIntake::
    // catalogTypes), one identifiers search of its codes of that form not
    // found yet; every page read (a page token that repeats, or 1,000 pages,
    // ends it); a page's error text is shown; each item fills the records it
    // matches. A search without a reply ends the batch.
    void dofindProducts(const QStringList& batch);
    // The records without an ASIN that the item matches take its data: the
    // identifier equals its ASIN, UPC, EAN or ISBN exactly, or else one of
    // its identifiers, letter case ignored.
    void FillData(const Item& item);

    // Step 2: the offers of every found ASIN (New and/or Used as the rules
    // ask; an ASIN of several records is asked once), 20 requests per call,
    // each call priced. The records that could not be priced are named in
    // one message at the end of the step.
    void ProcessPrices();
    // Prices the records of the requests' ASINs from the first values of
    // their ASIN: every record sharing an ASIN gets the same values. Records
    // that already failed (a priceError) are left as they are; a fee
    // estimate that fails, or an exception, is the record's failure.
    void calculatePriceAndMinMax_prices(const QList<ItemOfferRequest>& requests, const QList<PriceValues>& prices);

    // The identifiers of records for a message: the first 50, then how many more.
    static QString namesText(const QStringList& identifiers);

    // Step 3: the listing restrictions of every found record in the
    // condition `conditionMessage`, a second apart; an error text is shown
    // and leaves the record's restriction as it was.
    void checkRestriction(const QString& conditionMessage);

    // Step 4: the seller's listings of the found ASINs, 20 distinct ASINs
    // per search, a second after each full batch.
    void CheckReplishment(ListingAPI& api, const ImportIDListingMatch& match);
    // One batch: per ASIN, the listings that qualify (every one when the
    // setting "ReplenishmentShowAll" is on, else those in condition "New" or
    // with the window's note) and are of the channel of the setting
    // "Replenishment_fulfilledby" ("All": any). When they are all of one
    // channel, the first gives every record of the ASIN its SKU (and its
    // FNSKU when it has one); when they mix channels, or none qualified, the
    // records stay as they are.
    void CheckReplishmentByASINS(const QStringList& asins, ListingAPI& api, const ImportIDListingMatch& match);

private:
    bool stopped() const { return m_host.stopRequested(); }
    // One identifiers search of the codes as `type`, every page read before
    // any record is filled; a failed search (any page) is shown and fills
    // nothing. False when a stop came.
    bool searchIdentifiers(CatalogAPI& api, const QStringList& codes, const QString& type);
    // One offers call and the pricing of its requests; a request that
    // brought no offers of its own (a failed entry of the batch, a failed
    // single request, a failed call) is its records' failure.
    void priceCall(const QList<ItemOfferRequest>& requests);
    // The fee estimate of the product; a failed call gives its text in *error.
    static FBAFee feeEstimate(const OVProductDetails& product, QString* error);
    // Every record of the ASIN takes `error` as its priceError, and is kept
    // for the step's message (`messagePattern`: "%1" the identifiers, "%2" the error).
    void markUnpriced(const QString& asin, const QString& error, const QString& messagePattern);
    // The step's one message about the records marked since it started.
    void reportUnpriced();

    // Records that failed alike: one paragraph of the message.
    struct UnpricedGroup {
        QString messagePattern;
        QString error;
        QStringList identifiers;
    };

    std::shared_ptr<ImportIDRecords> m_records;
    ImportIDLookupHost& m_host;
    ImportIDPricingRules m_rules;
    QList<UnpricedGroup> m_unpriced;
};
