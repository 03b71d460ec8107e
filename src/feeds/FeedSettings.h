#pragma once
#include "app/SettingsGroup.h"
#include "platform/CountText.h"

#include <QString>

// The settings of the listing feeds and of relisting, one typed accessor per
// key. The read rules are SettingsGroup's; each accessor names its own.
class FeedSettings : public SettingsGroup {
public:
    explicit FeedSettings(Settings& store) : SettingsGroup(store) {}
    FeedSettings() = default;

    // "ShippingTemplate": the merchant shipping template's name (empty: none). Text.
    QString shippingTemplate() const { return text("ShippingTemplate"); }
    void setShippingTemplate(const QString& name) { writeText("ShippingTemplate", name); }
    // "HandlingDay": the handling time in days (empty: none). Text.
    QString handlingDay() const { return text("HandlingDay"); }
    void setHandlingDay(const QString& days) { writeText("HandlingDay", days); }
    // The handling time read as a count of days (CountText, at most
    // kLargestCount): `days` empty reads 0 (none); "12abc", "-1" or a number
    // above the bound is no count, never its leading digits.
    static CountText::Read handlingDays(const QString& days) {
        return days.trimmed().isEmpty() ? CountText::within(0, CountText::kLargestCount)
                                        : CountText::read(days, CountText::kLargestCount);
    }
    CountText::Read handlingDays() const { return handlingDays(handlingDay()); }
    // "ReplenishmentNotSendPrice": replenished listings go without a price. Reads as true.
    bool replenishmentNotSendPrice() const { return readsAsTrue("ReplenishmentNotSendPrice"); }
    void setReplenishmentNotSendPrice(bool on) { writeBool("ReplenishmentNotSendPrice", on); }
    // "quantity": the quantity of each new row and of a relisted listing. Text.
    QString quantity() const { return text("quantity"); }

    // The first launch stores "quantity" (registry default), whatever is there.
    void storeQuantityDefault() { writeDefault("quantity"); }
};
