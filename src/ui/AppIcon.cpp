/*
 * Draws the program icon in code on a 32 by 32 grid and scales it to each size wanted.
 */
#include "AppIcon.h"

#include <QPainter>
#include <QPainterPath>

QPixmap appPixmap(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are in grid units. For size 64 the factor is 2, so the ledger, 22
    // units wide, comes out 44 pixels wide.
    const qreal s = size / 32.0;
    p.scale(s, s);
    // The ledger.
    p.setPen(QPen(QColor(40, 70, 120), 1.2));
    p.setBrush(QColor(235, 240, 250));
    p.drawRoundedRect(QRectF(3, 5, 22, 24), 2, 2);
    p.setPen(QPen(QColor(120, 140, 170), 1));
    // Gives four lines, at y = 11, 15, 19 and 23.
    for (int y = 11; y <= 23; y += 4)
        p.drawLine(QPointF(7, y), QPointF(21, y));
    p.setPen(QPen(QColor(200, 40, 40), 1.2));
    p.drawLine(QPointF(9, 6), QPointF(9, 28));
    // The coin.
    p.setPen(QPen(QColor(150, 100, 0), 1.2));
    // Drawn after the ledger so that the coin covers its corner.
    p.setBrush(QColor(250, 200, 40));
    p.drawEllipse(QRectF(17, 17, 13, 13));
    p.setPen(QPen(QColor(150, 100, 0), 1.6));
    p.drawLine(QPointF(23.5, 20), QPointF(23.5, 27));
    return pm;
}

QIcon appIcon() {
    QIcon icon;
    // Each size is drawn afresh, which keeps the lines sharper than scaling one picture.
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(appPixmap(size));
    return icon;
}
