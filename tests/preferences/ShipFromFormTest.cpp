// The ship-from form on the preferences window's account tab: load and save,
// the completeness check, the address book combo, the close steps that check
// the address, and the address check against the sandbox's Google service.
#include "PreferencesTestSupport.h"

#include "app/SettingsRegistry.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "preferences/GoogleAddressValidation.h"
#include "preferences/ShippingAddressSetting.h"
#include "preferences/ShippingFromAddressUtils.h"
#include "support/ReplyMutations.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include <map>

using namespace preftest;

namespace {

using FormFields = std::map<std::string, QString>;

// Form field names by the short names the tests use.
const char* formFieldName(const std::string& key) {
    // The values are the names by which control() finds the widgets, so they must match the
    // window's own. An unknown short name makes at() throw.
    static const std::map<std::string, const char*> names{
        {"name", "txtAddressName"}, {"line1", "txtAddress1"},   {"line2", "txtAddress2"},
        {"city", "txtCity"},        {"state", "txtState"},      {"postal", "txtPostalCode"},
        {"country", "cboCountry"},  {"company", "txtCompanyName"}, {"phone", "txtPhone"},
        {"email", "txtEmail"}};
    return names.at(key);
}

// The baseline address. It names all ten fields, with line2 as an empty text, so filling the form
// or storing it replaces everything an earlier case left behind.
const FormFields kMountainView{{"name", "Depot"},        {"line1", "1600 Amphitheatre Pkwy"}, {"line2", ""},
                           {"city", "Mountain View"}, {"state", "CA"},                     {"postal", "94043"},
                           {"country", "US"},         {"company", "Depot Books"},          {"phone", "650-555-0100"},
                           {"email", "depot@example.com"}};

// Writes only the fields given; the other settings keep their values.
void storeFormAddress(const FormFields& fields) {
    static const std::map<std::string, const char*> keys{
        {"name", "ShipAddressName"}, {"line1", "ShipAddress1"},   {"line2", "ShipAddress2"},
        {"city", "ShipCity"},        {"state", "ShipState"},      {"postal", "ShipPostalCode"},
        {"country", "ShipCountry"},  {"company", "ShipCompanyName"}, {"phone", "ShipPhone"},
        {"email", "ShipEmail"}};
    for (const auto& [field, value] : fields) Settings::shared().setValue(QLatin1String(keys.at(field)), value);
}

// A book entry in Alaska, without phone or state.
ShipFromAddressInput northEntry() {
    ShipFromAddressInput north;
    north.name = QStringLiteral("North");
    north.addressLine1 = QStringLiteral("1 Pole Rd");
    north.city = QStringLiteral("Fairbanks");
    north.countryCode = QStringLiteral("US");
    north.postalCode = QStringLiteral("99701");
    return north;
}

}  // namespace

// On top of the shared preferences setup, each test starts with the US marketplace selected and
// its account connected. The helpers reach the form by the short field names.
class ShipFromForm : public PreferencesTest {
protected:
    void SetUp() override {
        fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
        connectAccount(kUS);
    }

    QWidget* formField(const std::string& key) { return control<QWidget>(formFieldName(key)); }
    // Nine of the fields are line edits and the country is a combo box, so its text is read
    // through the second cast.
    QString text(const std::string& key) {
        QWidget* w = formField(key);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
        return qobject_cast<QComboBox*>(w)->currentText();
    }
    // Replaces whole texts without key events. setText() does not send textEdited, so tests about
    // what happens while the seller types use QTest::keyClicks instead.
    void fill(const FormFields& fields) {
        for (const auto& [key, value] : fields) {
            QWidget* w = formField(key);
            if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                edit->setText(value);
            } else {
                qobject_cast<QComboBox*>(w)->setEditText(value);
            }
        }
    }
    // For use inside open(), while the window exists.
    ShippingAddressSetting& form() { return *window().shippingAddressSetting; }
    // A running total, so a test with more than one check compares it with a count taken
    // beforehand.
    int validationRequests() { return sb.requestCount(QStringLiteral("/google/")); }
};

// Runs isValid() directly, without the Close button, so that the message, the focus and the texts
// written back can be checked case by case in one open window.
TEST_F(ShipFromForm, TheCompletenessCheckStopsAtTheFirstProblemWithItsMessage) {
    struct Case {
        const char* what;
        FormFields changes;
        QString message;          // empty: passes
        const char* focus;        // the field that takes the focus
        FormFields after;             // texts written back
    };
    // Trimming differs by field: a name of blanks passes, while city, country and postal code of
    // blanks count as missing. With " us " and "TEXAS", the country is already written back as
    // "us" when the check stops at the state. For Canada " k1a0b1 " is trimmed and split to "k1a
    // 0b1" with its letter case kept; "K1A 0B" has five characters without the blank, is refused
    // and stays as typed. GB accepts the nine letters of YORKSHIRE where US and CA want two.
    const Case cases[] = {
        {"complete", {}, {}, nullptr, {}},
        {"a name of blanks passes", {{"name", "   "}}, {}, nullptr, {{"name", "   "}}},
        {"no name", {{"name", ""}}, "Please enter Address Name", "name", {}},
        {"no first line", {{"line1", ""}}, "Please enter Address 1", "line1", {}},
        {"no phone", {{"phone", ""}}, "Please enter phone", "phone", {}},
        {"no country", {{"country", "  "}}, "Please select a country", "country", {}},
        {"a three-letter country", {{"country", "USA"}}, "Country Code must be 2 characters", "country", {}},
        {"no city", {{"city", " \t"}}, "Please enter City", "city", {{"country", "US"}}},
        {"no state", {{"state", ""}}, "Please enter State", "state", {{"city", "Mountain View"}}},
        {"a US state written out", {{"state", "CALIFORNIA"}}, "State code must be 2 characters", "state", {}},
        {"a postal code of blanks", {{"postal", "   "}}, "Please enter postal code", "postal", {{"state", "CA"}}},
        {"us with blanks counts as US and is written back trimmed",
         {{"country", " us "}, {"state", "TEXAS"}}, "State code must be 2 characters", "state", {{"country", "us"}}},
        {"Canada in lower case: a two-letter province and a postal code of six",
         {{"country", "ca"}, {"state", "ON"}, {"postal", " k1a0b1 "}, {"city", "  Ottawa "}}, {}, nullptr,
         {{"postal", "k1a 0b1"}, {"country", "ca"}, {"city", "Ottawa"}}},
        {"a Canadian postal code of five",
         {{"country", "CA"}, {"state", "ON"}, {"postal", "K1A 0B"}}, "Postal code must be 6 characters", "postal",
         {{"postal", "K1A 0B"}, {"state", "ON"}}},
        {"a Canadian province written out", {{"country", "CA"}, {"state", "ONTARIO"}},
         "State code must be 2 characters", "state", {}},
        {"Great Britain takes a county name of up to ten characters",
         {{"country", "GB"}, {"state", "YORKSHIRE"}, {"postal", " LS1 4AP "}}, {}, nullptr, {{"postal", "LS1 4AP"}}},
    };
    open([&](QDialog& dialog) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // The full baseline goes in first, which wipes the changes and the trimmed texts of
            // the previous case.
            fill(kMountainView);
            fill(c.changes);
            // Alerts pile up over the cases, so each case is measured against the count before it.
            const size_t before = alerts.count();
            const bool valid = form().isValid();
            EXPECT_EQ(valid, c.message.isEmpty());
            if (!c.message.isEmpty()) {
                ASSERT_EQ(alerts.count(), before + 1);
                EXPECT_EQ(alerts.last().message, c.message);
                EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Invalid"));
                // focusWidget() names the child that would hold the focus when the window is
                // active, so this does not depend on the window being active during the run.
                EXPECT_EQ(dialog.focusWidget(), formField(c.focus));
            } else {
                EXPECT_EQ(alerts.count(), before);
            }
            // Checked for refused forms too, because the check may already have written back some
            // texts before it stops.
            for (const auto& [key, value] : c.after) EXPECT_EQ(text(key), value) << key;
        }
        // Leaves without pressing Close, so neither the saving nor the address check of the close
        // steps is part of this test.
        dialog.reject();
    });
}

// Works through the whole window: the fields are loaded when it opens and written to the settings
// when it closes.
TEST_F(ShipFromForm, LoadShowsTheSettingsAndSaveTrimsEveryFieldButTheCountry) {
    storeFormAddress(kMountainView);
    ASSERT_TRUE(openAndClose([&] {
        for (const auto& [key, value] : kMountainView) EXPECT_EQ(text(key), value) << key;
        auto* country = control<QComboBox>("cboCountry");
        EXPECT_EQ(country->count(), 10);
        EXPECT_EQ(country->itemText(0), QStringLiteral("US"));
        // The state field takes ten characters at most, in upper case.
        auto* state = control<QLineEdit>("txtState");
        // The field holds "CA"; without clearing it only eight of the typed letters would fit into
        // the ten characters.
        state->clear();
        // Key by key, because the limit and the upper case are rules about typing: twelve
        // lower-case letters go in and ten capitals remain.
        QTest::keyClicks(state, QStringLiteral("abcdefghijkl"));
        EXPECT_EQ(state->text(), QStringLiteral("ABCDEFGHIJ"));
        // Blanks and a newline around the texts must be gone after saving, and a company of two
        // blanks must be stored as an empty text.
        fill({{"state", " CA "}, {"email", " depot@example.com\n"}, {"company", "  "}, {"line2", " Dock 4 "}});
    }));
    EXPECT_EQ(setting("ShipState"), QStringLiteral("CA"));
    EXPECT_EQ(setting("ShipEmail"), QStringLiteral("depot@example.com"));
    EXPECT_EQ(setting("ShipCompanyName"), QString());
    EXPECT_EQ(setting("ShipAddress2"), QStringLiteral("Dock 4"));

    // The country is written as typed.
    ASSERT_TRUE(openAndClose([&] {
        // Closing with another tab in front shows that saving the form does not depend on the
        // account tab being shown.
        OVConditionsNotesController::selectTab(window().tabMain, QStringLiteral("pricing"));
        fill({{"country", " us"}});
    }));
    // isValid() would have written the trimmed "us" back into the field. The blank survives
    // because completeness is not checked on this way out.
    EXPECT_EQ(setting("ShipCountry"), QStringLiteral(" us"));
}

// Opens the window twice: first without a ship-from address in the settings, then with one, which
// changes both what the combo lists and where the fields get their texts.
TEST_F(ShipFromForm, TheAddressComboListsTheBookAndAPickFillsTheFields) {
    ShipFromAddressInput north = northEntry();
    north.phoneNumber = QStringLiteral("907-555-0100");
    north.stateOrProvinceCode = QStringLiteral("AK");
    ShipFromAddressInput south;
    south.name = QStringLiteral("South");
    south.addressLine1 = QStringLiteral("2 Key St");
    // false adds both entries unmarked, so neither counts as the default entry in the last check
    // of this test.
    ShippingFromAddressUtils::saveAddress_isDefault(ShipFromPlanSummary{north}, false);
    ShippingFromAddressUtils::saveAddress_isDefault(ShipFromPlanSummary{south}, false);
    ASSERT_TRUE(fx.mainContext()->save());

    // No settings address: the fields take the first entry of the book.
    open([&](QDialog& dialog) {
        auto* combo = control<QComboBox>("cboAddress");
        // Just North and South: without a first line in the settings, opening the window adds no
        // default entry.
        ASSERT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("North - 1 Pole Rd, Fairbanks, AK 99701, US"));
        EXPECT_EQ(combo->currentText(), combo->itemText(0));
        EXPECT_EQ(text("name"), QStringLiteral("North"));
        EXPECT_EQ(text("phone"), QStringLiteral("907-555-0100"));

        combo->setCurrentIndex(1);
        // setCurrentIndex() from code does not send activated, which Qt keeps for a choice made by
        // the user, so the test sends it itself to stand for the pick.
        emit combo->activated(1);
        EXPECT_EQ(text("name"), QStringLiteral("South"));
        // South has neither city nor phone. The pick has to empty these fields, or they would go
        // on showing Fairbanks and North's number.
        EXPECT_EQ(text("city"), QString());
        EXPECT_EQ(text("phone"), QString());

        // Busy: the notice instead of the ten fields; the combo stays.
        auto* status = control<QWidget>("lblStatus");
        // isVisible() is true only when every parent is shown as well, so the visibility checks
        // here need the account tab in front.
        EXPECT_FALSE(status->isVisible());
        form().controlStatus(true);
        EXPECT_TRUE(status->isVisible());
        EXPECT_FALSE(formField("name")->isVisible());
        EXPECT_FALSE(formField("country")->isVisible());
        EXPECT_TRUE(combo->isVisible());
        form().controlStatus(false);
        EXPECT_FALSE(status->isVisible());
        EXPECT_TRUE(formField("email")->isVisible());
        dialog.reject();
    });
    EXPECT_EQ(setting("ShipAddressName"), QString());  // a pick changes only the fields

    // A settings address: the combo shows its name (here no entry's) and the fields keep it.
    storeFormAddress(kMountainView);
    open([&](QDialog& dialog) {
        auto* combo = control<QComboBox>("cboAddress");
        EXPECT_EQ(combo->count(), 3);  // its default entry was added at the end
        EXPECT_EQ(combo->currentText(), QStringLiteral("Depot - 1600 Amphitheatre Pkwy, Mountain View, CA 94043, US"));
        EXPECT_EQ(text("name"), QStringLiteral("Depot"));
        dialog.reject();
    });
    // The default entry comes from opening the window, so leaving with reject() does not take it
    // back.
    EXPECT_TRUE(ShippingFromAddressUtils::hasDefault());
}

// Presses Close twice in one open window: first in FBA mode, where the empty phone stops it, then
// after leaving that mode, where the same form goes through.
TEST_F(ShipFromForm, InFBAModeAnIncompleteFormKeepsTheWindowOpenOnTheAccountTab) {
    store("UseFBAMode", "1");
    open([&](QDialog& dialog) {
        OVConditionsNotesController& w = window();
        fill(kMountainView);
        fill({{"phone", ""}});
        // Moves away from the account tab, so that finding it selected afterwards proves that the
        // refusal brought it forward.
        OVConditionsNotesController::selectTab(w.tabMain, QStringLiteral("pricing"));
        w.cmdClose->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(OVConditionsNotesController::selectedTab(w.tabMain), QStringLiteral("AmazonAccount"));
        EXPECT_TRUE(alertShown(QStringLiteral("Please enter phone"), QStringLiteral("Invalid"), true));
        // Completeness comes before the address check: a form that fails it sends no request.
        EXPECT_EQ(validationRequests(), 0);

        // Without FBA mode the form is not checked for completeness; the
        // address typed is still sent for checking, from any tab.
        w.optUserScanLabelMode->click();
        OVConditionsNotesController::selectTab(w.tabMain, QStringLiteral("pricing"));
        w.cmdClose->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    // The one request belongs to the second Close; the empty phone does not hold it back, and it
    // is saved as it is below.
    EXPECT_EQ(validationRequests(), 1);
    EXPECT_EQ(setting("ShipPhone"), QString());
    EXPECT_EQ(hooks.size(), 2u);
}

// An address typed on the account tab is checked when Close is pressed from
// any tab; a refusal brings the account tab to the front. An address left as
// stored is checked only from its own tab.
TEST_F(ShipFromForm, AnEditedAddressIsCheckedWhicheverTabCloseIsPressedFrom) {
    storeFormAddress(kMountainView);
    for (const char* tab : {"pricing", "ticket", "AmazonAccount"}) {
        SCOPED_TRACE(tab);
        const int before = validationRequests();
        // The answers are used in the order they are queued, one for each question, so the first
        // belongs to the first Close of this pass.
        alerts.answer(kAlertFirstButton);   // Yes: fix it
        alerts.answer(kAlertSecondButton);  // No: it is correct
        open([&](QDialog& dialog) {
            OVConditionsNotesController& w = window();
            auto* state = control<QLineEdit>("txtState");
            // Selecting the text makes the typed ZZ replace CA; otherwise the letters would be
            // added to it.
            state->selectAll();
            QTest::keyClicks(state, QStringLiteral("ZZ"));
            OVConditionsNotesController::selectTab(w.tabMain, QLatin1String(tab));
            w.cmdClose->click();
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(OVConditionsNotesController::selectedTab(w.tabMain), QStringLiteral("AmazonAccount"));
            // Nothing may be written while the window stays open, so the setting still holds the
            // old state.
            EXPECT_EQ(setting("ShipState"), QStringLiteral("CA"));
            // The refusal selected the account tab, so the tab under test has to be chosen again
            // before the second Close.
            OVConditionsNotesController::selectTab(w.tabMain, QLatin1String(tab));
            w.cmdClose->click();
            EXPECT_FALSE(dialog.isVisible());
        });
        // Both presses send a request: the first result is not reused although the text is the
        // same.
        EXPECT_EQ(validationRequests(), before + 2);
        EXPECT_EQ(setting("ShipState"), QStringLiteral("ZZ"));
        // Puts CA back. With ZZ left in the settings, typing ZZ in the next pass would not change
        // the address, and Close from another tab would not check it.
        storeFormAddress(kMountainView);
    }
    // Unedited, off its tab: closed without a check.
    const int before = validationRequests();
    ASSERT_TRUE(openAndClose([&] { OVConditionsNotesController::selectTab(window().tabMain, QStringLiteral("pricing")); }));
    EXPECT_EQ(validationRequests(), before);
}

// Once the seller edits the fields, the address combo names the book entry
// they show, or none.
TEST_F(ShipFromForm, TheAddressComboStopsNamingAnAddressTheFieldsNoLongerShow) {
    // The only entry of the book. The settings hold no address here, so the fields start with
    // North and the combo names it.
    ShipFromAddressInput north = northEntry();
    north.stateOrProvinceCode = QStringLiteral("AK");
    ShippingFromAddressUtils::saveAddress_isDefault(ShipFromPlanSummary{north}, false);
    ASSERT_TRUE(fx.mainContext()->save());
    open([&](QDialog& dialog) {
        auto* combo = control<QComboBox>("cboAddress");
        ASSERT_EQ(combo->count(), 1);
        const QString northName = combo->itemText(0);
        EXPECT_EQ(combo->currentText(), northName);
        auto* city = control<QLineEdit>("txtCity");
        city->setFocus();
        // Puts the cursor at the end without selecting, so the typed letter gives "Fairbanksx" and
        // a single Backspace restores the city.
        city->end(false);
        QTest::keyClicks(city, QStringLiteral("x"));
        EXPECT_EQ(combo->currentText(), QString());
        // Index -1 means that no entry is chosen, so the combo cannot pass off its first entry as
        // the one shown.
        EXPECT_EQ(combo->currentIndex(), -1);
        // Typed back as it was: the combo names it again.
        QTest::keyClick(city, Qt::Key_Backspace);
        EXPECT_EQ(combo->currentText(), northName);
        // A field outside the name does not change what the combo names.
        QTest::keyClicks(control<QLineEdit>("txtPhone"), QStringLiteral("907"));
        EXPECT_EQ(combo->currentText(), northName);
        auto* country = control<QComboBox>("cboCountry");
        // The country is part of the name. It is typed through the combo's own line edit, over the
        // selected "US", and the name then ends in CA and fits no entry.
        country->lineEdit()->selectAll();
        QTest::keyClicks(country->lineEdit(), QStringLiteral("CA"));
        EXPECT_EQ(combo->currentText(), QString());
        dialog.reject();
    });
}

// In FBA mode with a complete form, Close passes the completeness check and goes on to the address
// check, so both steps take part here.
TEST_F(ShipFromForm, AConfirmedAddressIsReportedValidatedAndTheWindowCloses) {
    storeFormAddress(kMountainView);
    store("UseFBAMode", "1");
    // Empties the captured log first, so the search for the key further down covers just what this
    // test logs.
    Log::clearCapture();
    ASSERT_TRUE(openAndClose([&] { fill({{"line2", "Dock 4"}}); }));
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alertShown(QStringLiteral("Address is validated successfully!"), QStringLiteral("Address Validation"),
                           false));
    EXPECT_EQ(setting("ShipAddress2"), QStringLiteral("Dock 4"));

    // The request: Google's shape, the key in its header only.
    const auto request = sb.lastRequest(QStringLiteral("/google/"));
    // A fatal check, since the request is dereferenced from here on.
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, QStringLiteral("POST"));
    EXPECT_EQ(request->path, QStringLiteral("/google/addressvalidation/v1:validateAddress"));
    EXPECT_EQ(request->header("X-Goog-Api-Key"), sb.googleApiKey().toUtf8());
    EXPECT_FALSE(request->queryValue(QStringLiteral("key")).has_value());
    EXPECT_EQ(request->header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(request->header("Accept"), QByteArray("application/json"));
    const QJsonObject body = QJsonDocument::fromJson(request->body).object();
    EXPECT_EQ(body.value("enableUspsCass"), QJsonValue(true));
    // City and state travel under Google's names, locality and administrativeArea, and the two
    // street lines as separate elements of one array.
    const QJsonObject address = body.value("address").toObject();
    EXPECT_EQ(address.value("addressLines").toArray(), (QJsonArray{"1600 Amphitheatre Pkwy", "Dock 4"}));
    EXPECT_EQ(address.value("locality").toString(), QStringLiteral("Mountain View"));
    EXPECT_EQ(address.value("administrativeArea").toString(), QStringLiteral("CA"));
    EXPECT_EQ(address.value("postalCode").toString(), QStringLiteral("94043"));
    EXPECT_EQ(address.value("regionCode").toString(), QStringLiteral("US"));
    // The key must not turn up in the log although it has just been sent.
    EXPECT_FALSE(Log::capturedContains(sb.googleApiKey()));

    // Without a second line, one address line is sent.
    ASSERT_TRUE(openAndClose([&] { fill({{"line2", ""}}); }));
    // The empty second line has to be left out of the array; an empty string in it would make this
    // comparison fail.
    const QJsonObject sent = QJsonDocument::fromJson(sb.lastRequest(QStringLiteral("/google/"))->body).object();
    EXPECT_EQ(sent.value("address").toObject().value("addressLines").toArray(), (QJsonArray{"1600 Amphitheatre Pkwy"}));
}

TEST_F(ShipFromForm, UnconfirmedPartsAreAskedAboutAndYesKeepsTheWindowOpen) {
    storeFormAddress(kMountainView);
    // Each unconfirmed part appears as its kind and the text that was sent. The state has a
    // readable label, while the postal code appears under the service's own type name.
    const QString question = QStringLiteral(
        "Some of parts in your address cannot be confirmed:\n - State: ZZ\n - postal_code: 9404\n\n"
        "Would you like to fix your address?\n - Yes: close this message and fix the address\n"
        " - No: you confirm that your address is correct");
    alerts.answer(kAlertFirstButton);   // Yes: fix it
    alerts.answer(kAlertSecondButton);  // No: it is correct
    open([&](QDialog& dialog) {
        OVConditionsNotesController& w = window();
        fill({{"state", "ZZ"}, {"postal", "9404"}});
        w.cmdClose->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(OVConditionsNotesController::selectedTab(w.tabMain), QStringLiteral("AmazonAccount"));
        // After a refused Close no hook has been recorded and the setting is unchanged, so the
        // close steps stopped at the question.
        EXPECT_TRUE(hooks.empty());
        EXPECT_EQ(setting("ShipState"), QStringLiteral("CA"));
        // Neither field has changed, so the service objects to the same parts and the same
        // question comes again; this time the answer is No.
        w.cmdClose->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    ASSERT_EQ(alerts.count(), 2u);
    for (const auto& shown : alerts.shown()) {
        EXPECT_EQ(shown.request.message, question);  // a question shows its text only
        EXPECT_TRUE(shown.request.warning);
    }
    // The seller's No outweighs the service: ZZ is saved although it was never confirmed.
    EXPECT_EQ(setting("ShipState"), QStringLiteral("ZZ"));
}

// A check that fails, for whatever reason is tried here, does not hold the seller up: the window
// closes, the address stays and one alert gives the reason.
TEST_F(ShipFromForm, AnAddressThatCouldNotBeCheckedIsKeptWithTheReason) {
    storeFormAddress(kMountainView);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        // Compared with the start of the reason only. An empty text accepts any reason, which
        // suits the connection error in the last case.
        QString reasonStart;
        // Whether the request reaches the sandbox; the configuration cases must be stopped before
        // anything is sent.
        bool sent;
    };
    const QString key = QLatin1String(SettingKeys::GoogleAddressValidationAPIKey);
    const QString url = QLatin1String(SettingKeys::GoogleAddressValidationURL);
    const Case cases[] = {
        {"a server error", [&] { sb.failNext(1, 500, QStringLiteral("/google/")); },
         "The service answered with status 500", true},
        {"another key", [&] { Settings::shared().setValue(key, QStringLiteral("AIzaSyWRONG")); },
         "The service answered with status 400: API key not valid. Please pass a valid API key.", true},
        {"a region the service does not cover", [&] { store("ShipCountry", "ZZ"); },
         "The service answered with status 400: Unsupported region code: ZZ.", true},
        {"a reply without address components",
         [&] { sb.answerNext(1, 200, R"({"result":{"verdict":{}}})", QStringLiteral("/google/")); },
         "The service sent a reply that could not be read", true},
        {"no key", [&] { Settings::shared().setValue(key, QString()); }, "Address validation is not configured", false},
        {"a plain-http service elsewhere than this machine",
         [&] { Settings::shared().setValue(url, QStringLiteral("http://addressvalidation.example.com")); },
         "Address validation is not configured", false},
        {"no service", [&] { Settings::shared().setValue(url, QStringLiteral("http://127.0.0.1:1")); }, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Address, key and service are put back before arrange() runs, because each case may have
        // changed one of them. In the other order the reset would undo the case's own setting.
        storeFormAddress(kMountainView);
        Settings::shared().setValue(key, sb.googleApiKey());
        Settings::shared().setValue(url, sb.googleAddressValidationUrl());
        c.arrange();
        const int before = validationRequests();
        const size_t shown = alerts.count();
        // The address is unedited and is checked because the window closes from the account tab.
        ASSERT_TRUE(openAndClose());
        ASSERT_EQ(alerts.count(), shown + 1);
        EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("The address could not be validated: ") +
                                                     c.reasonStart))
            << alerts.last().message.toStdString();
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Address Validation"));
        EXPECT_EQ(validationRequests(), before + (c.sent ? 1 : 0));
        EXPECT_EQ(setting("ShipAddress1"), QStringLiteral("1600 Amphitheatre Pkwy"));
    }
}

// Every part the check's model requires, missing, null or of another type,
// sent as the 200 of a real check: each is a check that failed.
TEST_F(ShipFromForm, EveryPartTheCheckRequiresMissingNullOrOfAnotherTypeFailsTheCheck) {
    // The state ZZ is one the service does not confirm, so the real reply that gets altered holds
    // an unconfirmed part as well.
    GoogleAddressValidation::Address address;
    address.addressLine1 = QStringLiteral("1600 Amphitheatre Pkwy");
    address.city = QStringLiteral("Mountain View");
    address.state = QStringLiteral("ZZ");
    address.postalCode = QStringLiteral("94043");
    address.countryCode = QStringLiteral("US");
    // The result must be above zero, or the test would pass without having tried a single altered
    // reply.
    EXPECT_GT(expectEveryMutationUnreadable(
                  sb, QStringLiteral("validateAddress"), QStringLiteral("/google/"),
                  [&] { return GoogleAddressValidation::validate(address).failure; },
                  QStringLiteral("The service sent a reply that could not be read")),
              0);
}

// Calls readReply() on replies built by hand, so it needs neither window nor sandbox and can set
// details of the reply that a real check would not give.
TEST(GoogleAddressValidationReply, UnconfirmedPartsAreGatheredByKind) {
    auto reply = [](int status, const QByteArray& body) {
        HttpResponse r;
        r.status = status;
        r.body = body;
        return r;
    };
    // Builds a component with the three members the reader needs; the cases below take one away or
    // spoil it.
    auto component = [](const char* type, const char* text, const char* level) {
        return QJsonObject{{"componentType", type},
                           {"componentName", QJsonObject{{"text", text}}},
                           {"confirmationLevel", level}};
    };
    // Wraps the list at result.address.addressComponents, the place where the reader looks for it.
    auto withComponents = [&](const QJsonArray& components) {
        return QJsonDocument(QJsonObject{{"result", QJsonObject{{"address", QJsonObject{{"addressComponents", components}}}}}})
            .toJson();
    };
    // Confirmed in any letter case.
    auto confirmed = GoogleAddressValidation::readReply(reply(
        200, withComponents({component("route", "Main St", "confirmed"), component("locality", "X", "Confirmed")})));
    EXPECT_TRUE(confirmed.checked());
    EXPECT_TRUE(confirmed.unconfirmed.isEmpty());

    // Two administrative areas give one "State" with the later text.
    auto mixed = GoogleAddressValidation::readReply(reply(
        200, withComponents({component("administrative_area_level_2", "Santa Clara County", "UNCONFIRMED_BUT_PLAUSIBLE"),
                             component("postal_code", "9404", "UNCONFIRMED_AND_SUSPICIOUS"),
                             component("administrative_area_level_1", "ZZ", "UNCONFIRMED_BUT_PLAUSIBLE")})));
    EXPECT_TRUE(mixed.checked());
    EXPECT_EQ(mixed.unconfirmed, (QList<QPair<QString, QString>>{{"State", "ZZ"}, {"postal_code", "9404"}}));

    // A part without its type, its text or its level cannot say whether it
    // was confirmed: the reply cannot be read, and no part is taken as
    // confirmed for it.
    const QString unreadable = QStringLiteral("The service sent a reply that could not be read");
    // Each spoiled part follows a confirmed one, so a single bad part must fail the whole reply
    // and the good one must not rescue it.
    for (const char* missing : {"componentType", "componentName", "confirmationLevel"}) {
        SCOPED_TRACE(missing);
        QJsonObject part = component("route", "Oak", "UNCONFIRMED_AND_SUSPICIOUS");
        part.remove(QLatin1String(missing));
        EXPECT_EQ(GoogleAddressValidation::readReply(
                      reply(200, withComponents({component("locality", "X", "CONFIRMED"), part})))
                      .failure,
                  unreadable);
    }
    // The name object is there but has no text in it, which has to count the same as having no
    // name.
    QJsonObject textless = component("route", "Oak", "UNCONFIRMED_AND_SUSPICIOUS");
    textless.insert("componentName", QJsonObject{{"languageCode", "en"}});
    EXPECT_EQ(GoogleAddressValidation::readReply(reply(200, withComponents({textless}))).failure, unreadable);
    // A level of the wrong type is refused as well, and not read as some unknown level.
    QJsonObject numbered = component("route", "Oak", "CONFIRMED");
    numbered.insert("confirmationLevel", 1);
    EXPECT_EQ(GoogleAddressValidation::readReply(reply(200, withComponents({numbered}))).failure, unreadable);

    EXPECT_FALSE(GoogleAddressValidation::readReply(reply(200, "not json")).checked());
    // An address without a component list is a failed check. Taken as an empty list, it would have
    // no unconfirmed parts and pass as validated.
    EXPECT_FALSE(GoogleAddressValidation::readReply(reply(200, R"({"result":{"address":{}}})")).checked());
    // With an empty body the reason ends at the status; when the service sends an error message,
    // it follows after a colon, as in the test with another key.
    EXPECT_EQ(GoogleAddressValidation::readReply(reply(503, "")).failure,
              QStringLiteral("The service answered with status 503"));
    // A connection failure has no reply to read, so its own text is passed on unchanged as the
    // reason.
    HttpResponse transport = HttpResponse::failure(QStringLiteral("Could not connect to server"));
    EXPECT_EQ(GoogleAddressValidation::readReply(transport).failure, QStringLiteral("Could not connect to server"));
}
