#include "platform/LinkLabel.h"

#include "platform/Browser.h"

#include <QLabel>
#include <QUrl>

void showLinkLabel(QLabel* label, const QString& text, const QString& address) {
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
