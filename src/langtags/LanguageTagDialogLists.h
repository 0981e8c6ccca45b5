#pragma once
// What the language-tag dialog shows, without its widgets: the items of its seven lists under
// the current options, and the verdict on a tag text with its status texts.
#include "LanguageListsInterface.h"
#include "LanguageTags.h"

#include <QString>

#include <memory>
#include <vector>

// One list item: its caption and the index of its row in the list's registry table (-1 for the
// empty item 0).
struct TTagListItem
{
    QString Caption;
    int Row = -1;
};
using TTagList = std::vector<TTagListItem>;

// The items of one list (a single TLanguageTagDialogList value), item 0 empty.
TTagList BuildLanguageTagDialogList(TLanguageTagDialogList list);
// Caption of a table row of a list under the current options.
QString LanguageTagDialogCaption(TLanguageTagDialogList list, int row);

enum TStatusType { stOK, stWarnig, stError };

struct TLanguageTagVerdict
{
    std::unique_ptr<TLanguageBCP47> Result;
    QString CurrentTag;    // canonical text, empty while invalid
    QString StatusText;
    QString ParserMessage;
    TStatusType Status = stError;
};

TLanguageTagVerdict JudgeLanguageTag(const QString &text);

// The language of the dialog's texts for the program's text language: "de" for "ger_def" and
// "ger", else "en".
QString LanguageTagDialogLanguage();
// Puts the group's texts into that language: German from the program's data, else English.
void LoadLanguageTagDialogTexts(const QString &language);
