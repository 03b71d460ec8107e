#include "catalog/MoneyType.h"

#include "spapi/json/JsonWalk.h"

MoneyType MoneyType::fromObject(const QJsonObject& object) {
    MoneyType money;
    money.Amount = float(JsonWalk::number(object, QLatin1StringView("Amount")).value_or(0.0));
    money.CurrencyCode = JsonWalk::string(object, QLatin1StringView("CurrencyCode")).value_or(QString());
    return money;
}
