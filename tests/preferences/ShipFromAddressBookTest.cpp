// The ship-from address book and the settings address record: the default
// entry, the conversions and lookups, the display name, and the record's
// validity test.
#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "preferences/ShipFromSettings.h"
#include "preferences/ShippingAddress.h"
#include "preferences/ShippingFromAddressUtils.h"
#include "support/ScriptedAlerts.h"
#include "support/StoreWritesRefused.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Fields = std::map<std::string, QString>;

// A plan's source address; a field not named is missing.
ShipFromPlanSummary plan(const Fields& fields) {
    // The short keys stand for the fields of ShipFromAddressInput; the same keys name the settings
    // in storeShipFrom, so one Fields map can feed either side.
    ShipFromAddressInput a;
    // A key absent from the map leaves the optional unset, while {"name", ""} sets it to an empty
    // text. Tests rely on telling the two apart, so a key must not be given a default here.
    auto take = [&](const char* key, std::optional<QString>& field) {
        const auto found = fields.find(key);
        if (found != fields.end()) field = found->second;
    };
    take("name", a.name);
    take("line1", a.addressLine1);
    take("line2", a.addressLine2);
    take("city", a.city);
    take("state", a.stateOrProvinceCode);
    take("postal", a.postalCode);
    take("country", a.countryCode);
    take("company", a.companyName);
    take("phone", a.phoneNumber);
    take("email", a.email);
    // The summary gets a source address even when fields is empty; a plan without one is written
    // ShipFromPlanSummary{}.
    return {a};
}

// Writes only the fields given and leaves the other settings as they are, so successive calls add
// up. A short name not in the table makes at() throw.
void storeShipFrom(const Fields& fields) {
    static const std::map<std::string, const char*> keys{
        {"name", "ShipAddressName"}, {"line1", "ShipAddress1"},   {"line2", "ShipAddress2"},
        {"city", "ShipCity"},        {"state", "ShipState"},      {"postal", "ShipPostalCode"},
        {"country", "ShipCountry"},  {"company", "ShipCompanyName"}, {"phone", "ShipPhone"},
        {"email", "ShipEmail"}};
    for (const auto& [field, value] : fields) Settings::shared().setValue(QLatin1String(keys.at(field)), value);
}

// Names in the order getList() returns the entries. A listing without a value reads as an empty
// book here, so a test that must tell the two apart has to call getList() itself.
QStringList displayNames() {
    QStringList names;
    for (ShipFromAddress* entry : ShippingFromAddressUtils::getList().value_or(QList<ShipFromAddress*>()))
        names << ShippingFromAddressUtils::buildAddressName(entry);
    return names;
}

// Each test gets its own AppDelegate, and context() is that delegate's context. Members are
// destroyed in reverse order, so alerts goes before app.
class AddressBook : public ::testing::Test {
protected:
    StoreContext* context() { return app.managedObjectContext(); }
    AppDelegate app;
    ScriptedAlerts alerts;
};

}  // namespace

// The argument of countShippingAddress decides whether the default entry is counted: with only
// that entry in the book, true gives 1 and false gives 0.
TEST_F(AddressBook, TheDefaultEntryIsAddedOnceAndOnlyForASettingsAddress) {
    // No first line: nothing, whatever else is set.
    storeShipFrom({{"name", "Depot"}, {"city", "Leeds"}, {"phone", "0113"}});
    EXPECT_FALSE(ShippingFromAddressUtils::getDefaultAdd().has_value());
    ShippingFromAddressUtils::addDefaultAddress();
    EXPECT_EQ(ShippingFromAddressUtils::countShippingAddress(true), 0);

    // Name, city and phone are still set from the first call, which is why the entry below reads
    // Depot and Leeds and has the phone 0113.
    storeShipFrom({{"line1", "12 Oak Road"}, {"postal", "LS1 4AP"}, {"country", "GB"}});
    ShippingFromAddressUtils::addDefaultAddress();
    EXPECT_FALSE(context()->hasChanges());  // saved
    // The second call must find the entry made by the first and add nothing; the count of 1 below
    // shows it.
    ShippingFromAddressUtils::addDefaultAddress();
    EXPECT_TRUE(ShippingFromAddressUtils::hasDefault());
    EXPECT_EQ(ShippingFromAddressUtils::countShippingAddress(true), 1);
    EXPECT_EQ(ShippingFromAddressUtils::countShippingAddress(false), 0);
    EXPECT_EQ(displayNames(), (QStringList{"Depot - 12 Oak Road, Leeds LS1 4AP, GB"}));
    const ShipFromAddress* entry = ShippingFromAddressUtils::getList()->first();
    EXPECT_EQ(entry->phone(), QStringLiteral("0113"));
    // Qt treats a null QString as equal to an empty one, so this holds for either.
    EXPECT_EQ(entry->line2(), QStringLiteral(""));
    EXPECT_FALSE(entry->id().isEmpty());
    EXPECT_TRUE(entry->isdefault());

    // The settings change later: the default entry keeps what it had.
    storeShipFrom({{"line1", "1 New Street"}});
    ShippingFromAddressUtils::addDefaultAddress();
    EXPECT_EQ(displayNames(), (QStringList{"Depot - 12 Oak Road, Leeds LS1 4AP, GB"}));
}

// The default entry SQLite refuses to store is shown (the windows that add
// it are opened by the seller), not only logged.
TEST_F(AddressBook, ADefaultEntryTheStoreRefusesIsShown) {
    storeShipFrom({{"name", "Depot"}, {"line1", "12 Oak Road"}});
    {
        // The inner block ends the refusal right after the call, so the checks that follow run
        // without it.
        const StoreWritesRefused refused(QStringLiteral("ShipFromAddress"));
        ShippingFromAddressUtils::addDefaultAddress();
    }
    // A fatal check, because last() below needs an alert to look at.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_TRUE(context()->hasChanges());  // the entry waits for the next save
}

// Name and first line alone decide the match: the entry is in York and the settings say Leeds, yet
// no default entry is added.
TEST_F(AddressBook, AnUnmarkedEntryWithTheSettingsNameAndLineBlocksTheDefaultEntry) {
    ShippingFromAddressUtils::saveAddress_isDefault(plan({{"name", "Depot"}, {"line1", "12 Oak Road"}, {"city", "York"}}),
                                                    false);
    storeShipFrom({{"name", "Depot"}, {"line1", "12 Oak Road"}, {"city", "Leeds"}});
    ShippingFromAddressUtils::addDefaultAddress();
    // The entry found is not marked as default by the first call, so hasDefault() stays false and
    // the second call has to be stopped by name and line again.
    ShippingFromAddressUtils::addDefaultAddress();
    EXPECT_FALSE(ShippingFromAddressUtils::hasDefault());
    EXPECT_EQ(displayNames(), (QStringList{"Depot - 12 Oak Road, York"}));
    EXPECT_EQ(ShippingFromAddressUtils::countShippingAddress(false), 1);
}

TEST_F(AddressBook, PlansAreTakenOncePerNameAndFirstLineIncludingEntriesNotYetSaved) {
    struct Step {
        ShipFromPlanSummary summary;
        bool added;
    };
    // The steps run against one growing book, so their order matters: a repeat is refused only
    // because an earlier step added its name and line. The count after each step is 1, 1, 2, 3, 4,
    // 4, 5, 5.
    const Step steps[] = {
        {plan({{"name", "Depot"}, {"line1", "12 Oak Road"}, {"city", "Leeds"}}), true},
        {plan({{"name", "Depot"}, {"line1", "12 Oak Road"}, {"city", "York"}}), false},  // same name and line
        {plan({{"name", "depot"}, {"line1", "12 Oak Road"}}), true},                      // case counts
        {plan({{"name", "Depot"}, {"line1", "12 Oak Road "}}), true},                     // blanks count
        {plan({{"line1", "5 Mill Lane"}}), true},                                         // no name
        {plan({{"line1", "5 Mill Lane"}, {"city", "Hull"}}), false},                      // missing equals missing
        {plan({{"name", ""}, {"line1", "5 Mill Lane"}}), true},                           // empty is not missing
        {ShipFromPlanSummary{}, false},                                                   // no source address
    };
    qint64 count = 0;
    for (const Step& step : steps) {
        ShippingFromAddressUtils::saveAddress_isDefault(step.summary, false);
        if (step.added) ++count;
        // Nothing has been saved yet, so the count, like the duplicate lookup, has to include
        // entries that exist only in the context.
        EXPECT_EQ(ShippingFromAddressUtils::countShippingAddress(true), count);
    }
    // No plan at all is accepted and adds nothing: the list below still has five names.
    ShippingFromAddressUtils::saveAddress_isDefault(std::nullopt, false);
    EXPECT_TRUE(context()->hasChanges());  // the caller saves
    // In the order they were added.
    EXPECT_EQ(displayNames(), (QStringList{"Depot - 12 Oak Road, Leeds", "depot - 12 Oak Road",
                                           "Depot - 12 Oak Road ", " - 5 Mill Lane", " - 5 Mill Lane"}));
    ASSERT_TRUE(context()->save());
    // Five entries are now stored and this one is pending; the list must still put the pending one
    // last.
    ShippingFromAddressUtils::saveAddress_isDefault(plan({{"name", "Late"}, {"line1", "1 End"}}), false);
    EXPECT_EQ(displayNames().last(), QStringLiteral("Late - 1 End"));

    // The reset has to remove the five stored entries and the pending one alike, and leave nothing
    // for the caller to save.
    ShippingFromAddressUtils::resetAddress();
    EXPECT_EQ(ShippingFromAddressUtils::countShippingAddress(true), 0);
    EXPECT_FALSE(context()->hasChanges());
}

TEST_F(AddressBook, ConversionsKeepAMissingNameAndFirstLineAndEmptyEverythingElse) {
    // Neither name nor first line is needed for an entry to be added; a plan with only a city is
    // enough.
    ShippingFromAddressUtils::saveAddress_isDefault(plan({{"city", "Leeds"}}), false);
    ShipFromAddress* entry = ShippingFromAddressUtils::getList()->first();
    // An invalid QVariant is a missing value. Keeping it for name and first line lets the lookup
    // tell a missing name from an empty one.
    EXPECT_FALSE(entry->value(QStringLiteral("name")).isValid());
    EXPECT_FALSE(entry->value(QStringLiteral("line1")).isValid());
    for (const char* key : {"line2", "state", "postalcode", "country", "company", "phone", "email"}) {
        // The validity check carries the weight: toString() of an invalid QVariant is empty too,
        // so the next comparison alone would accept a missing value.
        EXPECT_TRUE(entry->value(QLatin1String(key)).isValid()) << key;
        EXPECT_EQ(entry->value(QLatin1String(key)).toString(), QString()) << key;
    }
    // On the way back the two differ: a missing first line stays unset, while a missing name
    // becomes an empty text. An unset optional never equals a QString, so the comparison of name
    // also proves it is set.
    const ShipFromAddressInput back = ShippingFromAddressUtils::addressInputOf(*entry);
    EXPECT_FALSE(back.addressLine1.has_value());
    EXPECT_EQ(back.name, QStringLiteral(""));
    EXPECT_EQ(back.city, QStringLiteral("Leeds"));
    EXPECT_EQ(back.email, QStringLiteral(""));
    // Empty name, the fixed " - ", empty first line, then ", Leeds".
    EXPECT_EQ(ShippingFromAddressUtils::buildAddressName(entry), QStringLiteral(" - , Leeds"));
    EXPECT_EQ(ShippingFromAddressUtils::buildAddressName(nullptr), QString());
    EXPECT_EQ(ShippingFromAddressUtils::buidAddressNameFromInputAdd(std::nullopt), QString());
}

TEST(AddressDisplayName, BothShapesGiveTheSameText) {
    struct Case {
        Fields fields;
        QString name;
    };
    // The " - " is there even when a side is empty. City, state and country each bring ", " in
    // front, the postal code a single blank. With no line or city, "A - " plus " 78701" gives the
    // two blanks of the last case.
    const Case cases[] = {
        {{{"name", "Depot"}, {"line1", "12 Oak Road"}, {"city", "Leeds"}, {"postal", "LS1 4AP"}, {"country", "GB"}},
         "Depot - 12 Oak Road, Leeds LS1 4AP, GB"},
        {{{"name", "Depot"}, {"line1", "12 Oak Road"}}, "Depot - 12 Oak Road"},
        {{{"name", "A"}, {"line1", "1 B St"}, {"city", "Austin"}, {"state", "TX"}, {"postal", "78701"}, {"country", "US"}},
         "A - 1 B St, Austin, TX 78701, US"},
        {{{"line1", "1 B St"}, {"state", "TX"}}, " - 1 B St, TX"},
        {{{"name", "A"}, {"postal", "78701"}}, "A -  78701"},  // the postal code always after a blank
    };
    AppDelegate app;
    for (const Case& c : cases) {
        const ShipFromPlanSummary summary = plan(c.fields);
        EXPECT_EQ(ShippingFromAddressUtils::buidAddressNameFromInputAdd(summary.sourceAddress), c.name);
        // One book serves all the cases; without the reset, first() would return the entry of the
        // first case every time.
        ShippingFromAddressUtils::resetAddress();
        ShippingFromAddressUtils::saveAddress_isDefault(summary, false);
        // Saving turns missing fields such as the city into empty texts, so equal names here mean
        // that the naming treats missing and empty alike.
        EXPECT_EQ(ShippingFromAddressUtils::buildAddressName(ShippingFromAddressUtils::getList()->first()), c.name);
    }
}

TEST(ShippingAddressRecord, ValidityTestsTheValuesAsStored) {
    const Fields complete{{"name", "Depot"}, {"line1", "12 Oak Road"}, {"city", "Austin"}, {"state", "TX"},
                          {"postal", "78701"}, {"country", "us"}, {"phone", "512-555-0100"}};
    struct Case {
        const char* what;
        Fields changes;
        bool valid;
    };
    // Values are not trimmed before the test: a name of three blanks counts as a name, and " US"
    // fails because it has three characters where a country must have two.
    const Case cases[] = {
        {"complete; the country in lower case", {}, true},
        {"a name of blanks", {{"name", "   "}}, true},
        {"no phone", {{"phone", ""}}, false},
        {"no name", {{"name", ""}}, false},
        {"no first line", {{"line1", ""}}, false},
        {"no city", {{"city", ""}}, false},
        {"no postal code", {{"postal", ""}}, false},
        {"no state (no rule for its length)", {{"state", ""}}, false},
        {"a state written out", {{"state", "Texas"}}, true},
        {"a three-letter country", {{"country", "USA"}}, false},
        {"a country with a leading blank", {{"country", " US"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings::shared().remove(QStringLiteral("ShipPhone"));
        // Starting from a copy of all seven fields and storing the whole set overwrites what the
        // previous case changed.
        Fields fields = complete;
        for (const auto& [key, value] : c.changes) fields[key] = value;
        storeShipFrom(fields);
        const ShippingAddress record = ShippingAddress::initData();
        EXPECT_EQ(record.isAddressValid(), c.valid);
    }
    // The last case left " US" as the country, so the complete address has to be stored again.
    storeShipFrom(complete);
    Settings::shared().setValue(QStringLiteral("marketplaceIndex"), QStringLiteral("AMAZON.CO.UK"));
    const ShippingAddress record = ShippingAddress::initData();
    // The record holds the country in upper case although the setting is "us".
    EXPECT_EQ(record.CountryCode, QStringLiteral("US"));
    // The destination country follows the marketplace and not the ship-from address: AMAZON.CO.UK
    // gives GB while the address is in the US.
    EXPECT_EQ(record.tocountry, QStringLiteral("GB"));
    EXPECT_EQ(record.AddressLine2, QString());  // missing keys give the empty text
    EXPECT_EQ(record.email, QString());
    EXPECT_TRUE(record.isAddressValid());

    // Keys are removed, not emptied, so that the record is built from settings that do not exist.
    for (const char* key : {"ShipAddressName", "ShipAddress1", "ShipAddress2", "ShipCity", "ShipState",
                            "ShipPostalCode", "ShipCountry", "ShipCompanyName", "ShipPhone", "ShipEmail"})
        Settings::shared().remove(QLatin1String(key));
    const ShippingAddress empty = ShippingAddress::initData();
    EXPECT_FALSE(empty.isAddressValid());
    EXPECT_TRUE(empty.Name.isEmpty() && empty.CountryCode.isEmpty() && empty.phone.isEmpty());
}
