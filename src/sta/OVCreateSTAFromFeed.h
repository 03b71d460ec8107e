#pragma once
// Turns the sent list file of a listing feed into a new local batch: one
// Batch row (not ready, no inbound plan) and one BatchDetails line per data
// row of the file, saved in the main context. The caller links the feed to
// the batch afterwards.
//
// One object makes at most one batch: a second create() adds the new file's
// lines to the same batch and replaces its counts with the new file's.
// GUI thread only (the main context is used directly).
#include <QList>
#include <QString>

#include <functional>

class Batch;
class StoreContext;
class StoreObject;
struct OrvantaProduct;

class OVCreateSTAFromFeed {
public:
    OVCreateSTAFromFeed() = default;

    // Reads the list file at `path` and stores the batch. Yes when a batch
    // was made from a non-empty file and saved. An unreadable, empty or
    // header-only file gives no without a message of its own (the reader has
    // told the user about missing columns). A failed save or an exception is
    // shown, and the rows this call inserted leave the main context again, so
    // a later save elsewhere never stores a half-made batch. `finish` works
    // on the batch just before the save (names it, links a feed to it), so
    // that all of it is stored in one save or not at all; what it changes
    // outside the batch the caller takes back after a failure.
    bool create(const QString& path, const std::function<void(Batch*)>& finish = {});
    // Inserts the Batch row into the main context (unsaved) and keeps it.
    bool createBatch();
    // Inserts one SKU line of the record for `batch` into `moc` (unsaved).
    void importRow_moc(const OrvantaProduct& record, StoreContext* moc);

    Batch* batch() const { return m_batch; }
    void setBatch(Batch* batch) { m_batch = batch; }
    QString _feedId() const { return m_feedId; }
    void set_feedId(const QString& feedId) { m_feedId = feedId; }

private:
    Batch* m_batch = nullptr;
    QString m_feedId;
    QList<StoreObject*> m_pending;  // inserted by the running create(), not yet saved
};
