#pragma once
// The FNSKU item labels of a batch from the Create Workflow window: one label
// per unit of every shown line that is part of the plan and has an FNSKU,
// printed on the label printer of the printer settings or laid out on a
// 30-up letter sheet. The labels are counted before anything is asked and
// each is made as it is drawn. GUI thread.
#include "printing/LabelList.h"

#include <QList>

class BatchDetails;
class QWidget;
class WorkflowHost;

class WorkflowLabels {
public:
    static constexpr int kAfterDialogMs = 100;
    static constexpr int kBeforePrintMs = 200;

    explicit WorkflowLabels(WorkflowHost& host) : m_host(host) {}

    // The labels of the units (qty) of each shown line that is active and
    // has an FNSKU, in the order shown: one record per line with its count.
    static LabelList getPendingData(const QList<BatchDetails*>& shown);
    // The label printer: "Not ready" and the printer settings when no
    // printer or label size is set; otherwise, after the seller confirms
    // the count, every label in one job.
    void doPrintFNSKULabel(const QList<BatchDetails*>& shown, QWidget* window);
    // The 30-up sheet, after the seller confirms the count; the window is
    // idle again afterwards in every case.
    void generate30UpLabelsPDF(const QList<BatchDetails*>& shown);

private:
    WorkflowHost& m_host;
};
