#pragma once
// The plain state of one Create Workflow window, shared by the window and
// its steps: the batch it works on, the mode, the plan being made, the
// packing options offered and the window's two results. It lives as long as
// the window; nothing of it is stored.
#include "inbound/PackingModels.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class BatchDetails;

struct WorkflowState {
    QString staid;               // Batch.batchid of the batch
    bool isUpdateSTA = false;    // update mode: the new plan replaces oldShippingPlanId
    QString oldShippingPlanId;
    // The batch whose workflow the plan is made for: the batch itself (when
    // empty), or in a content update the batch whose contents change. The
    // creates of unknown outcome belong to it (UnknownCreates).
    QString workflowId;
    QString workflowName;        // the name field's text as typed

    // Every SKU line of the batch, in store order (rows of the main context).
    QList<BatchDetails*> full_data;

    QString inboundPlanId;              // the new plan (set when its options are shown)
    QStringList lastErrors;             // error texts of one prep-details run
    qint32 tryCount = 0;                // repeats of one prep-details group
    QList<PackingOption> PackingOptions;  // offered for the new plan, named by their labels

    // Held from the first create on: while the window is open, it looks for
    // the plans of its workflow's lost replies itself (LostPlanWatch::hold).
    std::shared_ptr<void> lostPlanHold;

    bool AllowContinue = false;  // the caller goes on with box packing
    bool openSTAInweb = false;   // the caller opens the plan on the seller site
};
