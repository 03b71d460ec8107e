/*
 * Reads each help address through endpoint() under its stored key.
 */
#include "sta/STASettings.h"

QString STASettings::editQuantitiesHelpURL() const { return endpoint("STAHelpEditQuantitiesURL"); }

QString STASettings::exportPackListHelpURL() const { return endpoint("STAHelpExportPackListURL"); }
