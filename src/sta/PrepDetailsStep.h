#pragma once
// The prep details of a batch before its plan is made. The query half asks
// the marketplace for the prep details of every active SKU that has none
// yet, 100 SKUs a request, writes the label and prep owners they imply into
// every line of the SKU, and excludes SKUs that a reply names as invalid
// (in brackets), asking again for the rest of the group up to six times. The
// declaration half then declares "no prep" for every active SKU whose prep
// category the fulfilment centre does not set, 100 a request, and waits for
// each declaration. A half answers no when any group failed or it met an
// exception; the remaining groups are still sent. GUI thread, main context.
#include "inbound/PackingModels.h"

#include <QList>
#include <QString>
#include <QStringList>

class BatchDetails;
class WorkflowHost;
struct WorkflowState;

class PrepDetailsStep {
public:
    static constexpr int kSkusPerRequest = 100;
    static constexpr int kMaxRepeats = 6;        // after a reply naming invalid SKUs
    static constexpr int kRepeatPauseMs = 200;
    static constexpr int kErrorsShownAt = 50;
    static constexpr int kSliceMs = 500;
    static constexpr int kAfterMessageMs = 100;

    PrepDetailsStep(WorkflowHost& host, WorkflowState& state) : m_host(host), m_state(state) {}

    // The query half.
    bool listPrepDetails();
    // One query for a group of SKUs (as stored), with its repeats.
    bool listPrepDetails(QStringList group);
    // The collected error texts in the "Error" message window, with the note
    // that invalid SKUs are excluded; nothing when there are none.
    void showError();
    // The declaration half.
    bool setPrepDetails();
    // One declaration and the wait for its operation.
    bool setPrepDetails(const QList<MskuPrepDetailInput>& group);

    // The owner a constraint gives: "NONE_ONLY" NONE, "AMAZON_ONLY" AMAZON,
    // anything else SELLER (letter case ignored).
    static QString ownerOf(const QString& constraint);
    static QString labelOwnerOf(const MskuPrepDetail& detail);
    static QString prepOwnerOf(const MskuPrepDetail& detail);
    // The SKUs named in brackets in an error text, each trimmed, in order.
    static QList<QStringList> bracketedSkus(const QString& errorText);

    static QString invalidSkusNote();  // "\n\nInvalid skus will be excluded from the batch automatically."

private:
    WorkflowHost& m_host;
    WorkflowState& m_state;
};
