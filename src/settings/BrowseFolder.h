#pragma once

#include <QString>

#include <functional>

class QWidget;

// Lets the user choose a folder, starting in `startIn`; empty when the chooser was cancelled.
QString BrowseFolder(QWidget* owner, const QString& title, const QString& startIn = QString());

// For tests: answers the next choosers instead of the system's dialog (empty restores it).
void setBrowseFolderAnswer(std::function<QString()> answer);
