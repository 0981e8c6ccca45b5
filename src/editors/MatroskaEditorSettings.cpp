/*
 * Holds the one set of Matroska editor settings, works out column visibility and widths from it,
 * and binds its fields to named settings keys. Column widths follow one scheme: a fill column
 * takes the space the other shown columns leave, but never less than the width stored for it in a
 * UserSet field. StoreMatroskaListWidth writes the fields that MatroskaListFillWidth later reads.
 * The comment columns also depend on useComments, which SetMatroskaCommentsVisible changes
 * together with whatever applier is installed.
 */
#include "MatroskaEditorSettings.h"

#include "settings/SettingsKeysInterface.h"

#include <QtGlobal>

// Static storage matters here: the bindings made in RegisterMatroskaEditorSettings refer to this
// object and go on using it after that function returns.
TMatroskaEditorSettings MatroskaSettings;

bool TMatroskaEditorSettings::ColumnShown(int column) const
{
    // The name column can't be hidden, which is why ColShow[mcName] is not consulted here and has
    // no key among the bindings.
    if (column == mcName)
        return true;
    // Needs both switches, so turning useComments off hides the column while the user's own choice
    // in ColShow is kept for later.
    if (column == mcComment)
        return useComments && ColShow[mcComment];
    // The range test has to come first, as it keeps an invalid column from indexing ColShow.
    return column >= 0 && column < mcColumnCount && ColShow[column];
}

// Puts each column back at its own index as position and marks it shown. The comment column still
// stays hidden while useComments is off, because ColumnShown tests that as well.
void TMatroskaEditorSettings::ResetColumns()
{
    const int widths[mcColumnCount] = {100, 130, 130, 130, 100, 100, 100};
    for (int c = 0; c < mcColumnCount; ++c) {
        ColWidth[c] = widths[c];
        ColPos[c] = c;
        ColShow[c] = true;
    }
    // Kept apart from ColWidth: this is the lower limit that MatroskaNameColumnWidth applies to
    // the name column.
    ColWidthNameUserSet = 130;
}

void TMatroskaEditorSettings::ResetNamesColumns()
{
    NamesColShowLanguage = true;
    NamesColPosLanguage = 1;
    NamesColWidthLanguage = 100;
    NamesColWidthNameUserSet = 180;
}

void TMatroskaEditorSettings::ResetProcsColumns()
{
    ProcsColWidthProcComm = 120;
    ProcsColWidthCodecTime = 94;
    ProcsColWidthComment = 90;
    // With comments turned off the stored choice is left alone, so a reset doesn't change a column
    // the user can't see at that moment.
    if (useComments)
        ProcsColShowComment = true;
}

// The index must agree with the arrays in StoreMatroskaListWidth, where entry 2 of the process
// list and entry 0 of the other two are the UserSet widths.
int MatroskaListFillColumn(TMatroskaList list) { return list == mlProcesses ? 2 : 0; }

// Starts from the tree width less a fixed 24 and takes off each other column that is shown. For
// the names list with a shown language column of 100 and a stored minimum of 180, a tree of 400
// gives 400 - 24 - 100 = 276. A tree of 250 leaves only 126, so the result is 180.
int MatroskaListFillWidth(const TMatroskaEditorSettings &s, TMatroskaList list, int treeWidth)
{
    int free = treeWidth - 24;
    int least = 0;
    switch (list) {
    case mlNames:
        if (s.NamesColShowLanguage)
            free -= s.NamesColWidthLanguage;
        least = s.NamesColWidthNameUserSet;
        break;
    case mlTracks:
        if (s.TracksCommentShown())
            free -= s.TracksColWidthComment;
        least = s.TracksColWidthUIDUserSet;
        break;
    case mlProcesses:
        // These two columns are subtracted without a test, as they have no show setting; only the
        // comment column can drop out.
        free -= s.ProcsColWidthProcComm + s.ProcsColWidthCodecTime;
        if (s.ProcsCommentShown())
            free -= s.ProcsColWidthComment;
        least = s.ProcsColWidthPrivateDataUserSet;
        break;
    }
    // The difference can turn negative in a narrow tree, and the stored minimum then takes over.
    return qMax(free, least);
}

// Saves a column width under the field that belongs to the list and column. For a fill column this
// sets the minimum used by MatroskaListFillWidth, not the width it will finally have. A column
// outside the list's range is ignored.
void StoreMatroskaListWidth(TMatroskaEditorSettings &s, TMatroskaList list, int column, int width)
{
    // A zero or negative width would overwrite the last usable one, so it is dropped.
    if (width <= 0)
        return;
    // Entries stand in column order, and the bounds tested below must match the array lengths: 2,
    // 2 and 4.
    int *const names[] = {&s.NamesColWidthNameUserSet, &s.NamesColWidthLanguage};
    int *const tracks[] = {&s.TracksColWidthUIDUserSet, &s.TracksColWidthComment};
    int *const procs[] = {&s.ProcsColWidthProcComm, &s.ProcsColWidthCodecTime, &s.ProcsColWidthPrivateDataUserSet,
                          &s.ProcsColWidthComment};
    if (list == mlNames && column >= 0 && column < 2)
        *names[column] = width;
    else if (list == mlTracks && column >= 0 && column < 2)
        *tracks[column] = width;
    else if (list == mlProcesses && column >= 0 && column < 4)
        *procs[column] = width;
}

// Returns the space left for the name column, or its stored minimum if less is left. With other
// columns taking 500 and a minimum of 130, a page of 700 gives 700 - 32 - 500 = 168 and reports
// true; a page of 600 leaves 68, so it returns 130 and reports false. storeAsName may be null if
// the caller doesn't need that answer.
int MatroskaNameColumnWidth(const TMatroskaEditorSettings &s, int pageWidth, bool *storeAsName)
{
    int used = 0;
    // The name column is left out because its width is the one being worked out. Asking
    // ColumnShown instead of ColShow keeps a comment column switched off by useComments from
    // taking up space.
    for (int c : {mcXMLIndex, mcTimeStart, mcTimeEnd, mcFlags, mcTrkProcInfo, mcComment})
        if (s.ColumnShown(c))
            used += s.ColWidth[c];
    const int free = pageWidth - 32 - used;
    const bool fits = free >= s.ColWidthNameUserSet;
    if (storeAsName)
        *storeAsName = fits;
    return fits ? free : s.ColWidthNameUserSet;
}

// Empty until something assigns it, and calling an empty std::function throws, hence the test
// before the call below.
std::function<void(bool)> MatroskaCommentsApplier;

void SetMatroskaCommentsVisible(bool visible)
{
    // Set before the applier runs, so code it calls already finds the new value in
    // MatroskaSettings.
    MatroskaSettings.useComments = visible;
    if (MatroskaCommentsApplier)
        MatroskaCommentsApplier(visible);
}

// Ties each key to a field, either directly or through a getter and setter where a plain
// assignment isn't enough. The key strings identify the values, so changing one cuts the link to
// what was stored under the old name.
void RegisterMatroskaEditorSettings(TSettingsRegistry &r)
{
    TMatroskaEditorSettings &s = MatroskaSettings;
    r.BindTable(QStringLiteral("Morvane"),
                {
                    {"NewTabInsertType", BindEnum(s.NewTabInsertType, {"itFirst", "itLast", "itBefore", "itAfter",
                                                                        "itNestedFirst", "itNestedLast"})},
                    {"UserTabNaming", BindVar(s.UserTabNaming)},
                    {"UserTabNameFirst", BindVar(s.UserTabNameFirst)},
                    {"UserTabName", BindVar(s.UserTabName)},
                    {"SaveInMatroskaFiles", BindVar(s.SaveInMatroskaFiles)},
                    {"AutoTimeAdjustment", BindVar(s.AutoTimeAdjustment)},
                });
    // Shared by the edition and chapter duplicate settings, so both use the same four names.
    const std::initializer_list<const char *> dit = {"ditFirst", "ditLast", "ditBefore", "ditAfter"};
    // The UID digit limits are written through their setters and not straight into the fields.
    // useComments goes through SetMatroskaCommentsVisible, so setting it by its key also runs the
    // applier if one is installed.
    r.BindTable(QStringLiteral("ChapEdit_Matroska"),
                {
                    {"UIDDigitsMin", BindInt([&s] { return qint64(s.ChapterOptions.UIDDigitsMin); },
                                             [&s](qint64 v) { s.ChapterOptions.SetUIDDigitsMin(int(v)); })},
                    {"UIDDigitsMax", BindInt([&s] { return qint64(s.ChapterOptions.UIDDigitsMax); },
                                             [&s](qint64 v) { s.ChapterOptions.SetUIDDigitsMax(int(v)); })},
                    {"autoFirstEdition", BindVar(s.autoFirstEdition)},
                    {"autoFirstChap", BindVar(s.autoFirstChap)},
                    {"autoChapNamed", BindVar(s.autoChapNamed)},
                    {"autoChapName", BindVar(s.autoChapName)},
                    {"autoChapLangIETF", BindVar(s.autoChapLangIETF)},
                    {"autoChapNameFirst", BindVar(s.autoChapNameFirst)},
                    {"autoChapNumbering", BindEnum(s.autoChapNumbering, {"ntNone", "ntNumbered", "ntNestedNum", "ntIndexed"})},
                    {"autoChapNumLenght", BindVar(s.autoChapNumLenght)},
                    {"autoChapTime_itLast", BindVar(s.ChapterOptions.autoChapTime_itLast)},
                    {"autoChapTimeDuration", BindVar(s.ChapterOptions.autoChapTimeDuration)},
                    {"CalcOrderedEndTimes", BindVar(s.ChapterOptions.CalcOrderedEndTimes)},
                    {"LastEndTimeAsDuration",
                     BindText([&s] { return BoolTriName(s.ChapterOptions.LastEndTimeAsDuration); },
                              [&s](const QString &n) { s.ChapterOptions.LastEndTimeAsDuration = BoolTriFromName(n); })},
                    {"DefaultEdition_Only1", BindVar(s.ChapterOptions.DefaultEdition_Only1)},
                    {"SegmentLinkingTimes",
                     BindText([&s] { return MorvaneOptionName(s.SegmentLinkingTimes); },
                              [&s](const QString &name) {
                                  // mvoChapter is handed over as the fallback for the name lookup.
                                  const TMorvaneOption o = MorvaneOptionFromName(name, mvoChapter);
                                  // Only ASK, NO, PlayTime and Chapter may end up in this setting.
                                  // Any other option the lookup returns is turned into mvoChapter.
                                  s.SegmentLinkingTimes =
                                      o == mvoASK || o == mvoNO || o == mvoPlayTime ? o : mvoChapter;
                              })},
                    {"useComments", BindBool([&s] { return s.useComments; }, SetMatroskaCommentsVisible)},
                    {"useNodeIcons", BindVar(s.useNodeIcons)},
                    {"DuplicateInsertTypeEdition", BindEnum(s.DuplicateInsertTypeEdition, dit)},
                    {"DuplicateInsertTypeChapter", BindEnum(s.DuplicateInsertTypeChapter, dit)},
                    {"ColResizeAll", BindVar(s.ColResizeAll)},
                    {"ColMainNameFix", BindVar(s.ColMainNameFix)},
                    {"ColWidthXMLIndex", BindVar(s.ColWidth[mcXMLIndex])},
                    {"ColWidthName", BindVar(s.ColWidth[mcName])},
                    {"ColWidthNameUserSet", BindVar(s.ColWidthNameUserSet)},
                    {"ColWidthTimeStart", BindVar(s.ColWidth[mcTimeStart])},
                    {"ColWidthTimeEnd", BindVar(s.ColWidth[mcTimeEnd])},
                    {"ColWidthFlags", BindVar(s.ColWidth[mcFlags])},
                    {"ColWidthTrkProcInfo", BindVar(s.ColWidth[mcTrkProcInfo])},
                    {"ColWidthComment", BindVar(s.ColWidth[mcComment])},
                    {"ColPosXMLIndex", BindVar(s.ColPos[mcXMLIndex])},
                    {"ColPosName", BindVar(s.ColPos[mcName])},
                    {"ColPosTimeStart", BindVar(s.ColPos[mcTimeStart])},
                    {"ColPosTimeEnd", BindVar(s.ColPos[mcTimeEnd])},
                    {"ColPosFlags", BindVar(s.ColPos[mcFlags])},
                    {"ColPosTrkProcInfo", BindVar(s.ColPos[mcTrkProcInfo])},
                    {"ColPosComment", BindVar(s.ColPos[mcComment])},
                    {"ColShowXMLIndex", BindVar(s.ColShow[mcXMLIndex])},
                    {"ColShowTimeStart", BindVar(s.ColShow[mcTimeStart])},
                    {"ColShowTimeEnd", BindVar(s.ColShow[mcTimeEnd])},
                    {"ColShowFlags", BindVar(s.ColShow[mcFlags])},
                    {"ColShowTrkProcInfo", BindVar(s.ColShow[mcTrkProcInfo])},
                    {"ColShowComment", BindVar(s.ColShow[mcComment])},
                    {"NamesColPosLanguage", BindVar(s.NamesColPosLanguage)},
                    {"NamesColWidthLanguage", BindVar(s.NamesColWidthLanguage)},
                    {"NamesColWidthNameUserSet", BindVar(s.NamesColWidthNameUserSet)},
                    {"NamesColShowLanguage", BindVar(s.NamesColShowLanguage)},
                    {"TracksColWidthUIDUserSet", BindVar(s.TracksColWidthUIDUserSet)},
                    {"TracksColWidthComment", BindVar(s.TracksColWidthComment)},
                    {"TracksColShowComment", BindVar(s.TracksColShowComment)},
                    {"ProcsColWidthProcComm", BindVar(s.ProcsColWidthProcComm)},
                    {"ProcsColWidthCodecTime", BindVar(s.ProcsColWidthCodecTime)},
                    {"ProcsColWidthPrivateDataUserSet", BindVar(s.ProcsColWidthPrivateDataUserSet)},
                    {"ProcsColWidthComment", BindVar(s.ProcsColWidthComment)},
                    {"ProcsColShowComment", BindVar(s.ProcsColShowComment)},
                    {"AllowNonOrderedEditionOptions", BindVar(s.AllowNonOrderedEditionOptions)},
                    {"SaveToMKV_KeepXML", BindVar(s.SaveToMKV_KeepXML)},
                    {"SaveToMKV_XMLName", BindVar(s.SaveToMKV_XMLName)},
                    {"LastDir", BindVar(s.LastDir)},
                });
}
