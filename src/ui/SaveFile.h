#pragma once

#include <QString>

#include <functional>

class QWidget;

// Asks where to save a file, proposing `suggested` (a full path); empty when cancelled.
QString chooseSaveFile(QWidget* owner, const QString& title, const QString& suggested,
                       const QString& filter);

// Asks which existing file to open, starting in the folder `startIn`; empty when cancelled.
QString chooseOpenFile(QWidget* owner, const QString& title, const QString& startIn,
                       const QString& filter);

// For tests: answers the next choosers with the path they are given the suggestion of
// (empty: cancelled), instead of showing the system's dialog. No function restores it.
void setSaveFileAnswer(std::function<QString(const QString& suggested)> answer);

// For tests: answers the next choosers of a file to open (empty: cancelled).
void setOpenFileAnswer(std::function<QString()> answer);
