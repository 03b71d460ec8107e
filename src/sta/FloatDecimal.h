#pragma once
// A stored decimal made from a 32-bit float reading (a weight, a fee): the
// shortest text that reads back as the same float, so 12.5f is "12.5" and
// 0.3f is "0.3", never the float's double expansion.
#include "app/store/Decimal.h"

#include <charconv>
#include <cmath>

inline Decimal decimalOfFloat(float value) {
    if (!std::isfinite(value)) return Decimal();
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    if (r.ec != std::errc()) return Decimal(double(value));
    return Decimal::fromString(QString::fromLatin1(text, int(r.ptr - text)));
}
