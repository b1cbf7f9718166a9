#pragma once

#include "Result.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

// Every message box of the program goes through here, so tests can answer them in
// advance and read what was said instead of waiting on a modal box.
namespace Msg {

enum class Icon { None, Information, Warning, Question };

inline const QString kTitleInfo = QStringLiteral("提示信息");
inline const QString kAppTitle = QStringLiteral("Quillory");

// A message with an OK button.
void show(QWidget* parent, const QString& text, const QString& title, Icon icon);
// Shorthand for a failure the user has to know about.
void warn(QWidget* parent, const QString& text);
// An option as read from the file; one that could not be read is told and counts as off.
bool isOn(QWidget* parent, const Result<bool>& option);
// A question with Yes and No; true for Yes. Yes is the default button, unless the answer
// throws something away that cannot come back (a wipe, the bin, the change log): then an
// Enter pressed in haste answers No.
enum class Default { Yes, No };
bool ask(QWidget* parent, const QString& text, const QString& title,
         Default byDefault = Default::Yes);

// Asks for a password in a small box that hides what is typed; nothing when cancelled.
std::optional<QString> askPassword(QWidget* parent, const QString& text, const QString& title);

// For tests: no box is shown; each message is recorded and each question takes the
// next queued answer (No, or a cancelled password box, when none is queued).
struct Shown {
    QString text;
    QString title;
    Icon icon;
    Default byDefault = Default::Yes; // of a question
};
void startRecording();
// Boxes are shown again, for a test of what happens while one is open.
void stopRecording();
QList<Shown>& recorded();
void answerNext(bool yes);

} // namespace Msg
