#pragma once

#include <QString>

class QDialog;

// Whether Esc closes the dialog: only where a button is the cancel button.
enum class EscapeCloses { No, Yes };

// Prepares a dialog as all of Quillory's dialogs look: fixed size, no window icon, modal,
// gone once closed.
void setUpDialog(QDialog* dialog, const char* name, const QString& caption, int widthTw,
                 int heightTw, EscapeCloses escape = EscapeCloses::No);
