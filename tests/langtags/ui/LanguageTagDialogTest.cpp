/*
 * Drives the language tag dialog without its modal loop and checks how a tag travels in both
 * directions: typed text is parsed into the part combo boxes and rows, and choices in those parts
 * compose the text again. The fixture gives each test a fresh owner and dialog plus fixed
 * favourite lists, and the choose helpers select items by their row in the language tables instead
 * of by caption. Status, OK button, confirmed tag and history are then read from the dialog's own
 * members. Favourites, program language and list options are set through free functions, not on
 * the dialog, so they must be in place before the lists are filled.
 */
#include "langtags/ui/LanguageTagDialog.h"

#include "base/Texts.h"
#include "common/TestSupport.h"
#include "langtags/LanguageLists.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class LanguageTagDialog : public ::testing::Test
{
protected:
    // The favourites are set before the dialog is constructed, so its lists are built from them.
    // Several tests count on this order: English is the first real entry, and the list cut down to
    // favourites has six languages.
    void SetUp() override
    {
        owner = std::make_unique<TmV_BCP47>();
        // This list is separate from the favourites below: it fills the plain IETF combo boxes,
        // which is why IetfComboBoxWidgets expects exactly two entries.
        LangIETFFavs() = {"en", "de"};
        SetLanguageFavorites("en,de,fr,it,es,zh");
        SetRegionFavorites("us,de");
        dialog = std::make_unique<TFormBCP47>();
    }
    // The dialog goes before its owner, the reverse of the order in SetUp.
    void TearDown() override
    {
        dialog.reset();
        owner.reset();
    }

    // Shows the dialog's state for a tag as Edit does, without the modal loop.
    void open(const QString &tag)
    {
        // The text has to be in place first, because FormShow works out the parts, the rows and
        // the status from the free input.
        dialog->SetFreeInput(tag);
        dialog->FormShow();
    }
    QString freeInput() const { return dialog->CoB_FreeInput->currentText(); }
    // With no current item the index is -1 and Qt returns an empty string, so a comparison with a
    // caption fails cleanly instead of crashing.
    static QString caption(const QComboBox *c) { return c->itemText(c->currentIndex()); }

    // Chooses the first item from position 1 whose table row satisfies `is`, as a user does.
    template <class Row>
    static void choose(TFilterComboBox *combo, const std::vector<Row> &table, const std::function<bool(const Row &)> &is)
    {
        // Position 0 is the "nothing chosen" entry, so the search starts at 1. Items are matched
        // through RowAt, as list positions differ from table rows once favourites or a temporary
        // item are in the list; a negative row stands for an item without a table row and is
        // skipped.
        for (int i = 1; i < combo->count(); ++i) {
            const int row = combo->TagModel()->RowAt(i);
            if (row >= 0 && is(table[size_t(row)])) {
                // A change of index in code emits currentIndexChanged but not activated, so the
                // dialog has to compose its text on the former for these helpers to work.
                combo->setCurrentIndex(i);
                return;
            }
        }
        // This records a failure but does not stop the test; the combo box keeps its former
        // choice, so later expectations will probably fail too.
        ADD_FAILURE() << "no such item in " << combo->objectName().toStdString();
    }
    static void chooseLanguage(TFilterComboBox *c, const QString &code)
    {
        // Languages can be found by either code, since a language without a two-letter code has
        // just the longer one.
        choose<TLanguage>(c, LanguageTable(), [&](const TLanguage &r) { return r.Subtag == code || r.Code3 == code; });
    }
    static void chooseScript(TFilterComboBox *c, const QString &code)
    {
        choose<TScript>(c, ScriptTable(), [&](const TScript &r) { return r.Code == code; });
    }
    static void chooseRegion(TFilterComboBox *c, const QString &code)
    {
        // The region's tag is computed from the record, so a letter code such as "HK" and a number
        // such as "419" are found in the same way.
        choose<TRegion>(c, RegionTable(), [&](const TRegion &r) { return RegionRecordTag(&r) == code; });
    }
    static void chooseExtLang(TFilterComboBox *c, const QString &code)
    {
        choose<TExtLang>(c, ExtLangTable(), [&](const TExtLang &r) { return r.Subtag == code; });
    }
    static void chooseVariant(TFilterComboBox *c, const QString &code)
    {
        choose<TVariant>(c, VariantTable(), [&](const TVariant &r) { return r.Subtag == code; });
    }
    static void chooseSingleton(TFilterComboBox *c, QChar s)
    {
        choose<TExtensions>(c, ExtensionTable(), [&](const TExtensions &r) { return r.Singleton == s; });
    }
    static void chooseGrandfathered(TFilterComboBox *c, const QString &tag)
    {
        choose<TGrandfathered>(c, GrandfatheredTable(), [&](const TGrandfathered &r) { return r.Tag == tag; });
    }

    // Declared before the dialog, so that even without TearDown the dialog would be destroyed
    // first.
    std::unique_ptr<TmV_BCP47> owner;
    std::unique_ptr<TFormBCP47> dialog;
};

} // namespace

TEST_F(LanguageTagDialog, ValidTagFillsThePartsAndOkConfirmsIt)
{
    open("de-CH");
    EXPECT_EQ(caption(dialog->CoB_Language), "German (de,ger)");
    EXPECT_EQ(caption(dialog->CoB_Region), "Switzerland (CH)");
    // The casts give the braced list one element type; without them the list could not be deduced
    // if the members differ in class.
    for (QComboBox *c : {static_cast<QComboBox *>(dialog->CoB_ExtLang), static_cast<QComboBox *>(dialog->CoB_Script),
                         static_cast<QComboBox *>(dialog->CoB_Variants), static_cast<QComboBox *>(dialog->CoB_Extensions),
                         static_cast<QComboBox *>(dialog->CoB_Grandfathered)})
        EXPECT_EQ(c->currentIndex(), 0) << c->objectName().toStdString();
    EXPECT_TRUE(dialog->Edt_PrivateUse->text().isEmpty());
    EXPECT_EQ(dialog->StatusType(), stOK);
    EXPECT_EQ(dialog->Lbl_StatusInfo->text(), "The language tag is valid.");
    EXPECT_EQ(dialog->Lbl_ParserErrorInfo->text(), "No error was found.");
    EXPECT_TRUE(dialog->SpB_OK->isEnabled());

    // The action is called directly, as the dialog is not shown; it moves the current tag to
    // ConfirmedTag and adds it to the history.
    dialog->Act_OKExecute();
    EXPECT_EQ(dialog->ConfirmedTag(), "de-CH");
    EXPECT_EQ(dialog->History(), QStringList{"de-CH"});

    // A typed tag is kept in its canonical form; the history stays sorted and unique.
    open("DE-at");
    EXPECT_EQ(dialog->CurrentTag(), "de-AT");
    EXPECT_TRUE(dialog->ConfirmedTag().isEmpty()); // emptied on every showing
    dialog->Act_OKExecute();
    open("de-CH");
    dialog->Act_OKExecute();
    // Three confirmations were made, de-CH, de-AT and de-CH again, yet two entries remain, and
    // de-AT comes first although it was confirmed later.
    EXPECT_EQ(dialog->History(), (QStringList{"de-AT", "de-CH"}));
}

TEST_F(LanguageTagDialog, InvalidTagDisablesOk)
{
    // A valid tag with a region is opened first, so that the cleared parts checked below prove a
    // change and not just the initial state.
    open("de-CH");
    open("");
    EXPECT_EQ(dialog->StatusType(), stError);
    EXPECT_EQ(dialog->Lbl_StatusInfo->text(), "The language tag is not valid.");
    EXPECT_EQ(dialog->Lbl_ParserErrorInfo->text(),
              "The value does not adhere to the general structure of IETF BCP 47/RFC 5646 language tags.");
    EXPECT_FALSE(dialog->SpB_OK->isEnabled());
    EXPECT_EQ(dialog->CoB_Language->currentIndex(), 0); // the empty text clears every part
    EXPECT_EQ(dialog->CoB_Region->currentIndex(), 0);
    // The handler is run although its button is disabled: it must check validity itself and leave
    // ConfirmedTag empty.
    dialog->Act_OKExecute();
    EXPECT_TRUE(dialog->ConfirmedTag().isEmpty());
    dialog->Act_CancelExecute();
    EXPECT_TRUE(dialog->ConfirmedTag().isEmpty());

    // Typing an invalid tag keeps the parts of the last valid one.
    open("fr");
    // Qqqq has the shape of a script subtag but is not accepted, so the text is an error while the
    // language box still shows French. Contrast this with the empty text above, which does clear
    // the parts.
    dialog->CoB_FreeInput->setEditText("fr-Qqqq");
    EXPECT_EQ(dialog->StatusType(), stError);
    EXPECT_EQ(caption(dialog->CoB_Language), "French (fr,fre)");
}

TEST_F(LanguageTagDialog, UnlistedRowsComeAsTemporaryItems)
{
    open("ase");
    // A warning is a middle state: the info text explains the problem, but the tag may still be
    // confirmed.
    EXPECT_EQ(dialog->StatusType(), stWarnig);
    EXPECT_TRUE(dialog->Lbl_StatusInfo->text().contains("language tag 'ase' is not an ISO 639-2 code"));
    EXPECT_TRUE(dialog->SpB_OK->isEnabled());
    // The temporary item is inserted at position 1, directly behind the empty entry.
    EXPECT_EQ(dialog->CoB_Language->currentIndex(), 1);
    EXPECT_EQ(caption(dialog->CoB_Language), "American Sign Language (ase)");
    EXPECT_TRUE(dialog->CoB_Language->TagModel()->HasTemporary());

    // Another unlisted language takes the same place; German from the list removes it.
    open("gsg");
    EXPECT_EQ(caption(dialog->CoB_Language), "German Sign Language (gsg)");
    // English is normally at position 1. Finding it at 2 shows that exactly one temporary item is
    // in front of it and that the one for ase was replaced, not kept.
    EXPECT_EQ(dialog->CoB_Language->itemText(2), "English (en,eng)");
    chooseLanguage(dialog->CoB_Language, "de");
    EXPECT_FALSE(dialog->CoB_Language->TagModel()->HasTemporary());
    EXPECT_EQ(caption(dialog->CoB_Language), "German (de,ger)");
    EXPECT_EQ(freeInput(), "de");
    EXPECT_EQ(dialog->StatusType(), stOK);

    // A deprecated extended language is not listed by default.
    open("sgn-lsg");
    // An assertion, because the checks on the extended language row mean nothing if the tag was
    // refused.
    ASSERT_TRUE(dialog->SpB_OK->isEnabled()) << dialog->Lbl_ParserErrorInfo->text().toStdString();
    EXPECT_EQ(dialog->ExtLangCombo(0)->currentIndex(), 1);
    EXPECT_EQ(caption(dialog->ExtLangCombo(0)), "Lyons Sign Language (lsg)");
}

TEST_F(LanguageTagDialog, PartsComposeTheFreeInput)
{
    open("en");
    chooseScript(dialog->CoB_Script, "Latn");
    EXPECT_EQ(freeInput(), "en-Latn");
    // Going back to the empty entry must take the subtag and its hyphen out of the text.
    dialog->CoB_Script->setCurrentIndex(0);
    EXPECT_EQ(freeInput(), "en");

    open("");
    chooseScript(dialog->CoB_Script, "Latn");
    // Without a language the script still goes into the text with its separator in front, so the
    // user sees an incomplete tag reported as an error instead of losing the choice.
    EXPECT_TRUE(freeInput().startsWith('-'));
    EXPECT_EQ(dialog->StatusType(), stError);
    EXPECT_EQ(dialog->Lbl_ParserErrorInfo->text(),
              "The value does not adhere to the general structure of IETF BCP 47/RFC 5646 language tags.");

    // An extension row counts only with both its singleton and its text.
    open("en");
    chooseSingleton(dialog->ExtensionCombo(0), 'u');
    EXPECT_EQ(freeInput(), "en");
    dialog->ExtensionEdit(0)->setText("co-phonebk");
    EXPECT_EQ(freeInput(), "en-u-co-phonebk");
    // The user types the bare subtag; the "x" that introduces private use is added when the tag is
    // composed.
    dialog->PrivateUseEdit(0)->setText("mine");
    EXPECT_EQ(freeInput(), "en-u-co-phonebk-x-mine");
}

TEST_F(LanguageTagDialog, ComposedTagsRoundTripThroughTheParser)
{
    // Each case pairs the expected canonical tag with the clicks and entries that build it; the
    // same tag is later opened to test the way back.
    struct Case
    {
        const char *tag;
        std::function<void(TFormBCP47 &)> compose;
    };
    const QList<Case> cases = {
        {"fr", [](TFormBCP47 &d) { chooseLanguage(d.CoB_Language, "fr"); }},
        {"sr-Cyrl", [](TFormBCP47 &d) {
             chooseLanguage(d.CoB_Language, "sr");
             chooseScript(d.CoB_Script, "Cyrl");
         }},
        {"es-419", [](TFormBCP47 &d) {
             chooseLanguage(d.CoB_Language, "es");
             chooseRegion(d.CoB_Region, "419");
         }},
        {"zh-yue-HK", [](TFormBCP47 &d) {
             chooseLanguage(d.CoB_Language, "zh");
             chooseExtLang(d.ExtLangCombo(0), "yue");
             chooseRegion(d.CoB_Region, "HK");
         }},
        {"sl-rozaj-biske", [](TFormBCP47 &d) {
             chooseLanguage(d.CoB_Language, "sl");
             chooseVariant(d.VariantCombo(0), "rozaj");
             // Row 1 does not exist until the add button is used, so the click must come before
             // VariantCombo(1) is asked for.
             d.SpB_VariantsAddClick();
             chooseVariant(d.VariantCombo(1), "biske");
         }},
        // Rows in any order: the composed tag has its extensions by singleton.
        {"de-t-en-u-co-phonebk", [](TFormBCP47 &d) {
             chooseLanguage(d.CoB_Language, "de");
             chooseSingleton(d.ExtensionCombo(0), 'u');
             d.ExtensionEdit(0)->setText("co-phonebk");
             d.SpB_ExtensionsAddClick();
             // The u row is filled before the t row, while the expected tag has t first: the order
             // comes from the singletons and not from the rows.
             chooseSingleton(d.ExtensionCombo(1), 't');
             d.ExtensionEdit(1)->setText("en");
         }},
        {"en-x-abc-12345678", [](TFormBCP47 &d) {
             chooseLanguage(d.CoB_Language, "en");
             d.PrivateUseEdit(0)->setText("abc");
             d.SpB_PrivateUseAddClick();
             d.PrivateUseEdit(1)->setText("12345678");
         }},
        {"i-default", [](TFormBCP47 &d) { chooseGrandfathered(d.CoB_Grandfathered, "i-default"); }},
        {"de-Latn-DE-1996", [](TFormBCP47 &d) {
             chooseLanguage(d.CoB_Language, "de");
             chooseScript(d.CoB_Script, "Latn");
             chooseRegion(d.CoB_Region, "DE");
             chooseVariant(d.VariantCombo(0), "1996");
         }},
    };
    for (const Case &c : cases) {
        // A new dialog for each case keeps rows and choices of the previous case from leaking into
        // this one.
        dialog = std::make_unique<TFormBCP47>();
        open("");
        c.compose(*dialog);
        EXPECT_EQ(dialog->CurrentTag(), c.tag) << dialog->Lbl_ParserErrorInfo->text().toStdString();
        auto parsed = ParseLanguageTag(freeInput());
        EXPECT_TRUE(parsed->Valid) << c.tag;
        EXPECT_EQ(ComposeLanguageTag(*parsed), c.tag);
        // And back: the free input shows the same parts.
        const int variants = dialog->VariantRowCount(), extensions = dialog->ExtensionRowCount();
        open(c.tag);
        EXPECT_EQ(dialog->CurrentTag(), c.tag);
        EXPECT_EQ(dialog->VariantRowCount(), variants) << c.tag;
        EXPECT_EQ(dialog->ExtensionRowCount(), extensions) << c.tag;
    }
}

TEST_F(LanguageTagDialog, RowLimits)
{
    // Works on any repeatable part: how to add a row, how to count the rows, the button that must
    // be disabled at the limit, and the limit itself.
    struct Case
    {
        std::function<void()> add;
        std::function<int()> rows;
        QToolButton *button;
        int limit;
    };
    TFormBCP47 &d = *dialog;
    const Case cases[] = {
        {[&] { d.SpB_ExtLangAddClick(); }, [&] { return d.ExtLangRowCount(); }, d.SpB_ExtLangAdd, 3},
        {[&] { d.SpB_VariantsAddClick(); }, [&] { return d.VariantRowCount(); }, d.SpB_VariantsAdd, 100},
        {[&] { d.SpB_ExtensionsAddClick(); }, [&] { return d.ExtensionRowCount(); }, d.SpB_ExtensionsAdd, 2},
        {[&] { d.SpB_PrivateUseAddClick(); }, [&] { return d.PrivateUseRowCount(); }, d.SpB_PrivateUseAdd, 250},
    };
    for (const Case &c : cases) {
        // One row exists from the start, so limit - 1 clicks fill the part; for extended languages
        // two clicks give the three rows.
        for (int i = 1; i < c.limit; ++i) {
            EXPECT_TRUE(c.button->isEnabled());
            c.add();
        }
        EXPECT_EQ(c.rows(), c.limit);
        EXPECT_FALSE(c.button->isEnabled());
        // Calls the handler past its disabled button, which shows that the limit is kept by the
        // handler too.
        c.add();
        EXPECT_EQ(c.rows(), c.limit);
    }
    // Deleting a middle row keeps the others in order and enables the button again.
    open("en");
    // Opening "en" has cut the 250 private use rows back to one, so three clicks give four. Row 0
    // stays empty and adds nothing to the composed text.
    for (int i = 0; i < 3; ++i)
        d.SpB_PrivateUseAddClick();
    d.PrivateUseEdit(1)->setText("a");
    d.PrivateUseEdit(2)->setText("b");
    d.PrivateUseEdit(3)->setText("c");
    EXPECT_EQ(freeInput(), "en-x-a-b-c");
    QToolButton *del = nullptr;
    // The row's widgets share a parent, so the delete button is looked up there; if several tool
    // buttons were found, the last one would be used.
    for (QToolButton *b : d.PrivateUseEdit(2)->parentWidget()->findChildren<QToolButton *>())
        del = b;
    ASSERT_NE(del, nullptr);
    // The row is identified by its button. After it has gone, "c" moves from index 3 to 2, so
    // indexes held from before the call are no longer valid.
    d.DeleteRow(del);
    EXPECT_EQ(d.PrivateUseRowCount(), 3);
    EXPECT_EQ(freeInput(), "en-x-a-c");
    EXPECT_EQ(d.PrivateUseEdit(2)->text(), "c");
    EXPECT_TRUE(d.SpB_PrivateUseAdd->isEnabled());
}

TEST_F(LanguageTagDialog, ExtensionsFromTheFreeInput)
{
    // Singletons are case-insensitive: an upper-case U has to select the same table row as the
    // lower-case one.
    for (const char *tag : {"en-u-co-phonebk", "en-U-co-phonebk"}) {
        open(tag);
        EXPECT_EQ(dialog->ExtensionRowCount(), 1);
        const int row = dialog->ExtensionCombo(0)->SelectedRow();
        ASSERT_GE(row, 0) << tag;
        EXPECT_EQ(ExtensionTable()[size_t(row)].Singleton, 'u') << tag;
        EXPECT_EQ(dialog->ExtensionEdit(0)->text(), "co-phonebk");
    }
    open("en-u-co-phonebk-t-de");
    EXPECT_EQ(dialog->ExtensionRowCount(), 2);
    EXPECT_EQ(dialog->ExtensionEdit(0)->text(), "de"); // in canonical order
    open("en");
    // One empty row remains when a tag has no extensions, so that there is a place to enter one.
    EXPECT_EQ(dialog->ExtensionRowCount(), 1);
    EXPECT_TRUE(dialog->ExtensionEdit(0)->text().isEmpty());
    EXPECT_EQ(dialog->ExtensionCombo(0)->currentIndex(), 0);
}

TEST_F(LanguageTagDialog, OptionChangeRefillsTheListsOfTheOpenDialog)
{
    // Through the owner: the dialog is made on first use.
    owner->MakeDialog = [] { return std::make_unique<TFormBCP47>(); };
    // Queued before EditLanguageTag because that call blocks in the modal loop, where the timer
    // then fires and confirms. The visibility check matters: the fixture's own dialog is a
    // top-level widget of the same class but is not shown.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TFormBCP47 *>(w); d && d->isVisible())
                d->Act_OKExecute();
    });
    EXPECT_EQ(owner->EditLanguageTag("en-u-co-phonebk-t-de"), "en-t-de-u-co-phonebk");
    auto *d = static_cast<TFormBCP47 *>(owner->Dialog());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ExtensionRowCount(), 2);
    EXPECT_EQ(GetBCP47FormTag(), "en-t-de-u-co-phonebk");

    SetCodesAtFirstPlace(true);
    // Refilling the lists drops the choices and the additional rows, so two extension rows become
    // one and the language returns to the empty entry. The free input is what allows the next
    // showing to restore them.
    EXPECT_EQ(d->ExtensionRowCount(), 1);
    EXPECT_EQ(d->CoB_Language->currentIndex(), 0);
    EXPECT_EQ(d->CoB_Language->itemText(1), "en,eng English");
    EXPECT_TRUE(d->CoB_Script->itemText(1).startsWith("Adlm "));
    d->FormShow(); // the next showing restores the rows from the free input
    EXPECT_EQ(d->ExtensionRowCount(), 2);
    EXPECT_EQ(d->CoB_Language->currentIndex(), 1);

    SetLanguagesOftenOnly(true);
    // Six favourite languages from SetUp plus the empty entry at position 0.
    EXPECT_EQ(d->CoB_Language->count(), 7);
}

TEST_F(LanguageTagDialog, TypingNarrowsTheList)
{
    open("");
    TFilterComboBox *c = dialog->CoB_Language;
    c->lineEdit()->setText("sign");
    // Setting the text from code does not start the completer as typing does, so the prefix is
    // handed to it explicitly.
    c->completer()->setCompletionPrefix("sign");
    QAbstractItemModel *shown = c->completer()->completionModel();
    ASSERT_GT(shown->rowCount(), 0);
    // Guards against a filter that lets everything through; the loop below alone would not notice
    // a list narrowed too little.
    EXPECT_LT(shown->rowCount(), c->count() / 10);
    for (int i = 0; i < shown->rowCount(); ++i)
        EXPECT_TRUE(shown->index(i, 0).data().toString().contains("sign", Qt::CaseInsensitive));
    // Leaving without a choice brings back the chosen item.
    c->lineEdit()->setText("xyz");
    // Emitted by hand because setText does not signal the end of editing. The unmatched text must
    // then give way to the chosen item, here the empty entry.
    emit c->lineEdit()->editingFinished();
    EXPECT_EQ(c->lineEdit()->text(), "");
    EXPECT_EQ(c->currentIndex(), 0);
}

TEST_F(LanguageTagDialog, IetfComboBoxWidgets)
{
    TComboBoxEx names;
    names.setObjectName("CBE_ChapSet_Matroska_ChapterNamesLangIETF");
    // An icon is supplied for the "not chosen" image only, so a non-null icon on a new item shows
    // that it was added in that state.
    names.SetImages([](int i) { return i == LanguageImageNotChosen ? QIcon::fromTheme("x", QIcon(QPixmap(8, 8))) : QIcon(); });
    EXPECT_TRUE(FillIETFLanguageCombo(&names));
    EXPECT_EQ(names.count(), 2);
    EXPECT_EQ(LanguageComboTag(&names, 1), "de");
    EXPECT_EQ(names.currentIndex(), 0);
    EXPECT_EQ(AddLanguageToCombo(&names, "fr-CA", false), 2);
    EXPECT_EQ(names.itemText(2), "French (fr-CA)");
    EXPECT_FALSE(names.itemIcon(2).isNull());
    // Marking changes two things: the item becomes current and its image role goes from not chosen
    // to chosen.
    MarkSelectedLanguages(&names, {"fr-CA"}, false, 0);
    EXPECT_EQ(names.currentIndex(), 2);
    EXPECT_EQ(names.itemData(2, LanguageImageRole).toInt(), LanguageImageChosen);

    QComboBox other;
    // With this object name the fill function refuses the box, but single languages can still be
    // added, without an icon. Position 5 does not exist and gives an empty tag.
    other.setObjectName("CoB_Something");
    EXPECT_FALSE(FillIETFLanguageCombo(&other));
    EXPECT_EQ(AddLanguageToCombo(&other, "de", true), 0);
    EXPECT_TRUE(other.itemIcon(0).isNull());
    EXPECT_TRUE(LanguageComboTag(&other, 5).isEmpty());
}

TEST_F(LanguageTagDialog, GermanTextsWithAGermanProgram)
{
    // The language must be switched before the form is constructed for its captions to be German
    // from the start.
    SetLanguage("ger_def");
    TFormBCP47 german;
    EXPECT_EQ(german.Lbl_Language->text(), "Sprache:");
    EXPECT_EQ(german.SpB_Cancel->text(), "Abbrechen");
    german.SetFreeInput("xyz");
    german.FormShow();
    EXPECT_EQ(german.Lbl_StatusInfo->text(), "Die Sprachkennung ist nicht gültig.");
    // The program language outlives the form, so it is set back here; otherwise the following
    // tests would compare English texts with German ones.
    SetLanguage("eng_def");
    TFormBCP47 english;
    EXPECT_EQ(english.Lbl_Language->text(), "Language:");
}

// A dialog made before a run-time switch shows the new language at its next showing, both ways.
TEST_F(LanguageTagDialog, FollowsARunTimeSwitchAtTheNextShowing)
{
    // German comes twice, so the long-lived dialog goes from English to German, back, and to
    // German again.
    for (const char *lang : {"ger_def", "eng_def", "ger_def"}) {
        SetLanguage(lang);
        // A dialog constructed after the switch serves as the reference, so most texts need not be
        // spelled out for each language.
        TFormBCP47 fresh;
        fresh.SetFreeInput("xyz");
        fresh.FormShow();
        dialog->SetFreeInput("xyz");
        dialog->FormShow();
        for (const auto &[shown, expected] : {std::pair{dialog->Lbl_Language, fresh.Lbl_Language},
                                              std::pair{dialog->Lbl_Edit, fresh.Lbl_Edit},
                                              std::pair{dialog->Lbl_StatusInfo, fresh.Lbl_StatusInfo}})
            EXPECT_EQ(shown->text(), expected->text()) << lang;
        EXPECT_EQ(dialog->SpB_Cancel->text(), fresh.SpB_Cancel->text()) << lang;
        EXPECT_EQ(dialog->CoB_Language->count(), fresh.CoB_Language->count()) << lang;
        if (dialog->CoB_Language->count() > 1 && fresh.CoB_Language->count() > 1)
            EXPECT_EQ(dialog->CoB_Language->itemText(1), fresh.CoB_Language->itemText(1)) << lang;
    }
    EXPECT_EQ(dialog->Lbl_Language->text(), "Sprache:");
    SetLanguage("eng_def");
}

TEST_F(LanguageTagDialog, EnterConfirmsAndEscapeCancels)
{
    for (const auto &[key, confirmed] : {std::pair{Qt::Key_Return, QString("fr-CA")}, std::pair{Qt::Key_Escape, QString()}}) {
        // Typed in lower case and expected as "fr-CA": Return confirms the canonical form, not the
        // typed text.
        dialog->SetFreeInput("fr-ca");
        dialog->show();
        dialog->activateWindow();
        // Key events need an active window, so the test stops here if the platform does not give
        // the dialog focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        QTest::keyClick(dialog->CoB_FreeInput->lineEdit(), key);
        EXPECT_FALSE(dialog->isVisible());
        // In the second round this also proves that the tag confirmed with Return was emptied when
        // the dialog was shown again.
        EXPECT_EQ(dialog->ConfirmedTag(), confirmed);
    }
}
