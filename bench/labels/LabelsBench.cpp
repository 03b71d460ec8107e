// Label documents at the size of a large shipment: 300 FNSKU labels laid out
// as the pages of one PDF document (the job a label printer gets), and 300
// labels on 30-up sheets written to the temporary folder (ten pages). Each
// should take well under a second. Every label has a barcode of its own.
#include "app/BarcodeData.h"
#include "platform/Browser.h"
#include "printing/LabelRenderer.h"
#include "printing/LabelView.h"
#include "printing/Print30UpUtils.h"

#include <benchmark/benchmark.h>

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

}  // namespace
