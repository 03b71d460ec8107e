/*
 * Puts the ticket number into a SKU and shortens the result to kMaxLength characters, giving up
 * the other parts first. fit() only reports a cut through its flag; showing the warning is a
 * separate call for the caller to make.
 */
#include "app/SKULimit.h"

#include "app/UtilitiesMessages.h"

#include <algorithm>

namespace SKULimit {

QString fit(const QString& built, const QString& ticket, bool* cut) {
    static const QString token = QStringLiteral("[TICKETNUMBER]");
    const qsizetype at = ticket.isEmpty() ? -1 : built.indexOf(token);
    if (cut) *cut = false;
    // Without a ticket, or without the token, there is nothing to protect: the token is removed
    // and the end is cut off.
    if (at < 0) {
        QString sku = built;
        sku.replace(token, ticket);
        if (sku.size() <= kMaxLength) return sku;
        if (cut) *cut = true;
        return sku.left(kMaxLength);
    }
    QString before = built.left(at);
    QString after = built.mid(at + token.size());
    // Only the first token is protected; later ones are filled in too but count as ordinary text
    // that may be cut.
    after.replace(token, ticket);
    qsizetype excess = before.size() + ticket.size() + after.size() - kMaxLength;
    if (excess <= 0) return before + ticket + after;
    if (cut) *cut = true;
    // The text after the ticket goes first, then the end of the text before it. With 30 characters
    // before, a ticket of 6 and 10 after, the excess is 6: the tail shrinks to 4 and the total is
    // 40.
    const qsizetype fromAfter = std::min(excess, after.size());
    after.chop(fromAfter);
    excess -= fromAfter;
    before.chop(std::min(excess, before.size()));
    // The final cut matters only when the ticket alone is longer than the limit, as both other
    // parts are empty by then.
    return (before + ticket + after).left(kMaxLength);
}

void showCutWarning() {
    // The text spells out 40, so it has to change together with kMaxLength.
    UtilitiesMessages::ShowMessage_title_isError(
        QStringLiteral("Warning: the SKU number exceeds the limit of 40 characters. System will cut off these "
                       "characters."),
        QStringLiteral("SKU Limit Warning"), true);
}

}  // namespace SKULimit
