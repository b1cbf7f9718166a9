#pragma once

#include <QDate>
#include <QList>

class DataSession;
class QWidget;

// Before entries of these days are added, changed or deleted: each day whose close stands
// is opened again when the user agrees ("该日已结账，是否重新打开？"), a change that the
// change log records. False when the user says no, or a day could not be opened (the user
// was told); nothing is to be written then.
bool openClosedDays(QWidget* parent, DataSession& session, const QList<QDate>& days);
