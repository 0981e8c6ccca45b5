/*
 * Turns linking jobs and read files into the strings the page shows, and drag positions into new
 * list indexes. It also ties the section "Matroska_Menu" to the stored settings. The text and drop
 * functions keep no state: they work from their arguments and the language texts, and answer a
 * refused move with -1 and a missing node with an empty string. The one shared object is the
 * page's settings, which the registry reads and writes through the bindings made at registration.
 */
#include "LinkingPage.h"

#include "base/Texts.h"
#include "settings/SettingsKeysInterface.h"

TLinkingPageSettings &LinkingPageSettings()
{
    // Created on the first call and kept until the program ends, so the bindings made in
    // RegisterLinkingSettings can hold on to its fields.
    static TLinkingPageSettings settings;
    return settings;
}

void RegisterLinkingSettings(TSettingsRegistry &registry, std::function<void()> apply)
{
    // The job's variables go through their setters, so a reader thread's copy is never torn.
    auto get = [] { return LinkingSettings(); };
    // Enum values are stored by name and converted back on reading. An unknown "LinkingMode" name
    // therefore gives mltHard, not the field's initial mltMediumMenu.
    registry.BindTable(
        QStringLiteral("Matroska_Menu"),
        {
            {"LngIETF_Chaps_Tags", BindText([get] { return get().LngIETF_Chaps_Tags; }, SetLinkingLngIETF_Chaps_Tags)},
            {"MainMkFile_Name", BindText([get] { return get().MainMkFile_Name; }, SetMainMkFileName)},
            {"MainMkFile_NameMask", BindText([get] { return get().MainMkFile_NameMask; }, SetMainMkFileNameMask)},
            {"MainMkFile_NameOption",
             BindText([get] { return MainFileNameOptionName(get().MainMkFile_NameOption); },
                      [](const QString &v) { SetMainMkFileNameOption(MainFileNameOptionFromName(v)); })},
            {"SimpleChapOption", BindText([get] { return SimpleChapOptionName(get().SimpleChapOption); },
                                          [](const QString &v) { SetSimpleChapOption(SimpleChapOptionFromName(v)); })},
            {"HardLinkingOption",
             BindText([get] { return HardLinkingOptionName(get().HardLinkingOption); },
                      [](const QString &v) { SetHardLinkingOption(HardLinkingOptionFromName(v)); })},
            {"VidTimes_StatsTags", BindBool([get] { return get().VidTimes_StatsTags; }, SetVidTimes_StatsTags)},
            {"VidTimes_Clusters", BindBool([get] { return get().VidTimes_Clusters; }, SetVidTimes_Clusters)},
            {"ChapStructureOption",
             BindText([get] { return ChapStructureOptionName(get().ChapStructureOption); },
                      [](const QString &v) { SetChapStructureOption(ChapStructureOptionFromName(v)); })},
            {"SrcFolder", BindVar(LinkingPageSettings().SrcFolder)},
            {"LinkingMode", BindText([] { return LinkingTaskName(LinkingPageSettings().LinkingMode); },
                                     [](const QString &v) { LinkingPageSettings().LinkingMode = LinkingTaskFromName(v); })},
            {"LoadChapTagsFiles", BindVar(LinkingPageSettings().LoadChapTagsFiles)},
        });
    // An empty callback is not registered, so the default argument binds the keys alone.
    if (apply)
        registry.OnSectionRead(QStringLiteral("Matroska_Menu"), QStringLiteral("linking page"), std::move(apply));
}

TLinkingStartKind LinkingStartKind(TMKLinkingTask mode, bool fileList, int fileCount, const QString &folder)
{
    // With fileList set, the folder is ignored even when the list is empty; without it, fileCount
    // plays no part.
    if (fileList) {
        if (fileCount <= 0)
            return lskNothing;
        // Only menu mode treats a single file as a saved menu: one file in mltHard still gives
        // lskFileList, as do two in mltMediumMenu.
        return mode == mltMediumMenu && fileCount == 1 ? lskMenuConfig : lskFileList;
    }
    return folder.isEmpty() ? lskNothing : lskFolder;
}

QStringList FileEditionsLines(const TMKFileData &file)
{
    QStringList lines;
    for (int i = 0; i < file.FileEditions.size(); ++i) {
        const TFileEdition &e = file.FileEditions[i];
        QString line = e.Number + QLatin1Char('.') + LangComponentText(79) + QStringLiteral(": ") + e.DisplayName +
                       QStringLiteral(" - ") + e.ChapterCount + QLatin1Char(' ') + LangComponentText(18);
        // DefaultEdition is -1 when no edition has the default flag; no index matches it then, and
        // no line is marked.
        if (i == file.DefaultEdition)
            line += QStringLiteral(" (") + LangComponentText(89) + QLatin1Char(')');
        lines << line;
    }
    return lines;
}

QString SourceFileDetails(const TMKFileData &file, TMKLinkingTask mode)
{
    QStringList lines{QStringLiteral("SegmentUID: ") + file.SegmentUID};
    // For hard linking the segment UID is the only line.
    if (mode != mltHard) {
        lines << LangComponentText(217) + QStringLiteral(": ") + file.DurationText;
        if (file.VideoTimesKnown) {
            lines << LangComponentText(719) + QStringLiteral(": ") + file.VideoStart;
            lines << LangComponentText(720) + QStringLiteral(": ") + file.VideoEnd;
        }
        lines << FileEditionsLines(file);
    }
    return lines.join(QLatin1Char('\n'));
}

QString ClusterFileStatus(const QString &fileName)
{
    return LangDialogText(221) + QStringLiteral(": ") + fileName;
}

QString ClusterProgressStatus(const QString &fileName, qint32 count)
{
    // Widened before adding 1, so the largest qint32 count cannot overflow; a reported 0 shows as
    // 1.
    return ClusterFileStatus(fileName) + QStringLiteral(" -> Cluster: ") + QString::number(qint64(count) + 1);
}

QString MenuTreeText(const TMatroskaLinking &job, int edition, int entry, int column)
{
    const TMenuEdition *e = job.MenuEditions.At(edition);
    if (!e)
        return {};
    if (entry < 0) {
        switch (column) {
        case 0: return QString::number(edition + 1);
        case 1: return e->Name;
        default: return {};
        }
    }
    const TMenuFile *f = e->GetFile(entry);
    if (!f || !f->File)
        return {};
    const QList<TFileEdition> &editions = f->File->FileEditions;
    // The index may lie outside the file's editions, so it is checked before either column uses
    // it. With two editions, index 2 shows "3 (?)" and an empty chapter count.
    const bool known = f->EditionIndex >= 0 && f->EditionIndex < editions.size();
    switch (column) {
    // Both parts count from 1: edition 1, entry 0 gives "2.1".
    case 0: return QString::number(edition + 1) + QLatin1Char('.') + QString::number(entry + 1);
    case 1: return f->File->Name;
    case 2:
        return known ? editions[f->EditionIndex].Number
                     : QString::number(qint64(f->EditionIndex) + 1) + QStringLiteral(" (?)");
    case 3: return known ? editions[f->EditionIndex].ChapterCount : QString();
    default: return {};
    }
}

QString LinkingResultFileName(const QString &folder, const QString &mainName, const QString &suffix)
{
    QString base = folder;
    // The job's folder already ends in "/"; never write two.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + mainName + QLatin1Char('_') + suffix;
}

int SiblingDropIndex(int from, int count, TSiblingDrop drop)
{
    if (from < 0 || from >= count)
        return -1;
    // A sibling target takes precedence: gap is looked at only while onto is negative.
    if (drop.onto >= 0) {
        if (drop.onto >= count || drop.onto == from)
            return -1;
        // Before it from further down, after it from further up: either way its place.
        return drop.onto;
    }
    if (drop.gap < 0 || drop.gap > count)
        return -1; // nowhere
    // For the sibling at 2, gaps 2 and 3 are its own edges, so dropping there would leave the
    // order unchanged.
    if (drop.gap == from || drop.gap == from + 1)
        return -1; // below the previous or above the next sibling: no move
    // Gaps are counted with the dragged sibling still in place; taking it out shifts the later
    // ones down by one. From 1 to gap 4 gives 3, while from 3 to gap 1 stays 1.
    return drop.gap > from ? drop.gap - 1 : drop.gap;
}

int EntryOnOwnEditionIndex(int from, int count, bool above)
{
    if (from < 0 || from >= count)
        return -1;
    // With four entries, entry 2 goes to 0 when dropped above and to 3 otherwise. A lone entry
    // gets -1 both ways.
    if (above)
        return from > 0 ? 0 : -1;
    return from < count - 1 ? count - 1 : -1;
}
