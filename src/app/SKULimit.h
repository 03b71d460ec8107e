#pragma once
// The marketplace's limit on the length of a SKU, as every road that makes a
// new row's SKU keeps it.
#include <QString>

namespace SKULimit {

// The longest SKU the marketplace takes.
constexpr int kMaxLength = 40;

// The SKU of a new row within kMaxLength characters: `built` is the
// pattern's SKU with "[TICKETNUMBER]" still in it, `ticket` the row's ticket
// number ("" for none), which takes the token's place. A longer SKU loses
// characters of its other parts, from its end backwards, never of the ticket
// number, which alone tells two rows' SKUs apart once the rest is cut. *cut
// (when given) says whether characters were dropped.
QString fit(const QString& built, const QString& ticket, bool* cut = nullptr);

// "SKU Limit Warning": the seller is told that a SKU was cut. GUI thread.
void showCutWarning();

}  // namespace SKULimit
