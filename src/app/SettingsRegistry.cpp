/*
 * Holds the table of settings, each row with a default text, a description and flags, and answers
 * questions about single keys or groups of them. The table is built on the first question,
 * together with a hash from key to row position, and both are read-only from then on. Questions
 * about one key go through find(), while secretKeys() and endpoints() walk the rows in table
 * order. Stored values are neither read nor written here: Settings::valueOrDefault(),
 * Settings::endpoint() and SettingsGroup::defaultOf() ask for a default and decide when it
 * applies.
 */
#include "app/SettingsRegistry.h"

#include <QHash>

namespace {

// The values of a row are told apart by position alone: key, default, a number, the endpoint flag,
// the description, then optionally the secret flag and the maker-key flag. Rows that stop at the
// description leave the last two at their defaults. A row that ends in a single true after its
// description, like the Keepa access key, is secret but no maker key; one that ends in false,
// true, like the marketplace application id, is a maker key but not secret. Setting only the last
// flag therefore means writing the secret flag too.
std::vector<SettingEntry> buildTable() {
    // A default reaches a reader only through calls that ask for it. With "maxPrice" missing from
    // the file, Settings::valueOrDefault() gives "499", while stringValue() gives empty text and
    // integerValue() gives 0. Seeding copies the default into the file, so a later change to a row
    // does not alter a file that already holds the key. The spelling of a key is part of the
    // stored format, "SKULenght" and "MiltiListingOption" included: correcting it here would leave
    // users' saved values behind under the old name. Defaults are texts even for numbers and
    // booleans; the accessor that reads them decides how they are understood.
    return {
        // ---- 1: SKU pattern
        {"SKUPattern", "[PREFIX]-[SEQUENCE:4]-[MONTH]-[DAY]-[YEAR]", 1, false,
         "the SKU pattern; stored with its default on first use"},
        {"SKUSeparator", "-", 1, false, "set to \"-\" when the default pattern is stored"},
        {"skuNumber", "1", 1, false, "next sequence number of [SEQUENCE]; missing counts as 1; stored at first launch"},
        {"skuPrefix", "Orvanta", 1, false, "text of [PREFIX]; stored at first launch"},
        {"AbbreviateSalesRank", "", 1, false, "\"1\" turns on the short sales-rank form of [SALESRANK]"},
        {"datepurchased", "", 1, false, "purchase date, \"MM/dd/yyyy\""},
        {"ListingMethod", "Bulk Listing", 1, false,
         "\"Detailed Listing\" selects the detailed listing mode; seeded at start-up (also when empty)"},
        {"addexistingsku", "1", 1, false, "boolean: add to an existing SKU; seeded at start-up, stored at first launch"},
        {"hasTicketNumber", "", 1, false, "boolean: the SKU pattern holds [TICKETNUMBER]"},

        // ---- 1: marketplace
        {"marketplaceIndex", "AMAZON.COM", 1, false, "name of the selected marketplace"},
        {"sellerID", "", 1, false, "the seller's selling-partner id"},

        // ---- remote base addresses (each a setting; the default is the real service)
        {SettingKeys::SPAPIEndpointNA, "https://sellingpartnerapi-na.amazon.com/", 2, true,
         "Selling Partner API, North America (US, CA, MX, BR)"},
        {SettingKeys::SPAPIEndpointEU, "https://sellingpartnerapi-eu.amazon.com/", 2, true,
         "Selling Partner API, Europe (every id not in the other two regions)"},
        {SettingKeys::SPAPIEndpointFE, "https://sellingpartnerapi-fe.amazon.com/", 2, true,
         "Selling Partner API, Far East (SG, AU, JP)"},
        {"SellerCentralURL_US", "https://sellercentral.amazon.com/", 2, true, "seller site, United States"},
        {"SellerCentralURL_MX", "https://sellercentral.amazon.com.mx/", 2, true, "seller site, Mexico"},
        {"SellerCentralURL_CA", "https://sellercentral.amazon.ca/", 2, true, "seller site, Canada"},
        {"SellerCentralURL_BR", "https://sellercentral.amazon.com.br/", 2, true, "seller site, Brazil"},
        {"SellerCentralURL_SG", "https://sellercentral.amazon.sg/", 2, true, "seller site, Singapore"},
        {"SellerCentralURL_AU", "https://sellercentral.amazon.com.au/", 2, true, "seller site, Australia"},
        {"SellerCentralURL_JP", "https://sellercentral.amazon.co.jp/", 2, true, "seller site, Japan"},
        {"SellerCentralURL_EU", "https://sellercentral-europe.amazon.com/", 2, true,
         "seller site shared by ES, UK, FR, DE and IT"},
        {"SellerCentralURL_NL", "https://sellercentral.amazon.nl/", 2, true, "seller site, Netherlands"},
        {"SellerCentralURL_SE", "https://sellercentral.amazon.se/", 2, true, "seller site, Sweden"},
        {"SellerCentralURL_PL", "https://sellercentral.amazon.pl/", 2, true, "seller site, Poland"},
        {"SellerCentralURL_EG", "https://sellercentral.amazon.eg/", 2, true, "seller site, Egypt"},
        {"SellerCentralURL_TR", "https://sellercentral.amazon.com.tr/", 2, true, "seller site, Turkey"},
        {"SellerCentralURL_IN", "https://sellercentral.amazon.in/", 2, true, "seller site, India"},
        {SettingKeys::MakerServerBaseURL, "", 2, true,
         "the maker's server, ending in the segment OrvantaClientAPI, no trailing \"/\"; "
         "supplied with the build (empty: not configured)"},
        {SettingKeys::SPAPIConsentRedirectURL, "", 2, true,
         "the maker's page registered as the marketplace application's redirect address "
         "(https, path /authorize/accept); the consent page ends there; supplied with the build"},
        {SettingKeys::KeepaAPIBaseURL, "https://api.keepa.com", 5, true, "Keepa price-history API"},
        {SettingKeys::KeepaWebsiteURL, "https://keepa.com", 5, true, "Keepa web site"},
        {"AmazonSiteURL_US", "https://www.amazon.com", 5, true, "retail site, United States (every other marketplace)"},
        {"AmazonSiteURL_UK", "https://www.amazon.co.uk", 5, true, "retail site, United Kingdom"},
        {"AmazonSiteURL_FR", "https://www.amazon.fr", 5, true, "retail site, France"},
        {"AmazonSiteURL_DE", "https://www.amazon.de", 5, true, "retail site, Germany"},
        {"AmazonSiteURL_ES", "https://www.amazon.es", 5, true, "retail site, Spain"},
        {"AmazonSiteURL_CA", "https://www.amazon.ca", 5, true, "retail site, Canada"},
        {"AmazonSiteURL_IT", "https://www.amazon.it", 5, true, "retail site, Italy"},
        {"AmazonSiteURL_NL", "https://www.amazon.nl", 5, true, "retail site, Netherlands"},
        {"AmazonSiteURL_AU", "https://www.amazon.com.au", 5, true, "retail site, Australia"},
        {"BookBuybackURL", "https://bookscouter.com", 5, true, "book buy-back price comparison (\"/sell/<ISBN>\")"},
        {SettingKeys::GoogleAddressValidationURL, "https://addressvalidation.googleapis.com", 7, true,
         "Google address validation"},
        {SettingKeys::GoogleAPIBaseURL, "https://www.googleapis.com", 15, true, "Google Drive API (backup)"},
        {SettingKeys::GoogleAccountsURL, "https://accounts.google.com", 15, true, "Google sign-in page"},
        {SettingKeys::GoogleOAuthTokenURL, "https://oauth2.googleapis.com", 15, true, "Google token service"},
        {SettingKeys::HelpDeskBaseURL, "", 16, true,
         "the maker's hosted help desk (https://<name>.zendesk.com); supplied with the build"},
        {SettingKeys::CrashReportEndpoint, "https://notify.bugsnag.com", 1, true,
         "crash-report service; reports are posted only when its API key is set"},
        {SettingKeys::UpdateFeedURL, "", 1, true, "software-update feed; supplied with the build"},

        {"STAHelpEditQuantitiesURL", "", 10, true,
         "help article: changing an item's quantity after the workflow was confirmed; supplied with the build"},
        {"STAHelpExportPackListURL", "", 10, true,
         "help article: exporting a pack list for the box contents; supplied with the build"},
        {SettingKeys::MakerWebsiteURL, "https://www.nimbrel.com", 3, true,
         "the maker's web site (instruction pages such as \"/Europe\")"},

        // ---- 3: fees and profit preview
        {"FirstPound", "2.66", 3, false, "merchant shipping cost of the first pound; seeded at start-up"},
        {"AdditionalPound", "0.51", 3, false, "merchant shipping cost of each further pound; seeded at start-up"},
        {"shipping_cost_per_pound", "", 3, false, "shipping cost per pound added to the FBA fee"},
        {"mf_other_cost", "", 3, false, "other merchant cost per item"},

        // ---- 3: minimum and maximum price rules
        {"MinMaxMode", "0", 3, false, "\"0\" or missing: simple (fixed) bounds; any other value: advanced rules"},
        {"minPrice", "1", 3, false, "simple mode: the fixed minimum price; stored at first launch"},
        {"maxPrice", "499", 3, false, "simple mode: the fixed maximum price; stored at first launch"},
        {"ListPrice", "0", 3, false, "the list-price value every new scan-list row takes; stored at first launch"},
        {"AutoMinMode", "Your Price", 3, false, "advanced mode: the minimum rule's mode (stored when missing)"},
        {"AutoMinBy", "", 3, false, "adjustment form of the minimum rule (\"plus $\", \"minus %\", ...)"},
        {"AutoMinValue", "", 3, false, "adjustment amount of the minimum rule (its sign is not used)"},
        {"FallMinPrice", "", 3, false, "the minimum rule's fallback price"},
        {"AutoMaxMode", "Your Price", 3, false, "advanced mode: the maximum rule's mode (stored when missing)"},
        {"AutoMaxBy", "", 3, false, "adjustment form of the maximum rule"},
        {"AutoMaxValue", "", 3, false, "adjustment amount of the maximum rule (its sign is not used)"},
        {"FallMaxPrice", "", 3, false, "the maximum rule's fallback price"},

        // ---- 3: backup price rule
        {"BACKUP_PRICE_MODE", "", 3, false, "price mode of the backup rule (display name or code)"},
        {"BACKUP_PRICE_VALUE", "", 3, false, "absolute amount of the backup rule, or its fixed price"},
        {"BACKUP_PRICE_BY", "", 3, false, "\"by\" form of the backup rule (\"plus $\", \"minus %\", ...); empty means \"$\""},

        // ---- 3: EU number warning
        {"NumericEUWarning", "0", 3, false, "\"1\" when the seller asked not to see the EU number warning again"},
        // ---- 5: main screen (seeded at start-up where a default is named)
        {"SKULenght", "6", 5, false, "SKU length 1 to 9; other values are reset at start-up"},
        {"DeleteBoxContent", "60", 5, false, "box contents are kept this many days (at least 1)"},
        {"ShowKeepaGraph", "1", 5, false, "\"1\": the price-history graph is shown"},
        {"ShowPrimeOfferOnly", "1", 5, false, "\"1\": offer pages show prime offers only"},
        {"AutoChooseWarehouse", "1", 5, false, "\"1\": the warehouse is chosen automatically"},
        {"CalculatorType", "fba", 5, false, "the fee calculator of the detailed listing"},
        {"Replenishment", "0", 5, false, "boolean: replenishment scanning"},
        {"ReplenishmentAuto", "0", 5, false, "boolean: replenishment applied automatically"},
        {"ReplenishmentSearchFNSKU", "", 5, false, "boolean: a scanned FNSKU is searched among the listings"},
        {"ShowRestriction", "1", 5, false, "\"1\": the listing-restriction check runs"},
        {"BoxDownloadImage", "1", 5, false, "\"1\": product pictures are downloaded"},
        {"totalPrice", "25", 5, false,
         "amount of the main screen's price control, \"%f\"; the price of each new row; seeded at start-up"},
        {"$", "", 5, false, "unit of the main screen's price control (\"plus $\", \"minus %\", ...)"},
        {"UseFBAMode", "1", 5, false, "\"1\": FBA scan-label mode and missing-dimension checks"},
        {"MatchPriceBulk", "USED - Buy Box", 5, false, "price mode of the main screen (a code or display name)"},
        {"MF_UseMFTicket", "0", 5, false, "\"1\": advanced ticket mode with shelf locations"},
        {"MF_SequenceLenght", "", 13, false,
         "least number of digits of a ticket number's counter, both modes; missing or below 1 counts as 1"},
        {"MF_AutoPrint", "", 5, false, "advanced ticket mode: tickets printed automatically"},
        {"MF_PrintPreview", "", 5, false, "advanced ticket mode: ticket labels previewed"},
        {"TKIsPrintTicketLabel", "", 5, false, "simple ticket mode: ticket printing on"},
        {"TKIsPrintPreview", "0", 5, false, "simple ticket mode: ticket labels previewed"},
        {"TKIsAutoPrint", "0", 5, false, "simple ticket mode: tickets printed automatically"},
        {"TKPrefix", "AAA", 5, false, "simple ticket mode: ticket number prefix"},
        {"TKStartAt", "1", 5, false, "simple ticket mode: first ticket number"},
        {"TKSequenceLength", "3", 5, false, "simple ticket mode: digits of the ticket counter"},
        {SettingKeys::TKLabelSize, "3 1/8\" Continuous Roll", 5, false, "ticket label size"},
        {"MiltiListingOption", "1", 5, false, "what happens when a code finds several catalog items"},
        {"EnableEditConditionNote", "0", 5, false, "\"1\": a free note may be typed on the main screen"},
        {"KeepaHeight", "150px", 5, false, "height of the price-history graph"},
        {"ShowConertLabelOption", "0", 5, false, "\"1\": the main screen's label-print button is shown"},
        {"ShowBatchAnalytic", "", 5, false, "\"1\": the summary panel is shown in detailed listing mode"},
        {"PrintProductId", "", 5, false, "\"1\": the product-id print button is shown"},
        {"ExtendedData1", "", 5, false, "first extended data column (a price name or code)"},
        {"ExtendedData2", "", 5, false, "second extended data column"},
        {"ExtendedData3", "", 5, false, "third extended data column"},
        {"conditionIndex", "", 5, false, "position of the chosen condition on the main screen"},
        {"SelectedConditionNote", "", 5, false, "the condition note new rows get"},
        {"supplier", "", 5, false, "name of the supplier new rows get (the main screen's supplier combo)"},
        {"expirydate", "", 5, false, "expiry date of the next scans, \"MM/dd/yyyy\""},
        {"", "", 5, false, "column order and widths of the scan-list grid (\"id:width;...\")"},
        {"pricePerUnit", "1", 5, false, "cost per unit of each new row; stored at first launch"},
        {"taxCode", "", 5, false, "tax code of each new row"},
        {"CountryOfOrigin", "", 5, false, "country of origin of each new row"},
        {"Replenishment_fulfilledby", "All", 5, false,
         "automatic replenishment: the channel a listing must have (\"All\", \"Amazon\", \"Merchant\"); "
         "missing or empty reads as \"All\""},
        {"ReplenishmentShowAll", "", 5, false, "boolean: every listing of the product is offered, whatever its condition"},
        {"ReplenishmentPrintFNSKU", "", 5, false, "boolean: FBA mode prints the FNSKU labels of replenished rows"},
        {"UseMarkupPercent", "", 5, false, "\"1\": the detailed listing's markup is a percentage"},
        {"MarkupPercent", "", 5, false, "the detailed listing's markup percentage (without \"%\")"},
        {"DetailRejectNoSalesRank", "", 5, false, "\"1\": a product without a sales rank is rejected"},
        {"DetailSalesRank", "", 5, false, "sales-rank threshold; a product ranked above it is rejected"},
        {"ShowFulfilledByAmazon", "", 5, false, "\"1\": the List menu's Amazon entry lists without a workflow"},

        // ---- 4: listing feeds
        {"ShippingTemplate", "", 4, false, "merchant shipping template of merchant-fulfilled listings (empty: none)"},
        {"HandlingDay", "", 4, false, "handling time in days of merchant-fulfilled listings (empty: none)"},
        {"ReplenishmentNotSendPrice", "", 4, false, "boolean: replenished listings are sent without a price"},
        {"quantity", "1", 4, false, "quantity of each new row and of a relisted listing; stored at first launch"},

        // ---- 6: label printing (printer names as CUPS lists them; label sizes as the catalogues name them)
        {"LablePrinter", "", 6, false, "printer of FNSKU labels"},
        {"FNSKULabel", "", 6, false, "label size of FNSKU labels (\"2 ¼ x 1 ¼\", ...)"},
        {"ProductIDPrinter", "", 6, false, "printer of product-id labels"},
        {"ProductIDLabel", "", 6, false, "label size of product-id labels"},
        {"BoxPrinter", "", 6, false, "printer of two-dimensional box-content labels"},
        {"BoxContentBoxLabel", "", 6, false, "label size of box-content labels (8.5 x 5.5\" or 4 x 6\")"},
        {"TKPrinter", "", 6, false, "printer of ticket labels"},
        {"BoxIDPrinter", "", 6, false, "printer of box-id labels"},
        {"BoxIDLabel", "", 6, false, "label size of box-id labels"},

        // ---- 7: preferences
        {"firstLaunch", "", 7, false,
         "boolean: stored once the first launch seeded the conditions, condition notes and first settings"},
        {"AlreadyMigrateNotes", "", 7, false,
         "\"1\" once the legacy note files Note1.txt to Note6.txt were moved into the note columns"},
        {"ShipAddressName", "", 7, false, "ship-from address: the sender's name"},
        {"ShipAddress1", "", 7, false, "ship-from address: first street line (empty: no ship-from address)"},
        {"ShipAddress2", "", 7, false, "ship-from address: second street line"},
        {"ShipCity", "", 7, false, "ship-from address: city"},
        {"ShipState", "", 7, false, "ship-from address: state or province code"},
        {"ShipPostalCode", "", 7, false, "ship-from address: postal code"},
        {"ShipCountry", "", 7, false, "ship-from address: two-letter country code"},
        {"ShipCompanyName", "", 7, false, "ship-from address: company name"},
        {"ShipPhone", "", 7, false, "ship-from address: phone number"},
        {"ShipEmail", "", 7, false, "ship-from address: e-mail address"},
        {SettingKeys::GoogleAddressValidationAPIKey, "", 7, false,
         "API key of the Google address validation service (39 letters, digits, \"_\" and \"-\"); "
         "supplied with the build, never logged", true, true},
        // ---- 2: selling-partner API access
        {SettingKeys::SPAPIApplicationID, "", 2, false,
         "the marketplace application id of the maker's application (amzn1.sp.solution. and a "
         "lower-case UUID); sent to the consent page; supplied with the build", false, true},
        {SettingKeys::SPAPIDeveloperIdNA, "", 2, false,
         "the maker's developer id (12 digits) in the North America region (US, CA, MX, BR); supplied with the build", false, true},
        {SettingKeys::SPAPIDeveloperIdEU, "", 2, false,
         "the maker's developer id (12 digits) in the Europe region; supplied with the build", false, true},

        // ---- 1: application shell
        {SettingKeys::CrashReporterAPIKey, "", 1, false,
         "crash-reporter API key (32 lower-case hex digits); supplied with the build, never logged", true, true},

        // ---- 2: selling-partner API access
        {SettingKeys::MakerServerAPIKey, "", 2, false,
         "access key of the maker's server (header api_key); supplied with the build, never logged", true, true},
        {SettingKeys::OrvantaKey, "", 2, false,
         "the installation key sent with the usage summaries; made once when missing", false, true},

        // ---- 5: detailed listing window
        {SettingKeys::KeepaAccessKey, "", 5, false,
         "Keepa access key (64 lower-case letters and digits); no default, never logged", true},
        {"90", "", 5, false, "range of the price-history graph in days: \"90\", \"180\" or \"365\" (missing: 90)"},

        // ---- 11: box packing (the box dialog)
        {"PrintBoxId", "", 11, false, "\"1\": the box dialog prints the box-ID label after completing"},
        {"RememberDimension", "", 11, false, "\"1\": the box dialog restores the remembered dimensions"},
        {"RememberDimension_W", "", 11, false, "remembered box width, \"%0.2f\""},
        {"RememberDimension_L", "", 11, false, "remembered box length, \"%0.2f\""},
        {"RememberDimension_H", "", 11, false, "remembered box height, \"%0.2f\""},

        // ---- 15: the Google Drive backup (the application's Google registration)
        {SettingKeys::GoogleDriveClientID, "", 15, false,
         "OAuth client id of the application's Google registration; supplied with the build "
         "(empty: the Drive backup is not configured)", false, true},
        {SettingKeys::GoogleDriveClientSecret, "", 15, false,
         "OAuth client secret of the application's Google registration; supplied with the build, never logged",
         true, true},
        {SettingKeys::GoogleDriveSuccessURL, "", 15, true,
         "the page the browser shows once the Google sign-in has reached Orvanta; supplied with the build "
         "(empty: a short page of Orvanta's own)"},

        // ---- 16: support tickets (the maker's help-desk account)
        {SettingKeys::HelpDeskEmail, "", 16, false,
         "e-mail address of the help-desk account the tickets are sent with; supplied with the build", false, true},
        {SettingKeys::HelpDeskAPIToken, "", 16, false,
         "API token of the help-desk account; supplied with the build, never logged", true, true},
        {SettingKeys::HelpCenterURL, "", 16, true,
         "the help desk's help-centre page; empty: the page /hc/en-us on the help desk's host"},
        {"HelpSiteText", "", 16, false, "the maker's help-site address as the ticket-created window shows it", false, true},
        {"FacebookGroupURL", "", 16, true, "the maker's community group on Facebook; supplied with the build"},
        {"YouTubeChannelURL", "", 16, true, "the maker's video channel on YouTube; supplied with the build"},
        {"HelpDeskFieldNameID", "360017515631", 16, false, "ticket custom field that carries the seller's name", false, true},
        {"HelpDeskFieldIssueID", "360017368552", 16, false, "ticket custom field of the kind of issue", false, true},
        {"HelpDeskFieldIssueValue", "technical_issue", 16, false, "the kind of issue every ticket is filed under", false, true},
        {"HelpDeskFieldPlatformID", "360010937431", 16, false, "ticket custom field of the seller's platform", false, true},
        {"HelpDeskFieldPlatformValue", "mac", 16, false, "the platform every ticket is filed under", false, true},
        {"HelpDeskFieldCountryID", "360010860912", 16, false,
         "ticket custom field of the selected marketplace's country code", false, true},
        {"ZenDeskName", "", 16, false, "the seller's name as last typed into the support-ticket window"},
        {"ZenDeskEmail", "", 16, false, "the seller's e-mail address as last typed into the support-ticket window"},
    };
}

// Keeps the rows and their index in one object, so that a single static brings both into being and
// no caller can see one without the other. The index stores positions, which stay right only while
// the rows keep their order; nothing changes them after construction.
struct Registry {
    // Filled by its initialiser before the constructor body starts, which the loop there depends
    // on.
    std::vector<SettingEntry> rows = buildTable();
    // Maps a key to its position in rows. The match is exact, letter case included: "skuprefix"
    // does not find "skuPrefix", in line with Settings, which also uses keys exactly as spelt.
    QHash<QString, size_t> index;
    Registry() {
        // "SKUPattern" gets position 0, "SKUSeparator" 1, and so on. insert() replaces an earlier
        // entry with the same key, so if a key stood in two rows, find() and everything built on
        // it would answer from the later row, while all(), secretKeys() and endpoints() would
        // still pass over both. Keep each key in one row, and search the table before adding one.
        for (size_t i = 0; i < rows.size(); ++i) index.insert(rows[i].key, i);
    }
};

// Gives access to the one table. It is built at the first call and not at program start, so a
// default can be asked for while other static objects are still being initialised, whatever order
// they come in.
const Registry& registry() {
    // The language lets one thread build the object while others that arrive meanwhile wait for
    // it, so no lock is needed here. Being const, it can be read from several threads at once
    // afterwards, and the rows never move in memory.
    static const Registry r;
    return r;
}

}  // namespace

// Hands out the table itself, not a copy, in the order the rows are written. The reference stays
// good for the rest of the program's run, so a caller may keep it or loop over it without copying.
const std::vector<SettingEntry>& SettingsRegistry::all() { return registry().rows; }

// Looks up one key in the index and returns a pointer into the table, or null when the key is not
// registered. Callers must test for null; the three single-key questions below each do. The
// pointer is borrowed: it must not be deleted, and it stays valid as long as the table does.
const SettingEntry* SettingsRegistry::find(const QString& key) {
    const Registry& r = registry();
    // Looking up an unknown key adds nothing to the index, so asking about arbitrary keys leaves
    // the table as it was.
    auto it = r.index.constFind(key);
    // The hash yields a position, not the row, so it is used to index rows. The end test has to
    // come first, because an end iterator has no position to read.
    return it == r.index.cend() ? nullptr : &r.rows[*it];
}

// Gives the registered default as text. An unregistered key and a row whose default is empty both
// read as empty, so the result cannot reveal a misspelt key: "TKPrefix" gives "AAA", while
// "TKPreffix" silently gives nothing. Use find() where that difference matters.
QString SettingsRegistry::defaultValue(const QString& key) {
    const SettingEntry* entry = find(key);
    // For an unregistered key the result is a null QString. Settings::valueOrDefault() passes it
    // straight on for a missing key, so a caller that tells null from empty can meet it there.
    return entry ? entry->defaultValue : QString();
}

// Tells whether a key is marked secret, as the rows described as never logged are. The answer
// concerns the key alone and does not depend on whether a value is stored.
bool SettingsRegistry::isSecret(const QString& key) {
    const SettingEntry* entry = find(key);
    // An unregistered key gives false, the same as a registered one without the mark. Code that
    // relies on this answer before it shows or logs a value therefore gets true only if the row
    // exists and carries the flag, so a new key or token needs both from the start.
    return entry && entry->secret;
}

// Groups the settings that say where the program connects and as whom, as opposed to the seller's
// own choices. Either flag is enough: SettingKeys::KeepaAPIBaseURL counts as an endpoint,
// "HelpDeskFieldNameID" as a maker key, and "SKUPattern" is neither.
bool SettingsRegistry::isProgramWiring(const QString& key) {
    const SettingEntry* entry = find(key);
    // The secret flag plays no part here. The Keepa access key is secret but has neither of these
    // flags, so isSecret() says yes to it and this method says no; code that needs both groups has
    // to ask both questions. An unregistered key gives false.
    return entry && (entry->endpoint || entry->makerKey);
}

// Collects the names of the secret settings, not their values; a caller that needs a value still
// has to read it from Settings. The names are spelt as the program uses them, so they suit
// Settings::value() directly, but a search in the file itself needs Settings::storageKey() first.
QStringList SettingsRegistry::secretKeys() {
    QStringList keys;
    // Walks the whole table on each call and builds a new list, so the caller may change its
    // result freely. The order is that of the rows, which puts the address-validation key first
    // and the help-desk token last.
    for (const SettingEntry& s : all()) {
        // The same flag that isSecret() reads, so for a key that stands in one row the list and
        // the single question agree.
        if (s.secret) keys.append(s.key);
    }
    return keys;
}

// Collects the rows that hold a remote address, with default and description, for callers that
// want to go over all of them. Some of these defaults are empty, because the address is supplied
// with the build, so a caller must be ready for an entry without an address. The defaults are not
// the addresses in force: Settings::endpoint() gives those, preferring a stored text that is not
// blank.
std::vector<SettingEntry> SettingsRegistry::endpoints() {
    std::vector<SettingEntry> out;
    for (const SettingEntry& s : all()) {
        // Rows are copied, unlike in all() and find(), so changing an entry of the result leaves
        // the table alone. The flag decides, not the look of the default:
        // SettingKeys::HelpCenterURL is included although its default is empty.
        if (s.endpoint) out.push_back(s);
    }
    return out;
}
