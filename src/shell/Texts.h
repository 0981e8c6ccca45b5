#pragma once
// Texts by number: every caption, message and help text is looked up by its id in one of the
// three text tables, in the column of the current language. Safe to call from worker threads.
#include <QString>

QString LangComponentText(int id);
QString LangDialogText(int id);
QString LangHelpText(int id);
