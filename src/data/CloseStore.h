#pragma once

#include "DayClose.h"
#include "Result.h"

#include <QDate>
#include <QList>

#include <optional>

class DataSession;

// The days' closes in the data file (tb_close): saving a close, opening a closed day
// again, and reading them. Both changes go into the change log, so undo takes them back
// like a change of an entry.
class CloseStore {
public:
    explicit CloseStore(DataSession& session) : m_session(session) {}

    // The close saved for the day, if any, standing or opened again.
    Result<std::optional<DayClose::Close>> close(const QDate& day);
    // The closes saved for days of the month `day` lies in, by day.
    Result<QList<DayClose::Close>> month(const QDate& day);
    // Whether the day has a close that stands: a change of its entries asks first.
    Result<bool> stands(const QDate& day);
    // The cash counted at the newest close before `day` that counted it: what the drawer
    // held when the day began.
    Result<std::optional<qint64>> countedBefore(const QDate& day);

    // Saves the close of its day, now, in place of one saved before; returns it as saved.
    Result<DayClose::Close> save(const DayClose::Close& close);
    // Opens the closed day again: its close is kept, marked with the time. False when the
    // day had no close that stood.
    Result<bool> reopen(const QDate& day);

private:
    DataSession& m_session;
};
