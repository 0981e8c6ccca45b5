#pragma once
// The multiAVCHD chapter editor: tabs of flat chapter lists with a time, four name lines and a
// thumbnail time per chapter, written as multiAVCHD chapter lists; and the thumbnail-time
// generator that fills the thumbnails by one of three rules. It shares the tab and chapter
// commands of TFlatEditor with the OGG/OGM editor.
#include "EditorsInterface.h"
#include "FlatChapterEditor.h"
#include "FlatEditor.h"
#include "MultiChaps.h"

#include "sources/LoadSystem.h"

#include <functional>

class TSettingsRegistry;
class ISplitEditor;
class INamingFlatTabs;
class IDupTimesFlatTabs;

enum TThumbnailMode { tmTimeMiddle, tmTimeMiddleMovieDuration, tmVariableDuration };

// Section "ChapEdit_AVCHD". Columns: 0 number, 1 time, 2 to 5 names 1 to 4, 6 thumbnail.
struct TAVCHDSettings : TFlatEditorSettings
{
    TAVCHDChapterSettings Names;
    bool autoThumbnail = true;
    TThumbnailMode ThumbnailMode = tmTimeMiddle;
    qint64 ThumbnailMovieDuration = 7200000000000LL; // two hours
    qint64 ThumbnailVariableDuration = 1000000000LL; // one second
    bool ThumbnailStartFirst = true;
    bool ColResizeAll = true;
    int ColWidth[7] = {80, 100, 100, 100, 100, 100, 100};
    int ColPos[7] = {0, 1, 2, 3, 4, 5, 6};  // 0 is fixed
    bool ColShow[7] = {true, true, true, true, true, true, true}; // 1 and 2 always shown

    TAVCHDSettings() { autoChapTimeDuration = 300000000000LL; }
};

TAVCHDSettings &AVCHDSettings();
void RegisterAVCHDSettings(TSettingsRegistry &registry, TAVCHDSettings &settings = AVCHDSettings());

// The width of name column 1: the sheet width minus the width settings of the other shown
// columns and 24, at least 100.
int AVCHDName1Width(const TAVCHDSettings &settings, int sheetWidth);

// Half of a sum, rounded to the nearest integer with ties to the even one.
qint64 HalfSumRounded(qint64 a, qint64 b);

// Thumbnails of the chapters from `start` to the last by the settings' mode (nothing for an
// empty list or a start outside it).
void ApplyThumbnailTimes(TAVCHDChapList &list, int start, const TAVCHDSettings &settings);

class TAVCHDChapters final : public TFlatEditor<TAVCHDChapModel>
{
public:
    explicit TAVCHDChapters(TAVCHDSettings &settings, const IChapterEditor *editor = nullptr)
        : TFlatEditor(settings, editor), m_avchd(settings)
    {
    }
    TAVCHDSettings &Settings() const { return m_avchd; }
    QString RecordName(const TAVCHDChapData &r, int line) const override;
    void SetRecordName(TAVCHDChapData &r, int line, const QString &name) const override;
    QString RecordThumbnailText(const TAVCHDChapData &r) const override { return r.ThumbnailText; }
    bool RunTreeAction(const QString &action) override;
    // A series chapter; appended ones get thumbnails by the automatic thumbnail setting.
    TAVCHDChapData SeriesRecord(int row, qint64 time, qint64 d, bool appended, bool last) const override;
    void BeforeSeriesAppend(TAVCHDChapList &list, qint64 d) const override;
    // The chapter time and the thumbnail time, each with its own text.
    void ForEachTime(TAVCHDChapData &r, const std::function<void(qint64 &, QString &)> &fn) const override
    {
        fn(r.Time, r.TimeText);
        fn(r.ThumbnailTime, r.ThumbnailText);
    }

protected:
    QString NewFileText() const override { return LangComponentText(60); }
    TChapterFormat OwnFormat() const override { return cfmultiAVCHD_txt; }
    int OwnImage() const override { return 2; }
    TSaveDialogType SaveDialogKind() const override { return sdAVCHD; }
    QString OwnFormatTag() const override { return QStringLiteral("multiAVCHD"); }
    TAVCHDChapData NewChapterRecord(Tab &tab, int row, bool appendTimed) override;
    void MoveTimes(TAVCHDChapData &record, qint64 d) override
    {
        MoveFlatTime(record.Time, record.TimeText, d);
        MoveFlatTime(record.ThumbnailTime, record.ThumbnailText, d);
    }
    std::vector<TAVCHDChapData> RecordsFromList(const TSimpleChaps &list, int firstRow) const override;
    QString CaptionForList(const TSimpleChaps &list) const override;
    void ChapterFromRecord(const TAVCHDChapData &record, TChapterData &chapter) const override;
    bool SameNames(const TAVCHDChapData &a, const TAVCHDChapData &b) const override
    {
        return a.Name1 == b.Name1 && a.Name2 == b.Name2 && a.Name3 == b.Name3 && a.Name4 == b.Name4;
    }
    QString WriteList(const QString &file, const TAVCHDChapList &list, const TSaveOver &over) const override
    {
        return WriteAVCHDChapters(file, list, over);
    }

private:
    TAVCHDSettings &m_avchd;
};

// What a duration edit of the generator shows after a change: its colour, or a text that
// replaces a dropped file's URI.
struct TDurationEditState
{
    bool Valid = false;
    bool Replace = false;
    QString Text;
};

class TAVCHD : public TFlatChapterEditor<IAVCHD, TAVCHDChapters, TAVCHDSettings>
{
public:
    explicit TAVCHD(TAVCHDSettings &settings = AVCHDSettings());
    ~TAVCHD() override;

    // IAVCHD / IChapterEditor
    void AddAVCHDTab() override { m_core.AddTab(false); }
    void ClearAVCHDTab() override { m_core.ClearTab(); }
    // index: the page position, as the shell counts tabs.
    void CloseAVCHDTab(int index, int pageCount) override { closeTab(index, pageCount); }
    void CloseAVCHDTabs(bool right, bool all) override { m_core.CloseTabs(right, all); }
    void DuplicateAVCHDTab(int index) override { duplicateTab(index); }
    void InsertAVCHDChapter(TInsertType insertType) override { m_core.InsertChapter(insertType); }
    void FillAVCHDTabFromSimpleChaps(TSimpleChaps *list, bool append, QObject *tab) override
    {
        fillTab(list, append, tab);
    }
    void ShowFieldHelp(QObject *control) override;
    void LoadMovieDurationFromFile(const QString &file) override;
    // The answer of the play-time query for the thumbnail generator's movie duration.
    void movieDurationRead(const TFileData &data);
    void ApplyThumbnailTimes() override;
    void CloseThumbnailGenerator() override;

    // The chapter edits: the time and thumbnail edits keep the typed text and answer whether
    // it has a known notation (their colour); leaving them answers the text shown afterwards
    // and whether the edit takes the focus back.
    bool ChapterTimeChange(bool thumbnail, const QString &text);
    void ChapterNameChange(int line, const QString &text);
    QString ChapterTimesExit(bool thumbnail, const QString &text, bool &refocus);

    // The generator's duration edits (movie: the movie duration, else the offset).
    TDurationEditState ThumbnailTimeChange(bool movie, const QString &text) const;
    QString ThumbnailTimeExit(bool movie, const QString &text, bool &refocus);

    // Answers of the play-time query, for tests and other callers of the generator: the answer
    // goes to then, when a tool has read it off the window's thread.
    std::function<void(const QString &file, std::function<void(const TFileData &)> then)> PlayTimeOf;
    // Shown after a duration came from a file (the edit shows the new value).
    std::function<void()> MovieDurationChanged;
};
