#pragma once
#include <QString>

// One list-price rule: a price-mode name (the source price), and for every
// mode but "Default Price" an adjustment by an amount or a percentage. For
// "Default Price" `value` is the fixed price itself.
struct PriceMode {
    QString pricemode;
    float value = 0;  // negative means downwards
    qint64 by = 0;    // 0: an amount of money; any other value: a percentage

    // "Default Price", value 0, by 0.
    static PriceMode InitWithDefaults();

    bool operator==(const PriceMode&) const = default;
};
