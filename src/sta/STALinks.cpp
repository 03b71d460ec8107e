#include "sta/STALinks.h"

#include "inbound/FulfillmentInbound2024.h"
#include "platform/Browser.h"
#include "spapi/SPAPIUtils.h"
#include "sta/STAUtilities.h"

#include <QLabel>
#include <QUrl>

QString STALinks::planAddress(const QString& batchid) {
    const QString planId = STAUtilities::getSTAInboundPlanId(batchid);
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    const QString base = SPAPIUtils::getSellerCentralURL(client.credential ? client.credential->marketplaceid : QString());
    return QStringLiteral("%1fba/sendtoamazon?wf=%2").arg(base, SPAPIUtils::encodeValue(planId));
}

void STALinks::showLink(QLabel* label, const QString& text, const QString& address) {
    if (!label) return;
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(false);
    label->setProperty("linkAddress", address);
    QObject::disconnect(label, &QLabel::linkActivated, nullptr, nullptr);
    if (address.isEmpty()) {
        label->setText(text.toHtmlEscaped());
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return;
    }
    label->setText(QStringLiteral("<a href=\"%1\" style=\"color:#0000EE; text-decoration:underline;\">%2</a>")
                       .arg(address.toHtmlEscaped(), text.toHtmlEscaped()));
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) { Browser::open(QUrl(link)); });
}
