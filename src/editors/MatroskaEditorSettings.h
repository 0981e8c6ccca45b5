#pragma once
// Settings of the Matroska chapter editor that the editor owns: its share of section
// "ChapEdit_Matroska" (new elements, columns, duplicates, saving into Matroska files) and the
// tab and editing switches of section "Morvane" it reads.
#include "shell/MorvaneBase.h" // TInsertType

#include "model/MatroskaChapters.h" // TNumberingType

#include "base/SharedEnums.h"

#include <QString>

#include <functional>

class TSettingsRegistry;

#include "shell/DuplicateInsertType.h"

// The seven tree columns, by index.
enum TMatroskaColumn {
    mcXMLIndex = 0,
    mcName,
    mcTimeStart,
    mcTimeEnd,
    mcFlags,
    mcTrkProcInfo,
    mcComment,
    mcColumnCount
};

struct TMatroskaEditorSettings
{
    // Section "Morvane".
    TInsertType NewTabInsertType = itLast;
    bool UserTabNaming = false;
    bool UserTabNameFirst = true;
    QString UserTabName = QStringLiteral("Tab");
    bool SaveInMatroskaFiles = true;
    bool AutoTimeAdjustment = false;

    // Section "ChapEdit_Matroska": new elements.
    bool autoFirstEdition = true;
    bool autoFirstChap = true;
    bool autoChapNamed = true;
    QString autoChapName = QStringLiteral("Chapter");
    QString autoChapLangIETF = QStringLiteral("en");
    bool autoChapNameFirst = true;
    TNumberingType autoChapNumbering = ntNumbered;
    int autoChapNumLenght = 2;
    TDuplicateInserType DuplicateInsertTypeEdition = ditLast;
    TDuplicateInserType DuplicateInsertTypeChapter = ditAfter;
    // The switches the chapter tree's operations follow (appended chapter times, ordered end
    // times, durations of read editions).
    TChapterEditOptions ChapterOptions;

    // Columns.
    bool useComments = true;
    bool useNodeIcons = true;
    bool AllowNonOrderedEditionOptions = true;
    bool ColResizeAll = true;
    bool ColMainNameFix = false;
    int ColWidth[mcColumnCount] = {100, 130, 130, 130, 100, 100, 100};
    int ColWidthNameUserSet = 130;
    int ColPos[mcColumnCount] = {0, 1, 2, 3, 4, 5, 6};
    // Column 1 (name) is always shown; its entry is ignored.
    bool ColShow[mcColumnCount] = {true, true, true, true, true, false, true};

    // The names, track and process lists beside the tree.
    int NamesColPosLanguage = 1;
    int NamesColWidthLanguage = 100;
    int NamesColWidthNameUserSet = 180;
    bool NamesColShowLanguage = true;
    int TracksColWidthUIDUserSet = 252;
    int TracksColWidthComment = 150;
    bool TracksColShowComment = true;
    int ProcsColWidthProcComm = 120;
    int ProcsColWidthCodecTime = 94;
    int ProcsColWidthPrivateDataUserSet = 100;
    int ProcsColWidthComment = 90;
    bool ProcsColShowComment = true;

    // Saving.
    bool SaveToMKV_KeepXML = false;
    QString SaveToMKV_XMLName;
    QString LastDir;
    // What follows a segment UID read from a file: mvoASK, mvoNO, mvoChapter or mvoPlayTime.
    TMorvaneOption SegmentLinkingTimes = mvoChapter;

    // Whether a column is shown in the trees (the comment column needs comments in use).
    bool ColumnShown(int column) const;
    // Widths, positions and show flags back to their defaults (the header menu's reset: every
    // column shown, the info column too).
    void ResetColumns();

    bool TracksCommentShown() const { return useComments && TracksColShowComment; }
    bool ProcsCommentShown() const { return useComments && ProcsColShowComment; }
    // The header menus' resets of the names and the process list.
    void ResetNamesColumns();
    void ResetProcsColumns();
};

// The lists of a chapter's displays, tracks and processes.
enum TMatroskaList { mlNames, mlTracks, mlProcesses };
// Width of the list's filling column (names 0, tracks 0, processes 2) in a tree this wide:
// what the other shown columns leave, never below the user's width for it.
int MatroskaListFillWidth(const TMatroskaEditorSettings &settings, TMatroskaList list, int treeWidth);
// The column the list's width fills.
int MatroskaListFillColumn(TMatroskaList list);
// Keeps a width the user gave a column of a list (the filling column's becomes its minimum).
void StoreMatroskaListWidth(TMatroskaEditorSettings &settings, TMatroskaList list, int column, int width);

extern TMatroskaEditorSettings MatroskaSettings;

// Stores useComments and has the open editor show or hide every comment field and column at
// once; the settings load and the settings page's switch go through it.
void SetMatroskaCommentsVisible(bool visible);
// The editor's part of it, set while the editor exists (none: the value is only stored).
extern std::function<void(bool visible)> MatroskaCommentsApplier;

void RegisterMatroskaEditorSettings(TSettingsRegistry &registry);

// Width of the name column: the room the page leaves beside the other shown columns, never
// below the user's width; `storeAsName` is set when the result should also become
// ColWidthName.
int MatroskaNameColumnWidth(const TMatroskaEditorSettings &settings, int pageWidth, bool *storeAsName = nullptr);
