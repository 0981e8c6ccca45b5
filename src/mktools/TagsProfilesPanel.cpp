/*
 * Holds the decisions behind a list of tags profiles: whether a name is usable, which row a
 * dragged profile lands on, which tabs a profile is applied or appended to, and which folder the
 * profiles come from. The switches for what a profile applies are addressed by an item number that
 * the captions and the switch lookup share. The folder is one value for the whole program, and
 * changes made through SetTagsProfilesFolder also reach the hook.
 */
#include "TagsProfilesPanel.h"

#include "base/Texts.h"
#include "settings/SettingsKeysInterface.h"

#include <QFileInfo>

// Gives 0 for a usable name, -1 for an empty one, 288 for a forbidden character and 286 for a name
// already in the store. Characters are tested first, so a name failing both ways gives 288.
int CheckProfileName(const QString &name, const TMatroskaTagsProfiles &store)
{
    if (name.isEmpty())
        return -1;
    static const QString bad = QStringLiteral("\\/:*?<>|");
    for (const QChar c : name)
        if (bad.contains(c))
            return 288;
    if (store.NameExists(name))
        return 286;
    return 0;
}

// The numbers must stay in step with the array in switchOf, or a caption would describe another
// switch. Items outside 0 to 9 give an empty text.
QString UseTagValueCaption(int item)
{
    const QString simple = QStringLiteral("SimpleTag - ");
    const QString targets = QStringLiteral("Targets - ");
    switch (item) {
    case 0: return QStringLiteral("SimpleTag");
    case 1: return simple + QStringLiteral("TagName");
    case 2: return simple + LangComponentText(881);
    case 3: return simple + QStringLiteral("TagString/Binary");
    case 4: return simple + LangComponentText(128);
    case 5: return simple + LangComponentText(329);
    case 6: return QStringLiteral("Targets");
    case 7: return targets + QStringLiteral("TargetTypeValue");
    case 8: return targets + QStringLiteral("TargetType");
    case 9: return targets + LangComponentText(356);
    default: return {};
    }
}

namespace {
bool *switchOf(TUseTagValues &use, int item)
{
    TUseSimTagValues &s = use.SimTagValues;
    TUseTargetsValues &t = use.TargetsValues;
    // The position in this array is the item number: 0 to 5 are the simple tag switches, 6 to 9
    // the targets ones. The pointers lead into use, so they hold only as long as it does.
    bool *const all[UseTagValueItems] = {&s.UseSimpleTags, &s.UseName,   &s.UseKind,
                                         &s.UseValue,      &s.UseLanguage, &s.UseDefault,
                                         &t.UseTargets,    &t.UseTargetTypeValue, &t.UseTargetType,
                                         &t.UseUIDs};
    return item >= 0 && item < UseTagValueItems ? all[item] : nullptr;
}
} // namespace

bool UseTagValue(const TUseTagValues &use, int item)
{
    // The cast only lets both callers share switchOf; nothing is written through the pointer here.
    // An unknown item reads as off.
    const bool *b = switchOf(const_cast<TUseTagValues &>(use), item);
    return b && *b;
}

void ToggleUseTagValue(TUseTagValues &use, int item)
{
    if (bool *b = switchOf(use, item))
        *b = !*b;
}

// dropRow counts rows before the move, the result is the row after the source was taken out. With
// 5 rows, dragging row 1 above row 3 gives 2, and dragging row 3 below row 1 gives 2 as well. A
// drop outside the rows means the last row.
int ProfileDropTarget(int source, int dropRow, TProfileDrop where, int count)
{
    if (source < 0 || source >= count || count < 2)
        return -1;
    int target = dropRow < 0 || dropRow >= count ? count - 1 : dropRow;
    if (dropRow >= 0 && dropRow < count) {
        if (where == TProfileDrop::Above && target > source)
            --target;
        else if (where == TProfileDrop::Below && target < source)
            ++target;
    }
    // -1 means nothing moves, as when row 1 is dropped above row 2 and would land on itself.
    return target == source ? -1 : target;
}

bool ApplyProfileToTabs(const TMatroskaTagsProfile &profile, const std::vector<TMkTags *> &tabs, int current,
                        bool allTabs, const TUseTagValues &use)
{
    bool any = false;
    for (int i = 0; i < int(tabs.size()); ++i) {
        TMkTags *tags = tabs[size_t(i)];
        // Tabs without elements are skipped and do not count for the result, unlike in
        // AppendProfileToTabs, which needs only a tree to append to.
        if (!tags || tags->Count() == 0 || (!allTabs && i != current))
            continue;
        profile.ApplyTo(tags, use);
        any = true;
    }
    return any;
}

std::vector<int> AppendProfileToTabs(const TMatroskaTagsProfile &profile, const std::vector<TMkTags *> &tabs,
                                     int current, bool allTabs)
{
    std::vector<int> changed;
    for (int i = 0; i < int(tabs.size()); ++i) {
        if (!tabs[size_t(i)] || (!allTabs && i != current))
            continue;
        profile.AppendTo(tabs[size_t(i)], false);
        changed.push_back(i);
    }
    return changed;
}

QString DefaultTagsProfilesFolder(const QString &userFolder)
{
    QString f = userFolder;
    // An empty userFolder gets no slash, which would turn the relative path into one from the
    // root.
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f + QStringLiteral("Data/Matroska/Tags/Profiles/");
}

QString UsableTagsProfilesFolder(const QString &folder, const QString &userFolder)
{
    // QDir("") is the current folder, which always exists.
    if (!folder.trimmed().isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return DefaultTagsProfilesFolder(userFolder);
}

// Writing through this reference skips the hook; SetTagsProfilesFolder is the way that calls it.
QString &TagsProfilesFolder()
{
    static QString folder;
    return folder;
}

std::function<void(const QString &)> &TagsProfilesFolderHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

void SetTagsProfilesFolder(const QString &folder)
{
    // An unchanged folder does not call the hook. A new one is stored before the call, so a hook
    // that reads TagsProfilesFolder already sees it.
    if (folder == TagsProfilesFolder())
        return;
    TagsProfilesFolder() = folder;
    if (TagsProfilesFolderHook())
        TagsProfilesFolderHook()(folder);
}

void RegisterTagsProfilesSettings(TSettingsRegistry &registry)
{
    // The setter goes through SetTagsProfilesFolder, so a folder coming from the settings reaches
    // a hook that is already set.
    registry.BindTable(QStringLiteral("Matroska_Tags_Profiles"),
                       {
                           {"Folder", BindText([] { return TagsProfilesFolder(); },
                                               [](const QString &f) { SetTagsProfilesFolder(f); })},
                       });
}
