#pragma once
// The class-level toolbox every window uses. Each group of operations lives
// in its own header; Utilities gathers them so callers write
// Utilities::getValue, Utilities::ShowMessage_title_isError, ...
#include "app/UtilitiesAccount.h"
#include "app/UtilitiesFiles.h"
#include "app/UtilitiesMarketplace.h"
#include "app/UtilitiesMessages.h"
#include "app/UtilitiesSKU.h"
#include "app/UtilitiesSettings.h"
#include "app/UtilitiesText.h"

class Utilities : public UtilitiesMessages,
                  public UtilitiesSettings,
                  public UtilitiesText,
                  public UtilitiesFiles,
                  public UtilitiesMarketplace,
                  public UtilitiesSKU,
                  public UtilitiesAccount {
public:
    Utilities() = delete;
};
