/*
 * Checks the text layer against fixed expectations: table sizes and wording, German completeness,
 * language switching, cut list texts, font names and texts built from pieces. Language and font
 * name are state shared by the whole process, so the tests change them through SetLanguage and
 * SetFontName and then look at the lookups or at small recording objects registered as listeners.
 * The fixture puts the language back around each test, while the font test puts back the font name
 * itself. Registered listeners live on the test's stack and have to be unregistered before the
 * test body ends.
 */
#include "base/Texts.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// One text table and its expected shape. rows counts row 0 too, so the highest id of a 930-row
// table is 929. lastFilled is the last id that has a text; the rows after it exist but are empty.
struct TableCase
{
    const char *name;
    std::function<QString(int)> lookup;
    int rows;
    int lastFilled;
    const char *germanFile;
};

const TableCase kTables[] = {
    {"components", LangComponentText, 930, 922, ":/data/texts/components_ger.json"},
    {"dialogs", LangDialogText, 330, 304, ":/data/texts/dialogs_ger.json"},
    {"help", LangHelpText, 300, 266, ":/data/texts/help_ger.json"},
};

// Restores English after each test; the language is process-wide.
class TextsTest : public ::testing::Test
{
protected:
    void SetUp() override { SetLanguage(QStringLiteral("eng_def")); }
    // This runs after the locals of the test body are gone. A caption pass still registered at
    // that point would be called through a dangling pointer whenever this call changes the
    // language.
    void TearDown() override { SetLanguage(QStringLiteral("eng_def")); }
};

// Counts the passes and looks a text up from inside each one, which shows whether the new language
// is already in force when the listeners are called.
class CountingCaptions : public ICaptionPass
{
public:
    int runs = 0;
    QString seen; // a text looked up during the pass
    void ApplyCaptions() override
    {
        ++runs;
        seen = LangComponentText(1);
    }
};

class RecordingFont : public IFontTarget
{
public:
    QStringList names;
    void ApplyFontName(const QString &name) override { names << name; }
};

} // namespace

// For the components table the empty ids tried are 923, 929, 930, 1030 and -1: the first unfilled
// row, the last row, the first id past the end, one far past it and a negative one.
TEST_F(TextsTest, TablesHaveTheirRowsAndEveryIdAnEnglishText)
{
    EXPECT_EQ(ComponentTextRows(), 930);
    EXPECT_EQ(DialogTextRows(), 330);
    EXPECT_EQ(HelpTextRows(), 300);
    for (const auto &t : kTables) {
        SCOPED_TRACE(t.name);
        for (int id = 1; id <= t.lastFilled; ++id)
            EXPECT_FALSE(t.lookup(id).isEmpty()) << "id " << id;
        // Rows above the filled range and ids outside the table give the empty text.
        for (int id : {t.lastFilled + 1, t.rows - 1, t.rows, t.rows + 100, -1})
            EXPECT_TRUE(t.lookup(id).isEmpty()) << "id " << id;
        // Row 0 holds the name of the language instead of a text, which is why the loop above
        // starts at 1.
        EXPECT_EQ(t.lookup(0), QStringLiteral("eng_def"));
    }
}

TEST_F(TextsTest, ExactRowsKeepBlanksAndSigns)
{
    struct Row
    {
        std::function<QString(int)> lookup;
        int id;
        const char *text;
    };
    // The comparison is character for character, so blanks at the ends count: component row 298
    // ends with one and dialog row 161 starts with one. An edit that trims the tables fails here.
    const Row rows[] = {
        {LangComponentText, 1, "Chapter editors"},
        {LangComponentText, 28, "Cancel"},
        {LangComponentText, 294, "??"},
        {LangComponentText, 297, "??"},
        {LangComponentText, 298, "Often used regions and countries "},
        {LangComponentText, 311, "??"},
        {LangComponentText, 848, "yes"},
        {LangComponentText, 850, "undetermined"},
        {LangComponentText, 920, "Activate language codes from ISO 639-3 && 639-5 "},
        {LangComponentText, 922, "delete existing chapters"},
        {LangDialogText, 1, "settings file"},
        {LangDialogText, 16, "An error occurred while loading settings from the ini file."},
        {LangDialogText, 20, "A new UID will be generate."},
        {LangDialogText, 161, " has successfully logged in."},
        {LangDialogText, 304, "Chapters with identical times were successfully removed."},
        {LangHelpText, 1, "Create a new Matroska Tags tab.(Left click or rotate the mouse wheel)"},
        {LangHelpText, 33, "Elements can be deleted with a right-click. "},
        {LangHelpText, 161, "Prefix mask: ????::???"},
        {LangHelpText, 266, "Language Options (Left-click = new language, Right-click = new language with "
                            "template of the current language; Middle-click = delete language) "},
    };
    for (const auto &r : rows)
        EXPECT_EQ(r.lookup(r.id), QString::fromUtf8(r.text)) << "id " << r.id;
}

namespace {
// Markers a translation must keep: format arguments, line breaks, doubled ampersands.
QStringList placeholders(const QString &s)
{
    QStringList out;
    // Stopping one short of the end keeps s[i + 1] in range and makes empty and one-character
    // texts skip the loop. Only the digit right after the percent sign is taken, so "%10" is noted
    // as "%1".
    for (qsizetype i = 0; i + 1 < s.size(); ++i) {
        const QChar c = s[i], n = s[i + 1];
        if (c == QLatin1Char('%') && (n == QLatin1Char('s') || n == QLatin1Char('d') || n.isDigit()))
            out << QString(s.mid(i, 2));
        else if (c == QLatin1Char('\\') && n == QLatin1Char('n'))
            out << QStringLiteral("\\n");
        else if (c == QLatin1Char('&') && n == QLatin1Char('&')) {
            out << QStringLiteral("&&");
            // Steps over the second ampersand so that it can't start another pair: "&&&&" gives
            // two markers, where overlapping pairs would give three.
            ++i;
        }
    }
    // Real line feeds need a loop of their own, because the pair loop never has the last character
    // as its first one and would miss a line feed at the end.
    for (QChar c : s)
        if (c == QLatin1Char('\n'))
            out << QStringLiteral("LF");
    if (!s.isEmpty() && s.front() == QLatin1Char(' '))
        out << QStringLiteral("leading blank");
    if (!s.isEmpty() && s.back() == QLatin1Char(' '))
        out << QStringLiteral("trailing blank");
    return out;
}
} // namespace

TEST_F(TextsTest, GermanTextsCompleteAndKeepPlaceholders)
{
    int present = 0;
    for (const auto &t : kTables)
        present += QFile::exists(QString::fromLatin1(t.germanFile)) ? 1 : 0;
    // Having no German file at all skips the test, but as soon as one is there, each of the three
    // must be.
    if (present == 0)
        GTEST_SKIP() << "no German text files yet";
    for (const auto &t : kTables)
        EXPECT_TRUE(QFile::exists(QString::fromLatin1(t.germanFile))) << t.germanFile;
    ASSERT_TRUE(GermanTextsLoaded());

    for (const auto &t : kTables) {
        SCOPED_TRACE(t.name);
        SetLanguage(QStringLiteral("eng_def"));
        QStringList english;
        // Starts at 0, though row 0 is not compared, so that the list index equals the id in
        // english[id] below.
        for (int id = 0; id <= t.lastFilled; ++id)
            english << t.lookup(id);
        SetLanguage(QStringLiteral("ger_def"));
        for (int id = 1; id <= t.lastFilled; ++id) {
            const QString german = t.lookup(id);
            EXPECT_FALSE(german.isEmpty()) << "id " << id;
            // Each marker found is taken out of the list, so repeats count: two "%s" in the
            // English text need two in the German one. Order is not checked, and extra markers in
            // the German text go unreported.
            QStringList have = placeholders(german);
            for (const QString &p : placeholders(english[id])) {
                EXPECT_TRUE(have.removeOne(p)) << "id " << id << " lost " << p.toStdString() << ": "
                                               << german.toStdString();
            }
        }
        EXPECT_TRUE(t.lookup(t.lastFilled + 1).isEmpty());
    }
}

// The runs add up as "ger_def" 1, its repeat none, "fra" 2, "ENG_DEF" 3 and "eng_def" 4. The step
// from "fra" to "ENG_DEF" counts although both read the same column, so it is the name that
// decides whether there was a change.
TEST_F(TextsTest, SetLanguageRunsTheCaptionPassOncePerChange)
{
    CountingCaptions pass;
    RegisterCaptionPass(&pass);
    RegisterCaptionPass(&pass); // once only

    SetLanguage(QStringLiteral("ger_def"));
    SetLanguage(QStringLiteral("ger_def"));
    EXPECT_EQ(pass.runs, 1);
    EXPECT_EQ(LanguageColumn(), LanguageColumnGerman);
    EXPECT_EQ(LanguageName(), QStringLiteral("ger_def"));

    // Any other name reads the loaded-language column, which is empty everywhere.
    SetLanguage(QStringLiteral("fra"));
    EXPECT_EQ(pass.runs, 2);
    EXPECT_EQ(LanguageColumn(), LanguageColumnLoaded);
    EXPECT_TRUE(pass.seen.isEmpty()); // the pass already sees the new column
    for (const auto &t : kTables)
        for (int id : {1, t.lastFilled})
            EXPECT_TRUE(t.lookup(id).isEmpty()) << t.name << " " << id;
    EXPECT_TRUE(YesNoText(true).isEmpty());

    // Names are compared exactly.
    SetLanguage(QStringLiteral("ENG_DEF"));
    EXPECT_EQ(LanguageColumn(), LanguageColumnLoaded);

    SetLanguage(QStringLiteral("eng_def"));
    EXPECT_EQ(pass.runs, 4);
    EXPECT_EQ(LanguageColumn(), LanguageColumnEnglish);
    EXPECT_EQ(pass.seen, QStringLiteral("Chapter editors"));

    // Must come before pass goes out of scope. The switch below is a real change, so an unchanged
    // count shows that the pass is no longer called.
    UnregisterCaptionPass(&pass);
    SetLanguage(QStringLiteral("ger_def"));
    EXPECT_EQ(pass.runs, 4);
}

// The three-state form takes 1, 0 and -1; other values give the empty text instead of falling back
// to yes or no.
TEST_F(TextsTest, YesNoTexts)
{
    EXPECT_EQ(YesNoText(true), QStringLiteral("yes"));
    EXPECT_EQ(YesNoText(false), QStringLiteral("no"));
    EXPECT_EQ(YesNoUndeterminedText(1), QStringLiteral("yes"));
    EXPECT_EQ(YesNoUndeterminedText(0), QStringLiteral("no"));
    EXPECT_EQ(YesNoUndeterminedText(-1), QStringLiteral("undetermined"));
    EXPECT_TRUE(YesNoUndeterminedText(2).isEmpty());
    EXPECT_TRUE(YesNoUndeterminedText(-128).isEmpty());

    // Without German texts the test ends here as passed, with the English checks above already
    // done.
    if (!GermanTextsLoaded())
        return;
    SetLanguage(QStringLiteral("ger_def"));
    EXPECT_EQ(YesNoUndeterminedText(-1), QStringLiteral("unbestimmt"));
    // Row 848 is the "yes" row, so this ties YesNoText to the component table in the current
    // language.
    EXPECT_EQ(YesNoText(true), LangComponentText(848));
}

// Lists show a long value cut, never half a character; shorter ones as they are.
TEST_F(TextsTest, ListedTextsAreCutAfterTheirLimit)
{
    // This character lies outside the basic plane and takes two UTF-16 units in a QString, the
    // unit in which the limit is counted.
    const QString face = QStringLiteral("\U0001F600");
    const QString limit(MaxListedTextLength, QLatin1Char('n'));
    const QString ellipsis(QChar(0x2026));
    // The limit applies to the text before the ellipsis, so a cut text can be one unit longer than
    // MaxListedTextLength. With limit - 1 letters before the face, its second half would fall past
    // the limit and both halves go; with limit - 2 letters the face just fits and stays.
    const struct
    {
        QString text;
        QString listed;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("Chapter 01"), QStringLiteral("Chapter 01")},
        {limit, limit},
        {limit + QLatin1Char('x'), limit + ellipsis},
        {QString(16 * 1024 * 1024, QLatin1Char('n')), limit + ellipsis},
        // The limit falls between the two halves of a pair: the pair goes whole.
        {limit.chopped(1) + face + QLatin1Char('x'), limit.chopped(1) + ellipsis},
        {limit.chopped(2) + face + QLatin1Char('x'), limit.chopped(2) + face + ellipsis},
    };
    for (const auto &c : cases) {
        // Only the first 20 characters go into the trace, as one case is 16 Mi characters long.
        SCOPED_TRACE(c.text.left(20).toStdString());
        EXPECT_EQ(ListedText(c.text), c.listed);
    }
}

TEST_F(TextsTest, SetFontNameReachesTargetsOnlyOnChange)
{
    RecordingFont window;
    RegisterFontTarget(&window);
    const QString start = FontName();
    SetFontName(start);
    EXPECT_TRUE(window.names.isEmpty());

    SetFontName(QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(window.names, QStringList{QStringLiteral("DejaVu Sans")});
    EXPECT_EQ(FontName(), QStringLiteral("DejaVu Sans"));

    // A target made since the change (a new tab) is not touched by the same name again.
    RecordingFont newTab;
    // Registering alone does not hand the current name to the target; newTab stays empty until the
    // next real change.
    RegisterFontTarget(&newTab);
    SetFontName(QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(newTab.names.isEmpty());
    EXPECT_EQ(window.names.size(), 1);

    SetFontName(start);
    EXPECT_EQ(newTab.names, QStringList{start});

    // A name longer than any font's (megabytes from a damaged settings file) reaches no control:
    // each compared and copied it on its way down the window, half a minute at start.
    SetFontName(QString(5 * 1024 * 1024, QLatin1Char('A')));
    // The overlong name is refused whole, not shortened: no target hears of it and the current
    // name stays. A name of exactly MaxFontNameLength is still accepted, as the next step shows.
    EXPECT_EQ(newTab.names, QStringList{start});
    EXPECT_EQ(FontName(), start);
    const QString longest(MaxFontNameLength, QLatin1Char('A'));
    SetFontName(longest);
    EXPECT_EQ(newTab.names, QStringList({start, longest}));
    // The fixture only resets the language, so the font name has to be put back here for later
    // tests.
    SetFontName(start);
    UnregisterFontTarget(&window);
    UnregisterFontTarget(&newTab);
}

// Both possible answers are fetched before the worker starts. After that, a lookup during a switch
// may give either one, but not an empty or mixed text.
TEST_F(TextsTest, WorkerLookupsSeeOldOrNewLanguage)
{
    const QString english = LangDialogText(63);
    SetLanguage(QStringLiteral("ger_def"));
    const QString german = LangDialogText(63);
    SetLanguage(QStringLiteral("eng_def"));

    std::atomic<bool> stop{false};
    std::atomic<int> odd{0};
    // The worker only counts mismatches; the check itself is made on the main thread after the
    // join. The lambda refers to locals of this test, so the join must also come before they go
    // out of scope.
    std::thread worker([&] {
        while (!stop.load()) {
            const QString t = LangDialogText(63);
            if (t != english && t != german)
                ++odd;
        }
    });
    // Even steps switch to German and odd ones to English. The test enters the loop in English, so
    // each of the 2000 calls is a real change, and the last one ends in English again.
    for (int i = 0; i < 2000; ++i)
        SetLanguage(i % 2 ? QStringLiteral("eng_def") : QStringLiteral("ger_def"));
    stop = true;
    worker.join();
    EXPECT_EQ(odd.load(), 0);
}

// A text of pieces is made in the language of the moment, also from its key alone, and its
// arguments are filled in one step: a "%2" that the first one brings in stays as it is.
TEST_F(TextsTest, LangTextFollowsTheLanguageAndFillsItsArguments)
{
    const TLangText hint = TLangText::Help(208) + QStringLiteral(" - ") + TLangText::Help(207);
    TLangText broken = TLangText::Own(QStringLiteral("\"%1\" cannot be read: %2"));
    // Arg changes broken in place, so the result of the chain is not needed. The second argument
    // is itself a language text with its own arguments, and it must follow the language along with
    // the outer one.
    broken.Arg(QStringLiteral("/home/u/%2 keys.mvh"))
        .Arg(TLangText::Own(QStringLiteral("The text is broken at line %1, column %2.")).Arg(3).Arg(9));
    // Made once, before the language changes, so the texts checked below can't have been fixed at
    // creation.
    const TLangText fromKey = TLangText::FromKey(broken.Key());
    EXPECT_EQ(fromKey, broken);
    for (const char *language : {"eng_def", "ger_def"}) {
        SetLanguage(QString::fromLatin1(language));
        SCOPED_TRACE(language);
        EXPECT_EQ(hint.Text(), LangHelpText(208) + QStringLiteral(" - ") + LangHelpText(207));
        // The expected text uses the two-argument form of arg, which fills both places in one
        // pass. Chained calls would put the second argument into the "%2" of the path. The inner
        // text can be chained because its arguments are plain numbers.
        EXPECT_EQ(fromKey.Text(), OwnText(QStringLiteral("\"%1\" cannot be read: %2"))
                                      .arg(QStringLiteral("/home/u/%2 keys.mvh"),
                                           OwnText(QStringLiteral("The text is broken at line %1, column %2."))
                                               .arg(3)
                                               .arg(9)));
        EXPECT_TRUE(fromKey.Text().contains(QStringLiteral("/home/u/%2 keys.mvh")));
    }
    // Keeps the comparison of hint above from passing merely because both sides are empty.
    EXPECT_NE(LangHelpText(208), QString());
    SetLanguage(QStringLiteral("ger_def"));
    EXPECT_EQ(fromKey.Text(), QStringLiteral("\"/home/u/%2 keys.mvh\" kann nicht gelesen werden: Der Text ist in Zeile 3, "
                                             "Spalte 9 fehlerhaft."));
    EXPECT_EQ(TLangText::Data(QStringLiteral("3")).Text(), QStringLiteral("3"));
    EXPECT_TRUE(TLangText().Text().isEmpty());
}

// The toolkit's own texts (its file dialog) switch with the language, from the toolkit's German
// translations, and back.
TEST_F(TextsTest, ToolkitTextsFollowTheLanguage)
{
    const char *context = "QFileDialog";
    // translate returns the source text when no translator has an entry, so English needs no
    // translation of its own; the last check shows that the German one no longer answers after
    // switching back.
    EXPECT_EQ(QCoreApplication::translate(context, "Look in:"), QStringLiteral("Look in:"));
    SetLanguage(QStringLiteral("ger_def"));
    EXPECT_EQ(QCoreApplication::translate(context, "Look in:"), QStringLiteral("Suchen in:"));
    EXPECT_EQ(QCoreApplication::translate(context, "Files of type:"), QStringLiteral("Dateien des Typs:"));
    SetLanguage(QStringLiteral("eng_def"));
    EXPECT_EQ(QCoreApplication::translate(context, "Look in:"), QStringLiteral("Look in:"));
}
