#pragma once
#include <QString>

// One minimum or maximum price rule.
struct MinMaxConfig {
    QString mode;
    quint64 by = 0;             // 0: AdjustmentValue is an amount; any other value: a percentage
    float AdjustmentValue = 0;  // negative means downwards; for "FixedPrice" the bound itself
    float FallBackValue = 0;    // the bound when the rule's base price is missing

    // "FixedPrice", by 0, adjustment 0, fallback 0.
    static MinMaxConfig InitWithDefaults();

    bool operator==(const MinMaxConfig&) const = default;
};
