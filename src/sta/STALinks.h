#pragma once
// The plan's page on the seller site, as the workflow's small windows link
// it (through showLinkLabel). GUI thread.
#include <QString>

class STALinks {
public:
    STALinks() = delete;

    // The plan's page on the seller site: the seller-site base address of
    // the active account's marketplace (ending in "/"; empty when the
    // marketplace is unknown) followed by "fba/sendtoamazon?wf=" and the
    // batch's inbound plan id (empty when the batch has none).
    static QString planAddress(const QString& batchid);
};
