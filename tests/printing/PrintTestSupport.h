#pragma once
// What the label-printing tests share: the private CUPS daemon, scripted
// alerts and modal runs, the crash log that must stay empty, and label
// records.
#include "app/BarcodeData.h"
#include "platform/CrashReporter.h"
#include "printing/PrintingUtils.h"
#include "support/QtPrinters.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"
#include "support/print/CupsSandbox.h"
#include "support/print/PrintedDocument.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

namespace printtest {

inline BarcodeData item(const char* barcode, const char* name = "Emotional Intelligence 2.0",
                        const char* condition = "Used - Very Good", const char* warehouse = "") {
    return BarcodeData::InitWithData_productname_ProductCondition_warehouse(
        QString::fromUtf8(barcode), QString::fromUtf8(name), QString::fromUtf8(condition),
        QString::fromUtf8(warehouse));
}

// The error alert of a printer that is not installed.
inline QString printerNotFoundText() {
    return QStringLiteral("Exception: PrinterNotFound\nReason: Selected Printer is not found");
}

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        PrintingUtils::resetForTests();
        crashLog = QDir::homePath() + QStringLiteral("/crash.log");
        QFile::remove(crashLog);
        CrashReporter::start({QStringLiteral("key"), QStringLiteral("test"), crashLog, QUrl()});
    }
    void TearDown() override {
        CrashReporter::stopForTests();
        QFile::remove(crashLog);
    }

    // This process's jobs that are newer than `before`.
    static QList<int> jobsAfter(const QList<int>& before) {
        QList<int> added;
        for (int id : CupsSandbox::jobIds()) {
            if (!before.contains(id)) added << id;
        }
        return added;
    }
    // The symbols of every page of a printed job, page by page.
    static QList<QStringList> printedSymbols(int jobId) {
        const QString file = CupsSandbox::waitForOutput(jobId);
        EXPECT_FALSE(file.isEmpty()) << "job " << jobId << " wrote no PDF";
        const PrintedDocument document = PrintedDocument::fromFile(file);
        QList<QStringList> pages;
        for (int p = 0; p < document.pageCount(); ++p) pages << document.symbols(p);
        return pages;
    }
    bool crashReported() const { return QFile(crashLog).size() > 0; }

    ScriptedAlerts alerts;
    ScriptedModal modal;
    QString crashLog;
};

}  // namespace printtest
