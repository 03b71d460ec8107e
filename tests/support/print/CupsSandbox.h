#pragma once
// The private CUPS daemon the print tests print to (scripts/cups-sandbox,
// started by the ctest fixture "cups"): two queues, "Orvanta_PDF", whose
// jobs the cups-pdf backend writes as PDF files into an output folder, and
// "Orvanta_Refusing", which refuses every job.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

class CupsSandbox {
public:
    // Reads the fixture's state file (in the build folder), points libcups (and
    // with it Qt's printers) at the daemon, and names this process's jobs with
    // a user of their own, so that parallel tests tell their jobs apart.
    // Answers "" when the daemon runs, else why there is none. Call it before
    // anything in the process talks to CUPS.
    static QString attach();

    static QString printer() { return QStringLiteral("Orvanta_PDF"); }
    static QString refusingPrinter() { return QStringLiteral("Orvanta_Refusing"); }
    static QString outputFolder();

    // The ids of this process's jobs, oldest first.
    static QList<int> jobIds();
    // Waits (up to 60 s) until the job has ended and answers the PDF file the
    // backend wrote for it ("" when it wrote none).
    static QString waitForOutput(int jobId);
    // The document of a job as it was sent to the printer, before the
    // printing system's filters (whose PDF keeps the glyphs of a text but
    // not its characters); empty when there is none.
    static QByteArray submittedDocument(int jobId);
    // One attribute of a job as text ("" when the job has none): "media",
    // "orientation-requested", "job-state", ...
    static QString jobAttribute(int jobId, const char* name);
};

// Skips the test, saying why, when no daemon runs here.
#define ORV_REQUIRE_CUPS()                                                  \
    do {                                                                    \
        const QString orvCupsReason = CupsSandbox::attach();                \
        if (!orvCupsReason.isEmpty()) GTEST_SKIP() << orvCupsReason.toStdString(); \
    } while (0)
