// Label documents at the size of a large shipment: 300 FNSKU labels laid out
// as the pages of one PDF document (the job a label printer gets), and 300
// labels on 30-up sheets written to the temporary folder (ten pages). Each
// should take well under a second. Every label has a barcode of its own.
// And a job of 100,000 labels (a count typed a few digits too long, then
// confirmed): its time, its document's size, and the longest time the GUI
// thread was held without a turn for the windows, which must stay under
// 0.5 s.
#include "app/BarcodeData.h"
#include "platform/Browser.h"
#include "printing/LabelList.h"
#include "printing/LabelRenderer.h"
#include "printing/LabelView.h"
#include "printing/Print30UpUtils.h"

#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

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

// The labels of one row with a print quantity of 100,000, drawn as the label
// printer draws them; a timer of the GUI thread notes the longest time
// between two of its turns.
void BM_100000LabelsOfOneRowToOnePDF(benchmark::State& state) {
    constexpr qint64 kCount = 100000;
    LabelList labels;
    labels.append(shipment().first(), kCount);
    qint64 bytes = 0;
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
        const QByteArray pdf = LabelRenderer::pdf(*view, QSizeF(144, 72), labels.count(), [&](qint64 i) {
            view->setBarcodedata(labels.at(i));
            view->initme();
        });
        longestHoldMs = std::max(longestHoldMs, double(sinceTurn.nsecsElapsed()) / 1e6);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pdf_MB"] = double(bytes) / 1024.0 / 1024.0;
    state.counters["longest_hold_ms"] = longestHoldMs;
    if (longestHoldMs >= 500) state.SkipWithError("the GUI thread was held for 0.5 s or more");
}
BENCHMARK(BM_100000LabelsOfOneRowToOnePDF)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
