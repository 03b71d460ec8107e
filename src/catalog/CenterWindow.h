#pragma once
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Centres a window on its screen, keeping its size.
inline void centerWindowOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}
