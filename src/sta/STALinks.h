#pragma once
// The links the workflow's small windows show: the plan's page on the seller
// site and the help articles. GUI thread.
#include <QString>

class QLabel;

class STALinks {
public:
    STALinks() = delete;

    // The plan's page on the seller site: the seller-site base address of
    // the active account's marketplace (ending in "/"; empty when the
    // marketplace is unknown) followed by "fba/sendtoamazon?wf=" and the
    // batch's inbound plan id (empty when the batch has none).
    static QString planAddress(const QString& batchid);

    // Turns `label` into a link: `text` over its whole length, blue and
    // underlined, selectable, opening `address` in the default browser
    // (Browser) when clicked. An empty address leaves the text plain and
    // inert. The address is kept in the label's "linkAddress" property.
    static void showLink(QLabel* label, const QString& text, const QString& address);
};
