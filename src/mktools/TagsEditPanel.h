#pragma once
// Decisions of the tags edit panel: the TagName list, which string/binary button a name allows,
// which values may be written, and running one edit over the tabs the action range reaches.
#include "model/MatroskaTags.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The 112 entries of the TagName list; group headings begin with ten underscores.
const QStringList &TagNameList();
bool IsTagNameHeading(const QString &text);

struct TTagKindButtons
{
    bool StringEnabled = true;
    bool BinaryEnabled = true;
    bool StringChecked = true;
};
// After a name was typed or chosen, the current kind being `isString`.
TTagKindButtons KindButtonsForName(const QString &name, bool isString);
// When a simple tag is shown: a name of the list allows only its stored kind.
TTagKindButtons KindButtonsForShown(const QString &name, bool isString);
// A binary value needs a hexadecimal form; strings and empty texts always pass.
bool SimpleTagValueAccepted(const QString &value, bool isString);

// One panel edit over the tabs: with allTabs every model gets the operation at the same path,
// else with a range only the current model; every failure adds prefix, the path, "\n", the
// model's error text and "\n\n".
struct TTagsRangeEdit
{
    bool Ranged = false; // false: the caller writes into the focused element itself
    QString Errors;
};
TTagsRangeEdit RunTagsRangeEdit(const QList<TMkTags *> &tabs, TMkTags *current, const QString &pathText,
                                bool allTabs, bool rangeOn, const QString &prefix,
                                const std::function<bool(TMkTags *, const TXMLIndex &)> &edit);

// The row to select after deleting `row` of `count` (-1: the list is empty then).
int UidRowAfterDelete(int row, int count);
// The UID kind of a kind name ("TagTrackUID" ...); utEdition for an unknown name.
TUIDType UidKindOfName(const QString &name);
QString UidKindName(TUIDType kind);
