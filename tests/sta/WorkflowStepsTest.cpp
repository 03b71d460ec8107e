// The steps of the Create Workflow window without the window: the product
// lookup and ready count, and the prep details with their owners, invalid
// SKUs, repeats and declarations.
#include "STATestSupport.h"

#include "sta/PrepDetailsStep.h"
#include "sta/ProductDetailsStep.h"
#include "sta/UnknownCreates.h"
#include "support/StoreTableAway.h"
#include "support/StoreWritesRefused.h"

using namespace statest;

namespace {

// The steps run here with a host that records what they report (statuses, pauses, the busy flag)
// and a state shared between steps: the batch id, its lines, the try count and the collected
// errors. Requests go to the sandbox marketplace `sb`, whose log shows how the SKUs were grouped.
class Steps : public WorkflowTest {
protected:
    // A listing of the seller for `sku` (the Warehouse Birds product).
    void listing(const QString& sku, const QString& fnsku, const QJsonObject& prep = {},
                 const QJsonObject& weight = QJsonObject{{"value", 500}, {"unit", "grams"}}) {
        // The SKU differs from call to call while the ASIN stays the same, so many listings can
        // share one product and the lookup must tell them apart by SKU.
        QJsonObject l{{"sku", sku},       {"asin", "0306406152"}, {"conditionType", "new_new"},
                      {"fulfilledBy", "Amazon"}, {"quantity", 3},  {"createdDate", "2025-11-03T14:20:11Z"},
                      {"conditionNote", ""}};
        // An empty argument leaves the field out of the reply instead of sending it blank. That is
        // how a test makes a listing that has no FNSKU or no weight.
        if (!fnsku.isEmpty()) l.insert("fnSku", fnsku);
        if (!prep.isEmpty()) l.insert("prep", prep);
        if (!weight.isEmpty()) l.insert("itemWeight", weight);
        sb.addListing(l);
    }
    static QJsonObject noPrep() { return {{"prepCategory", "NONE"}, {"prepTypes", QJsonArray{"ITEM_NO_PREP"}}}; }

    // `count` stored lines "<prefix>-nnn" with listings of their own.
    std::vector<Line> listedLines(const QString& prefix, int count, bool withListing = true) {
        std::vector<Line> lines;
        for (int i = 0; i < count; ++i) {
            const QString sku = QStringLiteral("%1-%2").arg(prefix).arg(i, 3, 10, QLatin1Char('0'));
            if (withListing) listing(sku, QStringLiteral("X0%1").arg(sku), noPrep());
            lines.push_back(Line{sku});
        }
        return lines;
    }
    // The prep step works on the lines in `full_data`, so this must run after the batch is stored.
    // The product lookup tests set just the batch id.
    void loadState(const QString& batchid) {
        state.staid = batchid;
        state.full_data = linesOf(batchid);
    }
    // The identifiers of each listings search sent, in order.
    QList<QStringList> listingSearches() const {
        QList<QStringList> lists;
        for (const SandboxRequest& r : sb.requests(QStringLiteral("/listings/2021-08-01/items"))) {
            // A search without identifiers yields a list holding one empty string, not an empty
            // list, so a size of 1 alone does not prove that a SKU was sent.
            lists << r.queryValue(QStringLiteral("identifiers")).value_or(QString()).split(QLatin1Char(','));
        }
        return lists;
    }
};

}  // namespace

// ---------------------------------------------------------------- product details

TEST_F(Steps, LinesWithoutFnskuAreLookedUpTwentyASearchWithAPauseAfterEachFullGroup) {
    std::vector<Line> lines = listedLines(QStringLiteral("LOOK"), 45);
    // Lines that have an FNSKU are skipped and do not count towards the 20.
    lines.insert(lines.begin() + 3, Line{kBook, 1, true, "Birds", "", "", QString(), "X00SBXB001"});
    lines.push_back(Line{kTv, 1, true, "TV", "", "", QString(), "X00SBXT001"});
    addBatch("LOOK", lines);
    state.staid = QStringLiteral("LOOK");
    sb.clearRequests();
    ProductDetailsStep(host, state).LookupProductDetails();

    const QList<QStringList> searches = listingSearches();
    ASSERT_EQ(searches.size(), 3);
    EXPECT_EQ(searches[0].size(), 20);
    EXPECT_EQ(searches[1].size(), 20);
    EXPECT_EQ(searches[2].size(), 5);
    EXPECT_FALSE(searches[0].contains(kBook));
    // 45 lines make groups of 20, 20 and 5. The pause of 200 ms follows the two full groups and
    // not the last, shorter one.
    EXPECT_EQ(sleepsOf(200), 2);
    EXPECT_EQ(host.statuses.first(), "Get product information...");
    EXPECT_EQ(host.slices.front(), 500);
    EXPECT_FALSE(host.busy);
    EXPECT_FALSE(ctx()->hasChanges());
    BatchDetails* looked = lineOf("LOOK", "LOOK-044");
    EXPECT_EQ(looked->fnsku(), "X0LOOK-044");
    EXPECT_EQ(looked->asin(), "0306406152");
    // One pound is 453.59237 grams, so 500 / 453.59237 = 1.10231.
    EXPECT_NEAR(looked->weight().toDouble(), 1.10231, 0.0001);  // 500 grams in pounds
}

TEST_F(Steps, EveryLineOfASkuGetsTheDetailsAndAReplyWithoutThemErasesNothing) {
    // 16 ounces make exactly one pound, which is the weight checked below.
    listing(QStringLiteral("A B/1"), QStringLiteral("X00SPACE01"), noPrep(), QJsonObject{{"value", 16}, {"unit", "ounces"}});
    listing(QStringLiteral("NO-WEIGHT"), QString(), noPrep(), QJsonObject());
    addBatch("DUP", {Line{"A B/1", 1}, Line{"A B/1", 2}, Line{"sbx-birds-01", 1}, Line{"NO-WEIGHT", 1}});
    BatchDetails* known = lineOf("DUP", "NO-WEIGHT");
    // With no FNSKU the line takes part in the lookup. Its other fields are filled with known
    // values, to see which of them the reply replaces.
    known->setFnsku(QString());
    known->setAsin(QStringLiteral("B0KNOWN"));
    known->setUrl(QStringLiteral("https://img.example/known.jpg"));
    known->setWeight(Decimal(2.5));
    save();
    state.staid = QStringLiteral("DUP");
    sb.clearRequests();
    ProductDetailsStep(host, state).LookupProductDetails();

    // One entry for the two lines; a blank and a slash percent-encoded.
    ASSERT_EQ(listingSearches().size(), 1);
    // The four lines hold three different SKUs: "A B/1", "sbx-birds-01" and "NO-WEIGHT".
    EXPECT_EQ(listingSearches()[0].size(), 3);
    EXPECT_TRUE(sb.lastRequest(QStringLiteral("/listings"))->rawQuery.contains("A%20B%2F1"));
    for (BatchDetails* l : linesOf("DUP")) {
        // Both lines of this SKU go through the checks, although their quantities differ and the
        // SKU was asked for once.
        if (l->sku() != QLatin1String("A B/1")) continue;
        EXPECT_EQ(l->fnsku(), "X00SPACE01");
        EXPECT_NEAR(l->weight().toDouble(), 1.0, 1e-6);
    }
    // Letter case counts: the lower-case SKU is not the seller's listing.
    EXPECT_TRUE(lineOf("DUP", "sbx-birds-01")->fnsku().isEmpty());
    // A listing without FNSKU or weight leaves what the line knew.
    EXPECT_EQ(known->asin(), "0306406152");
    // The ASIN was in the reply and replaced the old one, while the missing weight left 2.5 in
    // place instead of clearing it to 0.
    EXPECT_EQ(known->weight().toDouble(), 2.5);
    EXPECT_FALSE(known->url().isEmpty());
}

TEST_F(Steps, TheReadyCountIsTheNumberOfLinesWithAnFnskuIncludedOrNot) {
    std::vector<Line> lines;
    for (int i = 0; i < 10; ++i) {
        Line l{QStringLiteral("RC-%1").arg(i)};
        if (i < 7) l.fnsku = QStringLiteral("X0RC%1").arg(i);
        l.active = i >= 3;
        lines.push_back(l);
    }
    addBatch("RC", lines);
    addBatch("ALONE", {Line{"RC-X", 1, true, "", "", "", QString(), "X0RCX"}});
    auto* feed = ctx()->insertNewObject<Feed>();
    feed->setBatchid(QStringLiteral("F-RC"));
    feed->setStaid(QStringLiteral("RC"));
    // The count starts out wrong, so that there is something to correct.
    feed->setReadycount(1);
    save();
    state.staid = QStringLiteral("RC");
    ProductDetailsStep(host, state).fixWrongReadyCount();
    EXPECT_EQ(feed->readycount(), 7);
    EXPECT_FALSE(ctx()->hasChanges());
    // A batch no feed was made for changes no count.
    state.staid = QStringLiteral("ALONE");
    // ALONE has one line with an FNSKU. Had its count reached the feed of the other batch, the 7
    // would have become 1.
    ProductDetailsStep(host, state).fixWrongReadyCount();
    EXPECT_EQ(feed->readycount(), 7);
    EXPECT_EQ(alerts.count(), 0u);

    // A count SQLite refuses to store is shown.
    feed->setReadycount(1);
    save();
    state.staid = QStringLiteral("RC");
    {
        // Writes to the table are refused for as long as this object lives. The inner block ends
        // that before the checks and the next save.
        const StoreWritesRefused refused(QStringLiteral("Feed"));
        ProductDetailsStep(host, state).fixWrongReadyCount();
    }
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");

    // Lines that cannot be read count nothing: the error is shown and the
    // stored count stays (never 0 stored for lines not read).
    feed->setReadycount(7);
    save();
    {
        // The table is away during the call alone. The save of the count comes before this block,
        // since it has to succeed.
        const StoreTableAway away(QStringLiteral("BatchDetails"));
        ProductDetailsStep(host, state).fixWrongReadyCount();
    }
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("BatchDetails"))) << alerts.last().message.toStdString();
    EXPECT_EQ(feed->readycount(), 7);
    // Nothing may be left pending on the context either: a wrong count waiting there would be
    // stored by the next save, whoever makes it.
    EXPECT_FALSE(ctx()->hasChanges());
    // The count is fetched again as well, so that the check does not rest on the object held since
    // the start of the test.
    EXPECT_EQ(ctx()->fetchObjects<Feed>(Feed::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), QStringLiteral("F-RC"))))
                  .first()
                  ->readycount(),
              7);
}

// ---------------------------------------------------------------- prep details

TEST_F(Steps, PrepDetailsAreAskedAHundredAtATimeAndNotAgainOnceReceived) {
    // 250 lines split into queries of 100, 100 and 50.
    addBatch("PREP", listedLines(QStringLiteral("PREP"), 250));
    loadState("PREP");
    sb.clearRequests();
    EXPECT_TRUE(PrepDetailsStep(host, state).listPrepDetails());
    const QList<QStringList> queries = prepQueries();
    ASSERT_EQ(queries.size(), 3);
    EXPECT_EQ(queries[0].size(), 100);
    EXPECT_EQ(queries[1].size(), 100);
    EXPECT_EQ(queries[2].size(), 50);
    EXPECT_EQ(state.tryCount, 0);
    EXPECT_EQ(host.statuses.first(), "Get preparation details ...");
    EXPECT_FALSE(host.busy);
    for (BatchDetails* l : state.full_data) {
        // This mark on the line records that its details have arrived. It is what lets the second
        // run below send nothing.
        EXPECT_EQ(l->isGetPrep(), 1);
        EXPECT_EQ(l->labelowner(), "NONE");
    }
    EXPECT_FALSE(ctx()->hasChanges());
    // A second run asks nothing.
    EXPECT_TRUE(PrepDetailsStep(host, state).listPrepDetails());
    // The log was not cleared between the runs, so 3 is the total of both.
    EXPECT_EQ(prepQueries().size(), 3);
}

// Details SQLite refuses to store stop the workflow, and the seller is told
// why (not only the log).
TEST_F(Steps, PrepDetailsTheStoreRefusesStopTheRunWithTheError) {
    addBatch("PREP-REFUSED", listedLines(QStringLiteral("PREPR"), 3));
    loadState("PREP-REFUSED");
    {
        const StoreWritesRefused refused(QStringLiteral("BatchDetails"));
        // The marketplace answers normally here and the save is what fails, so a false result also
        // covers details that were received but could not be kept.
        EXPECT_FALSE(PrepDetailsStep(host, state).listPrepDetails());
    }
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    // The busy flag must be cleared on the failing path too, or the window would stay locked after
    // the error.
    EXPECT_FALSE(host.busy);
}

TEST_F(Steps, ASkuWithABlankAndASlashIsSentEncodedAndItsDetailsReachEveryLine) {
    listing(QStringLiteral("A B/1"), QStringLiteral("X0AB1"),
            QJsonObject{{"prepCategory", "FRAGILE"}, {"prepTypes", QJsonArray{"ITEM_LABELING"}}});
    // Two lines share one SKU, so one entry in the query has to supply both.
    addBatch("ENC", {Line{"A B/1"}, Line{"A B/1", 2}});
    loadState("ENC");
    sb.clearRequests();
    EXPECT_TRUE(PrepDetailsStep(host, state).listPrepDetails());
    ASSERT_EQ(prepQueries().size(), 1);
    // The blank is sent as %20 and the slash as %2F. Because the query ends right after the SKU,
    // it also shows that the repeated SKU was sent once.
    EXPECT_TRUE(sb.lastRequest(kPrepPath)->rawQuery.endsWith("mskus=A%20B%2F1")) << sb.lastRequest(kPrepPath)->rawQuery.toStdString();
    for (BatchDetails* l : state.full_data) {
        // The label owner comes from the ITEM_LABELING type, as the listing sets no owner
        // constraint.
        EXPECT_EQ(l->labelowner(), "SELLER");
        EXPECT_EQ(l->prepowner(), "SELLER");
        EXPECT_EQ(l->prepCategory(), "FRAGILE");
    }
}

TEST_F(Steps, SkusNamedInBracketsAreExcludedAndTheRestAskedAgain) {
    // "Nope 2" and "nope 2" differ in letter case alone. They show how an invalid name is matched
    // to the lines of a batch.
    addBatch("BAD", {Line{kBook}, Line{"NOPE-1"}, Line{kTv}, Line{"Nope 2"}, Line{"nope 2"}});
    loadState("BAD");
    // The reply to the message is prepared before the run, because the run shows the message
    // itself before it returns.
    answerMessages(1);
    sb.clearRequests();
    // The result is false although the repeated query succeeds: an error was collected on the way,
    // and the seller has to see it before going on.
    EXPECT_FALSE(PrepDetailsStep(host, state).listPrepDetails());

    // The first line of each named SKU (letter case ignored) is excluded.
    EXPECT_FALSE(lineOf("BAD", "NOPE-1")->active());
    EXPECT_FALSE(lineOf("BAD", "Nope 2")->active());
    EXPECT_TRUE(lineOf("BAD", "nope 2")->active());
    // Asked again 0.2 s later without them; their details arrived.
    const QList<QStringList> queries = prepQueries();
    // The number of queries is a lower bound because the client may send a refused request again
    // by itself. The last query is the one that counts.
    ASSERT_GE(queries.size(), 2);
    // "nope 2" is missing here although its line stays included. The SKU leaves the query whatever
    // its letter case, while the exclusion is applied to one line per named SKU.
    EXPECT_EQ(queries.last(), (QStringList{kBook, kTv}));
    EXPECT_EQ(sleepsOf(200), 1);
    EXPECT_EQ(state.tryCount, 1);
    EXPECT_GE(host.summaries, 1);
    EXPECT_EQ(lineOf("BAD", kTv)->labelowner(), "SELLER");
    EXPECT_FALSE(ctx()->hasChanges());  // the exclusions were saved with the details
    // The error is shown once, at the end, with the note.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ERROR: The following MSKUs are not valid: ["));
    EXPECT_TRUE(messages[0].endsWith(PrepDetailsStep::invalidSkusNote()));
}

TEST_F(Steps, AnErrorWithoutBracketsIsNotRepeatedAndABracketedListThatFitsNothingIsRepeatedSixTimes) {
    addBatch("ERR", {Line{kBook}});
    loadState("ERR");
    answerMessages(2);
    const QByteArray plain = R"({"errors":[{"code":"InternalFailure","message":"The service is busy"}]})";
    sb.answerNext(2, 400, plain, kPrepPath);  // the client repeats an error once
    EXPECT_FALSE(PrepDetailsStep(host, state).listPrepDetails());
    // No pause means no repeat by the step: without a bracketed list there is no SKU to drop, so
    // the same query would be sent unchanged.
    EXPECT_EQ(sleepsOf(200), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "The service is busy" + PrepDetailsStep::invalidSkusNote());
    EXPECT_TRUE(lineOf("ERR", kBook)->active());

    // Names that are no line of the group: the same group again, six times at most.
    const QByteArray bracketed = R"({"errors":[{"code":"BadRequest","message":"Unknown: [OTHER-SKU]"}]})";
    sb.clearRequests();
    // The refusal is queued 100 times, far more than are used, so that the step ends by its own
    // limit and not because the faults ran out.
    sb.answerNext(100, 400, bracketed, kPrepPath);
    // The try count lives in the shared state and goes on from run to run, so it is reset to give
    // this run its full number of repeats.
    state.tryCount = 0;
    EXPECT_FALSE(PrepDetailsStep(host, state).listPrepDetails(QStringList{kBook}));
    EXPECT_EQ(sleepsOf(200), 6);
    // The first query and 6 repeats make 7, and the client sends each twice: 7 x 2 = 14.
    EXPECT_EQ(prepQueries().size(), 14);  // 7 queries, each tried twice by the client
    // 100 - 14 = 86 refusals are still queued and have to be dropped, or they would answer later
    // prep requests.
    sb.clearFaults();
}

TEST_F(Steps, FiftyCollectedErrorsAreShownAtOnceAndAgainAtTheEnd) {
    addBatch("MANY", {Line{kBook}});
    loadState("MANY");
    answerMessages(2);
    // 49 errors are already collected, so the one that the refused query adds is the fiftieth and
    // brings the message up during the run.
    for (int i = 0; i < 49; ++i) state.lastErrors << QStringLiteral("error %1").arg(i);
    const QByteArray plain = R"({"errors":[{"code":"InternalFailure","message":"error 49"}]})";
    sb.answerNext(2, 400, plain, kPrepPath);
    PrepDetailsStep step(host, state);
    EXPECT_FALSE(step.listPrepDetails(QStringList{kBook}));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("error 0\n\nerror 1\n\n"));
    // The errors are joined by blank lines and the note about invalid SKUs comes once, after the
    // last of them.
    EXPECT_TRUE(messages[0].contains("error 49\n\nInvalid skus"));
    step.showError();
    EXPECT_EQ(messages.size(), 2);
    // Showing the errors does not empty the list, which is why the second message can repeat them.
    EXPECT_EQ(state.lastErrors.size(), 50);
}

TEST_F(Steps, TheOwnersFollowTheConstraintsThenTheLabellingTypeThenNone) {
    struct Case {
        const char* what;
        // The fields are optional because an absent value and an empty one are treated
        // differently, as the cases with an empty constraint show.
        std::optional<QString> labelConstraint, prepConstraint, category;
        std::optional<QStringList> types;
        const char* label;
        const char* prep;
    };
    const QStringList labelling{QStringLiteral("ITEM_LABELING")};
    // A label constraint with text decides the label owner. Without one, the ITEM_LABELING type
    // means SELLER and anything else NONE. For the prep owner an empty constraint is not the same
    // as none: with category NONE and no types, "" gives SELLER where an absent one gives NONE. A
    // category other than NONE, or the labelling type, also gives SELLER.
    const std::vector<Case> cases = {
        {"label AMAZON_ONLY", "AMAZON_ONLY", std::nullopt, "NONE", std::nullopt, "AMAZON", "NONE"},
        {"labelling, no constraint", std::nullopt, std::nullopt, "NONE", labelling, "SELLER", "SELLER"},
        {"neither", std::nullopt, std::nullopt, "NONE", QStringList{"ITEM_NO_PREP"}, "NONE", "NONE"},
        {"FC_PROVIDED without constraint", std::nullopt, std::nullopt, "fc_provided", std::nullopt, "NONE", "SELLER"},
        {"an empty prep constraint", std::nullopt, "", "NONE", std::nullopt, "NONE", "SELLER"},
        {"an empty label constraint is no constraint", "", std::nullopt, "NONE", labelling, "SELLER", "SELLER"},
        {"none_only in small letters", "none_only", "amazon_only", "NONE", labelling, "NONE", "AMAZON"},
        {"SELLER_ONLY", "SELLER_ONLY", "SELLER_ONLY", "FRAGILE", std::nullopt, "SELLER", "SELLER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MskuPrepDetail d;
        d.labelOwnerConstraint = c.labelConstraint;
        d.prepOwnerConstraint = c.prepConstraint;
        d.prepCategory = c.category;
        d.prepTypes = c.types;
        // The owners are worked out from the detail alone, so the table needs no batch, host or
        // request.
        EXPECT_EQ(PrepDetailsStep::labelOwnerOf(d), QLatin1String(c.label));
        EXPECT_EQ(PrepDetailsStep::prepOwnerOf(d), QLatin1String(c.prep));
    }
    // From the marketplace: the fixture's prep details.
    addBatch("OWN", {Line{kBook}, Line{kTv}, Line{kCollectible}, Line{kSpeaker}});
    loadState("OWN");
    EXPECT_TRUE(PrepDetailsStep(host, state).listPrepDetails());
    // Both owners are joined into one text, so a failure shows the pair together.
    EXPECT_EQ(lineOf("OWN", kBook)->labelowner() + "/" + lineOf("OWN", kBook)->prepowner(), "NONE/NONE");
    EXPECT_EQ(lineOf("OWN", kTv)->labelowner() + "/" + lineOf("OWN", kTv)->prepowner(), "SELLER/SELLER");
    EXPECT_EQ(lineOf("OWN", kCollectible)->labelowner() + "/" + lineOf("OWN", kCollectible)->prepowner(), "AMAZON/SELLER");
    EXPECT_EQ(lineOf("OWN", kSpeaker)->labelowner() + "/" + lineOf("OWN", kSpeaker)->prepowner(), "SELLER/SELLER");
}

TEST_F(Steps, DeclarationsGoAHundredAtATimeWithoutTheCentresOwnOrExcludedSkus) {
    // 101 lines are one more than a request takes, so they need a second request. The two lines
    // added next must not count towards either.
    std::vector<Line> lines = listedLines(QStringLiteral("DECL"), 101);
    lines.push_back(Line{kSpeaker});
    lines.push_back(Line{"EXCLUDED", 1, false});
    addBatch("DECL", lines);
    loadState("DECL");
    // The speaker's category as the query left it, in other letters.
    lineOf("DECL", kSpeaker)->setPrepCategory(QStringLiteral("Fc_Provided"));
    sb.clearRequests();
    EXPECT_TRUE(PrepDetailsStep(host, state).setPrepDetails());
    const QList<QJsonObject> bodies = prepDeclarations();
    // 103 lines less the speaker and the excluded one leave 101, sent as 100 and 1.
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_EQ(bodies[0]["mskuPrepDetails"].toArray().size(), 100);
    EXPECT_EQ(bodies[1]["mskuPrepDetails"].toArray().size(), 1);
    EXPECT_EQ(bodies[0]["marketplaceId"].toString(), kUS);
    const QJsonObject first = bodies[0]["mskuPrepDetails"].toArray().first().toObject();
    EXPECT_EQ(first["prepCategory"].toString(), "NONE");
    EXPECT_EQ(first["prepTypes"].toArray(), QJsonArray{"ITEM_NO_PREP"});
    // Both requests are searched, since a SKU left out of the first could still slip into the
    // second.
    for (const QJsonObject& body : bodies) {
        for (const QJsonValue& v : body["mskuPrepDetails"].toArray()) {
            EXPECT_NE(v.toObject()["msku"].toString(), kSpeaker);
            EXPECT_NE(v.toObject()["msku"].toString(), "EXCLUDED");
        }
    }
    EXPECT_EQ(host.statuses.first(), "Set preparation details ...");
    // A refused declaration is shown and answers no.
    sb.answerNext(2, 400, R"({"errors":[{"code":"BadRequest","message":"Refused"}]})", kPrepPath);
    EXPECT_FALSE(PrepDetailsStep(host, state).setPrepDetails());
    EXPECT_TRUE(alerts.anyMessageContains("Refused"));
}

TEST_F(Steps, ACreateOfUnknownOutcomeStandsTenMinutesAndTakesThePlanMadeNearestAfterItsSendOnTheMarketplacesClock) {
    const QDateTime t0 = clock->now();
    const UnknownCreate first{QStringLiteral("W1"), QStringLiteral("Spring"), t0, QString()};
    const UnknownCreate second{QStringLiteral("W1"), QStringLiteral("Spring"), t0.addSecs(60), QString()};
    const UnknownCreate elsewhere{QStringLiteral("W2"), QStringLiteral("Spring"), t0.addSecs(30), QString()};
    // The creates are added out of order on purpose: the lists below come back by time of sending,
    // first at 0 s, elsewhere at 30 s and second at 60 s.
    UnknownCreates::add(second);
    UnknownCreates::add(first);
    UnknownCreates::add(elsewhere);
    EXPECT_EQ(UnknownCreates::standing(QStringLiteral("W1")), (QList<UnknownCreate>{first, second}));
    EXPECT_EQ(UnknownCreates::standing(), (QList<UnknownCreate>{first, elsewhere, second}));

    // The plans listed, dated by a marketplace clock 60 s behind this machine's.
    addBatch(QStringLiteral("HOLDER"), {Line{kBook}});
    // A plan id stored on a batch marks that plan as taken, so it cannot be matched to a create a
    // second time.
    batchOf(QStringLiteral("HOLDER"))->setInboundplanid(QStringLiteral("HELD"));
    save();
    const auto plan = [&](const char* id, const char* name, qint64 secondsAfterFirstSend) {
        InboundPlan2026 p;
        p.inboundPlanId = QString::fromLatin1(id);
        p.name = QString::fromLatin1(name);
        // The seconds count from the first send on this machine's clock, and 60 are taken off to
        // give the marketplace's time. EDGE at -5 is therefore dated 65 s before t0.
        p.createdAt = t0.addSecs(secondsAfterFirstSend - 60).toString(Qt::ISODate);
        return p;
    };
    const QList<InboundPlan2026> listed = {
        plan("BEFORE", "Spring", -6),  // before the first send, beyond the few seconds of tolerance
        plan("EDGE", "Spring", -5),    // within them
        plan("HELD", "Spring", 70),    // a batch holds it
        plan("AUTUMN", "Autumn", 70),  // another workflow's name
        plan("LATER", "Spring", 65),
        plan("LATEST", "Spring", 80),
    };
    const QList<UnknownCreates::Match> found =
        UnknownCreates::match(UnknownCreates::standing(QStringLiteral("W1")), listed, -60000);
    ASSERT_EQ(found.size(), 2);
    // The second create was sent at 60 s. LATER at 65 s is the nearest plan after it, ahead of
    // LATEST at 80 s, and HELD at 70 s is out because a batch has it.
    EXPECT_EQ(found[0].create, second);
    EXPECT_EQ(found[0].planId, "LATER");
    EXPECT_EQ(found[1].create, first);
    // The first create, sent at 0 s, takes EDGE at -5 s, which is inside the tolerance. BEFORE at
    // -6 s is one second too early.
    EXPECT_EQ(found[1].planId, "EDGE");
    // On the machine's clock the first create would have had none.
    EXPECT_EQ(UnknownCreates::match({first}, {plan("EDGE", "Spring", -5)}, std::nullopt).size(), 0);

    // Ten minutes after its send a create stands no more, in the settings file either.
    UnknownCreates::remove(elsewhere);
    // One millisecond short of the limit both creates still stand. The next millisecond reaches it
    // exactly, and that already ends the first.
    clock->advance(std::chrono::milliseconds(UnknownCreates::kStandMs - 1));
    EXPECT_EQ(UnknownCreates::standing(QStringLiteral("W1")).size(), 2);
    clock->advance(std::chrono::milliseconds(1));
    // The second create was sent 60 s later, so it has 60 s left when the first one ends.
    EXPECT_EQ(UnknownCreates::standing(), QList<UnknownCreate>{second});
    // W1 stays in the settings file as long as one of its creates stands. W2 is gone because its
    // single create was removed above.
    EXPECT_TRUE(markedOnDisk(QStringLiteral("W1")));
    EXPECT_FALSE(markedOnDisk(QStringLiteral("W2")));
    clock->advance(std::chrono::seconds(60));
    EXPECT_TRUE(UnknownCreates::standing().isEmpty());
    EXPECT_FALSE(markedOnDisk(QStringLiteral("W1")));
}
