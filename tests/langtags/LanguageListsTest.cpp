/*
 * Checks how language tags become captions, combo box items, favourites, dialog lists and
 * verdicts, with fakes in place of the real combo boxes and dialog. The fixture makes a new owner
 * and fills the favourite lists before each of its tests, because the functions under test work on
 * settings that outlive a single call. The owner reaches the fakes through two hooks: FindCombo
 * hands out a combo box by name, and MakeDialog makes the dialog at its first use. The tests then
 * read back what the fakes hold: items and selection from a combo box, refill requests and shown
 * tags from the dialog.
 */
#include "langtags/LanguageLists.h"
#include "langtags/LanguageTagDialogLists.h"

#include "base/RegEx.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A combo box as a list of items; copies show the same box (as a window's combo box is found
// again by name).
class TFakeCombo : public ILanguageCombo
{
public:
    struct Item { QString Caption; int Image; QString Tag; };
    // The state lives apart from the combo object so that several TFakeCombo objects can hold the
    // same one. Current is -1 while nothing is selected.
    struct Box
    {
        QList<Item> Items;
        int Current = -1;
        bool Images = false;
    };
    // Must stay declared before the three references below: members are initialised in the order
    // of declaration, and the references bind to fields inside this Box.
    std::shared_ptr<Box> B = std::make_shared<Box>();
    QList<Item> &Items = B->Items;
    int &Current = B->Current;
    bool &Images = B->Images;

    TFakeCombo() = default;
    // Takes a share of the source's Box instead of copying its items, so an item added through the
    // copy also shows in the source. The test that fills every window combo needs this to look at
    // the boxes after the owner has let go of its copies.
    TFakeCombo(const TFakeCombo &o) : B(o.B), Items(B->Items), Current(B->Current), Images(B->Images) {}

    int Count() const override { return int(Items.size()); }
    QString ItemCaption(int i) const override { return Items.value(i).Caption; }
    QString ItemTag(int i) const override { return Items.value(i).Tag; }
    // A position out of range gives -1, the value for no image. Without the explicit fallback it
    // would give an Item whose Image is 0.
    int ItemImage(int i) const override { return Items.value(i, {{}, -1, {}}).Image; }
    bool HasImages() const override { return Images; }
    int AddItem(const QString &caption, int image, const QString &tag) override
    {
        Items.append({caption, image, tag});
        return int(Items.size()) - 1;
    }
    // Needs a position that exists: unlike the readers above, operator[] has no fallback value.
    void SetItemImage(int i, int image) override { Items[i].Image = image; }
    void SetItemTag(int i, const QString &tag) override { Items[i].Tag = tag; }
    void Clear() override { Items.clear(); Current = -1; }
    void Select(int i) override { Current = i; }
    int Selected() const override { return Current; }

    QStringList Captions() const
    {
        QStringList c;
        for (const Item &i : Items)
            c << i.Caption;
        return c;
    }
};

// Records what the owner asks of its dialog.
class TFakeDialog : public ILanguageTagDialog
{
public:
    QList<QPair<unsigned, unsigned>> Refills;
    QString Answer;
    QString Confirmed;
    QStringList Shown;

    // Plays a whole session with the dialog in one step: it notes the tag it was opened with and
    // confirms the prepared Answer. An empty Answer acts as a cancel, since it leaves no confirmed
    // tag.
    void Edit(const QString &tag) override { Shown << tag; Confirmed = Answer; }
    QString ConfirmedTag() const override { return Confirmed; }
    void RefillLists(unsigned lists, unsigned rows) override { Refills.append({lists, rows}); }
    // The four numbers differ from one another, so a position getter that returns the wrong one of
    // them fails its test.
    int Left() const override { return 11; }
    int Top() const override { return 22; }
    int Height() const override { return 633; }
    int Width() const override { return 744; }
};

// An owner with the settings' defaults, as the program has it after start-up.
class LanguageLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner = std::make_unique<TmV_BCP47>();
        // Set anew for each test, because some tests clear or replace these lists. The window's
        // combo boxes take the two tags here; the dialog's lists take the six languages and two
        // regions below.
        LangIETFFavs() = {"en", "de"};
        SetLanguageFavorites("en,de,fr,it,es,zh");
        SetRegionFavorites("us,de");
    }
    // Makes the dialog (a fake) through a first use.
    TFakeDialog *openDialog()
    {
        auto *fake = new TFakeDialog;
        // The unique_ptr hands the fake to the owner, so the raw pointer returned below is for
        // looking only and lasts as long as the owner keeps its dialog. The hook must run once at
        // most, since a second run would put the same object under two unique_ptrs.
        owner->MakeDialog = [fake] { return std::unique_ptr<ILanguageTagDialog>(fake); };
        // The tag does not matter here; the call is made so that the owner runs MakeDialog.
        owner->EditLanguageTag(QString());
        return fake;
    }
    std::unique_ptr<TmV_BCP47> owner;
};

// Stops at the end of the list, so count may be too large: asking for 10 captions of a list with 3
// items gives 3, which also proves that the list holds no more.
QStringList captionsOf(const TTagList &list, int from, int count)
{
    QStringList c;
    for (int i = from; i < from + count && size_t(i) < list.size(); ++i)
        c << list[size_t(i)].Caption;
    return c;
}

} // namespace

TEST_F(LanguageLists, TagCaptions)
{
    struct Case { const char *tag; bool codesFirst; const char *caption; };
    // A caption joins the description and the tag, in the order that codesFirst picks: "en" gives
    // "en English" with codes first. A tag that cannot be read, such as "de-", gives an empty
    // caption and not the text itself.
    const Case cases[] = {
        {"x-abc", false, "Private use (x-abc)"},
        {"i-klingon", false, "Klingon (i-klingon)"},
        {"EN-us", false, "English (EN-us)"}, // the tag as the caller wrote it
        {"de-CH", false, "German (de-CH)"},
        {"en-GB-oed", false, "English, Oxford English Dictionary spelling (en-GB-oed)"},
        {"de-", false, ""},
        {"", false, ""},
        {"en", true, "en English"},
        {"x-abc", true, "x-abc Private use"},
    };
    for (const Case &c : cases) {
        SetCodesAtFirstPlace(c.codesFirst);
        EXPECT_EQ(LanguageTagCaption(c.tag), QString::fromUtf8(c.caption)) << c.tag;
    }
    // Back to names first, which the captions below expect.
    SetCodesAtFirstPlace(false);
    // The second argument picks the short form: "ger" shows both codes, "de,ger", without it and
    // just "de" with it. An unknown code comes back unchanged, so the user still sees what was
    // stored.
    EXPECT_EQ(LegacyLanguageCaption("ger", false), "German (de,ger)");
    EXPECT_EQ(LegacyLanguageCaption("ger", true), "German (de)");
    EXPECT_EQ(LegacyLanguageCaption("zz9", false), "zz9");
}

TEST_F(LanguageLists, AddAndMarkLanguagesInCombos)
{
    TFakeCombo plain;
    // The result is the item's position, and -1 means that an empty tag added nothing, even though
    // selecting was asked for.
    EXPECT_EQ(AddLanguageToCombo(plain, "", true), -1);
    EXPECT_EQ(plain.Count(), 0);
    EXPECT_EQ(AddLanguageToCombo(plain, "fr", false), 0);
    EXPECT_EQ(plain.Items[0].Image, -1); // no image list, no image
    EXPECT_EQ(plain.Items[0].Caption, "French (fr)");
    EXPECT_EQ(plain.Current, -1);
    EXPECT_EQ(AddLanguageToCombo(plain, "fr", true), 0); // present: found, not added
    EXPECT_EQ(plain.Count(), 1);
    EXPECT_EQ(plain.Current, 0);

    // The chapter-name languages: en and de, then de and fr chosen.
    TFakeCombo names;
    names.Images = true;
    // The combo's kind is looked up by its name and dereferenced at once, so the name must be one
    // that IETFLanguageCombos() knows.
    FillIETFLanguageCombo(names, *IETFLanguageComboKind("CBE_ChapSet_Matroska_ChapterNamesLangIETF"));
    // "de" is already there at position 1 and gets its image changed, while "fr" is missing and is
    // added at position 2. "en" is not among the tags and is marked as not chosen. The selection
    // goes to position 1, the place of the first tag given.
    MarkSelectedLanguages(names, {"de", "fr"}, false, 0);
    ASSERT_EQ(names.Count(), 3);
    EXPECT_EQ(names.Items[0].Image, LanguageImageNotChosen);
    EXPECT_EQ(names.Items[1].Image, LanguageImageChosen);
    EXPECT_EQ(names.Items[2].Tag, "fr");
    EXPECT_EQ(names.Items[2].Image, LanguageImageChosen);
    EXPECT_EQ(names.Current, 1);

    // No tags: the head item is chosen; items before fromIndex keep their image.
    TFakeCombo setLangs;
    setLangs.Images = true;
    FillIETFLanguageCombo(setLangs, *IETFLanguageComboKind("CBE_ChapNaming_Matroska_Set_LangsIETF"));
    // 99 and the selection 2 are marker values: if they are still there after the call, the call
    // did not touch them.
    setLangs.Items[0].Image = 99;
    setLangs.Current = 2;
    MarkSelectedLanguages(setLangs, {}, false, 1);
    EXPECT_EQ(setLangs.Items[0].Image, 99);
    EXPECT_EQ(setLangs.Items[1].Image, LanguageImageNotChosen);
    EXPECT_EQ(setLangs.Current, 2);
    // The same call with the head asked for: item 0 gets the chosen image although fromIndex is 1,
    // and the selection moves to it.
    MarkSelectedLanguages(setLangs, {}, true, 1);
    EXPECT_EQ(setLangs.Items[0].Image, LanguageImageChosen);
    EXPECT_EQ(setLangs.Current, 0);
}

TEST_F(LanguageLists, FillsEveryWindowComboWithTheFavouritesFirst)
{
    // The selected field is the position expected after filling, -1 for none. The favImage field
    // is the image of the first favourite, -1 where that kind of box shows none. The fakes in this
    // test have no image list, so the 7 comes from the kind of box and not from HasImages().
    struct Expect { const char *name; QStringList captions; int selected; int favImage; };
    const QStringList favs{"English (en)", "German (de)"};
    const QList<Expect> expected = {
        {"CBE_ChapSet_Matroska_ChapterNamesLangIETF", favs, 0, 7},
        {"CBE_Set_MVs_MatroskaAutoChapLngIETF", favs, 0, -1},
        {"CBE_ChapNaming_Matroska_LangIETFReplace",
         QStringList{"--- First chapter name regardless of its language ---",
                     "--- All chapter names regardless of their language ---"} + favs, 0, -1},
        {"CBE_ChapNaming_Matroska_Set_LangsIETF", QStringList{"--- not change ---"} + favs, 0, 7},
        {"CBE_MT_Edit_TagSimpleTag_LngIETF", favs, 0, -1},
        {"CBE_Set_MkT_TagsAutoSimpleTagLngIETF", favs, 0, -1},
        {"CBE_Set_MkT_Menu_LngIETF", favs, -1, -1},
        {"CBE_Set_MkT_MultiMKV_LngIETF", favs, -1, -1},
        {"CBE_Set_Disc2mkv_LngIETF", favs, -1, -1},
        {"CBE_D2m_DVD_Track_LngIETF", favs, 0, -1},
        {"CBE_D2m_BD_Track_LngIETF", favs, 0, -1},
        {"CBE_DB_Main_TopSearch_LangIETF", QStringList{"All"} + favs, 0, -1},
        {"CBE_DB_Main_TopInfo_LangIETF", favs, 0, -1},
    };
    // Ties the table above to the program's own list of combos: a new kind of combo needs a row
    // here too.
    ASSERT_EQ(IETFLanguageCombos().size(), expected.size());

    QHash<QString, std::shared_ptr<TFakeCombo>> window;
    for (const Expect &e : expected) {
        auto combo = std::make_shared<TFakeCombo>();
        // Filling must empty the box first; otherwise this item would stay at the front and shift
        // the others.
        combo->AddItem("stale", -1, "xx"); // emptied first
        window.insert(e.name, combo);
    }
    QStringList asked;
    owner->FindCombo = [&](const QString &name) -> std::unique_ptr<ILanguageCombo> {
        // The names are noted so that the test can check below that there was one request for each
        // expected combo.
        asked << name;
        if (!window.contains(name))
            return nullptr;
        // The owner gets a copy and may destroy it after filling; the items stay in the Box shared
        // with the entry in window.
        return std::make_unique<TFakeCombo>(*window[name]);
    };
    owner->FillIETFLanguageCombos();
    EXPECT_EQ(asked.size(), expected.size());
    for (const Expect &e : expected) {
        const TFakeCombo &c = *window[e.name];
        EXPECT_EQ(c.Captions(), e.captions) << e.name;
        EXPECT_EQ(c.Current, e.selected) << e.name;
        // The two favourites come last, so the rest are heads. The box ending in LangIETFReplace
        // has 4 captions, which makes 2 heads and puts "en" at position 2 and "de" at position 3.
        // Heads carry an empty tag, which tells them from languages.
        const int heads = int(e.captions.size()) - 2;
        EXPECT_EQ(c.Items[heads].Tag, "en") << e.name;
        EXPECT_EQ(c.Items[heads + 1].Tag, "de") << e.name;
        EXPECT_EQ(c.Items[heads].Image, e.favImage) << e.name;
        for (int i = 0; i < heads; ++i)
            EXPECT_TRUE(c.Items[i].Tag.isEmpty()) << e.name;
    }
    EXPECT_EQ(window.value("CBE_ChapNaming_Matroska_Set_LangsIETF")->Items[0].Image, LanguageImageNotChange);

    // Codes first; no favourites: only the heads stay and nothing else is selected.
    SetCodesAtFirstPlace(true);
    owner->FillIETFLanguageCombos();
    EXPECT_EQ(window.value("CBE_D2m_DVD_Track_LngIETF")->Captions(), (QStringList{"en English", "de German"}));
    // An empty favourites list leaves a box without heads empty, so its selection must be -1
    // although its kind normally selects item 0. The search box keeps its "All" head.
    LangIETFFavs().clear();
    owner->FillIETFLanguageCombos();
    EXPECT_EQ(window.value("CBE_D2m_DVD_Track_LngIETF")->Count(), 0);
    EXPECT_EQ(window.value("CBE_D2m_DVD_Track_LngIETF")->Current, -1);
    EXPECT_EQ(window.value("CBE_DB_Main_TopSearch_LangIETF")->Captions(), QStringList{"All"});
}

TEST_F(LanguageLists, FavouritesAndTheirRecords)
{
    // "xx" has no row in the language table: it stays in the list of names but gets no record, so
    // 3 names give 2 records. Positions in the two lists therefore need not match.
    SetLanguageFavorites("en,xx,de");
    EXPECT_EQ(LanguageFavs(), (QStringList{"en", "xx", "de"}));
    ASSERT_EQ(LanguageFavRecords().size(), 2);
    EXPECT_EQ(LanguageFavRecords()[0].second->Description, "English");
    EXPECT_EQ(LanguageFavRecords()[1].first, "de");

    // "," keeps the list the caller changed itself and redoes the rest.
    LanguageFavs().append("fr");
    SetLanguageFavorites(",");
    EXPECT_EQ(LanguageFavs().size(), 4);
    EXPECT_EQ(LanguageFavRecords().size(), 3);

    // "999" is the region without a record; "419" is a numeric region that has one.
    SetRegionFavorites("us,999,419");
    EXPECT_EQ(RegionFavs().size(), 3);
    EXPECT_EQ(RegionFavRecords().size(), 2);

    // Upper and lower case are the same here, but the whole tag must match: "en" being a favourite
    // does not make "en-US" one.
    EXPECT_TRUE(IsLanguageIETFFavorite("EN"));
    EXPECT_FALSE(IsLanguageIETFFavorite("en-US"));
}

TEST_F(LanguageLists, CommaText)
{
    struct Case { const char *text; QStringList items; };
    // A space separates items as a comma does, unless it stands inside quotes, and spaces around
    // an item are dropped. A doubled quote inside quotes means one quote sign. Nothing between two
    // commas is an empty item, while an empty text is an empty list.
    const Case cases[] = {
        {"en,de", {"en", "de"}},
        {"", {}},
        {"en de", {"en", "de"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"say \"\"x\"\"\"", {"say \"x\""}},
        {"a,,b", {"a", "", "b"}},
        {" a , b ", {"a", "b"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitCommaText(c.text), c.items) << c.text;
    // Joining must quote what splitting would otherwise break up: the space, the empty item, the
    // quote sign and the comma in the second list. Items without such signs are joined bare, as
    // the check below shows.
    for (const QStringList &items : {QStringList{"en", "de"}, QStringList{"a b", "", "q\"t", "x,y"}})
        EXPECT_EQ(SplitCommaText(JoinCommaText(items)), items);
    EXPECT_EQ(JoinCommaText({"en", "de-CH"}), "en,de-CH");
}

TEST_F(LanguageLists, OptionSettersRefillOnlyOnChange)
{
    TFakeDialog *dialog = openDialog();
    // Drops what the first use may have asked for, so that the setters alone are counted.
    dialog->Refills.clear();
    // These values are already in force, so none of the five calls may refill a list.
    SetCodesAtFirstPlace(false);
    SetShowDeprecatedCodes(false);
    SetLanguagesOftenOnly(false);
    SetUseISO639_3and5(false);
    SetRegionsOftenOnly(false);
    EXPECT_TRUE(dialog->Refills.isEmpty());

    SetCodesAtFirstPlace(true);
    SetShowDeprecatedCodes(true);
    SetLanguagesOftenOnly(true);
    SetUseISO639_3and5(true);
    SetRegionsOftenOnly(true);
    SetLanguageFavorites("de");
    SetRegionFavorites("de");
    // One pair for each of the seven calls above, in the same order: first the lists to fill
    // again, then the second argument of RefillLists. A change of the code order touches the
    // captions of all lists, while a change of favourites touches its own list alone.
    const QList<QPair<unsigned, unsigned>> expected = {
        {dlAll, dlExtLang | dlVariants | dlExtensions},
        {dlLanguage | dlExtLang | dlRegion | dlVariants | dlGrandfathered, dlExtLang | dlVariants},
        {dlLanguage, 0},
        {dlLanguage, 0},
        {dlRegion, 0},
        {dlLanguage, 0},
        {dlRegion, 0},
    };
    EXPECT_EQ(dialog->Refills, expected);
}

TEST_F(LanguageLists, DialogThroughTheOwner)
{
    // Before the dialog exists: nothing confirmed, the stored position.
    SetBCP47FormPosition(1, 2, 3, 4);
    EXPECT_TRUE(GetBCP47FormTag().isEmpty());
    EXPECT_EQ(GetBCP47FormLeft(), 1);
    EXPECT_EQ(GetBCP47FormWidth(), 4);
    EXPECT_EQ(AskLanguageRecord(), nullptr); // no maker: no dialog

    TFakeDialog *dialog = openDialog();
    // Now that a dialog exists, its own position counts and no longer the stored 1, 2, 3, 4.
    EXPECT_EQ(GetBCP47FormLeft(), 11);
    EXPECT_EQ(GetBCP47FormTop(), 22);
    EXPECT_EQ(GetBCP47FormHeight(), 633);
    EXPECT_EQ(GetBCP47FormWidth(), 744);

    dialog->Answer = "de-CH";
    EXPECT_EQ(owner->EditLanguageTag("fr"), "de-CH");
    EXPECT_EQ(GetBCP47FormTag(), "de-CH");
    // Opens the dialog with an empty tag and turns the confirmed tag into a table row by its
    // language part: "de-CH" leads to the row with "ger", and the region is dropped.
    const TLanguage *row = AskLanguageRecord();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Code3, "ger");
    EXPECT_EQ(dialog->Shown.last(), "");
    dialog->Answer = "x-abc"; // no language row
    EXPECT_EQ(AskLanguageRecord(), nullptr);
    dialog->Answer.clear(); // cancelled
    EXPECT_EQ(AskLanguageRecord(), nullptr);
}

TEST_F(LanguageLists, DialogListsFollowTheOptions)
{
    const TTagList languages = BuildLanguageTagDialogList(dlLanguage);
    // Item 0 is the empty choice. Its Row of -1 is no index into the table, so it must be checked
    // before a row is looked up.
    EXPECT_EQ(languages[0].Row, -1);
    EXPECT_TRUE(languages[0].Caption.isEmpty());
    // Items 1 to 6 are the six favourites in the order of the setting, not sorted; the sorted part
    // therefore starts at item 7.
    EXPECT_EQ(captionsOf(languages, 1, 6),
              (QStringList{"English (en,eng)", "German (de,ger)", "French (fr,fre)", "Italian (it,ita)",
                           "Spanish, Castilian (es,spa)", "Chinese (zh,chi)"}));
    // Sorted, the first caption with "A" right after the favourites, signs and digits at the end.
    EXPECT_TRUE(languages[7].Caption.startsWith('A'));
    // Counts the sorted part. With the favourites emptied further down, the list must have iso2 +
    // 1 items, so the favourites appear a second time in the sorted part and are not taken out of
    // it.
    size_t iso2 = 0;
    for (size_t i = 7; i < languages.size(); ++i) {
        const TLanguage &row = LanguageTable()[size_t(languages[i].Row)];
        EXPECT_TRUE(row.IsISO639_2 && !row.Deprecated) << row.Code3.toStdString();
        ++iso2;
    }
    for (size_t i = 8; i < languages.size() && !languages[i].Caption.at(0).isLetter(); ++i)
        ADD_FAILURE() << "sign or digit before the letters: " << languages[i].Caption.toStdString();

    SetUseISO639_3and5(true);
    EXPECT_GT(BuildLanguageTagDialogList(dlLanguage).size(), 7000u);
    SetLanguagesOftenOnly(true);
    // The empty choice and the six favourites make 7.
    EXPECT_EQ(BuildLanguageTagDialogList(dlLanguage).size(), 7u);
    SetLanguageFavorites("");
    EXPECT_GT(BuildLanguageTagDialogList(dlLanguage).size(), 7000u); // no favourites: everything
    SetUseISO639_3and5(false);
    EXPECT_EQ(BuildLanguageTagDialogList(dlLanguage).size(), iso2 + 1);

    SetCodesAtFirstPlace(true);
    const TTagList coded = BuildLanguageTagDialogList(dlLanguage);
    // With codes first the list is sorted by code as well, and without favourites the sorted part
    // starts right after the empty choice.
    EXPECT_TRUE(coded[1].Caption.startsWith("aa,aar ")) << coded[1].Caption.toStdString();
    SetCodesAtFirstPlace(false);

    const TTagList regions = BuildLanguageTagDialogList(dlRegion);
    EXPECT_EQ(captionsOf(regions, 1, 2), (QStringList{"United States (US)", "Germany (DE)"}));
    SetRegionsOftenOnly(true);
    // The empty choice, "us" and "de".
    EXPECT_EQ(BuildLanguageTagDialogList(dlRegion).size(), 3u);

    // Deprecated entries only when asked for.
    auto hasCaption = [](const TTagList &list, const QString &caption) {
        return std::any_of(list.begin(), list.end(), [&](const TTagListItem &i) { return i.Caption == caption; });
    };
    // Asks for more captions than there are, so the result shows the complete list: the empty
    // choice and two entries that are not deprecated.
    EXPECT_EQ(captionsOf(BuildLanguageTagDialogList(dlGrandfathered), 0, 10),
              (QStringList{"", "Default Language (i-default)", "Mingo (i-mingo)"}));
    EXPECT_EQ(BuildLanguageTagDialogList(dlExtensions).size(), 3u);
    // Kept to compare with the count once deprecated entries are shown.
    const int extLangs = int(BuildLanguageTagDialogList(dlExtLang).size());
    EXPECT_FALSE(hasCaption(BuildLanguageTagDialogList(dlExtLang), "Lyons Sign Language (lsg)"));
    SetShowDeprecatedCodes(true);
    EXPECT_GT(int(BuildLanguageTagDialogList(dlExtLang).size()), extLangs);
    EXPECT_TRUE(hasCaption(BuildLanguageTagDialogList(dlExtLang), "Lyons Sign Language (lsg)"));
    EXPECT_GT(BuildLanguageTagDialogList(dlGrandfathered).size(), 20u);
}

TEST_F(LanguageLists, VerdictOnATag)
{
    // The statusStart field is compared with the beginning of the status text, since more can
    // follow; the message must match in full.
    struct Case { const char *text; TStatusType status; const char *current; const char *statusStart; const char *message; };
    // "DE-ch" comes back in its usual spelling as "de-CH". "ase" is a valid tag with a warning, so
    // the parser still reports no error. A tag that is not valid leaves the current tag empty.
    const Case cases[] = {
        {"de-CH", stOK, "de-CH", "The language tag is valid.", "No error was found."},
        {"DE-ch", stOK, "de-CH", "The language tag is valid.", "No error was found."},
        {"ase", stWarnig, "ase", "The language tag is valid. Warning: The selected language tag 'ase' is not an ISO 639-2",
         "No error was found."},
        {"", stError, "", "The language tag is not valid.",
         "The value does not adhere to the general structure of IETF BCP 47/RFC 5646 language tags."},
        {"xyz", stError, "", "The language tag is not valid.", "The value 'xyz' is not a valid ISO 639 language code."},
    };
    for (const Case &c : cases) {
        const TLanguageTagVerdict v = JudgeLanguageTag(c.text);
        EXPECT_EQ(v.Status, c.status) << c.text;
        EXPECT_EQ(v.CurrentTag, c.current) << c.text;
        EXPECT_TRUE(v.StatusText.startsWith(c.statusStart)) << v.StatusText.toStdString();
        EXPECT_EQ(v.ParserMessage, c.message) << c.text;
    }
}

TEST(LanguageTagTexts, GermanCoversEveryTextOfTheGroup)
{
    const QStringList names = bcp_47_rs::Names();
    ASSERT_GE(names.size(), 33); // the checks' 13 and the dialog's 20
    LoadLanguageTagDialogTexts("de");
    // Gathers the placeholders in the order they stand, both "%s" and numbered ones such as
    // "%0:s". Comparing these lists catches a translation that drops, adds or reorders an
    // argument.
    auto placeholders = [](const QString &text) {
        QStringList found;
        TRegEx re(QStringLiteral("%(\\d+:)?s"));
        for (bool m = re.exec(text); m; m = re.execNext())
            found << re.group(0);
        return found;
    };
    for (const QString &full : names) {
        // The names come as group and text name joined by a dot, while Text and EnglishText want
        // the part after the dot.
        const QByteArray name = full.mid(full.indexOf('.') + 1).toLatin1();
        const QString german = bcp_47_rs::Text(name.constData());
        const QString english = bcp_47_rs::EnglishText(name.constData());
        EXPECT_FALSE(german.isEmpty()) << full.toStdString();
        EXPECT_EQ(placeholders(german), placeholders(english)) << full.toStdString();
        // These texts may be the same in both languages; for the others, equal texts would mean a
        // missing translation.
        if (name != "rsspb_ok" && name != "rslbl_region" && !name.startsWith("rslbl_status"))
            EXPECT_NE(german, english) << full.toStdString();
    }
    // Puts English back, because the loaded texts stay in force after this test and others compare
    // with English texts.
    LoadLanguageTagDialogTexts("en");
    EXPECT_EQ(bcp_47_rs::Text("rsspb_cancel"), "Cancel");
}
