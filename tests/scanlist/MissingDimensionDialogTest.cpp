// The missing-dimensions dialog over the sandbox: units by marketplace, the
// order of the checks, the stored row and the dimensions feed it sends.
#include "MissingDimensionTestSupport.h"

#include "feeds/FeedUtils.h"
#include "scanlist/OVMissingDimension.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace dimtest;

namespace {

// Each test opens the dialog with run(), acts on it from inside the step, and afterwards judges
// the outcome by the result code, the stored rows and what the sandbox received.
class MissingDimensionDialog : public MissingDimensionTest {
protected:
    // A product of 2 pounds, 10 x 6 x 3 inches.
    static std::shared_ptr<OVProductDetails> product(const QString& asin = QStringLiteral("B0NODIMS01")) {
        auto p = std::make_shared<OVProductDetails>();
        p->ASIN = asin;
        p->pkweight = 2.0f;
        p->pklenght = 10.0f;
        p->pkwidth = 6.0f;
        p->pkheight = 3.0f;
        return p;
    }

    // Runs the dialog for `p`; `step` runs while it is open.
    int run(const std::shared_ptr<OVProductDetails>& p, std::function<void(OVMissingDimension&)> step) {
        // The dialog ends with this call, so widget checks belong in the step; after run() returns
        // only the store, the alerts and the sandbox can be examined.
        OVMissingDimension dialog;
        dialog.setProduct(p);
        dialog.setItem(Item());
        // The step is queued before runModal(), which does not return until the dialog closes, so
        // a step has to end in a click that closes it. The cast is unchecked and relies on the
        // dialog handed over being the one made above.
        modal.then([step](QDialog& d) { step(static_cast<OVMissingDimension&>(d)); });
        return dialog.runModal();
    }

    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        // Delete clears the selected old value even when the new text is empty, because
        // keyClicks() with an empty string sends no key and would leave the prefilled number
        // standing.
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    static void fill(OVMissingDimension& d, const QString& w, const QString& l, const QString& wi, const QString& h) {
        type(d.txtWeight, w);
        type(d.txtLength, l);
        type(d.txtWidth, wi);
        type(d.txtHeight, h);
    }

    // The feed documents uploaded so far, as JSON.
    QList<QJsonObject> uploadedFeeds() {
        QList<QJsonObject> out;
        for (const SandboxRequest& r : fx.sandbox.requests(QStringLiteral("/feeds/2021-06-30/feeds"))) {
            if (r.method != QLatin1String("POST")) continue;
            // A feed request carries only the id of its document, so the content is looked up by
            // that id. A document that was not stored becomes an empty object and still counts in
            // the list.
            const QString id = QJsonDocument::fromJson(r.body).object().value("inputFeedDocumentId").toString();
            out.append(QJsonDocument::fromJson(fx.sandbox.feedDocumentContent(id).value_or(QByteArray())).object());
        }
        return out;
    }
};

// Reads the first message only. With no messages Qt yields an undefined value and then an empty
// object, so expectations on it fail instead of crashing.
QJsonObject attributesOf(const QJsonObject& feed) {
    return feed["messages"].toArray().at(0).toObject()["attributes"].toObject();
}

}  // namespace

// The same product in pounds and inches is shown converted for the German marketplace: 2 lb x
// 0.4536 gives 0.907 kg and 10 in x 2.54 gives 25.400 cm. Metric fields show three decimals, the
// others two.
TEST_F(MissingDimensionDialog, FieldsAndLabelsFollowTheMarketplacesUnits) {
    struct Case {
        const char* marketplace;
        const char* marketplaceId;
        QStringList labels;  // weight, length, width, height
        QStringList values;
    };
    const QList<Case> cases = {
        {"AMAZON.DE", "A1PA6795UKMFR9",
         {"Weight (kg):", "Length (cm):", "Width (cm):", "Height (cm):"},
         {"0.907", "25.400", "15.240", "7.620"}},
        {"AMAZON.COM", "ATVPDKIKX0DER",
         {"Weight (pound):", "Length (inches):", "Width (inches):", "Height (inches):"},
         {"2.00", "10.00", "6.00", "3.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marketplace);
        selectMarketplace(QLatin1String(c.marketplace), QLatin1String(c.marketplaceId));
        const int result = run(product(), [&](OVMissingDimension& d) {
            EXPECT_EQ((QStringList{d.lblWeight->text(), d.lblLength->text(), d.lblWidth->text(), d.lblHeight->text()}),
                      c.labels);
            EXPECT_EQ((QStringList{d.txtWeight->text(), d.txtLength->text(), d.txtWidth->text(), d.txtHeight->text()}),
                      c.values);
            d.cmdCancel->click();
        });
        EXPECT_EQ(result, QDialog::Rejected);
    }
    // Cancel stores and sends nothing.
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/feeds")), 0);
}

// The fields are checked in the order weight, length, width, height, and the first bad one is the
// only one reported. The dialog stays open, so the step must cancel it.
TEST_F(MissingDimensionDialog, TheFirstValueNotAboveZeroStopsTheConfirmation) {
    struct Case {
        QStringList typed;  // weight, length, width, height
        const char* label;
        const char* field;
    };
    // In the third case both width 0 and height -3 are bad, but the alert names the width. In the
    // last two the number is positive yet rounds to 0.00, as 0.004 does, so it is refused like a
    // zero.
    const QList<Case> cases = {
        {{"", "", "", ""}, "Weight (pound):", "txtWeight"},
        {{"1.5", "", "4", "3"}, "Length (inches):", "txtLength"},
        {{"1.5", "8", "0", "-3"}, "Width (inches):", "txtWidth"},
        {{"1.5", "8", "4", "abc"}, "Height (inches):", "txtHeight"},
        // Above 0, but sent to two decimals as 0.
        {{"0.000173364", "8", "4", "3"}, "Weight (pound):", "txtWeight"},
        {{"1.5", "8", "0.004", "3"}, "Width (inches):", "txtWidth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Alerts add up over the cases, so each one expects exactly one more than the count at its
        // start.
        const size_t before = alerts.count();
        const int result = run(product(), [&](OVMissingDimension& d) {
            d.activateWindow();
            fill(d, c.typed[0], c.typed[1], c.typed[2], c.typed[3]);
            d.cmdOK->click();
            EXPECT_TRUE(d.isVisible());
            ASSERT_EQ(alerts.count(), before + 1);
            const AlertRequest shown = alerts.last();
            EXPECT_EQ(shown.message, QStringLiteral("Please enter value for %1").arg(QLatin1String(c.label)));
            EXPECT_EQ(shown.windowTitle, "Error");
            EXPECT_TRUE(shown.warning);
            auto* field = d.findChild<QLineEdit*>(QLatin1String(c.field));
            // fill() leaves the focus on the height field, so in the cases for the other fields
            // the dialog must have moved it back. The cursor sits behind the text with nothing
            // selected, so further typing appends to the refused value.
            EXPECT_EQ(d.focusWidget(), field);
            EXPECT_FALSE(field->hasSelectedText());
            EXPECT_EQ(field->cursorPosition(), field->text().size());
            d.cmdCancel->click();
        });
        EXPECT_EQ(result, QDialog::Rejected);
    }
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/feeds")), 0);
}

TEST_F(MissingDimensionDialog, OkStoresAWaitingRowAndSendsTheDimensionsFeed) {
    // Taken before the dialog runs because the stored check time is compared exactly, which holds
    // only while the test clock stands still during the OK action.
    const QDateTime opened = clock->now();
    const int result = run(product(), [&](OVMissingDimension& d) {
        fill(d, "1.25", "10.5", "6", "2.75");
        d.cmdOK->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);

    MissingDimension* row = rowOf(QStringLiteral("B0NODIMS01"));
    ASSERT_TRUE(row);
    EXPECT_FLOAT_EQ(float(row->pweight()), 1.25f);
    EXPECT_FLOAT_EQ(float(row->plenght()), 10.5f);
    EXPECT_FLOAT_EQ(float(row->pwidth()), 6.0f);
    EXPECT_FLOAT_EQ(float(row->pheight()), 2.75f);
    // Not ready and not notified is the waiting state in which the check loop picks a row up.
    EXPECT_FALSE(row->isready());
    EXPECT_FALSE(row->isnotify());
    // Due at the loop's next check.
    EXPECT_EQ(row->lastcheck(), opened.addSecs(-86400));
    // The row is already saved when the dialog closes, not just changed in memory.
    EXPECT_FALSE(context()->hasChanges());

    // One PARTIAL_UPDATE message for the ASIN, in inches and pounds.
    const QList<QJsonObject> feeds = uploadedFeeds();
    ASSERT_EQ(feeds.size(), 1);
    const QJsonObject message = feeds[0]["messages"].toArray().at(0).toObject();
    EXPECT_EQ(message["sku"].toString(), "B0NODIMS01");
    EXPECT_EQ(message["operationType"].toString(), "PARTIAL_UPDATE");
    const QJsonObject attributes = attributesOf(feeds[0]);
    const QJsonObject box = attributes["item_package_dimensions"].toArray().at(0).toObject();
    // Exact comparison works here because 10.5, 6, 2.75 and 1.25 all have exact binary forms.
    EXPECT_EQ(box["length"].toObject()["value"].toDouble(), 10.5);
    EXPECT_EQ(box["length"].toObject()["unit"].toString(), "inches");
    EXPECT_EQ(box["width"].toObject()["value"].toDouble(), 6.0);
    EXPECT_EQ(box["height"].toObject()["value"].toDouble(), 2.75);
    const QJsonObject weight = attributes["item_package_weight"].toArray().at(0).toObject();
    EXPECT_EQ(weight["value"].toDouble(), 1.25);
    EXPECT_EQ(weight["unit"].toString(), "pounds");
    EXPECT_EQ(attributes["merchant_suggested_asin"].toArray().at(0).toObject()["value"].toString(), "B0NODIMS01");

    // The feed is recorded as a dimension update.
    const QList<Feed*> recorded = context()->fetchObjects<Feed>(Feed::fetchRequest());
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0]->feedtype(), "Update Dimension");
    EXPECT_EQ(recorded[0]->skucount(), 1);
    EXPECT_EQ(alerts.count(), 0u);
}

// Nothing is typed, so the converted values the dialog prefilled are what gets stored and sent.
TEST_F(MissingDimensionDialog, TheEuropeanFeedIsInCentimetresAndKilograms) {
    selectMarketplace(QStringLiteral("AMAZON.DE"), kDE);
    const int result = run(product(), [&](OVMissingDimension& d) { d.cmdOK->click(); });
    EXPECT_EQ(result, QDialog::Accepted);
    MissingDimension* row = rowOf(QStringLiteral("B0NODIMS01"));
    ASSERT_TRUE(row);
    // The row keeps the three decimals of the field. A tolerance is needed because neither 0.907
    // nor 25.4 has an exact binary form.
    EXPECT_NEAR(row->pweight(), 0.907, 1e-6);
    EXPECT_NEAR(row->plenght(), 25.4, 1e-5);
    const QList<QJsonObject> feeds = uploadedFeeds();
    ASSERT_EQ(feeds.size(), 1);
    const QJsonObject attributes = attributesOf(feeds[0]);
    const QJsonObject box = attributes["item_package_dimensions"].toArray().at(0).toObject();
    EXPECT_EQ(box["length"].toObject()["unit"].toString(), "centimeters");
    EXPECT_EQ(box["length"].toObject()["value"].toDouble(), 25.4);
    const QJsonObject weight = attributes["item_package_weight"].toArray().at(0).toObject();
    EXPECT_EQ(weight["unit"].toString(), "kilograms");
    // The feed rounds to two decimals, so 0.907 kg goes out as 0.91 while the row still holds
    // 0.907.
    EXPECT_EQ(weight["value"].toDouble(), 0.91);
}

TEST_F(MissingDimensionDialog, ASecondOkUpdatesTheSameRowAndSendsAgain) {
    // The row starts out ready, notified and checked 30 seconds ago, so a reset of any of these by
    // the dialog would show below.
    MissingDimension* existing = addRow(QStringLiteral("B0NODIMS01"), 30, /*ready=*/true);
    existing->setIsnotify(true);
    saveStore();
    // Copied before the run, since the dialog may update this very object.
    const QDateTime checked = existing->lastcheck();

    const int result = run(product(), [&](OVMissingDimension& d) {
        fill(d, "3", "12", "7", "4");
        d.cmdOK->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);

    // One row after the run proves the dialog found the existing one by its ASIN instead of
    // inserting a second.
    EXPECT_EQ(rowCount(), 1);
    MissingDimension* row = rowOf(QStringLiteral("B0NODIMS01"));
    EXPECT_FLOAT_EQ(float(row->pweight()), 3.0f);
    EXPECT_FLOAT_EQ(float(row->plenght()), 12.0f);
    EXPECT_FLOAT_EQ(float(row->pwidth()), 7.0f);
    EXPECT_FLOAT_EQ(float(row->pheight()), 4.0f);
    // Only the values change: a ready row stays ready.
    EXPECT_TRUE(row->isready());
    EXPECT_TRUE(row->isnotify());
    EXPECT_EQ(row->lastcheck(), checked);
    EXPECT_EQ(uploadedFeeds().size(), 1);
}

// The row is stored before the feed is sent, so a refused feed does not take it back, and the
// dialog stays open for another try.
TEST_F(MissingDimensionDialog, AFailedSendKeepsTheRowAndTheDialog) {
    // Only one feed is set to end as FATAL, so the second OK below succeeds.
    fx.sandbox.endNextFeed(QStringLiteral("FATAL"), 1);
    const int result = run(product(), [&](OVMissingDimension& d) {
        d.cmdOK->click();
        // Still open; the alert comes once the OK action has returned.
        EXPECT_TRUE(d.isVisible());
        // The alert is not there yet when click() returns, so the test has to wait for it before
        // reading it.
        ASSERT_TRUE(waitFor([&] { return alerts.count() == 1; }));
        const AlertRequest shown = alerts.last();
        EXPECT_EQ(shown.message, "The marketplace did not accept the feed (FATAL)");
        EXPECT_EQ(shown.informative, "");
        EXPECT_EQ(shown.buttons, QStringList{"OK"});

        // OK again resends; the row is the same.
        d.cmdOK->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(rowCount(), 1);
    // Both the refused upload and the repeated one are counted, against a single stored row.
    EXPECT_EQ(uploadedFeeds().size(), 2);
}

// Cancel does not undo what an earlier OK stored: the result is Rejected, yet the row remains and
// is still waiting, so the loop can go on asking for it.
TEST_F(MissingDimensionDialog, CancelAfterAFailedSendLeavesTheStoredRow) {
    fx.sandbox.endNextFeed(QStringLiteral("FATAL"), 1);
    const int result = run(product(), [&](OVMissingDimension& d) {
        d.cmdOK->click();
        EXPECT_TRUE(d.isVisible());
        d.cmdCancel->click();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    MissingDimension* row = rowOf(QStringLiteral("B0NODIMS01"));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->isready());
}
