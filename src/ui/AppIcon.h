#pragma once

#include <QIcon>
#include <QPixmap>

// The program icon: an open ledger with a coin, drawn so no image file has to ship.
QPixmap appPixmap(int size);
QIcon appIcon();
