// The chapter naming panel without widgets: opening, name list files, the OK buttons' reports
// and the range procedures, over a real OGG editor and a recording view.
#include "common/TestSupport.h"
#include "editors/ChapNamingPanel.h"
#include "editors/OggEditor.h"
#include "langtags/LanguageLists.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "sources/MplsChapterNames.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {
// Keeps the message texts, so tests can check their number and wording, and answers each with
// mrOk.
struct NamingDialogs : IDialogs
{
    QStringList messages;
    int QuestionDlg(const QString &, const QString &m, TMsgDlgType, const QList<TDialogButton> &) override
    {
        messages << m;
        return mrOk;
    }
};

// A language box in memory: caption, image and tag per item.
struct FakeLanguageBox : ILanguageCombo
{
    struct Item
    {
        QString caption;
        int image;
        QString tag;
    };
    QList<Item> items;
    // -1 means that no item is selected.
    int selected = -1;
    int Count() const override { return int(items.size()); }
    QString ItemCaption(int i) const override { return items.at(i).caption; }
    // Accepts an index outside the list, such as the -1 of an empty selection, and gives an empty
    // tag for it. ItemCaption and ItemImage need a valid index.
    QString ItemTag(int i) const override { return i >= 0 && i < items.size() ? items.at(i).tag : QString(); }
    int ItemImage(int i) const override { return items.at(i).image; }
    bool HasImages() const override { return true; }
    int AddItem(const QString &caption, int image, const QString &tag) override
    {
        items.append({caption, image, tag});
        // The index of the new item, which a caller can pass on to Select.
        return int(items.size()) - 1;
    }
    void SetItemImage(int i, int image) override { items[i].image = image; }
    void SetItemTag(int i, const QString &tag) override { items[i].tag = tag; }
    void Clear() override { items.clear(); }
    void Select(int i) override { selected = i; }
    int Selected() const override { return selected; }
    // Leaves selected as it is, even when it then points behind the last item. A selection that is
    // right after a removal was therefore set by the panel.
    void RemoveItem(int i) override { items.removeAt(i); }
    QStringList tags() const
    {
        QStringList out;
        for (const Item &i : items)
            out << i.tag;
        return out;
    }
};

// Stands in for the form: it keeps what the panel asked to show and hands out the two language
// boxes. The boxes are separate objects, so an action on one cannot change the other.
struct NamingView : IChapNamingView
{
    FakeLanguageBox replace, set;
    // Only lines the panel has really shown have an entry, so a missing key means that the line
    // was not redrawn.
    QMap<int, QString> shownLines;
    ILanguageCombo *ReplaceLanguageBox() override { return &replace; }
    ILanguageCombo *SetLanguageBox() override { return &set; }
    void ShowNameLine(int line, const QString &text) override { shownLines[line] = text; }
    int fills = 0;
    QStringList ranges;
    bool count = false, start = false;
    QStringList marked;
    QString file;
    // Stays mvNone until HidePanel is called, which then leaves the editor the panel was closed
    // for.
    TMorvanes hidden = mvNone;
    void FillControls(const TChapNaming &) override { ++fills; }
    void ShowPanel(TMorvanes, const QStringList &r) override { ranges = r; }
    void HidePanel(TMorvanes e) override { hidden = e; }
    void ShowRangeSpins(bool c, bool s) override
    {
        count = c;
        start = s;
    }
    QString ChooseNameListFile() override { return file; }
    void MarkLanguages(const QStringList &tags) override { marked = tags; }
};

// Returns void because ASSERT_TRUE needs that. A failed open ends only this helper, not the test
// that called it. The file is closed when f goes out of scope, so its content is complete before
// the panel reads it.
void write(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}
} // namespace

// Each test drives one panel whose ways out all end in the fixture: saves records which save was
// called, asked the templates given to the language dialog, and answer and the favorite fields are
// what the dialogs return. The active editor and feature tool are globals, so they are set before
// each test.
class ChapNamingPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetDialogs(&dialogs);
        ActiveEditor = mvOGG;
        ActiveFeatureTool = ftNone;
        options = TChapNaming();
        options.ChapName = QStringLiteral("Chapter");
        TNamingTargets t;
        // Gives the OGG tabs for whichever editor is asked for. Tests that switch ActiveEditor to
        // Matroska or AVCHD thus check the panel's options, not those editors' chapters.
        t.Flat = [this](TMorvanes) { return &ogg.NamingTabs(); };
        t.Save = [this](TMorvanes, bool all) { saves << (all ? "all" : "one"); };
        t.SaveConverter = [this] { saves << "converter"; };
        t.Converter = [this]() -> INamingConverter * { return &converter; };
        // An empty answer stands for a cancelled dialog.
        t.AskLanguageTag = [this](const QString &tag) {
            asked << tag;
            return answer;
        };
        // The result is false when no favorite is set, which stands for a list closed without a
        // choice.
        t.PickFavorite = [this](QString &text, bool &append, QStringList &tags) {
            text = favorite;
            append = favoriteAppend;
            tags = favoriteTags;
            return !favorite.isEmpty();
        };
        // The panel changes this options object itself, so tests set options and read the results
        // in the same place.
        panel = std::make_unique<TChapNamingPanel>(options, &view, t);
        dir = makeTempDir(QStringLiteral("naming"));
    }
    void TearDown() override
    {
        SetDialogs(nullptr);
        ActiveFeatureTool = ftNone;
    }
    NamingDialogs dialogs;
    NamingView view;
    TChapNaming options;
    TOGGSettings settings;
    // Built on settings, which is declared just before it and so outlives it.
    TOGG ogg{settings};
    QStringList saves;
    QStringList asked;
    QString answer;
    QString favorite;
    bool favoriteAppend = false;
    QStringList favoriteTags;
    struct Converter : INamingConverter
    {
        TSimpleChaps list;
        int row = 0;
        int repaints = 0;
        TSimpleChaps *NamingList() override { return &list; }
        int NamingRow() const override { return row; }
        void NamesChanged() override { ++repaints; }
    } converter;
    // Declared after the view, the options, the OGG editor and the converter, so the panel is
    // destroyed before the objects it uses.
    std::unique_ptr<TChapNamingPanel> panel;
    QString dir;
};

TEST_F(ChapNamingPanelTest, OpeningEmptiesTheListAndResetsTheRange)
{
    // Both values are set to something the opening has to undo; otherwise the checks for an empty
    // list and arAll would prove nothing.
    options.NameList = {QStringLiteral("A")};
    options.ActionRange = arCounted;
    panel->ShowPanel();
    EXPECT_EQ(ActiveFeatureTool, ftChapNaming);
    EXPECT_EQ(options.PanelEditor, int(mvOGG));
    EXPECT_TRUE(options.NameList.isEmpty());
    EXPECT_EQ(options.ActionRange, arAll);
    EXPECT_EQ(view.ranges.size(), 3);
    // The index is a position in the range list of the current editor, not a fixed range: 2 is
    // arCounted for OGG here and arEditionFromChapter for Matroska below.
    panel->ActionRangeChange(2);
    EXPECT_EQ(options.ActionRange, arCounted);
    EXPECT_TRUE(view.count);
    EXPECT_FALSE(view.start); // the start number is a Matroska option
    panel->ClosePanel();
    EXPECT_EQ(view.hidden, mvOGG);
    EXPECT_EQ(ActiveFeatureTool, ftNone);
    panel->ShowPanel();
    EXPECT_EQ(view.fills, 1); // the controls are filled at the first opening only

    // The panel is still open for OGG. Showing it again takes over the new active editor and with
    // it the other meaning of the range index.
    ActiveEditor = mvMatroska;
    panel->ShowPanel();
    panel->ActionRangeChange(2);
    EXPECT_EQ(options.ActionRange, arEditionFromChapter);
    EXPECT_TRUE(view.start);
    EXPECT_FALSE(view.count);
}

TEST_F(ChapNamingPanelTest, NameListFiles)
{
    panel->ShowPanel();
    // The extension in capitals and the mixed line ends are on purpose: the \r must not stay in a
    // name, and the last line end must not add an empty fourth one.
    write(dir + "/names.TXT", "Eins\r\nZwei\nDrei\n");
    panel->LoadNameList(dir + "/names.TXT");
    EXPECT_EQ(options.NameList, (QStringList{"Eins", "Zwei", "Drei"}));
    EXPECT_EQ(StatusText(), LangDialogText(41));

    // An extension that is not supported leaves the three names in place, whereas the unknown XML
    // below empties the list and shows a message.
    write(dir + "/names.csv", "X\n");
    panel->LoadNameList(dir + "/names.csv"); // ignored without a message
    EXPECT_EQ(options.NameList.size(), 3);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    write(dir + "/other.xml", "<?xml version=\"1.0\"?><something><x/></something>");
    panel->LoadNameList(dir + "/other.xml");
    EXPECT_TRUE(options.NameList.isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().contains(LangDialogText(291)));

    // The root element decides how an XML file is read; for Matroska chapters the name comes from
    // ChapterString. The list was emptied by the failed load before, so Intro is the only entry.
    write(dir + "/chapters.xml", "<?xml version=\"1.0\"?><Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>00:00:00.000000000"
                                 "</ChapterTimeStart><ChapterDisplay><ChapterString>Intro</ChapterString></ChapterDisplay>"
                                 "</ChapterAtom></EditionEntry></Chapters>");
    panel->LoadNameList(dir + "/chapters.xml");
    EXPECT_EQ(options.NameList, QStringList{"Intro"});

    // A Blu-ray name file in the Matroska editor: its language becomes the only chosen one.
    ActiveEditor = mvMatroska;
    panel->ShowPanel();
    // The language is not in the XML but in the file name, as the ger of tnmt_ger_00001.xml. The
    // converter turns it into de, the form in which the panel keeps its tags.
    Ttnmt_Parser::LanguageConverter = [](const QString &code) { return code == "ger" ? QStringLiteral("de") : code; };
    write(dir + "/tnmt_ger_00001.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<chapters xmlns:xsi=\"http://www.w3.org/2001/"
                                       "XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"tnmt.xsd\">\n"
                                       "  <name>Beginn</name>\n  <name>Mitte</name>\n</chapters>\n");
    panel->LoadNameList(dir + "/tnmt_ger_00001.xml");
    // The converter is static and would otherwise stay set for the tests that follow.
    Ttnmt_Parser::LanguageConverter = nullptr;
    EXPECT_EQ(options.NameList, (QStringList{"Beginn", "Mitte"}));
    EXPECT_EQ(options.ChapLangsIETF, QStringList{"de"});
    // The view is told as well, so that the marks in its language box agree with the options.
    EXPECT_EQ(view.marked, QStringList{"de"});

    panel->NameListButton(true);
    EXPECT_TRUE(options.NameList.isEmpty());
    EXPECT_EQ(StatusText(), LangDialogText(54));
}

TEST_F(ChapNamingPanelTest, SuccessOnlyWhenSomethingWasNamed)
{
    // The tab starts empty, so the two inserted chapters are the only ones and row 1 is the
    // second.
    ogg.Chapters().AddTab(true);
    ogg.Chapters().InsertChapter(itLast);
    ogg.Chapters().InsertChapter(itLast);
    panel->ShowPanel();
    // Nothing focused and a range from the focused chapter: "No start chapter", no success.
    ogg.Chapters().FocusChanged(ogg.Chapters().TabIndex, -1);
    panel->ActionRangeChange(1);
    // Clears the status text, so that a success text found afterwards can only come from this
    // Apply.
    SetStatusText(StatusColorIdle, QString());
    dialogs.messages.clear();
    // The arguments are the right button, the exit button and Shift. With all three false the
    // names are set without saving, and the panel stays open.
    panel->Apply(false, false, false);
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_NE(StatusText(), LangDialogText(34));

    // Index 0 is the whole list and needs no focused chapter, so the same tab can now be named.
    panel->ActionRangeChange(0);
    // Number with two digits, name first: the second chapter becomes Chapter 02.
    options.SetNumbering(ntNumbered);
    options.NumberLength = 2;
    options.NameFirst = true;
    panel->Apply(true, true, false); // right button saves, the exit button closes
    EXPECT_EQ(StatusText(), LangDialogText(34));
    // The entry is one and not all, so only the current tab was to be saved.
    EXPECT_EQ(saves, QStringList{"one"});
    EXPECT_EQ(ActiveFeatureTool, ftNone);
    EXPECT_EQ(ogg.Chapters().Current()->Chapters.At(1).Name, QStringLiteral("Chapter 02"));
}

TEST_F(ChapNamingPanelTest, SetLanguagesBoxChoosesAddsAndRemovesTags)
{
    ActiveEditor = mvMatroska;
    panel->ShowPanel();
    // The favourites are a global list and are put back at the end. The checks in between are all
    // EXPECT, which go on after a failure; an ASSERT would leave the test before the list is
    // restored.
    const QStringList favourites = LangIETFFavs();
    LangIETFFavs() = {QStringLiteral("de")};
    FakeLanguageBox &box = view.set;
    // Only de is a favourite now. Index 0 has no tag and stands for leaving the languages alone.
    box.items = {{"not change", LanguageImageNotChange, QString()},
                 {"German (de)", LanguageImageNotChosen, "de"},
                 {"French (fr)", LanguageImageNotChosen, "fr"}};

    // Toggling: item 0 ("not change") never toggles; a tag goes in and out of the chosen list.
    box.selected = 0;
    panel->ToggleSetLanguage();
    EXPECT_TRUE(options.ChapLangsIETF.isEmpty());
    box.selected = 2;
    // The first toggle puts fr into the list and changes its image, the second takes both back, so
    // the image and the option have to change together.
    panel->ToggleSetLanguage();
    EXPECT_EQ(options.ChapLangsIETF, QStringList{"fr"});
    EXPECT_EQ(box.items[2].image, LanguageImageChosen);
    EXPECT_TRUE(options.LanguagesChosen());
    panel->ToggleSetLanguage();
    EXPECT_TRUE(options.ChapLangsIETF.isEmpty());
    EXPECT_EQ(box.items[2].image, LanguageImageNotChosen);
    EXPECT_FALSE(options.LanguagesChosen());

    // Keys in the box: Enter or Space alone toggle; with a modifier they are not used.
    QObject sender;
    // HotkeyAction recognises the box by the object name of the sender, so a plain QObject with
    // that name is enough.
    sender.setObjectName(QStringLiteral("CBE_ChapNaming_Matroska_Set_LangsIETF"));
    // The result says whether the key was used. 32 is Space and 13 is Enter, and the last argument
    // holds the modifiers; the letter key 65 is left to others.
    EXPECT_TRUE(panel->HotkeyAction(&sender, 32, 0));
    EXPECT_EQ(options.ChapLangsIETF, QStringList{"fr"});
    EXPECT_TRUE(panel->HotkeyAction(&sender, 13, 0));
    EXPECT_TRUE(options.ChapLangsIETF.isEmpty());
    EXPECT_FALSE(panel->HotkeyAction(&sender, 32, 1));
    EXPECT_FALSE(panel->HotkeyAction(&sender, 65, 0));
    EXPECT_TRUE(options.ChapLangsIETF.isEmpty());

    // Left button: the dialog opens empty; its tag is added, selected and chosen.
    answer = QStringLiteral("it");
    // The argument is the mouse button: 0 left, 1 right, 2 middle.
    panel->SelectSetLanguage(0);
    EXPECT_EQ(asked, QStringList{QString()});
    EXPECT_EQ(box.tags(), (QStringList{QString(), "de", "fr", "it"}));
    EXPECT_EQ(box.selected, 3);
    EXPECT_EQ(options.ChapLangsIETF, QStringList{"it"});
    // Right button: the selected tag is the template; a tag already chosen stays chosen.
    panel->SelectSetLanguage(1);
    EXPECT_EQ(asked.last(), QStringLiteral("it"));
    EXPECT_EQ(options.ChapLangsIETF, QStringList{"it"});
    // A cancelled dialog changes nothing.
    answer.clear();
    panel->SelectSetLanguage(0);
    EXPECT_EQ(box.Count(), 4);

    // Middle button: a favourite stays; another tag is unchosen, removed, and the selection
    // moves to the item before when it was the last.
    box.selected = 1;
    // Item 1 is de, the one favourite, and so it cannot be removed.
    panel->SelectSetLanguage(2);
    EXPECT_EQ(box.Count(), 4);
    box.selected = 3;
    // Item 3 was the last of four. After the removal index 3 no longer exists, so the selection
    // has to go to 2.
    panel->SelectSetLanguage(2);
    EXPECT_EQ(box.tags(), (QStringList{QString(), "de", "fr"}));
    EXPECT_EQ(box.selected, 2);
    EXPECT_TRUE(options.ChapLangsIETF.isEmpty());
    LangIETFFavs() = favourites;
}

TEST_F(ChapNamingPanelTest, ReplaceBoxStoresTheTagNotTheCaption)
{
    ActiveEditor = mvMatroska;
    panel->ShowPanel();
    FakeLanguageBox &box = view.replace;
    // Both head items have an empty tag, so the panel has to tell them apart by their position.
    box.items = {{"--- first ---", -1, QString()}, {"--- all ---", -1, QString()}};
    box.selected = 0;
    answer = QStringLiteral("en-US");
    // The new item gets index 2, behind the two head items, and selecting it switches the
    // replacement to names of that language.
    panel->SelectReplaceLanguage(0);
    EXPECT_EQ(options.ReplaceNameType, rnByLanguage);
    EXPECT_EQ(options.ReplaceLangIETF, QStringLiteral("en-US"));
    EXPECT_NE(box.items[2].caption, QStringLiteral("en-US")); // the caption names the language
    // Right button on a head item: no template.
    box.selected = 1;
    // The dialog still answers en-US, which is already in the box, so no second item for it
    // appears.
    panel->SelectReplaceLanguage(1);
    EXPECT_EQ(asked.last(), QString());
    // Middle button on the head items does nothing; on the last tag it removes it and the
    // selection (the "all names" item) is stored.
    const int count = box.Count();
    // Selects the head item again, because the dialog before may have moved the selection to the
    // tag.
    box.selected = 1;
    panel->SelectReplaceLanguage(2);
    EXPECT_EQ(box.Count(), count);
    box.selected = 2;
    // Three items become two and the selection falls back to index 1. That has to be stored like a
    // choice by hand, or the options would still name the removed language.
    panel->SelectReplaceLanguage(2);
    EXPECT_EQ(box.Count(), 2);
    EXPECT_EQ(options.ReplaceNameType, rnAllNames);
    EXPECT_TRUE(options.ReplaceLangIETF.isEmpty());
}

TEST_F(ChapNamingPanelTest, FavouritesFillTheirNameLine)
{
    struct Case
    {
        TMorvanes editor;
        int line;
        QString before, favorite;
        bool append;
        QStringList tags;
        QString expected;
        QStringList languages;
    };
    // With append the favorite goes behind the old text without a separator: Part and -2 give
    // Part-2. Without it the old text is replaced. The line number decides which of the name
    // options is changed.
    const Case cases[] = {
        {mvOGG, 1, "Chapter", "Scene", false, {}, "Scene", {}},
        {mvOGG, 1, "Chapter", " A", true, {"de"}, "Chapter A", {}}, // languages only for Matroska
        {mvMatroska, 1, "Chapter", "Kapitel", false, {"de", "de-AT"}, "Kapitel", {"de", "de-AT"}},
        {mvAVCHD, 3, "Part", "-2", true, {}, "Part-2", {}},
        {mvAVCHD, 4, "x", "", false, {}, "x", {}}, // nothing chosen
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        ActiveEditor = c.editor;
        // Otherwise the languages from the Matroska case would still be there for the AVCHD cases,
        // which expect none.
        options.ChapLangsIETF.clear();
        options.ChapName = options.ChapName3 = options.ChapName4 = c.before;
        panel->ShowPanel();
        // Lines shown while the panel opens do not count, only those the favorite causes.
        view.shownLines.clear();
        favorite = c.favorite;
        favoriteAppend = c.append;
        favoriteTags = c.tags;
        panel->OpenTextFavoritesFor(c.line);
        const QString stored = c.line == 1 ? options.ChapName : c.line == 3 ? options.ChapName3 : options.ChapName4;
        EXPECT_EQ(stored, c.expected);
        // Falls back to the text before when the line was not shown, so the case without a choice
        // passes without a redraw.
        EXPECT_EQ(view.shownLines.value(c.line, c.before), c.expected);
        EXPECT_EQ(options.ChapLangsIETF, c.languages);
        panel->ClosePanel();
    }
}

TEST_F(ChapNamingPanelTest, ConverterNamesItsGridAndSavesOnTheRightButton)
{
    for (int i = 0; i < 4; ++i)
        converter.list.AddChapter()->Name1 = QStringLiteral("old");
    ActiveEditor = mvConverter;
    panel->ShowPanel();
    EXPECT_EQ(view.ranges.size(), 3);
    options.SetNumbering(ntNumbered);
    options.NumberLength = 1;
    options.NameFirst = true;
    // From the current grid row on, two chapters.
    converter.row = 2;
    panel->ActionRangeChange(2);
    options.RangeCount = 2;
    panel->Apply(false, false, true); // Shift opens no tab management for the converter
    QStringList names;
    for (int i = 0; i < converter.list.Count(); ++i)
        names << converter.list.GetChapter(i)->Name1;
    // The numbers are the positions in the list, so the range starts with 2 and not with 1. A
    // length of 1 adds no leading zero.
    EXPECT_EQ(names, (QStringList{"old", "Chapter 2", "Chapter 3", "old"}));
    // One notice for the whole run, not one for each named chapter.
    EXPECT_EQ(converter.repaints, 1);
    EXPECT_EQ(StatusText(), LangDialogText(34));
    EXPECT_TRUE(saves.isEmpty());
    // The right button now saves, and the converter has its own save call, so the entry is neither
    // one nor all.
    panel->Apply(true, true, false);
    EXPECT_EQ(saves, QStringList{"converter"});
    EXPECT_EQ(ActiveFeatureTool, ftNone);
}
