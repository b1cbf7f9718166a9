#pragma once

#include <QRect>

// Layouts are given in twips; at 96 DPI 15 twips make one pixel.
constexpr int tw(int twips) {
    return (twips + 7) / 15;
}

inline QRect twRect(int left, int top, int width, int height) {
    return QRect(tw(left), tw(top), tw(width), tw(height));
}
