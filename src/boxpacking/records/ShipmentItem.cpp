/*
 * Builds the title block of a line from the same fields as HTML and as plain text; a change of
 * wording has to be made in both.
 */
#include "boxpacking/records/ShipmentItem.h"

QString ShipmentItem::buildFullNameBold() const {
    QString html;
    // Escaped because a name with & or < would otherwise be read as markup.
    if (!Name.isEmpty()) html += QStringLiteral("<b>%1</b><br>").arg(Name.toHtmlEscaped());
    html += QStringLiteral("ASIN: ") + ASIN.toHtmlEscaped();
    html += QStringLiteral("<br>FNSKU: ") + FNSKU.toHtmlEscaped();
    html += QStringLiteral(" - Condition: ") + Condition.toHtmlEscaped();
    return html;
}

QString ShipmentItem::buildFullName() const {
    return Name + QStringLiteral("\nASIN: ") + ASIN + QStringLiteral("\nFNSKU: ") + FNSKU +
           QStringLiteral(" - Condition: ") + Condition;
}
