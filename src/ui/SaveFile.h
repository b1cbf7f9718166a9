#pragma once

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

// Qt's own file dialog lists folders and times as the rest of the program does, in
// Chinese ("文件夹", 2026-12-14 09:30) whatever the system's language.
void showFilesInChinese(QFileDialog* dialog);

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
