// Label documents at the size of a large shipment: 300 FNSKU labels laid out
// as the pages of one PDF document (the job a label printer gets), and 300
// labels on 30-up sheets written to the temporary folder (ten pages). Each
// should take well under a second. Every label has a barcode of its own.
// And a job of 100,000 labels (a count typed a few digits too long, then
// confirmed), drawn, written and handed to a private CUPS daemon: the time
// of each step, and the longest time the GUI thread was held without a turn
// for the windows, which must stay under 0.5 s.
#include "../support/GuiBench.h"

#include "app/BarcodeData.h"
#include "platform/Browser.h"
#include "platform/Printing.h"
#include "printing/LabelList.h"
#include "printing/LabelRenderer.h"
#include "printing/LabelView.h"
#include "printing/Print30UpUtils.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <cups/cups.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kLabels = 300;

QList<BarcodeData> shipment() {
    QList<BarcodeData> labels;
    for (int i = 0; i < kLabels; ++i) {
        labels << BarcodeData::InitWithData_productname_ProductCondition_warehouse(
            QStringLiteral("X00%1").arg(i, 7, 36, QLatin1Char('0')).toUpper(),
            QStringLiteral("The Book of Things, volume %1 (paperback)").arg(i + 1), QStringLiteral("Used - Very Good"),
            QString(QLatin1String("")));
    }
    return labels;
}

void BM_300FNSKULabelsToOnePDF(benchmark::State& state) {
    const QList<BarcodeData> labels = shipment();
    qint64 bytes = 0;
    for (auto _ : state) {
        std::unique_ptr<LabelView> view = LabelView::create(QStringLiteral("Dymo_225by125"));
        const QByteArray pdf = LabelRenderer::pdf(*view, QSizeF(162, 90), kLabels, [&](int i) {
            view->setBarcodedata(labels[i]);
            view->initme();
        });
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pdf_kB"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_300FNSKULabelsToOnePDF)->Unit(benchmark::kMillisecond);

void BM_300LabelsOn30UpSheets(benchmark::State& state) {
    RecordingBrowser viewer;  // the sheet is not opened in a viewer here
    const QList<BarcodeData> labels = shipment();
    for (auto _ : state) {
        Print30UpUtils sheet;
        sheet.setSKUS(labels);
        sheet.print();
        if (sheet.lastWritten().isEmpty()) state.SkipWithError("the sheet was not written");
    }
}
BENCHMARK(BM_300LabelsOn30UpSheets)->Unit(benchmark::kMillisecond);

// A private CUPS daemon (scripts/cups-sandbox) for the whole job: started
// on first use, stopped after the last benchmark. Answers the printer to
// hand jobs to, or "" with the reason in `why` when no daemon runs here.
struct BenchPrinter {
    QString printer;
    QString why;
};

const BenchPrinter& benchPrinter() {
    static const BenchPrinter printer = [] {
        BenchPrinter p;
        static QTemporaryDir folder;
        const QString state = folder.filePath(QStringLiteral("cups/state.env"));
        const QString script = QStringLiteral(ORV_SOURCE_DIR "/scripts/cups-sandbox");
        QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("start"), state});
        QFile file(state);
        if (!file.open(QIODevice::ReadOnly)) {
            p.why = QStringLiteral("the CUPS sandbox wrote no state");
            return p;
        }
        QString server;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("CUPS_SERVER=")) server = QString::fromUtf8(line.mid(12));
            if (line.startsWith("ORV_CUPS_UNAVAILABLE=")) p.why = QString::fromUtf8(line.mid(21));
        }
        if (server.isEmpty()) {
            if (p.why.isEmpty()) p.why = QStringLiteral("no CUPS sandbox");
            return p;
        }
        qputenv("CUPS_SERVER", QFile::encodeName(server));
        cupsSetServer(QFile::encodeName(server).constData());
        p.printer = QStringLiteral("Orvanta_PDF");
        atGuiBenchEnd([script, state] {
            QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("stop"), state});
        });
        return p;
    }();
    return printer;
}

// The labels of one row with a print quantity of 100,000, the whole job as
// the label printer sends it: each label made and drawn into a PDF written
// to a temporary file as its pages are finished, the document finished, and
// handed to the printing system in pieces. A timer of the GUI thread notes
// the longest time between two of its turns. The printed job is cancelled
// at once (the bench times the program, not the printer's filters).
void BM_100000LabelsOfOneRowAsOneJob(benchmark::State& state) {
    constexpr qint64 kCount = 100000;
    const BenchPrinter& target = benchPrinter();
    if (target.printer.isEmpty()) {
        state.SkipWithError(("no printing system to hand the job to: " + target.why).toStdString().c_str());
        return;
    }
    LabelList labels;
    labels.append(shipment().first(), kCount);
    Printing::Job job;
    double longestHoldMs = 0;
    for (auto _ : state) {
        QElapsedTimer sinceTurn;
        sinceTurn.start();
        QTimer turns;
        turns.setInterval(5);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            longestHoldMs = std::max(longestHoldMs, double(sinceTurn.nsecsElapsed()) / 1e6);
            sinceTurn.restart();
        });
        turns.start();
        std::unique_ptr<LabelView> view = LabelView::create(QStringLiteral("Rollo_2by1"));
        job = Printing::printPages(
            target.printer, QSizeF(144, 72), labels.count(),
            Printing::Paper{QSizeF(144, 72), Printing::Orientation::Landscape}, QStringLiteral("bench labels"),
            [&](QPainter& painter, qint64 i) {
                view->setBarcodedata(labels.at(i));
                view->initme();
                LabelRenderer::draw(painter, *view);
            });
        longestHoldMs = std::max(longestHoldMs, double(sinceTurn.nsecsElapsed()) / 1e6);
        if (job.accepted()) cupsCancelJob2(CUPS_HTTP_DEFAULT, target.printer.toUtf8().constData(), job.id, 1);
    }
    if (!job.accepted()) {
        state.SkipWithError(("the job was not accepted: " + job.error).toStdString().c_str());
        return;
    }
    state.counters["drawing_ms"] = double(job.timings.drawingMs);
    state.counters["writing_ms"] = double(job.timings.writingMs);
    state.counters["handing_over_ms"] = double(job.timings.handingOverMs);
    state.counters["longest_hold_ms"] = longestHoldMs;
    if (longestHoldMs >= 500) state.SkipWithError("the GUI thread was held for 0.5 s or more");
}
BENCHMARK(BM_100000LabelsOfOneRowAsOneJob)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
