// Changing a workflow's contents over the real store and the sandbox: the
// window's rows, ticks, search and sort; the copy with its new quantities;
// the Create Workflow window in update mode; the packed boxes moved into the
// new pack groups and trimmed; and what a cancelled or failed update leaves.
#include "PackedBatchSupport.h"

#include "app/store/PersistentStore.h"
#include "inbound/FulfillmentInbound2024.h"
#include "sta/BatchContentUpdate.h"
#include "sta/OVStartNewBatch.h"
#include "sta/STAUtilities.h"
#include "sta/UpdateSTAContent.h"
#include "support/InsideWaits.h"
#include "support/StoreTableAway.h"
#include "support/TypeThrough.h"
#include "platform/Sound.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <map>

namespace statest {
namespace {


class UpdateContentTest : public PackedBatchTest {
protected:
    // An inbound plan in the sandbox for the old batch.
    QString sandboxPlan(const QString& name, const QStringList& skus) {
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        CreateInboundPlanRequest request;
        request.destinationMarketplaces = QStringList{kUS};
        request.name = name;
        AddressInput from;
        from.name = QStringLiteral("Pat Seller");
        from.addressLine1 = QStringLiteral("1 Main St");
        from.city = QStringLiteral("Springfield");
        from.stateOrProvinceCode = QStringLiteral("IL");
        from.postalCode = QStringLiteral("62701");
        from.countryCode = QStringLiteral("US");
        from.phoneNumber = QStringLiteral("5550100");
        request.sourceAddress = from;
        QList<ItemInput> items;
        for (const QString& sku : skus) {
            ItemInput item;
            item.msku = sku;
            item.quantity = 1;
            item.labelOwner = QStringLiteral("NONE");
            item.prepOwner = QStringLiteral("NONE");
            items << item;
        }
        request.items = items;
        const CreateInboundPlanResponse made = client.createInboundPlan(request);
        EXPECT_EQ(made.errorText(), QString());
        return made.inboundPlanId.value_or(QString());
    }
    QString planStatus(const QString& planId) {
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        for (const char* status : {"ACTIVE", "VOIDED"}) {
            for (const InboundPlan2026& p : client.listInboundPlans_paginationToken(QLatin1String(status), "").inboundPlans) {
                if (p.inboundPlanId == planId) return QLatin1String(status);
            }
        }
        return QStringLiteral("(not listed)");
    }

    // The old batch: ready, with its plan, its pack group "Pack group 1" and
    // the listing feed that points to it.
    void oldBatch(const std::vector<Line>& lines, bool withPlan = true) {
        QStringList skus;
        for (const Line& l : lines) skus << l.sku;
        addBatch(kOld, lines, QStringLiteral("Spring restock"));
        Batch* batch = batchOf(kOld);
        if (withPlan) {
            oldPlan = sandboxPlan(QStringLiteral("Spring restock"), skus);
            EXPECT_EQ(planStatus(oldPlan), QStringLiteral("ACTIVE"));
            batch->setInboundplanid(oldPlan);
        }
        batch->setIsready(true);
        auto* feed = ctx()->insertNewObject<Feed>();
        feed->setBatchid(feedId);
        feed->setStaid(kOld);
        save();
        addGroup(kOld, kOldGroup, QStringLiteral("Pack group 1"), 1, skus);
    }
    QString feedBatch() {
        return ctx()->fetchObjects<Feed>(Feed::fetchRequest().where(Predicate::equal("batchid", feedId))).value(0)->staid();
    }

    // Opens the window with the rows; `step` works on it while it is shown.
    void run(const QList<ShipmentItemPtr>& rows, const std::function<void(UpdateSTAContent&)>& step) {
        window = std::make_unique<UpdateSTAContent>();
        window->setRunLoopSlice([this](int ms) {
            clock->advance(std::chrono::milliseconds(ms));
            // As a wait of the program (drawn, input swallowed) where a test asks for it.
            if (realSlices) {
                Dispatch::pumpFor(0);
            } else {
                QCoreApplication::processEvents();
            }
        });
        window->set_staid(kOld);
        window->setAllproducts(rows);
        modal.then([&](QDialog& d) { step(static_cast<UpdateSTAContent&>(d)); });
        for (ScriptedModal::Step& s : m_later) modal.then(std::move(s));
        m_later.clear();
        Modal::run(*window);
    }
    // A step for a window that the one run next opens (queued after its own).
    void later(ScriptedModal::Step step) { m_later.push_back(std::move(step)); }
    // Message windows closed with OK.
    void laterMessages(int count) {
        for (int i = 0; i < count; ++i) {
            later([this](QDialog& dialog) {
                if (auto* message = qobject_cast<OVMessage*>(&dialog)) {
                    messages << message->msg();
                    message->cmdOKClicked();
                }
            });
        }
    }
    // The Create Workflow window in update mode: shown, its first packing
    // option (every SKU in one pack group) confirmed, or cancelled.
    void workflowStep(bool confirm = true) {
        later([this, confirm](QDialog& d) {
            auto* w = qobject_cast<OVStartNewBatch*>(&d);
            ASSERT_TRUE(w);
            workflowBatch = w->_staid();
            workflowOldPlan = w->oldShippingPlanId();
            workflowWasUpdate = w->isUpdateSTA();
            // What the store holds when the window starts: the copy saved, the feed not yet moved.
            feedAtWorkflow = feedBatch();
            linesAtWorkflow.clear();
            for (BatchDetails* l : linesOf(workflowBatch)) linesAtWorkflow[l->sku()] = l->qty();
            if (!confirm) {
                w->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
                return;
            }
            w->windowDidBecomeMain();
            if (w->isVisible()) {
                w->findChild<QComboBox*>(QStringLiteral("cboPackOptions"))->setCurrentIndex(0);
                w->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
            }
        });
    }
    // Reset Workflow on the old batch's one row; the Create Workflow window
    // that follows runs its first showing and is then cancelled (its copy's
    // plan id, as it stood then, into `copyPlan`); up to `messageWindows`
    // message windows on the way are closed with OK.
    void resetThroughAWorkflowThatIsCancelled(QString& copyPlan, int messageWindows = 4) {
        later([&](QDialog& d) {
            auto* w = qobject_cast<OVStartNewBatch*>(&d);
            ASSERT_TRUE(w);
            workflowBatch = w->_staid();
            w->windowDidBecomeMain();
            copyPlan = STAUtilities::getSTAInboundPlanId(workflowBatch);
            if (w->isVisible()) w->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
        });
        laterMessages(messageWindows);
        run({groupRow("pgOld1", "Pack group 1"), itemRow("pgOld1", kBook, "Birds", 9, 0)}, [&](UpdateSTAContent& w) {
            w.findChild<QPushButton*>("cmdResetWorkflow")->click();
        });
    }
    // The old batch with its plan; a minute later a reset whose copy's plan
    // is made while its answer is lost (the plan listed `seconds` later), and
    // the copy's window, which finds no plan, is cancelled. Answers the plan made.
    QString resetWhoseReplyIsLost(int seconds) {
        oldBatch({Line(kBook, 9, true, "Birds", "NONE", "NONE")});
        clock->advance(std::chrono::seconds(60));
        const QStringList before = sb.inboundPlanIds();
        sb.loseNextInboundPlanReply(seconds);
        QString copyPlan = QStringLiteral("(not read)");
        resetThroughAWorkflowThatIsCancelled(copyPlan, 0);
        EXPECT_TRUE(copyPlan.isEmpty());
        EXPECT_EQ(batches().size(), 1);  // the copy is gone
        return madeSince(before);
    }
    // The table's model and the window's controls.
    QAbstractItemModel* model(UpdateSTAContent& w) { return w.findChild<QTableView*>("tbProduct")->model(); }
    int row(UpdateSTAContent& w, const QString& groupId, const QString& sku) {
        const auto& shown = w.filteredProducts();
        for (int i = 0; i < shown.size(); ++i) {
            if (!shown[i]->isgrouprow && shown[i]->ShipmentId == groupId && shown[i]->SKU == sku) return i;
        }
        ADD_FAILURE() << sku.toStdString();
        return -1;
    }
    int column(const char* id) { return int(UpdateSTAContent::columnIdentifiers().indexOf(QLatin1String(id))); }
    bool tick(UpdateSTAContent& w, int r, bool on = true) {
        QAbstractItemModel* m = model(w);
        return m->setData(m->index(r, column("select")), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    bool enter(UpdateSTAContent& w, int r, const QString& text) {
        QAbstractItemModel* m = model(w);
        return m->setData(m->index(r, column("newqty")), text, Qt::EditRole);
    }
    static QStringList shownSkus(const UpdateSTAContent& w) {
        QStringList out;
        for (const ShipmentItemPtr& r : w.filteredProducts()) out << (r->isgrouprow ? QStringLiteral("[") + r->Name + "]" : r->SKU);
        return out;
    }
    // What the store holds of the batch the feed points to.
    std::map<QString, qint64> linesOfFeedBatch() {
        std::map<QString, qint64> out;
        for (BatchDetails* l : linesOf(feedBatch())) out[l->sku()] = l->qty();
        return out;
    }
    QList<Batch*> batches() { return ctx()->fetchObjects<Batch>(Batch::fetchRequest()); }
    static QList<ShipmentItemPtr> rowsOf(std::initializer_list<ShipmentItemPtr> rows) { return rows; }

    std::unique_ptr<UpdateSTAContent> window;
    QString kOld = QStringLiteral("OLD");
    QString kOldGroup = QStringLiteral("pgOld1");
    QString feedId = QStringLiteral("50012000077");
    QString oldPlan;
    QString workflowBatch;
    QString workflowOldPlan;
    bool workflowWasUpdate = false;
    QString feedAtWorkflow;
    std::map<QString, qint64> linesAtWorkflow;
    std::vector<ScriptedModal::Step> m_later;
    bool realSlices = false;
};

// ---------------------------------------------------------------- the window

TEST_F(UpdateContentTest, OpensTitledWithGroupRowsAndSkusSortedBySkuWithinTheirGroup) {
    Settings::shared().setValue(QStringLiteral("STAHelpEditQuantitiesURL"), QStringLiteral("https://help.example.test/edit-qty"));
    addBatch(kOld, {Line(kBook, 4)}, QStringLiteral("Spring restock"));
    const QList<ShipmentItemPtr> rows = {
        groupRow("pgA", "Pack group 1"), itemRow("pgA", kTv, "Television", 2, 0), itemRow("pgA", kBook, "Birds", 4, 1),
        groupRow("pgB", "Pack group 2"), itemRow("pgB", kSpeaker, "Speaker", 3, 0),
        itemRow("pgZ", kLantern, "Lantern", 1, 0),  // no group row: not shown
    };
    run(rows, [&](UpdateSTAContent& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Update STA: Spring restock"));
        EXPECT_EQ(shownSkus(w), QStringList({"[Pack group 1]", kBook, kTv, "[Pack group 2]", kSpeaker}));
        EXPECT_TRUE(w.findChild<QPushButton*>("cmdConfirm")->isEnabled());
        EXPECT_FALSE(w.findChild<QWidget*>("boxInprogress")->isVisible());
        QTableView* table = w.findChild<QTableView*>("tbProduct");
        EXPECT_EQ(table->columnSpan(0, 0), UpdateSTAContent::columnIdentifiers().size());
        EXPECT_EQ(table->rowHeight(1), 20);
        EXPECT_EQ(model(w)->data(model(w)->index(0, 0)).toString(), QStringLiteral("Pack group 1"));
        EXPECT_EQ(model(w)->data(model(w)->index(1, column("remaining"))).toLongLong(), 3);
        EXPECT_TRUE(model(w)->data(model(w)->index(0, 0), Qt::FontRole).value<QFont>().bold());
        EXPECT_EQ(w.selectedAction(), -1);
        QLabel* help = w.findChild<QLabel*>("lblWatch");
        EXPECT_EQ(help->property("linkAddress").toString(), QStringLiteral("https://help.example.test/edit-qty"));
        EXPECT_TRUE(help->text().contains(QStringLiteral(">here.</a>")));
        w.findChild<QPushButton*>("cmdClose")->click();
    });
    EXPECT_EQ(window->selectedAction(), -1);
}

TEST_F(UpdateContentTest, TickingSetsANewQuantityOfZeroAndOnlyATickedRowTakesOneAndNeverANegativeOne) {
    addBatch(kOld, {Line(kBook, 4)});
    const QList<ShipmentItemPtr> rows = {groupRow("pgA", "Pack group 1"), itemRow("pgA", kBook, "Birds", 4, 1)};
    run(rows, [&](UpdateSTAContent& w) {
        const int r = row(w, "pgA", kBook);
        const QModelIndex cell = model(w)->index(r, column("newqty"));
        EXPECT_FALSE(model(w)->flags(cell).testFlag(Qt::ItemIsEditable));
        EXPECT_FALSE(enter(w, r, "5"));
        EXPECT_FALSE(rows[1]->newqty.has_value());

        ASSERT_TRUE(tick(w, r));
        EXPECT_EQ(rows[1]->selected, std::optional<bool>(true));
        EXPECT_EQ(rows[1]->newqty, std::optional<qint64>(0));
        EXPECT_TRUE(model(w)->flags(cell).testFlag(Qt::ItemIsEditable));
        EXPECT_EQ(model(w)->data(model(w)->index(r, column("sku")), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));

        const std::vector<std::pair<QString, std::optional<qint64>>> entries = {
            {"7", 7}, {"  12 boxes", std::nullopt}, {"abc", std::nullopt}, {" 3 ", 3}, {"-2", std::nullopt},
            {"", std::nullopt}, {"0", 0}};
        qint64 expected = 0;
        for (const auto& [text, value] : entries) {
            SCOPED_TRACE(text.toStdString());
            EXPECT_EQ(enter(w, r, text), value.has_value());
            if (value) expected = *value;
            EXPECT_EQ(rows[1]->newqty, std::optional<qint64>(expected));  // a refused entry keeps the value
        }

        ASSERT_TRUE(tick(w, r, false));
        EXPECT_EQ(rows[1]->selected, std::optional<bool>(false));
        EXPECT_FALSE(rows[1]->newqty.has_value());
        w.findChild<QPushButton*>("cmdClose")->click();
    });
}

// A count typed into the New Qty cell is read by the count reader within
// the line's room (the largest count less the units scanned): a scanned
// code, a longer one or a number with letters is refused with its reason
// and the cell keeps its value; nothing reaches the copy's lines.
TEST_F(UpdateContentTest, TheNewQuantityTypedInItsCellIsACountWithinTheLinesRoom) {
    addBatch(kOld, {Line(kBook, 4)});
    const QList<ShipmentItemPtr> rows = {groupRow("pgA", "Pack group 1"), itemRow("pgA", kBook, "Birds", 4, 1)};
    const struct {
        const char* typed;
        std::optional<qint64> taken;
        const char* reason;
    } cases[] = {
        {"9780306406157123", std::nullopt, "The quantity cannot be more than 2147483646"},
        {"1234567890123456789", std::nullopt, "The quantity cannot be more than 2147483646"},
        {"12345678901234567890123", std::nullopt, "The quantity cannot be more than 2147483646"},
        {"2147483647", std::nullopt, "The quantity cannot be more than 2147483646"},
        {"12abc", std::nullopt, "The quantity must be a whole number"},
        {"2147483646", 2147483646, nullptr},
        {"6", 6, nullptr},
    };
    run(rows, [&](UpdateSTAContent& w) {
        const int r = row(w, "pgA", kBook);
        ASSERT_TRUE(tick(w, r));
        QTableView* table = w.findChild<QTableView*>("tbProduct");
        const QModelIndex cell = model(w)->index(r, column("newqty"));
        qint64 kept = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            const size_t before = alerts.count();
            // Typed into the cell's editor, ended with Return.
            InsideWaits::letDeletionsRun();  // the last cell's editor is gone
            table->setCurrentIndex(cell);
            table->edit(cell);
            QLineEdit* editor = nullptr;
            for (QLineEdit* shown : table->viewport()->findChildren<QLineEdit*>()) {
                if (shown->isVisible()) editor = shown;
            }
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            QTest::keyClicks(editor, QLatin1String(c.typed));
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            if (c.taken) kept = *c.taken;
            EXPECT_EQ(rows[1]->newqty, std::optional<qint64>(kept));
            if (c.reason) {
                ASSERT_EQ(alerts.count(), before + 1);
                EXPECT_EQ(alerts.last().message, QLatin1String(c.reason));
                EXPECT_EQ(alerts.last().windowTitle, "Invalid");
            } else {
                EXPECT_EQ(alerts.count(), before);
            }
        }
        w.findChild<QPushButton*>("cmdClose")->click();
    });
}

TEST_F(UpdateContentTest, SearchKeepsGroupRowsAndTheOrderHandedInAndASortDropsIt) {
    addBatch(kOld, {Line(kBook, 4)});
    const QList<ShipmentItemPtr> rows = {
        groupRow("pgA", "Pack group 1"), itemRow("pgA", kTv, "Television 32", 2, 0), itemRow("pgA", kBook, "Birds", 4, 1),
        groupRow("pgB", "Pack group 2"), itemRow("pgB", kSpeaker, "Black Speaker", 3, 0),
        itemRow("pgB", kCollectible, "Birds, collector's edition", 1, 0)};
    run(rows, [&](UpdateSTAContent& w) {
        auto* search = w.findChild<QLineEdit*>("txtSearch");
        const std::vector<std::pair<QString, QStringList>> steps = {
            {"  BIRDS\n", {"[Pack group 1]", kBook, "[Pack group 2]", kCollectible}},
            {"sbx-tv", {"[Pack group 1]", kTv, "[Pack group 2]"}},
            {"nothing like it", {"[Pack group 1]", "[Pack group 2]"}},
            // Cleared: every row in the order handed in.
            {"", {"[Pack group 1]", kTv, kBook, "[Pack group 2]", kSpeaker, kCollectible}},
        };
        for (const auto& [text, expected] : steps) {
            SCOPED_TRACE(text.toStdString());
            search->setText(text);
            EXPECT_EQ(shownSkus(w), expected);
        }
        // A sort by quantity, highest first, drops the search and keeps the groups.
        search->setText("birds");
        model(w)->sort(column("qty"), Qt::DescendingOrder);
        EXPECT_EQ(search->text(), QString());
        EXPECT_EQ(shownSkus(w), QStringList({"[Pack group 1]", kBook, kTv, "[Pack group 2]", kSpeaker, kCollectible}));
        model(w)->sort(column("name"), Qt::AscendingOrder);
        EXPECT_EQ(shownSkus(w), QStringList({"[Pack group 1]", kBook, kTv, "[Pack group 2]", kCollectible, kSpeaker}));
        w.findChild<QPushButton*>("cmdClose")->click();
    });
}

// A code scanned into the search field ends with Return: it filters the
// rows and presses no button. A code begun while the window is busy is
// dropped whole, its rest never filtering by a fragment, with the not-found
// sound once; the next code is taken whole.
TEST_F(UpdateContentTest, AScannedCodeFiltersAndPressesNoButtonAndOneBegunWhileBusyIsDroppedWhole) {
    addBatch(kOld, {Line(kBook, 4)});
    RecordingSoundPlayer sounds;
    const QList<ShipmentItemPtr> rows = {groupRow("pgA", "Pack group 1"), itemRow("pgA", kTv, "Television 32", 2, 0),
                                         itemRow("pgA", kBook, "Birds", 4, 1)};
    run(rows, [&](UpdateSTAContent& w) {
        QApplication::setActiveWindow(&w);
        auto* search = w.findChild<QLineEdit*>("txtSearch");
        search->setFocus();
        QWindow* handle = w.windowHandle();
        const size_t before = alerts.count();
        typeStamped(handle, kBook + QLatin1Char('\r'), 100000);
        EXPECT_EQ(search->text(), kBook);
        EXPECT_EQ(shownSkus(w), QStringList({"[Pack group 1]", kBook}));
        EXPECT_EQ(alerts.count(), before) << "Return pressed a button";
        EXPECT_TRUE(w.isVisible());

        // Begun while busy (the field locked), ended once the window is free.
        search->clear();
        w.doControlStatus_title(true, QStringLiteral("Transfer Box Contents..."));
        const quint64 next = typeStamped(handle, QStringLiteral("SBX-T"), 200000);
        w.doControlStatus_title(false, QString());
        search->setFocus();
        typeStamped(handle, QStringLiteral("V-32\r"), next);
        EXPECT_EQ(search->text(), QString());
        EXPECT_EQ(shownSkus(w).size(), 3);
        EXPECT_EQ(sounds.played().count(QStringLiteral("notfound")), 1);
        EXPECT_EQ(alerts.count(), before);
        EXPECT_TRUE(w.isVisible());
        // Scanned again, the code is taken whole.
        typeStamped(handle, kTv + QLatin1Char('\r'), 300000);
        EXPECT_EQ(search->text(), kTv);
        EXPECT_EQ(shownSkus(w), QStringList({"[Pack group 1]", kTv}));
        w.findChild<QPushButton*>("cmdClose")->click();
    });
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(UpdateContentTest, ConfirmWithoutATickedRowIsRefusedAndOnlyGroupRowsDisableIt) {
    addBatch(kOld, {Line(kBook, 4)});
    run({groupRow("pgA", "Pack group 1"), itemRow("pgA", kBook, "Birds", 4, 1)}, [&](UpdateSTAContent& w) {
        w.findChild<QPushButton*>("cmdConfirm")->click();
        EXPECT_TRUE(w.isVisible());
        w.findChild<QPushButton*>("cmdClose")->click();
    });
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, QStringLiteral("Please select SKUS you want to change"));
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Invalid"));

    run({groupRow("pgA", "Pack group 1")}, [&](UpdateSTAContent& w) {
        EXPECT_FALSE(w.findChild<QPushButton*>("cmdConfirm")->isEnabled());
        EXPECT_TRUE(w.findChild<QPushButton*>("cmdResetWorkflow")->isEnabled());
        w.close();  // the title bar's close is Close
    });
    EXPECT_EQ(window->selectedAction(), -1);
    EXPECT_EQ(batches().size(), 1);
}

TEST_F(UpdateContentTest, TheBusyStateLocksEverythingButTheResetButton) {
    addBatch(kOld, {Line(kBook, 4)});
    run({groupRow("pgA", "Pack group 1"), itemRow("pgA", kBook, "Birds", 4, 1)}, [&](UpdateSTAContent& w) {
        auto disabled = [&] {
            QStringList off;
            for (const char* name : {"cmdConfirm", "cmdClose", "txtSearch", "tbProduct", "cmdResetWorkflow"}) {
                if (!w.findChild<QWidget*>(QLatin1String(name))->isEnabled()) off << QLatin1String(name);
            }
            return off;
        };
        w.doControlStatus_title(true, QStringLiteral("Transfer Box Contents..."));
        EXPECT_EQ(disabled(), QStringList({"cmdConfirm", "cmdClose", "txtSearch", "tbProduct"}));
        EXPECT_TRUE(w.findChild<QWidget*>("boxInprogress")->isVisible());
        EXPECT_EQ(w.findChild<QLabel*>("lblCurrentProcessStatus")->text(), QStringLiteral("Transfer Box Contents..."));
        w.close();  // refused while busy
        EXPECT_TRUE(w.isVisible());
        w.doControlStatus_title(false, QString());
        EXPECT_EQ(disabled(), QStringList());
        EXPECT_FALSE(w.findChild<QWidget*>("boxInprogress")->isVisible());
        w.close();
    });
    EXPECT_EQ(window->selectedAction(), -1);
}

TEST_F(UpdateContentTest, NoToTheQuestionChangesNothing) {
    oldBatch({Line(kBook, 4, true, "Birds", "NONE", "NONE")}, false);
    alerts.answer(1001);
    run({groupRow("pgOld1", "Pack group 1"), itemRow("pgOld1", kBook, "Birds", 4, 1)}, [&](UpdateSTAContent& w) {
        tick(w, 1);
        w.findChild<QPushButton*>("cmdConfirm")->click();
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(w.isBusy());
        w.findChild<QPushButton*>("cmdClose")->click();
    });
    EXPECT_EQ(alerts.last().message, QStringLiteral("Are you sure that you want to apply these changes to the STA: Spring restock"));
    EXPECT_EQ(batches().size(), 1);
    EXPECT_EQ(feedBatch(), kOld);
}

// ---------------------------------------------------------------- the update, end to end

TEST_F(UpdateContentTest, AnUpdateCopiesTheBatchRunsTheWorkflowAndMovesTheBoxesTrimmed) {
    struct Case {
        const char* what;
        QList<std::tuple<QString, qint64>> ticks;  // SKU and the new quantity entered
        std::map<QString, qint64> lines;            // the new batch's SKU lines
        QList<std::tuple<qint64, QString, qint64>> scanned;  // box, SKU, units in the new pack group
    };
    const std::vector<Case> cases = {
        {"4 scanned and 2 more give 6", {{kBook, 2}}, {{kBook, 6}, {kTv, 3}},
         {{1, kBook, 3}, {2, kBook, 1}, {1, kTv, 2}}},
        {"nothing scanned and 0 more remove the SKU, its units leave the boxes", {{kTv, 0}}, {{kBook, 9}},
         {{1, kBook, 3}, {2, kBook, 1}}},
        {"reset: no tick keeps the quantities", {}, {{kBook, 9}, {kTv, 3}}, {{1, kBook, 3}, {2, kBook, 1}, {1, kTv, 2}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        kOld = QStringLiteral("OLD%1").arg(n);
        kOldGroup = QStringLiteral("pgOld%1").arg(n);
        feedId = QStringLiteral("5001200007%1").arg(n);
        oldBatch({Line(kBook, 9, true, "Birds", "NONE", "NONE"), Line(kTv, 3, true, "Television", "NONE", "NONE")});
        addBox(kOldGroup, 1);
        addBox(kOldGroup, 2);
        addScanned(kOld, kOldGroup, 1, kBook, 3);
        addScanned(kOld, kOldGroup, 2, kBook, 1);
        addScanned(kOld, kOldGroup, 1, kTv, 2);
        // The TV's two scanned units count as scanned only for the case that removes it.
        const qint64 tvScanned = c.lines.count(kTv) ? 2 : 0;
        const QList<ShipmentItemPtr> rows = {groupRow(kOldGroup, "Pack group 1"),
                                             itemRow(kOldGroup, kBook, "Birds", 9, 4),
                                             itemRow(kOldGroup, kTv, "Television", 3, tvScanned)};
        workflowStep();
        run(rows, [&](UpdateSTAContent& w) {
            for (const auto& [sku, qty] : c.ticks) {
                const int r = row(w, kOldGroup, sku);
                tick(w, r);
                enter(w, r, QString::number(qty));
            }
            w.findChild<QPushButton*>(c.ticks.isEmpty() ? "cmdResetWorkflow" : "cmdConfirm")->click();
        });
        EXPECT_EQ(window->selectedAction(), 1) << alertTexts().join(" | ").toStdString();
        EXPECT_TRUE(workflowWasUpdate);
        EXPECT_EQ(workflowOldPlan, oldPlan);
        const QString copy = feedBatch();
        EXPECT_NE(copy, kOld);
        EXPECT_EQ(workflowBatch, copy);
        EXPECT_EQ(feedAtWorkflow, kOld);
        EXPECT_EQ(linesAtWorkflow, c.lines);
        EXPECT_EQ(linesOfFeedBatch(), c.lines);
        Batch* batch = batchOf(copy);
        ASSERT_TRUE(batch);
        EXPECT_EQ(batch->name(), QStringLiteral("Spring restock"));
        EXPECT_EQ(batch->skus(), qint64(c.lines.size()));
        qint64 units = 0;
        for (const auto& [sku, qty] : c.lines) units += qty;
        EXPECT_EQ(batch->qty(), units);
        EXPECT_TRUE(STAUtilities::isBatchReady(copy));
        EXPECT_EQ(planStatus(oldPlan), QStringLiteral("VOIDED"));
        EXPECT_EQ(planStatus(batch->inboundplanid()), QStringLiteral("ACTIVE"));

        const QList<PackingGroups*> groups = groupsOf(copy);
        ASSERT_EQ(groups.size(), 1);
        EXPECT_EQ(groups[0]->groupname(), QStringLiteral("Pack group 1"));
        const QString newGroup = groups[0]->packinggroupid();
        QList<std::tuple<qint64, QString, qint64>> moved;
        for (BoxContent* s : scannedOf(newGroup)) moved << std::tuple{s->box(), s->sku(), s->qty()};
        EXPECT_EQ(moved, c.scanned);
        EXPECT_TRUE(scannedOf(kOldGroup).isEmpty());
        EXPECT_EQ(boxesOf(newGroup).size(), 2);
        EXPECT_TRUE(boxesOf(kOldGroup).isEmpty());
        // The old batch stays as it was.
        EXPECT_EQ(linesOf(kOld).size(), 2u);
        EXPECT_EQ(groupsOf(kOld).size(), 1);
    }
}

TEST_F(UpdateContentTest, ACancelledWorkflowKeepsTheFeedOnTheOldBatchAndRemovesTheCopy) {
    oldBatch({Line(kBook, 9, true, "Birds", "NONE", "NONE")});
    addBox("pgOld1", 1);
    addScanned(kOld, "pgOld1", 1, kBook, 3);
    workflowStep(false);
    run({groupRow("pgOld1", "Pack group 1"), itemRow("pgOld1", kBook, "Birds", 9, 3)}, [&](UpdateSTAContent& w) {
        tick(w, 1);
        enter(w, 1, "1");
        w.findChild<QPushButton*>("cmdConfirm")->click();
    });
    EXPECT_EQ(window->selectedAction(), -1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(feedBatch(), kOld);
    ASSERT_EQ(batches().size(), 1);
    EXPECT_EQ(batches()[0]->batchid(), kOld);
    EXPECT_TRUE(linesOf(workflowBatch).isEmpty());
    EXPECT_EQ(scannedOf("pgOld1").size(), 1);
    EXPECT_EQ(boxesOf("pgOld1").size(), 1);
    EXPECT_EQ(planStatus(oldPlan), QStringLiteral("ACTIVE"));
}

TEST_F(UpdateContentTest, ClosedInThePauseAfterYesTheUpdateGoesThroughAndTheWindowEndsWithIt) {
    oldBatch({Line(kBook, 9, true, "Birds", "NONE", "NONE")});
    addBox("pgOld1", 1);
    addScanned(kOld, "pgOld1", 1, kBook, 3);
    workflowStep();
    realSlices = true;
    InsideWaits inside;
    bool closedInThePause = false;
    run({groupRow("pgOld1", "Pack group 1"), itemRow("pgOld1", kBook, "Birds", 9, 3)}, [&](UpdateSTAContent& w) {
        tick(w, 1);
        enter(w, 1, "1");
        // The first wait after the seller's yes is the pause before the update.
        inside.at(InsideWaits::Kind::Wait, 1, [&] {
            InsideWaits::titleBarClose(&w);
            InsideWaits::letEventsRun();
            closedInThePause = !w.isVisible();
        });
        w.findChild<QPushButton*>("cmdConfirm")->click();
        InsideWaits::letEventsRun();
    });
    EXPECT_FALSE(closedInThePause);
    EXPECT_EQ(window->selectedAction(), 1) << alertTexts().join(" | ").toStdString();
    EXPECT_NE(feedBatch(), kOld);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(UpdateContentTest, AWorkflowThatFailsAfterItsPlanWasMadeCancelsThatPlan) {
    oldBatch({Line(kBook, 9, true, "Birds", "NONE", "NONE")});
    // The new plan is made, then generating its packing options fails.
    sb.scriptInboundOperation(QStringLiteral("generatePackingOptions"),
                              Sandbox::InboundOperationScript::after(0, QStringLiteral("FAILED")));
    QString copyPlan;
    resetThroughAWorkflowThatIsCancelled(copyPlan);
    EXPECT_EQ(alerts.shown().front().request.message, QStringLiteral("Are you sure that you want to reset STA: Spring restock"));
    ASSERT_FALSE(copyPlan.isEmpty());
    EXPECT_EQ(planStatus(copyPlan), QStringLiteral("VOIDED"));
    EXPECT_EQ(planStatus(oldPlan), QStringLiteral("ACTIVE"));
    EXPECT_EQ(feedBatch(), kOld);
    EXPECT_EQ(batches().size(), 1);
    EXPECT_TRUE(groupsOf(workflowBatch).isEmpty());
    EXPECT_EQ(window->selectedAction(), -1);
}

TEST_F(UpdateContentTest, AnUpdateWhoseCreateIsRefusedLeavesTheLivePlanOfTheSameNameAlone) {
    oldBatch({Line(kBook, 9, true, "Birds", "NONE", "NONE")});
    // A minute after the old plan was made, the copy's create is refused.
    clock->advance(std::chrono::seconds(60));
    sb.answerNext(1, 400, R"({"errors":[{"code":"InvalidInput","message":"The request is not valid"}]})", kPlansPath);
    QString copyPlan = QStringLiteral("(not read)");
    resetThroughAWorkflowThatIsCancelled(copyPlan);
    EXPECT_TRUE(alerts.anyMessageContains(QStringLiteral("The request is not valid")));
    EXPECT_TRUE(copyPlan.isEmpty()) << copyPlan.toStdString();
    EXPECT_EQ(planStatus(oldPlan), QStringLiteral("ACTIVE"));
    EXPECT_EQ(STAUtilities::getSTAInboundPlanId(kOld), oldPlan);
    EXPECT_EQ(feedBatch(), kOld);
    EXPECT_EQ(batches().size(), 1);
}

TEST_F(UpdateContentTest, AChangeWhoseReplyWasLostHasItsPlanFoundByTheNextChangeOfTheWorkflow) {
    // Listed 45 s after the send: after the search of the copy's window.
    const QString lost = resetWhoseReplyIsLost(45);
    EXPECT_TRUE(markedOnDisk(kOld));

    // 20 s later the seller resets again and goes through: the new copy finds
    // the plan first and cancels it before its own.
    clock->advance(std::chrono::seconds(20));
    workflowStep();
    run({groupRow("pgOld1", "Pack group 1"), itemRow("pgOld1", kBook, "Birds", 9, 0)}, [&](UpdateSTAContent& w) {
        w.findChild<QPushButton*>("cmdResetWorkflow")->click();
    });
    EXPECT_EQ(window->selectedAction(), 1) << alertTexts().join(" | ").toStdString();
    EXPECT_EQ(planStatus(lost), QStringLiteral("VOIDED"));
    EXPECT_EQ(planStatus(oldPlan), QStringLiteral("VOIDED"));
    EXPECT_EQ(activePlansNamed(QStringLiteral("Spring restock")),
              QStringList{STAUtilities::getSTAInboundPlanId(workflowBatch)});
    EXPECT_FALSE(markedOnDisk(kOld));
}

TEST_F(UpdateContentTest, AChangeNotTriedAgainHasTheLatePlanOfItsLostReplyCancelledOnceListed) {
    const QString lost = resetWhoseReplyIsLost(120);

    // No batch holds the plan and nobody changes the workflow again: once
    // listed, it is cancelled in the background and the seller told.
    letTheWatchLook([&] { return planStatus(lost) == QLatin1String("VOIDED"); });
    EXPECT_EQ(planStatus(lost), QStringLiteral("VOIDED"));
    EXPECT_EQ(planStatus(oldPlan), QStringLiteral("ACTIVE"));
    EXPECT_EQ(STAUtilities::getSTAInboundPlanId(kOld), oldPlan);
    EXPECT_TRUE(waitFor([&] {
        return alerts.anyMessageContains(LostPlanWatch::cancelledText(lost, QStringLiteral("Spring restock")));
    }));
    EXPECT_FALSE(markedOnDisk(kOld));
}

// ---------------------------------------------------------------- moving the boxes

class TransferTest : public UpdateContentTest {
protected:
    // A new batch with its lines and pack groups, as the Create Workflow window stores them.
    void newBatch(const std::vector<Line>& lines, const QList<std::pair<QString, QString>>& groups) {
        addBatch(QStringLiteral("NEW"), lines);
        qint64 ord = 0;
        for (const auto& [id, name] : groups) addGroup(QStringLiteral("NEW"), id, name, ++ord, {});
    }
    bool transfer() {
        FakeHost fake;
        return BatchContentUpdate(fake, kOld).transferBoxes(QStringLiteral("NEW"));
    }
    QList<std::tuple<qint64, QString, qint64>> contents(const QString& groupId) {
        QList<std::tuple<qint64, QString, qint64>> out;
        for (BoxContent* s : scannedOf(groupId)) out << std::tuple{s->box(), s->sku(), s->qty()};
        return out;
    }
};

TEST_F(TransferTest, BoxesFollowTheirGroupNameAndAreTrimmedInStoreOrder) {
    addBatch(kOld, {Line(kBook, 9), Line(kTv, 3), Line(kSpeaker, 2)});
    addGroup(kOld, "pgO1", "Pack group 1", 1, {kBook, kTv});
    addGroup(kOld, "pgO2", "Pack group 2", 2, {kSpeaker});
    addGroup(kOld, "pgO3", "Pack group 3", 3, {kLantern});
    addBox("pgO1", 1);
    addBox("pgO1", 2);
    addBox("pgO2", 1);
    addBox("pgO3", 1);
    addScanned(kOld, "pgO1", 1, kBook, 3);
    addScanned(kOld, "pgO1", 2, kBook, 3);
    addScanned(kOld, "pgO1", 2, kTv, 1);
    addScanned(kOld, "pgO2", 1, kSpeaker, 2);
    // Pack group 3 has a box but nothing scanned: it stays.
    // The new plan: the book now 2 units, the speaker gone, no group named "Pack group 2".
    newBatch({Line(kBook, 2), Line(kTv, 3)}, {{"pgN1", "Pack group 1"}, {"pgN3", "Pack group 3"}});

    EXPECT_TRUE(transfer());
    // 3 and 3 of the book trimmed to 2: the first line gone, the second keeps 2.
    EXPECT_EQ(contents("pgN1"), (QList<std::tuple<qint64, QString, qint64>>{{2, kBook, 2}, {2, kTv, 1}}));
    EXPECT_EQ(boxesOf("pgN1").size(), 2);
    EXPECT_TRUE(contents("pgO1").isEmpty());
    // No pack group of that name: the boxes and lines stay where they are.
    EXPECT_EQ(contents("pgO2"), (QList<std::tuple<qint64, QString, qint64>>{{1, kSpeaker, 2}}));
    EXPECT_EQ(boxesOf("pgO2").size(), 1);
    EXPECT_EQ(boxesOf("pgO3").size(), 1);
    EXPECT_TRUE(boxesOf("pgN3").isEmpty());
    EXPECT_FALSE(ctx()->hasChanges());
}

TEST_F(TransferTest, LinesOfASkuTheNewBatchNoLongerHasLeaveTheMovedBoxes) {
    addBatch(kOld, {Line(kBook, 4), Line(kTv, 2)});
    addGroup(kOld, "pgO1", "Pack group 1", 1, {kBook, kTv});
    addBox("pgO1", 1);
    addScanned(kOld, "pgO1", 1, kBook, 4);
    addScanned(kOld, "pgO1", 1, kTv, 2);
    newBatch({Line(kBook, 4)}, {{"pgN1", "Pack group 1"}});
    EXPECT_TRUE(transfer());
    EXPECT_EQ(contents("pgN1"), (QList<std::tuple<qint64, QString, qint64>>{{1, kBook, 4}}));
}

TEST_F(TransferTest, AFailedSaveTakesBackOnlyItsOwnChanges) {
    addBatch(kOld, {Line(kBook, 4)});
    addGroup(kOld, "pgO1", "Pack group 1", 1, {kBook});
    addBox("pgO1", 1);
    addScanned(kOld, "pgO1", 1, kBook, 4);
    newBatch({Line(kBook, 4)}, {{"pgN1", "Pack group 1"}});
    // Another window's change waits in the main context for its next save.
    auto* other = ctx()->insertNewObject<Category>();
    other->setName(QStringLiteral("Collectible"));
    AppDelegate::shared()->persistentStoreCoordinator()->failNextSaves(4, StoreError::kStoreTimeout);

    EXPECT_FALSE(transfer());
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_EQ(ctx()->insertedObjects(), QList<StoreObject*>{other});
    EXPECT_TRUE(ctx()->updatedObjects().isEmpty());
    EXPECT_EQ(contents("pgO1"), (QList<std::tuple<qint64, QString, qint64>>{{1, kBook, 4}}));
    EXPECT_EQ(boxesOf("pgO1").size(), 1);
    EXPECT_TRUE(contents("pgN1").isEmpty());
    save();
    EXPECT_EQ(ctx()->fetchObjects<Category>(Category::fetchRequest()).size(), 1);
}

TEST_F(UpdateContentTest, ACopyThatCannotBeSavedLeavesTheWindowOpenAndNothingStored) {
    oldBatch({Line(kBook, 9, true, "Birds", "NONE", "NONE")});
    auto* other = ctx()->insertNewObject<Category>();
    other->setName(QStringLiteral("Collectible"));
    AppDelegate::shared()->persistentStoreCoordinator()->failNextSaves(4, StoreError::kStoreTimeout);
    bool stayedOpen = false;
    run({groupRow("pgOld1", "Pack group 1"), itemRow("pgOld1", kBook, "Birds", 9, 0)}, [&](UpdateSTAContent& w) {
        w.findChild<QPushButton*>("cmdResetWorkflow")->click();
        stayedOpen = w.isVisible();
        EXPECT_FALSE(w.isBusy());
        w.findChild<QPushButton*>("cmdClose")->click();
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_EQ(window->selectedAction(), -1);
    EXPECT_EQ(ctx()->insertedObjects(), QList<StoreObject*>{other});
    EXPECT_EQ(batches().size(), 1);
    EXPECT_EQ(feedBatch(), kOld);
    EXPECT_TRUE(modal.opened().size() == 1);  // the Create Workflow window never opened
}

// A move whose reads fail stops whole (the store's error shown, nothing
// stored): groups or boxes read as none would leave the boxes behind with
// the old batch, and the new batch's lines read as none would delete every
// scanned line as if the batch no longer sent its SKUs.
TEST_F(TransferTest, AReadThatFailsStopsTheMoveAndKeepsEveryBox) {
    addBatch(kOld, {Line(kBook, 4), Line(kTv, 2)});
    addGroup(kOld, "pgO1", "Pack group 1", 1, {kBook, kTv});
    addBox("pgO1", 1);
    addScanned(kOld, "pgO1", 1, kBook, 4);
    addScanned(kOld, "pgO1", 1, kTv, 2);
    newBatch({Line(kBook, 4), Line(kTv, 2)}, {{"pgN1", "Pack group 1"}});
    const QList<std::tuple<qint64, QString, qint64>> scanned{{1, kBook, 4}, {1, kTv, 2}};
    for (const char* table : {"PackingGroups", "BoxContent", "Boxes", "BatchDetails"}) {
        SCOPED_TRACE(table);
        const size_t before = alerts.count();
        bool moved = true;
        {
            const StoreTableAway away{QString::fromLatin1(table)};
            moved = transfer();
        }
        EXPECT_FALSE(moved);
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        EXPECT_TRUE(alerts.last().message.contains(QLatin1String(table))) << alerts.last().message.toStdString();
        EXPECT_FALSE(ctx()->hasChanges());
        EXPECT_EQ(contents("pgO1"), scanned);
        EXPECT_EQ(boxesOf("pgO1").size(), 1);
        EXPECT_TRUE(contents("pgN1").isEmpty());
        EXPECT_TRUE(boxesOf("pgN1").isEmpty());
    }
    // Readable again, the move goes through.
    EXPECT_TRUE(transfer());
    EXPECT_EQ(contents("pgN1"), scanned);
    EXPECT_EQ(boxesOf("pgN1").size(), 1);
}

// The copy of an update whose old batch's lines cannot be read: the error is
// shown once, nothing is stored and the Create Workflow window never opens;
// the Update window stays for another try.
TEST_F(UpdateContentTest, ACopyWhoseLinesCannotBeReadIsShownAndNothingStored) {
    oldBatch({Line(kBook, 9, true, "Birds", "NONE", "NONE")});
    const qint64 lines = ctx()->count(BatchDetails::fetchRequest());
    size_t before = 0;
    bool stayedOpen = false;
    run({groupRow("pgOld1", "Pack group 1"), itemRow("pgOld1", kBook, "Birds", 9, 0)}, [&](UpdateSTAContent& w) {
        before = alerts.count();
        {
            const StoreTableAway away(QStringLiteral("BatchDetails"));
            w.findChild<QPushButton*>("cmdResetWorkflow")->click();
        }
        stayedOpen = w.isVisible();
        EXPECT_FALSE(w.isBusy());
        w.findChild<QPushButton*>("cmdClose")->click();
    });
    EXPECT_TRUE(stayedOpen);
    ASSERT_GE(alerts.count(), before + 1);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("BatchDetails"))) << alerts.last().message.toStdString();
    EXPECT_EQ(window->selectedAction(), -1);
    EXPECT_FALSE(ctx()->hasChanges());
    EXPECT_EQ(batches().size(), 1);
    EXPECT_EQ(ctx()->count(BatchDetails::fetchRequest()), lines);
    EXPECT_EQ(feedBatch(), kOld);
    EXPECT_TRUE(modal.opened().size() == 1);  // the Create Workflow window never opened
}

// A copy given up whose rows cannot all be read is kept whole (the store's
// error is shown): removed in part, its pack groups or lines would stay
// behind without their batch.
TEST_F(TransferTest, ACopyWhoseRowsCannotBeReadIsKeptWhole) {
    addBatch(kOld, {Line(kBook, 4)});
    newBatch({Line(kBook, 4)}, {{"pgN1", "Pack group 1"}});
    const auto count = [&](auto entity, const char* key, const char* value) {
        using E = std::remove_pointer_t<decltype(entity)>;
        return ctx()->count(E::fetchRequest().where(Predicate::equal(QLatin1String(key), QLatin1String(value))));
    };
    for (const char* table : {"PackingGroups", "PackingGroupDetails", "BatchDetails", "Batch"}) {
        SCOPED_TRACE(table);
        const size_t before = alerts.count();
        bool removed = true;
        {
            const StoreTableAway away{QString::fromLatin1(table)};
            FakeHost fake;
            removed = BatchContentUpdate(fake, kOld).discardCopy(QStringLiteral("NEW"));
        }
        EXPECT_FALSE(removed);
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        EXPECT_FALSE(ctx()->hasChanges());
        EXPECT_EQ(count(static_cast<Batch*>(nullptr), "batchid", "NEW"), 1);
        EXPECT_EQ(count(static_cast<BatchDetails*>(nullptr), "batchid", "NEW"), 1);
        EXPECT_EQ(count(static_cast<PackingGroups*>(nullptr), "batchid", "NEW"), 1);
    }
    // Readable again, the copy goes whole.
    FakeHost fake;
    EXPECT_TRUE(BatchContentUpdate(fake, kOld).discardCopy(QStringLiteral("NEW")));
    EXPECT_EQ(count(static_cast<Batch*>(nullptr), "batchid", "NEW"), 0);
    EXPECT_EQ(count(static_cast<BatchDetails*>(nullptr), "batchid", "NEW"), 0);
    EXPECT_EQ(count(static_cast<PackingGroups*>(nullptr), "batchid", "NEW"), 0);
}

TEST_F(TransferTest, NothingToMoveIsASuccessWithoutASave) {
    addBatch(kOld, {Line(kBook, 4)});
    addGroup(kOld, "pgO1", "Pack group 1", 1, {kBook});
    newBatch({Line(kBook, 4)}, {{"pgN1", "Pack group 1"}});
    EXPECT_TRUE(transfer());
    EXPECT_FALSE(ctx()->hasChanges());
}

}  // namespace
}  // namespace statest
