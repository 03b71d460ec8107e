#pragma once
// The main screen's "new workflow from a feed": the seller names the copy,
// the feed is cloned with its SKUs, the feed's batch is cloned (or, for a
// feed without a batch, a batch is built from its sent list file), the copy
// of the feed is linked to the new batch, all in one save, and box packing
// is asked for the copied feed. GUI thread.
#include <QString>

#include <functional>

class QWidget;

class NewWorkflowFromFeed {
public:
    // `openPacking` is asked with the copied feed's id once it is linked.
    NewWorkflowFromFeed(QWidget* parent, std::function<void(const QString& feedId)> openPacking)
        : m_parent(parent), m_openPacking(std::move(openPacking)) {}

    void run(const QString& feedId);

private:
    QWidget* m_parent = nullptr;
    std::function<void(const QString&)> m_openPacking;
};
