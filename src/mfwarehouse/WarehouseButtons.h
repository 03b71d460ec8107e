#pragma once
// The warehouse windows' tool-bar buttons: named for their outlet, and never
// the default button, so Return in a search or scan field stays with the field.
#include <QPushButton>
#include <QString>
#include <QWidget>

inline QPushButton* warehouseToolButton(QWidget* parent, const char* name, const QString& title) {
    auto* b = new QPushButton(title, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}
