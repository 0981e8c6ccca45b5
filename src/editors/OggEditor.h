#pragma once
// The OGG/OGM chapter editor: tabs of flat chapter lists (number, time, name) written as OGG
// chapter text. The shared tab and chapter commands are TFlatEditor's; this adds the OGG
// record, its edits, the key actions and the services other parts use.
#include "EditorsInterface.h"
#include "FlatChapterEditor.h"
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
    explicit TOGGChapters(TOGGSettings &settings, const IChapterEditor *editor = nullptr)
        : TFlatEditor(settings, editor), m_ogg(settings)
    {
    }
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
    QString WriteList(const QString &file, const TOGGChapList &list, const TSaveOver &over) const override
    {
        return WriteOGGChapters(file, list, m_ogg.Names.ChapNumStartAt1, over);
    }

private:
    TOGGSettings &m_ogg;
};

class TOGG : public TFlatChapterEditor<IOGG, TOGGChapters, TOGGSettings>
{
public:
    explicit TOGG(TOGGSettings &settings = OGGSettings());
    ~TOGG() override;

    // IOGG / IChapterEditor
    void AddOGGTab(bool noFirstChapter) override { m_core.AddTab(noFirstChapter); }
    void ClearOGGTab() override { m_core.ClearTab(); }
    // index: the page position, as the shell counts tabs.
    void CloseOGGTab(int index, int pageCount) override { closeTab(index, pageCount); }
    void CloseOGGTabs(bool right, bool all) override { m_core.CloseTabs(right, all); }
    void DuplicateOGGTab(int index) override { duplicateTab(index); }
    void InsertOGGChapter(TInsertType insertType) override { m_core.InsertChapter(insertType); }
    void FillOGGTabFromSimpleChaps(TSimpleChaps *list, bool append, QObject *tab) override
    {
        fillTab(list, append, tab);
    }
    void SetEditorTabCaption(int index, const QString &caption) override;
    void ShowFieldHelp(QObject *control) override;

    // The chapter edits. The time edit answers whether its text has a known notation (the
    // edit's colour); leaving it answers the text it shows afterwards.
    bool ChapterTimeChange(const QString &text);
    void ChapterNameChange(const QString &text);
    QString ChapterTimeExit(const QString &text);
};
