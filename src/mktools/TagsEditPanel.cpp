/*
 * Holds the rules behind the tags edit panel, apart from any widget. It supplies the known tag
 * names, derives from a name which of the string and binary buttons apply, and runs one edit over
 * the tabs it should reach. The functions keep no state except the name list, which is loaded on
 * first use.
 */
#include "TagsEditPanel.h"

#include "model/TimesEx.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

const QStringList &TagNameList()
{
    // The resource is read once, at the first call. If it can't be opened the list stays empty for
    // the life of the process, and KindButtonsForShown then leaves both buttons enabled.
    static const QStringList names = [] {
        QStringList out;
        QFile f(QStringLiteral(":/data/mktools/tag_name_list.json"));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const QJsonArray rows = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("rows")).toArray();
        for (const QJsonValue &row : rows) {
            const QJsonArray cells = row.toArray();
            const QString heading = cells.at(0).toString();
            // A row's first cell is a group heading; where it is empty, the second cell is the tag
            // name.
            out << (heading.isEmpty() ? cells.at(1).toString() : heading);
        }
        return out;
    }();
    return names;
}

bool IsTagNameHeading(const QString &text) { return text.startsWith(QStringLiteral("__________")); }

// Names in the binary list are tested first and force binary whatever isString says. Official
// names force string, and a free name leaves both buttons on and keeps the current kind.
TTagKindButtons KindButtonsForName(const QString &name, bool isString)
{
    TTagKindButtons b;
    static const QStringList binary = {QStringLiteral("REPLAYGAIN_PEAK"), QStringLiteral("REPLAYGAIN_GAIN"),
                                       QStringLiteral("MCDI"), QStringLiteral("ICRA")};
    if (binary.contains(name)) {
        b.StringEnabled = false;
        b.BinaryEnabled = true;
        b.StringChecked = false;
        return b;
    }
    b.StringEnabled = true;
    if (IsOfficialTagName(name)) {
        b.StringChecked = true;
        b.BinaryEnabled = false;
    } else {
        b.BinaryEnabled = true;
        b.StringChecked = isString;
    }
    return b;
}

TTagKindButtons KindButtonsForShown(const QString &name, bool isString)
{
    TTagKindButtons b;
    b.StringChecked = isString;
    if (TagNameList().contains(name)) {
        b.StringEnabled = isString;
        b.BinaryEnabled = !isString;
    }
    return b;
}

bool SimpleTagValueAccepted(const QString &value, bool isString)
{
    if (isString)
        return true;
    const TDataHexType kind = DetectHexDataType(value, false);
    return kind != dhUnknown;
}

TTagsRangeEdit RunTagsRangeEdit(const QList<TMkTags *> &tabs, TMkTags *current, const QString &pathText,
                                bool allTabs, bool rangeOn, const QString &prefix,
                                const std::function<bool(TMkTags *, const TXMLIndex &)> &edit)
{
    TTagsRangeEdit r;
    const TXMLIndex path = ParseNodePath(pathText);
    QList<TMkTags *> targets;
    // With a single tab allTabs has no effect, and rangeOn alone decides whether the current tab
    // is edited.
    if (allTabs && tabs.size() > 1)
        targets = tabs;
    else if (rangeOn)
        targets = {current};
    else
        return r;
    // Ranged is true even if no tab has the element, so the caller doesn't write the value itself
    // afterwards.
    r.Ranged = true;
    for (TMkTags *tags : targets) {
        // A tab without an element at that path stays as it is.
        if (!tags || !tags->GetItemAtPath(path))
            continue;
        if (!edit(tags, path))
            r.Errors += prefix + pathText + QLatin1Char('\n') + tags->ErrorText + QStringLiteral("\n\n");
    }
    return r;
}

// The result counts rows as they are after the deletion. Of 3 rows, deleting row 1 gives 1, the
// row that moved up; deleting row 2 gives 1, the new last row.
int UidRowAfterDelete(int row, int count)
{
    if (count < 2)
        return -1;
    return row + 1 < count ? row : row - 1;
}

TUIDType UidKindOfName(const QString &name)
{
    if (name == QLatin1String("TagTrackUID"))
        return utTrack;
    if (name == QLatin1String("TagChapterUID"))
        return utChapter;
    if (name == QLatin1String("TagAttachmentUID"))
        return utAttachment;
    return utEdition;
}

QString UidKindName(TUIDType kind)
{
    switch (kind) {
    case utTrack: return QStringLiteral("TagTrackUID");
    case utChapter: return QStringLiteral("TagChapterUID");
    case utAttachment: return QStringLiteral("TagAttachmentUID");
    default: return QStringLiteral("TagEditionUID");
    }
}
