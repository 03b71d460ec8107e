#pragma once
#include "printing/LabelLayout.h"

#include <QStringList>

// Every label layout of the program, by its class name:
//   FNSKU item labels   Dymo_113by350, Dymo_100by212, Dymo_225by125, Rollo_225by125,
//                       Rollo_262by100, Rollo_2by1, Brother_114by350, Brother_240by110,
//                       Zebra_225by125, Zebra_262by100
//   product-id labels   ProductId_113by350, ProductId_114by350, ProductId_100by212,
//                       ProductId_225by125, ProductId_2by1, ProductId_262by100
//   box-id labels       BoxID_225by125, BoxId_262by100, BoxId_2by1, BoxId_114by350,
//                       BoxId_113by350, BoxId_100by212
//   box-content labels  BoxLabel_850by850, BoxLabel_400by600
//   30-up sheet cell    M30UpLabel
// The tall layouts turn their fields and place them in code (their frames
// are fixed); the others place their fields where their description puts them.
class LabelLayouts {
public:
    LabelLayouts() = delete;

    // The layout of that exact name, or null.
    static const LabelLayout* named(const QString& name);
    static QStringList names();

    // The heading of the tall box-id labels.
    static QString boxIdHeading();
    // What the condition line of the tall product-id labels says.
    static QString notForFBA();
};
