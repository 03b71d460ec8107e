#pragma once
// The marketplace's own data for the SKU lines of a batch, filled in when a
// new workflow's window first shows: every line without an FNSKU is looked up
// among the seller's listings by its SKU, 20 SKUs a request, and gets its
// weight in pounds, main image, ASIN and FNSKU; then the feed the batch was
// made from gets as its ready count the number of lines with an FNSKU.
//
// Every line of a SKU gets the details (not only the first), and a reply
// that lacks a value never erases one that is known: a stored non-empty
// text stays, and so does a positive weight. GUI thread, main context.
#include <QList>
#include <QStringList>

class BatchDetails;
class WorkflowHost;
struct WorkflowState;

class ProductDetailsStep {
public:
    static constexpr int kSkusPerRequest = 20;
    static constexpr int kPauseAfterGroupMs = 200;
    static constexpr int kSliceMs = 500;

    ProductDetailsStep(WorkflowHost& host, WorkflowState& state) : m_host(host), m_state(state) {}

    // Looks up every line of the batch without FNSKU and saves after each group.
    void LookupProductDetails();
    // One listings search for `skus` (query-encoded, at most 20); writes what
    // it finds into the matching `lines`, unsaved.
    void processOneBatch_batchDetails(const QStringList& skus, const QList<BatchDetails*>& lines);
    // The batch's feed: readycount = the lines with an FNSKU; saved.
    void fixWrongReadyCount();

private:
    WorkflowHost& m_host;
    WorkflowState& m_state;
};
