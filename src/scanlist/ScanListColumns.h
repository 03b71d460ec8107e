#pragma once
#include <QString>

#include <vector>

// The columns of the scan-list grid as the window first lays them out: the
// column identifier, the row field it shows, its title and its width.
struct ScanListColumn {
    const char* identifier;
    const char* key;
    const char* title;
    int width;
};

const std::vector<ScanListColumn>& scanListColumns();
