#pragma once
// The expiry dates of a batch's SKU lines: stored as the seller typed them,
// in the selected marketplace's pattern ("dd/MM/yyyy" on the European
// marketplaces, "MM/dd/yyyy" elsewhere; day and month may have one digit,
// the year has four; read as a calendar date in GMT) and sent to the
// marketplace as "yyyy-MM-dd".
#include <QDate>
#include <QString>

#include <optional>

class ExpiryDateFormat {
public:
    // The pattern of the selected marketplace (setting marketplaceIndex).
    static ExpiryDateFormat forSelectedMarketplace();
    explicit ExpiryDateFormat(bool european) : m_european(european) {}

    bool isEuropean() const { return m_european; }
    // "dd/MM/yyyy" or "MM/dd/yyyy".
    QString pattern() const;
    // The date of a text in the pattern; nothing for any other text.
    std::optional<QDate> read(const QString& text) const;
    // The date as the marketplace takes it ("yyyy-MM-dd"); the empty text
    // when the text does not read.
    QString wireText(const QString& text) const;

private:
    bool m_european = false;
};
