#pragma once

class QCoreApplication;

// Qt's own texts (message box buttons, context menus, the calendar, file dialogs) in
// Chinese, whatever the machine's locale. False when the translation is not installed;
// Qt then speaks English and everything else still works.
bool installChineseQtTexts(QCoreApplication& app);
