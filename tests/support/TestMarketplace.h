#pragma once
// The marketplace the tests work in unless they say otherwise.
#include <QString>

inline const QString kUS = QStringLiteral("ATVPDKIKX0DER");
