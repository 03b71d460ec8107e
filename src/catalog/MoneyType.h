#pragma once
#include "spapi/json/JsonModel.h"

#include <QJsonObject>

// An amount of money in a currency, as the fees and offers replies carry it.
struct MoneyType : JsonModel<MoneyType> {
    QString CurrencyCode;
    float Amount = 0;

    static auto fields() {
        return std::tuple{req("CurrencyCode", &MoneyType::CurrencyCode), req("Amount", &MoneyType::Amount)};
    }

    // The walk form of the offers payload, where every key may be missing:
    // Amount 0 and a null CurrencyCode then.
    static MoneyType fromObject(const QJsonObject& object);

    bool operator==(const MoneyType&) const = default;
};
