/*
 * Takes the days one by one, asking and reopening each before looking at the next, so a refusal or
 * error at a later day does not close the earlier ones again here.
 */
#include "ClosedDays.h"

#include "CloseStore.h"
#include "Msg.h"

bool openClosedDays(QWidget* parent, DataSession& session, const QList<QDate>& days) {
    CloseStore closes(session);
    QList<QDate> asked;
    for (const QDate& day : days) {
        // A date given twice, say an entry's old and new day being equal, brings one question.
        if (!day.isValid() || asked.contains(day))
            continue;
        asked.append(day);
        const Result<bool> stands = closes.stands(day);
        if (!stands) {
            Msg::warn(parent, stands.error());
            return false;
        }
        if (!*stands)
            continue;
        // The day is the one the user just chose or the entry's own.
        if (!Msg::ask(parent, QStringLiteral("该日已结账，是否重新打开？"), Msg::kTitleInfo))
            return false;
        const Result<bool> opened = closes.reopen(day);
        if (!opened) {
            Msg::warn(parent, opened.error());
            return false;
        }
    }
    // Also reached without any question when the list is empty.
    return true;
}
