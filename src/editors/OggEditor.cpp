/*
 * Supplies what the shared flat chapter editor needs for OGG: its settings, the building of
 * chapter records and the edits of the focused chapter. Imported lists become records, edits
 * replace a record through the tab's model, and ChapterFromRecord turns records back into general
 * chapter data. A record holds its time both as a number and as text, so code that sets one must
 * set the other.
 */
#include "OggEditor.h"

#include "MatroskaEditorSettings.h"

#include "ChapterNaming.h"
#include "DelChapsByTimes.h"
#include "FlatEditorTools.h"
#include "settings/SettingsKeysInterface.h"
#include "shell/BarsInterface.h"

TOGGSettings &OGGSettings()
{
    // Created on the first call and shared from then on; the default arguments in the header refer
    // to this one object.
    static TOGGSettings settings;
    return settings;
}

void RegisterOGGSettings(TSettingsRegistry &registry, TOGGSettings &s)
{
    // The strings are the keys the values are stored under. They must stay exactly as spelled,
    // autoChapNumLenght included, or values saved earlier are no longer found.
    registry.BindTable(QStringLiteral("ChapEdit_OGG"),
                       {
                           {"autoFirstChap", BindVar(s.autoFirstChap)},
                           {"autoChapTime_itLast", BindVar(s.autoChapTime_itLast)},
                           {"autoChapTimeDuration", BindVar(s.autoChapTimeDuration)},
                           {"autoChapNamed", BindVar(s.Names.autoChapNamed)},
                           {"autoChapName", BindVar(s.Names.autoChapName)},
                           {"autoChapNameFirst", BindVar(s.Names.autoChapNameFirst)},
                           {"autoChapNumbered", BindVar(s.Names.autoChapNumbered)},
                           {"autoChapNumLenght", BindVar(s.Names.autoChapNumLenght)},
                           {"ChapNumStartAt1", BindVar(s.Names.ChapNumStartAt1)},
                           {"ColResizeAll", BindVar(s.ColResizeAll)},
                           {"ColWidthChapNumber", BindVar(s.ColWidthChapNumber)},
                           {"ColWidthChapTime", BindVar(s.ColWidthChapTime)},
                           {"ColPosChapTime", BindVar(s.ColPosChapTime)},
                           {"ColPosChapName", BindVar(s.ColPosChapName)},
                           {"ColShowChapNumber", BindVar(s.ColShowChapNumber)},
                           {"LastDir", BindVar(s.LastDir)},
                       });
}

// ---- records ---------------------------------------------------------------------------------

TOGGChapData TOGGChapters::NewChapterRecord(Tab &tab, int row, bool appendTimed)
{
    TOGGChapData r;
    // Rows count from 0 and the number text from 1, so row 4 is numbered "5".
    r.Number = QString::number(row + 1);
    // An appended chapter follows its predecessor by the configured step, so row - 1 must already
    // exist. The first row, or a chapter not appended, keeps the record's initial time.
    if (appendTimed && row > 0)
        r.Time = tab.Chapters.At(row - 1).Time + m_ogg.autoChapTimeDuration;
    r.TimeText = NsToTimeText(r.Time, tfHHMMSSMS);
    r.Name = OGGAutoChapterName(m_ogg.Names, row);
    return r;
}

std::vector<TOGGChapData> TOGGChapters::RecordsFromList(const TSimpleChaps &list, int firstRow) const
{
    std::vector<TOGGChapData> records;
    records.reserve(size_t(list.Count()));
    // Decided once for the whole list, so that its records treat names alike.
    const bool join = OGGJoinsNames(list);
    // Numbering continues from the place of insertion: with firstRow 5, the third chapter is built
    // for row 7.
    for (int i = 0; i < list.Count(); ++i)
        records.push_back(OGGRecordFromChapter(*list.GetChapter(i), firstRow + i, join));
    return records;
}

QString TOGGChapters::CaptionForList(const TSimpleChaps &list) const
{
    QString caption;
    // A list without a file gets the new-file text. With an extension set, the folder is dropped,
    // so "/a/b.txt" shows as "b.txt"; otherwise FileName is used as it stands.
    if (list.FileName.isEmpty())
        caption = NewFileText();
    else if (!list.Extension.isEmpty())
        caption = QFileInfo(list.FileName).fileName();
    else
        caption = list.FileName;
    return caption + ListCaptionSuffix(list);
}

void TOGGChapters::ChapterFromRecord(const TOGGChapData &record, TChapterData &chapter) const
{
    chapter.Name1 = record.Name;
    chapter.TimeText = record.TimeText;
    // Read back from the text rather than taken from record.Time, so the start passed on equals
    // the time displayed.
    chapter.StartNs = TimeTextToNs(record.TimeText, tfHHMMSSMS);
}

// ---- the controller ----------------------------------------------------------------------------

TOGG::TOGG(TOGGSettings &settings) : TFlatChapterEditor(settings, mvOGG, QStringLiteral("OGG-OGM Chapters")) {}

TOGG::~TOGG() = default;

void TOGG::ShowFieldHelp(QObject *control)
{
    if (!control)
        return;
    const QString name = control->objectName();
    if (name == QLatin1String("SpB_mV_OGG_ChapNameFavs"))
        ShowHelpText(LangHelpText(110));
    else if (name == QLatin1String("SpB_mV_OGG_DelChapsByDupTimes"))
        ShowHelpText(LangHelpText(262), true);
}

bool TOGG::ChapterTimeChange(const QString &text)
{
    // The result tells only whether the notation is known. A readable text therefore gives true
    // even when no chapter has the focus or FieldsUpdating blocks the storing.
    const TTimeFormat format = DetectTimeFormat(text);
    if (format == tfUnknown)
        return false;
    auto *t = m_core.Current();
    TOGGChapData *r = m_core.FocusedRecord();
    if (!r || m_core.FieldsUpdating)
        return true;
    // A copy is edited and handed to the model, so the change goes through SetRecord instead of
    // happening behind the model's back. The text is rebuilt from the parsed time, which brings
    // differing notations into one form.
    TOGGChapData changed = *r;
    changed.Time = TimeTextToNs(text, format);
    changed.TimeText = NsToTimeText(changed.Time, tfHHMMSSMS);
    t->Model->SetRecord(t->Focused, std::move(changed));
    return true;
}

void TOGG::ChapterNameChange(const QString &text)
{
    auto *t = m_core.Current();
    TOGGChapData *r = m_core.FocusedRecord();
    // While FieldsUpdating is set, text put into the edit is not written back to the record.
    if (!r || m_core.FieldsUpdating)
        return;
    TOGGChapData changed = *r;
    changed.Name = text;
    t->Model->SetRecord(t->Focused, std::move(changed));
}

QString TOGG::ChapterTimeExit(const QString &text)
{
    const TOGGChapData *r = m_core.FocusedRecord();
    // ChapterTimeChange stored nothing for an unreadable text, so the record still has the last
    // good time, which is returned for the edit to show. Readable text comes back unchanged.
    if (!r || DetectTimeFormat(text) != tfUnknown)
        return text;
    ShowTimeFormatHelp();
    return r->TimeText;
}

void TOGG::SetEditorTabCaption(int index, const QString &caption)
{
    // A negative index means the current tab; others are page positions and must be converted, as
    // TabAt expects a slot.
    const int slot = index < 0 ? m_core.TabIndex : m_core.SlotAtPage(index);
    auto *t = m_core.TabAt(slot);
    // The user-naming switch is read from the Matroska settings but governs these tabs too: when
    // it is on, the caption is ignored.
    if (!t || MatroskaSettings.UserTabNaming)
        return;
    t->Labels.Caption = caption;
    m_core.View().SetLabels(slot, t->Labels);
}
