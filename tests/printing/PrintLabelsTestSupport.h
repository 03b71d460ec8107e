#pragma once
// What the Print Labels tests share: the sandbox with the seller's account
// connected for the selected marketplace, a test clock, the usage rows the
// clients wrote, and the Print Labels window driven by its controls' names.
#include "PrintTestSupport.h"

#include "app/Settings.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/FileDialogs.h"
#include "printing/PrintLabel.h"
#include "spapi/SPAPIUpgrade.h"
#include "support/SandboxFixture.h"
#include "support/TestMarketplace.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <memory>

namespace printlabelstest {

// The sandbox seller's account with a refresh token and an access token
// valid for an hour.
inline CredentialRef connectedAccount(Sandbox& sb) {
    auto c = std::make_shared<CredentialData>();
    c->sellerid = sb.sellerId();
    c->marketplaceid = kUS;
    c->refresh_token = sb.issueRefreshToken();
    c->access_token = sb.issueAccessToken(3600);
    c->totenExpireDateUTC = Clock::instance().now().addSecs(3600);
    return c;
}

// (apiname, error code) of every usage row, in the order written.
inline QList<QPair<QString, qint64>> usageRows(StoreContext* context) {
    QList<QPair<QString, qint64>> out;
    for (APIUsage* r : context->fetchObjects<APIUsage>(APIUsage::fetchRequest())) out.append({r->apiname(), r->errorcode()});
    return out;
}

class SandboxPrintTest : public printtest::PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        clock = &fx.useTestClock();
        fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
        ASSERT_TRUE(SPAPIUpgrade::Save(connectedAccount(sb)));
    }
    // The pauses the process clock was asked for, in ms.
    std::vector<qint64> sleepsMs() const {
        std::vector<qint64> out;
        for (auto d : clock->sleeps()) out.push_back(d.count());
        return out;
    }

    SandboxFixture fx;
    Sandbox& sb = fx.sandbox;
    TestClock* clock = nullptr;
};

// The window as the main screen opens it, with the FNSKU printer set.
class PrintLabelsWindowTest : public SandboxPrintTest {
protected:
    void SetUp() override {
        SandboxPrintTest::SetUp();
        setPrinter(QStringLiteral("Orvanta_PDF"), QStringLiteral("2 x 1"));
    }
    static void setPrinter(const QString& printer, const QString& size) {
        Settings::shared().setValue(QStringLiteral("LablePrinter"), printer);
        Settings::shared().setValue(QStringLiteral("FNSKULabel"), size);
    }
    PrintLabel& open() {
        window = std::make_unique<PrintLabel>();
        window->show();
        return *window;
    }
    template <class T>
    T* control(const char* name) const {
        T* found = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QTableView* table() const { return control<QTableView>("tbProduct"); }
    QString rowCountText() const { return control<QLabel>("lblRowCount")->text(); }
    // The column of an identifier ("colsku").
    static int column(const char* identifier) { return PrintLabelRows::columnOf(QLatin1String(identifier)); }
    QString cell(int row, const char* identifier) const {
        return table()->model()->index(row, column(identifier)).data().toString();
    }
    QStringList columnTexts(const char* identifier) const {
        QStringList texts;
        for (int r = 0; r < table()->model()->rowCount(); ++r) texts << cell(r, identifier);
        return texts;
    }
    // Types the id, presses the button, lets the 1.0 s go by and waits for
    // the load to end (every request is answered before this returns).
    void loadShipment(const QString& typed) {
        control<QLineEdit>("txtShipmentID")->setText(typed);
        control<QPushButton>("cmdShowProduct")->click();
        settle();
    }
    // Moves the clock past the load's start and the first-row selection and
    // runs what they queued on the GUI thread.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            clock->advance(std::chrono::milliseconds(500));
            // A due job hops through a background queue to the GUI thread.
            Dispatch::waitForBackground(5000);
            QApplication::processEvents();
        }
    }
    // Edits a print-quantity cell the way the seller does: opens its editor,
    // types, presses Return.
    void typeQuantity(int row, const QString& text) {
        QTableView* t = table();
        const QModelIndex index = t->model()->index(row, column("coldprintqty"));
        t->setCurrentIndex(index);
        t->edit(index);
        auto* editor = qobject_cast<QLineEdit*>(t->indexWidget(index));
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        editor->insert(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &press);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void selectRows(const QList<int>& rows) {
        QTableView* t = table();
        t->clearSelection();
        for (int r : rows) {
            t->selectionModel()->select(t->model()->index(r, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    std::unique_ptr<PrintLabel> window;
};

}  // namespace printlabelstest
