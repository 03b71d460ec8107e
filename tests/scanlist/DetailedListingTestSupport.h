/*
 * Lets the tests run the real listing window with its surroundings replaced on three sides.
 * SandboxLookups answers the window's offer and fee questions over HTTP, RecordingHost supplies
 * the pricing rules and keeps what is handed back, and ScriptedNoteBuilder plays the grading
 * dialog. A test sets the public fields of these objects before opening the window and reads the
 * recorded ones afterwards. The DetailedTest helpers build the record and find, read and type into
 * the window's controls by object name.
 */
#pragma once
// Support for the detailed listing window's tests: lookups that ask the
// in-process sandbox over real HTTP (the offers and fee requests and replies
// of the catalog clients, sent with an access token the sandbox issued), and
// a main screen that records what the window hands back.
#include "app/NSStringExtras.h"
#include "app/Settings.h"
#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "catalog/OVProductDetails.h"
#include "catalog/PriceAPI.h"
#include "catalog/ProcessOffers.h"
#include "catalog/ProductFeesAPI.h"
#include "platform/Dispatch.h"
#include "platform/Http.h"
#include "scanlist/DetailedListingHost.h"
#include "scanlist/DetailedListingLookups.h"
#include "scanlist/DetailedListingNoteBuilder.h"
#include "scanlist/OVDetailedListing.h"
#include "spapi/SPAPIUtils.h"
#include "support/SandboxFixture.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <memory>
#include <vector>

// The offers and fee lookups over HTTP to the sandbox, one attempt each.
class SandboxLookups : public DetailedListingLookups {
public:
    // One token is issued here and sent with each later request. The sandbox is held by reference
    // and must outlive this object.
    explicit SandboxLookups(Sandbox& sandbox) : m_sandbox(sandbox), m_token(sandbox.issueAccessToken()) {}

    GetOffersResponse getItemOffers_ItemCondition(const QString& asin, const QString& condition) override {
        // Recorded before the scripted failure is looked at, so a condition that is made to fail
        // still appears in the list.
        conditionsAsked.push_back(condition);
        if (condition == failCondition) {
            GetOffersResponse failed;
            failed.error = failText;
            return failed;
        }
        HttpRequest request;
        request.url = QUrl(m_sandbox.spApiEndpoint() + PriceAPI::itemOffersPath(asin) + QLatin1Char('?') +
                           PriceAPI::itemOffersQuery(Utilities::getSelectedMarketPlaceID(), condition));
        request.headers = headers({});
        const HttpResponse reply = send(request);
        // Only status 200 is read as offers. Any other reply becomes a response with its error
        // text set, so the window sees a failed lookup as a value.
        if (reply.status == 200) return PriceAPI::readItemOffersReply(reply.body);
        GetOffersResponse failed;
        // A transport failure brings no service reply to read, so its own error text is used.
        // Otherwise the message is made from the reply's body.
        failed.error = reply.isTransportFailure() ? reply.error : SPAPIUtils::createError(reply.body);
        return failed;
    }

    FBAFee getFBAFee(const OVProductDetails& product) override {
        ++feeRequests;
        // The catalog code builds the estimate request and turns the reply into a fee; the
        // function passed in does nothing but send. The tests therefore go through the real fee
        // reading as well.
        return ProcessOffers::getFBAFee_marketplaceId_feesCall(
            product, Utilities::getSelectedMarketPlaceID(),
            [this](const QString& asin, const FeesEstimateRequest& estimate) -> std::optional<GetMyFeesEstimateResponse> {
                HttpRequest request;
                request.method = "POST";
                request.url = QUrl(m_sandbox.spApiEndpoint() + ProductFeesAPI::feesEstimatePath(asin));
                request.body = ProductFeesAPI::feesEstimateBody(estimate);
                // Must follow the body: the headers carry a hash of exactly these bytes.
                request.headers = headers(request.body);
                const HttpResponse reply = send(request);
                if (reply.status == 200) return ProductFeesAPI::readFeesEstimateReply(reply.body);
                GetMyFeesEstimateResponse failed;
                failed.error = reply.isTransportFailure() ? reply.error : SPAPIUtils::createError(reply.body);
                return failed;
            });
    }

    // A condition whose offers fail with `failText` without asking the
    // sandbox (its faults cannot tell the New and the Used request apart).
    QString failCondition;
    QString failText;
    // In the order asked, repeats included.
    std::vector<QString> conditionsAsked;
    // Counts the calls of getFBAFee, not the requests sent, so it rises even if the estimate is
    // never sent.
    int feeRequests = 0;

private:
    // The offers request passes an empty body and gets the three common headers. With a body, the
    // content type and the body's SHA-256 in hex are added.
    HttpHeaders headers(const QByteArray& body) const {
        HttpHeaders h{{"x-amz-access-token", m_token.toUtf8()},
                      {"x-amz-date", SPAPIUtils::amzDate(QDateTime::currentDateTimeUtc()).toLatin1()},
                      {"Accept", "application/json"}};
        if (!body.isEmpty()) {
            h.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            h.append(qMakePair(QByteArray("x-amz-content-sha256"),
                               QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()));
        }
        return h;
    }
    // Waits for the reply, so the lookups can return their result directly. The request is copied
    // into the function and does not depend on the caller's variable.
    static HttpResponse send(const HttpRequest& request) {
        return Dispatch::runWaiting<HttpResponse>([request] { return Http::request(request); });
    }

    Sandbox& m_sandbox;
    QString m_token;
};

// A main screen that answers with fixed rules and records every hand-back.
class RecordingHost : public DetailedListingHost {
public:
    // One record as it was at the moment of the call. The window and the test share the original
    // through a pointer, so later changes to it must not alter what was recorded.
    struct HandBack {
        OVProductDetails product;  // a copy, as it was handed back
        QString listMode;
        bool replishProductGiven = false;
    };

    // With no host window the dialog has no parent widget, and no main screen has to be built.
    QWidget* hostWindow() override { return nullptr; }
    PriceMode getPriceMode() override { return priceMode; }
    std::optional<PriceMode> getBackupPrice() override { return backup; }
    std::optional<MinMaxConfig> getMinPriceMode() override { return minRule; }
    std::optional<MinMaxConfig> getMaxPriceMode() override { return maxRule; }
    bool isScanLabelMode() override { return scanLabelMode; }
    bool isUseReplishment() override { return replenishment; }
    void processReplenishmentSKU_listMode(const std::shared_ptr<OVProductDetails>& product,
                                          const QString& listMode) override {
        // The flag is a fixed false, because this call has no replenishment product to pass.
        replenished.push_back({*product, listMode, false});
    }
    void addNewRow_replishProduct_listMode(const std::shared_ptr<OVProductDetails>& product,
                                           const ReplishmentProduct* replishProduct, const QString& listMode) override {
        // Notes whether a replenishment product was given, not the pointer, so nothing here
        // depends on how long that object lives.
        rows.push_back({*product, listMode, replishProduct != nullptr});
    }
    // Returns the first condition whose message equals the code exactly, or null if there is none.
    // The unknown-condition test depends on the null.
    Condition* findConditionByText(const QString& code) override {
        for (Condition* c : conditions) {
            if (c->message() == code) return c;
        }
        return nullptr;
    }

    PriceMode priceMode{QStringLiteral("NEW - Lowest FBA"), 0, 0};
    std::optional<PriceMode> backup;
    // The default rules leave a record without price bounds. A test that wants the price check
    // replaces both rules before opening the window.
    std::optional<MinMaxConfig> minRule = MinMaxConfig::InitWithDefaults();
    std::optional<MinMaxConfig> maxRule = MinMaxConfig::InitWithDefaults();
    bool scanLabelMode = false;
    bool replenishment = false;
    // Not owned: the test keeps these objects alive while the window is in use.
    std::vector<Condition*> conditions;
    // New rows and replenishments are kept apart, so a test can tell which of the two calls the
    // window made.
    std::vector<HandBack> rows;
    std::vector<HandBack> replenished;
};

// A condition-note builder whose Finish or Close is scripted.
class ScriptedNoteBuilder : public DetailedListingNoteBuilder {
public:
    // Tests fill this with brace lists such as {true, 3, "UsedLikeNew", "Clean copy, no marks"},
    // so the order of the fields matters.
    struct Script {
        bool finish = false;
        int quantity = 1;
        QString condition;
        QString note;
    };
    // Shared with the test: what the builder was told, and what it answers.
    struct State {
        Script script;
        bool fromDetailedScreen = false;
        QString preselected;
        DetailedListingHost* mainScreen = nullptr;
        int resets = 0;
        int shown = 0;
    };
    explicit ScriptedNoteBuilder(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    void setFromDetailedScreen(bool value) override { m_state->fromDetailedScreen = value; }
    void setSelectedCondition(const QString& code) override { m_state->preselected = code; }
    void setMMainScreen(DetailedListingHost* screen) override { m_state->mainScreen = screen; }
    void Reset() override { ++m_state->resets; }
    // Shows nothing and returns at once. The window can ask for the answers right away, and no
    // modal step is needed for the builder.
    void showWindow(QWidget*) override { ++m_state->shown; }
    // The four answers are read from the shared state at each call, so a script changed between
    // two showings reaches the same builder object.
    bool FormClosedOK() const override { return m_state->script.finish; }
    int SelectedQuantity() const override { return m_state->script.quantity; }
    QString SelectedCondition() const override { return m_state->script.condition; }
    QString SelectedNote() const override { return m_state->script.note; }

private:
    // Shared, so that the counts and the script do not depend on how long the window keeps its
    // builder.
    std::shared_ptr<State> m_state;
};

namespace DetailedTest {

// The fixture book 0306406152 as the lookup would have produced it.
inline std::shared_ptr<OVProductDetails> fixtureBook() {
    // No price, fee or condition is set here; a test that finds a price in the record sees what
    // opening the window put there.
    auto p = std::make_shared<OVProductDetails>();
    p->ASIN = QStringLiteral("0306406152");
    p->title = QStringLiteral("Warehouse Birds: A Field Guide");
    p->binding = QStringLiteral("paperback");
    p->EAN = QStringLiteral("9780306406157");
    p->ISBN = QStringLiteral("0306406152");
    p->saleRank = QStringLiteral("1200");
    p->productGroup = QStringLiteral("Books");
    // The weight behind the shipping cost: 1.2 lb at 0.25 per pound is 0.30. The text in weight
    // gives the same figure and should change with it.
    p->pkweight = 1.2f;
    p->weight = QStringLiteral("1.20");
    p->isvalid = true;
    return p;
}

// An unchecked cast, valid just for the listing window itself. The inner price dialog is a
// different type and must not be passed.
inline OVDetailedListing& detailed(QDialog& dialog) { return static_cast<OVDetailedListing&>(dialog); }

template <class W>
W* child(QWidget& parent, const char* name) {
    // Searches all levels below the parent, and gives null if no widget has both this name and
    // this type.
    return parent.findChild<W*>(QString::fromLatin1(name));
}

inline QString text(QWidget& parent, const char* name) {
    // Tries a label first, then an input field. An unknown name gives a marker text, so a failed
    // comparison names the missing control instead of crashing on a null pointer.
    if (auto* label = child<QLabel>(parent, name)) return label->text();
    if (auto* field = child<QLineEdit>(parent, name)) return field->text();
    return QStringLiteral("<no control %1>").arg(QLatin1String(name));
}

// The price buttons of one offer list, top to bottom.
inline std::vector<QPushButton*> priceButtons(QWidget& parent, const char* list) {
    std::vector<QPushButton*> buttons;
    auto* area = child<QScrollArea>(parent, list);
    // A missing or still empty list gives no buttons, which callers see as an empty vector.
    if (!area || !area->widget()) return buttons;
    for (QPushButton* b : area->widget()->findChildren<QPushButton*>(QStringLiteral("priceButton"))) {
        buttons.push_back(b);
    }
    // findChildren does not promise the order on screen, so the buttons are sorted by their
    // vertical position, which the tests compare by.
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->y() < b->y(); });
    return buttons;
}

inline QStringList titles(const std::vector<QPushButton*>& buttons) {
    QStringList out;
    for (QPushButton* b : buttons) out << b->text();
    return out;
}

// The condition codes beside a list's buttons, top to bottom.
inline QStringList conditionCodes(QWidget& parent, const char* list) {
    std::vector<QLabel*> labels;
    auto* area = child<QScrollArea>(parent, list);
    if (!area || !area->widget()) return {};
    for (QLabel* l : area->widget()->findChildren<QLabel*>(QStringLiteral("conditionCode"))) labels.push_back(l);
    // Sorted in the same way as the price buttons, so entry n here belongs to the same row as
    // entry n of priceButtons.
    std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
    QStringList out;
    for (QLabel* l : labels) out << l->text();
    return out;
}

// Types into a field as the seller would: the old text deleted, then one
// keystroke per character (each an edit of the field).
inline void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    // Deletes the selection as a separate edit, so the field is briefly empty. Typing "4.00" then
    // passes through "4", "4." and "4.0", and a handler that runs on each edit must cope with all
    // of them.
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

}  // namespace DetailedTest
