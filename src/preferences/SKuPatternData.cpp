#include "preferences/SKuPatternData.h"

#include <QCoreApplication>

PatternChangedNotification& PatternChangedNotification::instance() {
    // Never destroyed: observers may disconnect while static objects go away.
    static PatternChangedNotification* notification = [] {
        auto* n = new PatternChangedNotification;
        if (auto* app = QCoreApplication::instance()) n->moveToThread(app->thread());
        return n;
    }();
    return *notification;
}
