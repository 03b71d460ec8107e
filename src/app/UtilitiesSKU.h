#pragma once
#include <QString>

// Class-level operations of Utilities (see Utilities.h).
class UtilitiesSKU {
public:
};
