#pragma once
#include <QString>

// The settings the list-file reader falls back on when a list file has no
// column for a value, spelled as they are stored.
//
// Read rule: the stored text; a missing key reads as the empty text (the
// settings registry gives none of them a default).
class ImportExportSettings {
public:
    ImportExportSettings() = delete;

    // The cost per unit given to records of a file without a cost column.
    static QString pricePerUnit();
    // The minimum and maximum price given to records of a file without a
    // minimum or maximum column.
    static QString minPrice();
    static QString maxPrice();
};
