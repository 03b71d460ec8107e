#pragma once
// What the row, replenishment and small-command tests share: a main screen
// on a test clock (the confirmation beep's hold is recorded, not waited),
// the condition list, looked-up products made by hand, and a label printer
// that records what would be printed.
#include "MainScreenTestSupport.h"

#include "catalog/OVProductDetails.h"
#include "feeds/ReplishmentProduct.h"
#include "platform/Clock.h"
#include "platform/Sound.h"
#include "scanlist/LabelPrinter.h"
#include "support/ScriptedModal.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Records every request instead of printing. Its printers and sizes are
// the printing settings' keys, as the program's printer reads them.
class RecordingLabelPrinter : public LabelPrinter {
public:
    Choice fnskuChoice() const override { return {setting("LablePrinter"), setting("FNSKULabel")}; }
    Choice productIdChoice() const override { return {setting("ProductIDPrinter"), setting("ProductIDLabel")}; }
    static QString setting(const char* key) { return Settings::shared().stringValue(QLatin1String(key)); }
    struct Job {
        QString kind;  // "FNSKU", "ProductId" or "PrintLabels"
        bool preview = false;
        QString labelSize;
        QString printer;
        QList<BarcodeData> labels;  // the product-id labels
        BarcodeData label;          // the FNSKU label, `count` times
        qint64 count = 0;
    };
    void printFNSKULabels(bool preview, const QString& labelSize, const QString& printerName, const BarcodeData& label,
                          qint64 count, QWidget*) override {
        jobs.push_back({QStringLiteral("FNSKU"), preview, labelSize, printerName, {}, label, count});
    }
    void printProductIdLabels(bool preview, const QString& labelSize, const QString& printerName,
                              const QList<BarcodeData>& labels, QWidget*) override {
        jobs.push_back({QStringLiteral("ProductId"), preview, labelSize, printerName, labels, {}, 0});
    }
    void showPrintLabelsWindow(QWidget*) override {
        jobs.push_back({QStringLiteral("PrintLabels"), false, {}, {}, {}, {}, 0});
    }

    std::vector<Job> jobs;
};

class RowsTest : public MainScreenTest {
protected:
    void SetUp() override {
        MainScreenTest::SetUp();
        Clock::install(&clock);
        for (const char* code : {"New", "UsedLikeNew", "UsedVeryGood", "UsedGood", "UsedAcceptable"}) {
            auto* condition = context()->insertNewObject<Condition>();
            condition->setMessage(QString::fromLatin1(code));
            condition->setIndex(index++);
        }
        saveStore();
        // The screen seeds "addexistingsku" on when it is missing; tests that merge say so.
        store({{"addexistingsku", "0"}});
    }
    void TearDown() override {
        MainScreenTest::TearDown();
        Clock::install(nullptr);
    }

    OVScanListController& openWithPrinter() {
        OVScanListController& w = open();
        printer = std::make_shared<RecordingLabelPrinter>();
        w.setLabelPrinter(printer);
        return w;
    }

    // A looked-up, priced product of the condition `code` (none for "").
    std::shared_ptr<OVProductDetails> product(const QString& asin, const QString& code, int qty) {
        auto p = std::make_shared<OVProductDetails>();
        p->ASIN = asin;
        p->searchID = asin;
        p->title = QStringLiteral("Title of ") + asin;
        p->saleRank = QStringLiteral("1234");
        p->productType = QStringLiteral("1");
        p->productTypeMessage = QStringLiteral("ASIN");
        p->qty = qty;
        p->price = 19.99f;
        p->cpu = 4.5f;
        p->fee = 3.25f;
        p->markup = 0;
        p->weight = QStringLiteral("1.20");
        if (!code.isEmpty()) p->condition = screen->findConditionByText(code);
        return p;
    }

    QStringList column(const char* key) const {
        QStringList out;
        for (ScanListObject* row : screen->productsToList()) out << row->value(QString::fromLatin1(key)).toString();
        return out;
    }
    int beeps() const { return int(sound.played().count(QStringLiteral("beep"))); }

    TestClock clock;
    RecordingSoundPlayer sound;
    ScriptedModal modal;  // a window a test did not script closes like its Cancel
    std::shared_ptr<RecordingLabelPrinter> printer;
    int index = 0;
};
