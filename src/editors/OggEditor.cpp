#include "OggEditor.h"

#include "ChapterNaming.h"
#include "DelChapsByTimes.h"
#include "SplitChapsPanel.h"
#include "settings/SettingsKeysInterface.h"
#include "shell/BarsInterface.h"

TOGGSettings &OGGSettings()
{
    static TOGGSettings settings;
    return settings;
}

void RegisterOGGSettings(TSettingsRegistry &registry, TOGGSettings &s)
{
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

TOGGChapData TOGGChapters::NewChapterRecord(Tab &tab, int row, bool timed)
{
    TOGGChapData r;
    r.Number = QString::number(row + 1);
    if (timed)
        r.Time = tab.Chapters.At(row - 1).Time + m_ogg.autoChapTimeDuration;
    r.TimeText = NsToTimeText(r.Time, tfHHMMSSMS);
    r.Name = OGGAutoChapterName(m_ogg.Names, row);
    return r;
}

std::vector<TOGGChapData> TOGGChapters::RecordsFromList(const TSimpleChaps &list, int firstRow) const
{
    std::vector<TOGGChapData> records;
    records.reserve(size_t(list.Count()));
    const bool join = OGGJoinsNames(list);
    for (int i = 0; i < list.Count(); ++i)
        records.push_back(OGGRecordFromChapter(*list.GetChapter(i), firstRow + i, join));
    return records;
}

QString TOGGChapters::CaptionForList(const TSimpleChaps &list) const
{
    QString caption;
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
    chapter.StartNs = TimeTextToNs(record.TimeText, tfHHMMSSMS);
}

// ---- the tools' views of the tabs --------------------------------------------------------------

namespace {

// Tools count the open tabs from 0 in slot order.
template <class Core>
int OpenSlot(const Core &core, int tab)
{
    const QList<int> open = core.OpenSlots();
    return tab >= 0 && tab < open.size() ? open.at(tab) : -1;
}

template <class Core>
int OpenTabOfSlot(const Core &core, int slot)
{
    return int(core.OpenSlots().indexOf(slot));
}

} // namespace

class TOGG::Adapters : public ISplitEditor, public INamingFlatTabs, public IDupTimesFlatTabs
{
public:
    explicit Adapters(TOGGChapters &core) : m_core(core) {}

    // shared
    int TabCount() const override { return int(m_core.OpenSlots().size()); }

    // ISplitEditor
    TMorvanes Kind() const override { return mvOGG; }
    int CurrentTabIndex() const override { return OpenTabOfSlot(m_core, m_core.TabIndex); }
    bool TabHasFile(int tab) const override
    {
        auto *t = m_core.TabAt(OpenSlot(m_core, tab));
        return t && t->HasFile;
    }
    QString TabFileName(int tab) const override
    {
        auto *t = m_core.TabAt(OpenSlot(m_core, tab));
        return t ? t->Labels.PathText : QString();
    }
    const TMkChapters *TabChapters(int) const override { return nullptr; }
    std::unique_ptr<TSimpleChaps> TabSimpleChaps(int tab) const override
    {
        return m_core.GetSimpleChaps(OpenSlot(m_core, tab));
    }
    void AddMatroskaTab(std::unique_ptr<TMkChapters>, const QString &) override {}
    void AddFlatTab(const TSimpleChaps &list) override { m_core.FillFromSimpleChaps(list, false, -1); }
    void FocusCurrentTree() override { m_core.View().FocusTree(m_core.TabIndex); }

    // INamingFlatTabs / IDupTimesFlatTabs
    int CurrentTab() const override { return OpenTabOfSlot(m_core, m_core.TabIndex); }
    int ChapterCount(int tab) const override
    {
        auto *t = m_core.TabAt(OpenSlot(m_core, tab));
        return t ? t->Chapters.Count() : 0;
    }
    int FocusedChapter(int tab) const override
    {
        auto *t = m_core.TabAt(OpenSlot(m_core, tab));
        return t ? t->Focused : -1;
    }
    QString NumberText(int tab, int chapter) const override
    {
        const TOGGChapData *r = record(tab, chapter);
        return r ? r->Number : QString();
    }
    QString Name(int tab, int chapter, int line) const override
    {
        const TOGGChapData *r = record(tab, chapter);
        return r && line == 1 ? r->Name : QString();
    }
    void SetName(int tab, int chapter, int line, const QString &name) override
    {
        if (line != 1)
            return;
        if (TOGGChapData *r = record(tab, chapter))
            r->Name = name;
    }
    qint64 StartNs(int tab, int chapter) const override
    {
        const TOGGChapData *r = record(tab, chapter);
        return r ? r->Time : 0;
    }
    void DeleteChapter(int tab, int chapter) override
    {
        if (auto *t = m_core.TabAt(OpenSlot(m_core, tab)))
            t->Chapters.Remove(chapter);
    }
    // Both tools change records under the model: views reload once at the end.
    void BeginUpdate(int tab) override {}
    void EndUpdate(int tab) override
    {
        const int slot = OpenSlot(m_core, tab);
        m_core.ChangeRecords(slot, [](TOGGChapList &list) { list.Renumber(0); });
    }
    void ClearNodeBuffer() override { m_core.Copy = {}; }

private:
    TOGGChapData *record(int tab, int chapter) const
    {
        auto *t = m_core.TabAt(OpenSlot(m_core, tab));
        return t ? t->Chapters.Get(chapter) : nullptr;
    }
    TOGGChapters &m_core;
};

// ---- the controller ----------------------------------------------------------------------------

TOGG::TOGG(TOGGSettings &settings)
    : m_settings(settings), m_core(settings), m_adapters(std::make_unique<Adapters>(m_core))
{
}

TOGG::~TOGG() = default;

ISplitEditor &TOGG::SplitEditor() { return *m_adapters; }
INamingFlatTabs &TOGG::NamingTabs() { return *m_adapters; }
IDupTimesFlatTabs &TOGG::DupTimesTabs() { return *m_adapters; }

void TOGG::ActivateEditor()
{
    if (ActiveEditor == mvOGG)
        return;
    SetActiveEditor(mvOGG);
    if (IXBar *bars = Features().XBarMain) {
        bars->UpdateSaveGlyphs();
        bars->UpdateNewGlyph();
        bars->ShowEditorTabs();
    }
    m_core.TabShown(m_core.TabIndex);
    m_core.View().ResizeColumns();
}

void TOGG::FillOGGTabFromSimpleChaps(TSimpleChaps *list, bool append, QObject *tab)
{
    if (!list)
        return;
    const int slot = tab ? tab->property("mvSlot").toInt() : -1;
    m_core.FillFromSimpleChaps(*list, append, tab ? slot : -1);
}

void TOGG::ReloadFile()
{
    m_core.ReloadFile([](const QString &file, int editionIndex) {
        if (ILoadSystem *loader = Features().LoadSystem)
            loader->ReloadFile(file, editionIndex);
    });
}

bool TOGG::HandleKey(QObject *sender, int key, int shift)
{
    IChapNaming *naming = Features().ChapNaming;
    if (ActiveFeatureTool == ftChapNaming && naming && naming->HotkeyAction(sender, key, shift))
        return true;
    return m_core.HotkeyAction(QStringLiteral("OGG-OGM Chapters"), sender, key, shift);
}

void TOGG::ResizeColumns() { m_core.View().ResizeColumns(); }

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
    const TTimeFormat format = DetectTimeFormat(text);
    if (format == tfUnknown)
        return false;
    auto *t = m_core.Current();
    TOGGChapData *r = m_core.FocusedRecord();
    if (!r || m_core.FieldsUpdating)
        return true;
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
    if (!r || m_core.FieldsUpdating)
        return;
    TOGGChapData changed = *r;
    changed.Name = text;
    t->Model->SetRecord(t->Focused, std::move(changed));
}

QString TOGG::ChapterTimeExit(const QString &text)
{
    const TOGGChapData *r = m_core.FocusedRecord();
    if (!r || DetectTimeFormat(text) != tfUnknown)
        return text;
    ShowTimeFormatHelp();
    return r->TimeText;
}

void TOGG::DeleteChapsByDuplicateTimes(bool allTabs)
{
    TDelChapsByDuplicateTimes remover;
    if (DeleteFlatChapsByDuplicateTimes(*m_adapters, allTabs, remover.Tolerance))
        SetStatusText(StatusColorOK, LangDialogText(304), true);
}
