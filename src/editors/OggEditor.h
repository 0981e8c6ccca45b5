#pragma once
// The OGG/OGM chapter editor: tabs of flat chapter lists (number, time, name) written as OGG
// chapter text. The shared tab and chapter commands are TFlatEditor's; this adds the OGG
// record, its edits, the key actions and the services other parts use.
#include "EditorsInterface.h"
#include "FlatEditor.h"
#include "MultiChaps.h"

#include <functional>

class TSettingsRegistry;
class ISplitEditor;
class INamingFlatTabs;
class IDupTimesFlatTabs;

// Section "ChapEdit_OGG".
struct TOGGSettings : TFlatEditorSettings
{
    TOGGChapterSettings Names;
    bool ColResizeAll = true;
    int ColWidthChapNumber = 100;
    int ColWidthChapTime = 100;
    int ColPosChapTime = 1;
    int ColPosChapName = 2;
    bool ColShowChapNumber = true;
};

TOGGSettings &OGGSettings();
void RegisterOGGSettings(TSettingsRegistry &registry, TOGGSettings &settings = OGGSettings());

class TOGGChapters final : public TFlatEditor<TOGGChapModel>
{
public:
    explicit TOGGChapters(TOGGSettings &settings) : TFlatEditor(settings), m_ogg(settings) {}
    TOGGSettings &Settings() const { return m_ogg; }
    QString RecordName(const TOGGChapData &r, int line) const override { return line == 1 ? r.Name : QString(); }
    void SetRecordName(TOGGChapData &r, int line, const QString &name) const override
    {
        if (line == 1)
            r.Name = name;
    }
    TOGGChapData SeriesRecord(int row, qint64 time, qint64, bool, bool) const override
    {
        TOGGChapData r;
        r.Number = QString::number(row + 1);
        r.Time = time;
        r.TimeText = NsToTimeText(time, tfHHMMSSMS);
        r.Name = OGGAutoChapterName(m_ogg.Names, row);
        return r;
    }

protected:
    QString NewFileText() const override { return LangComponentText(15); }
    TChapterFormat OwnFormat() const override { return cfOGG_txt; }
    int OwnImage() const override { return 1; }
    TSaveDialogType SaveDialogKind() const override { return sdOGG; }
    QString OwnFormatTag() const override { return QStringLiteral("OGG"); }
    TOGGChapData NewChapterRecord(Tab &tab, int row, bool appendTimed) override;
    void MoveTimes(TOGGChapData &record, qint64 d) override { MoveFlatTime(record.Time, record.TimeText, d); }
    std::vector<TOGGChapData> RecordsFromList(const TSimpleChaps &list, int firstRow) const override;
    QString CaptionForList(const TSimpleChaps &list) const override;
    void ChapterFromRecord(const TOGGChapData &record, TChapterData &chapter) const override;
    bool SameNames(const TOGGChapData &a, const TOGGChapData &b) const override { return a.Name == b.Name; }
    QString WriteList(const QString &file, const TOGGChapList &list) const override
    {
        return WriteOGGChapters(file, list, m_ogg.Names.ChapNumStartAt1);
    }

private:
    TOGGSettings &m_ogg;
};

class TOGG : public IOGG, public ITimeEditTarget, public IMultiChapsTarget
{
public:
    explicit TOGG(TOGGSettings &settings = OGGSettings());
    ~TOGG() override;

    TOGGChapters &Chapters() { return m_core; }

    // IOGG / IChapterEditor
    void ActivateEditor() override;
    void AddOGGTab(bool noFirstChapter) override { m_core.AddTab(noFirstChapter); }
    void ClearOGGTab() override { m_core.ClearTab(); }
    // index: the page position, as the shell counts tabs.
    void CloseOGGTab(int index, int pageCount) override { m_core.CloseTab(m_core.SlotAtPage(index), pageCount); }
    void CloseOGGTabs(bool right, bool all) override { m_core.CloseTabs(right, all); }
    void DuplicateOGGTab(int index) override
    {
        m_core.DuplicateTab(index < 0 ? m_core.TabIndex : m_core.SlotAtPage(index));
    }
    void InsertOGGChapter(TInsertType insertType) override { m_core.InsertChapter(insertType); }
    void DuplicateChapter() override { m_core.DuplicateChapter(); }
    void DeleteChapter() override { m_core.DeleteChapter(); }
    void MoveChapter(bool up) override { m_core.MoveChapter(up); }
    void CopyElement(bool cut) override { m_core.CopyChapter(cut); }
    void PasteElement(bool) override { m_core.PasteChapter(); }
    void SaveChaptersAs() override { m_core.SaveChaptersAs(); }
    void SaveChapters() override { m_core.SaveChapters(); }
    void SaveAllChapters(bool quiet) override { m_core.SaveAllChapters(quiet); }
    void FillOGGTabFromSimpleChaps(TSimpleChaps *list, bool append, QObject *tab) override;
    // Unsaved work and tab names (index: the page position, -1 the current tab).
    int EditorTabCount() const override { return int(m_core.OpenSlots().size()); }
    QString EditorTabCaption(int index) const override
    {
        auto *t = m_core.TabAt(m_core.SlotOfPage(index));
        return t ? t->Labels.Caption : QString();
    }
    bool EditorTabChanged(int index) const override { return m_core.TabChanged(m_core.SlotOfPage(index)); }
    void MarkEditorTabChanged(int index) override { m_core.MarkChanged(m_core.SlotOfPage(index)); }
    bool SaveEditorTab(int index) override { return m_core.SaveTab(m_core.SlotOfPage(index)); }
    void SetEditorTabCaption(int index, const QString &caption) override;
    void ReloadFile() override;
    void EditorHotkeyAction(QObject *sender, int key, int shift) override { HandleKey(sender, key, shift); }
    // The naming tool first while it is open, then the bound action; true when one ran.
    bool HandleKey(QObject *sender, int key, int shift);
    void ResizeColumns() override;
    void OpenNameFavorites() override { m_core.OpenNameFavorites(1); }
    void ShowFieldHelp(QObject *control) override;
    QString LastDir() const override { return m_settings.LastDir; }
    void SetLastDir(const QString &folder) override { m_settings.LastDir = folder; }

    // The chapter edits. The time edit answers whether its text has a known notation (the
    // edit's colour); leaving it answers the text it shows afterwards.
    bool ChapterTimeChange(const QString &text);
    void ChapterNameChange(const QString &text);
    QString ChapterTimeExit(const QString &text);

    // Removal of chapters with duplicate times from the current tab or all tabs.
    void DeleteChapsByDuplicateTimes(bool allTabs);

    // The time tool on the current tab.
    bool ConvertFPS(TActionRange range, int count, qint64 offset, long double factor) override
    {
        return m_core.ConvertFPS(range, count, offset, factor);
    }
    bool MoveTimes(qint64 time, TActionRange range, int count) override
    {
        return m_core.MoveTimesInRange(time, range, count);
    }
    bool CutTimes(qint64 start, qint64 end, TActionRange range, int count) override
    {
        return m_core.CutTimesInRange(start, end, range, count);
    }
    void FocusCurrentTree() override { m_core.View().FocusTree(m_core.TabIndex); }
    // The multiple chapters tool's hook (no movie duration, nesting or editions here).
    bool InsertMultiChapters(int count, qint64 duration, qint64, bool append, bool, bool, bool moveTimes, bool allTabs,
                             bool deleteExisting, TInsertType insertType) override
    {
        return m_core.InsertMultiChapters(count, duration, append, moveTimes, allTabs, deleteExisting, insertType);
    }
    bool HasOpenTab() const override { return m_core.Current() != nullptr; }

    // The tabs as the chapter tools see them (tab numbers are page-independent open slots).
    ISplitEditor &SplitEditor();
    INamingFlatTabs &NamingTabs();
    IDupTimesFlatTabs &DupTimesTabs();

private:
    TOGGSettings &m_settings;
    TOGGChapters m_core;
    class Adapters;
    std::unique_ptr<Adapters> m_adapters;
};
