#pragma once
#include <QString>

// Class-level operations of Utilities (see Utilities.h).
class UtilitiesMarketplace {
public:
};
