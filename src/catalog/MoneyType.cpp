/*
 * Reads money from loosely typed JSON: an amount sent as text counts as 0, and a non-string
 * currency stays null.
 */
#include "catalog/MoneyType.h"

MoneyType MoneyType::fromObject(const QJsonObject& object) {
    MoneyType money;
    const QJsonValue amount = object.value(QLatin1StringView("Amount"));
    money.Amount = amount.isDouble() ? float(amount.toDouble()) : 0.0f;
    const QJsonValue currency = object.value(QLatin1StringView("CurrencyCode"));
    if (currency.isString()) money.CurrencyCode = currency.toString();
    return money;
}
