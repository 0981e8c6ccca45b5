// What the database page decides without widgets: result cells, header orders, download file
// names and the checks of an upload.
#include "base/Texts.h"
#include "database/ChapterDBPageLogic.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

// A text that does not load fails the test but does not stop it. The caller owns the result and
// must keep it alive while a TUploadInput points to it.
std::unique_ptr<TMkChapters> chapters(const QString &xml)
{
    auto c = std::make_unique<TMkChapters>();
    QString error;
    EXPECT_TRUE(LoadChaptersXmlText(*c, xml, error)) << error.toStdString();
    return c;
}

// Chapters C0, C1, ... one minute apart: atoms(3) starts them at 00:00:00, 00:01:00 and 00:02:00.
// One arg(i) fills both places of %1. Since the minute has a fixed leading 0, n may be at most 10;
// an index of 10 would give "00:010:00".
QString atoms(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QStringLiteral("<ChapterAtom><ChapterTimeStart>00:0%1:00.000000000</ChapterTimeStart>"
                            "<ChapterDisplay><ChapterString>C%1</ChapterString></ChapterDisplay></ChapterAtom>")
                 .arg(i);
    return s;
}

// One edition for each count: editions({1, 1}) has two editions of one chapter. Names and times
// start again at C0 and zero in each edition.
QString editions(std::initializer_list<int> counts)
{
    QString s = QStringLiteral("<?xml version=\"1.0\"?><Chapters>");
    for (int n : counts)
        s += QStringLiteral("<EditionEntry>") + atoms(n) + QStringLiteral("</EditionEntry>");
    return s + QStringLiteral("</Chapters>");
}

} // namespace

TEST(ChapterDBPageLogic, ResultCellsAndDiscCodes)
{
    TMovieData m;
    m.m_disc = QStringLiteral("6");
    m.m_title = QStringLiteral("Heat");
    m.m_episode = QStringLiteral("Part 2");
    m.m_id = QStringLiteral("17");
    m.m_cgid = QStringLiteral("4711");
    // Title and episode are joined by " / " in the cell but by " - " in the record's title.
    EXPECT_EQ(MovieCellText(m, 0), "UHD-Blu-ray");
    EXPECT_EQ(MovieCellText(m, 1), "Heat / Part 2");
    EXPECT_EQ(MovieCellText(m, 11), "17-4711");
    EXPECT_EQ(RecordTitleText(m), "Heat - Part 2");
    // Without the second part the separator has to go too: "Heat", not "Heat / ", and "17", not
    // "17-".
    m.m_episode.clear();
    m.m_cgid.clear();
    EXPECT_EQ(MovieCellText(m, 1), "Heat");
    EXPECT_EQ(MovieCellText(m, 11), "17");
    EXPECT_EQ(MovieCellText(m, 12), "");
    // Info list order and codes round trip; an unknown code selects the first entry.
    for (int pos = 0; pos < DiscListEntries().size(); ++pos)
        EXPECT_EQ(InfoPosOfDiscCode(DiscCodeOfInfoPos(pos)), pos);
    // Positions and codes are different numbers: position 1 has code "6" and position 2 code "1",
    // so neither can stand in for the other.
    EXPECT_EQ(DiscCodeOfInfoPos(1), "6");
    EXPECT_EQ(DiscCodeOfInfoPos(2), "1");
    EXPECT_EQ(InfoPosOfDiscCode(QStringLiteral("9")), 0);
    EXPECT_EQ(DiscCodeOfInfoPos(7), "");
}

TEST(ChapterDBPageLogic, FlagWordsNameTheSetFlagsInTheirOrder)
{
    // Set flags are joined by ", " in the fixed order default, hidden, ordered; with none set the
    // text is empty.
    const struct
    {
        bool Default, Hidden, Ordered;
        const char *Words;
    } editionCases[] = {{false, false, false, ""},
                        {true, false, false, "default"},
                        {false, true, true, "hidden, ordered"},
                        {true, true, true, "default, hidden, ordered"}};
    for (const auto &c : editionCases) {
        TEditionEntry e;
        e.FlagDefault = c.Default;
        e.FlagHidden = c.Hidden;
        e.FlagOrdered = c.Ordered;
        EXPECT_EQ(EditionFlagsText(e), QString::fromLatin1(c.Words)) << c.Words;
    }
    // A chapter names what is off: disabled, then hidden.
    const struct
    {
        // Enabled counts the other way round from Hidden: false adds a word. An enabled, visible
        // chapter therefore has an empty text, and {false, true} gives both words.
        bool Enabled, Hidden;
        const char *Words;
    } chapterCases[] = {{true, false, ""}, {false, false, "disabled"}, {true, true, "hidden"}, {false, true, "disabled, hidden"}};
    for (const auto &c : chapterCases) {
        TChapterAtom a;
        a.FlagEnabled = c.Enabled;
        a.FlagHidden = c.Hidden;
        EXPECT_EQ(ChapterFlagsText(a), QString::fromLatin1(c.Words)) << c.Words;
    }
}

TEST(ChapterDBPageLogic, HeaderClicksOrderOnlyTheirColumns)
{
    // A plain click orders ascending and any other click descending, on columns 4, 5, 7 and 10.
    // Columns 1, 6 and 11 stand for those whose header orders nothing.
    const struct
    {
        int column;
        bool plain;
        bool orders;
        TOrderByOption order;
    } cases[] = {{4, true, true, oboDurationASC}, {4, false, true, oboDurationDESC}, {5, true, true, oboChapsASC},
                 {5, false, true, oboChapsDESC},  {7, true, true, oboFPS_ASC},       {7, false, true, oboFPS_DESC},
                 {10, true, true, oboDownloadASC}, {10, false, true, oboDownloadDESC}, {1, true, false, oboDef},
                 {6, false, false, oboDef},        {11, true, false, oboDef}};
    for (const auto &c : cases) {
        // The order is an output: it is compared only when the function answers true, so for the
        // other columns just the answer is checked.
        TOrderByOption order = oboDef;
        EXPECT_EQ(HeaderClickOrder(c.column, c.plain, order), c.orders) << c.column;
        if (c.orders)
            EXPECT_EQ(order, c.order) << c.column << " " << c.plain;
    }
}

TEST(ChapterDBPageLogic, DownloadFileNamesNeverLeaveTheFolder)
{
    // Refused characters are dropped, not replaced, and leading dots go as well:
    // "../../etc/passwd" loses its slashes to become "....etcpasswd", then its dots to become
    // "etcpasswd". Control characters, U+007F included, are dropped too. A name with nothing left
    // becomes "chapters", while a dot inside a name stays, as in "Vol. 2".
    const std::pair<QString, QString> cases[] = {
        {"Alien: Director's Cut", "Alien Director's Cut"},
        {"AC/DC - Live", "ACDC - Live"},
        {"a\\b*c?d<e>f|g\"h", "abcde" "fg\"h"},
        {"..", "chapters"},
        {".", "chapters"},
        {"../../etc/passwd", "etcpasswd"},
        {"...hidden", "hidden"},
        {QString("Bell\aTab\tNew\nLine") + QChar(0x7F), "BellTabNewLine"},
        {"   ", "chapters"},
        {"", "chapters"},
        {"Vol. 2 - Part 1", "Vol. 2 - Part 1"},
    };
    for (const auto &c : cases) {
        const QString name = DownloadFileName(c.first);
        EXPECT_EQ(name, c.second) << c.first.toStdString();
        // These hold whatever the table expects, so a row added with an unsafe expected name fails
        // too.
        EXPECT_FALSE(name.contains('/'));
        EXPECT_NE(name, ".");
        EXPECT_NE(name, "..");
    }
}

TEST(ChapterDBPageLogic, UploadChecksInTheirOrder)
{
    // The chapters of all editions count together: three editions of one chapter pass, while two
    // chapters are too few, whether in one edition or spread over two.
    auto two = chapters(editions({2}));
    auto threeEditions = chapters(editions({1, 1, 1}));
    auto twoOverTwo = chapters(editions({1, 1}));
    // A Tag without a SimpleTag: the object is not empty, yet it holds nothing worth storing.
    TMkTags noSimple;
    noSimple.AppendTags()->AppendTag();
    TMkTags withSimple;
    QString error;
    ASSERT_TRUE(LoadTagsXmlText(&withSimple,
                                "<?xml version=\"1.0\"?><Tags><Tag><Targets/><Simple><Name>TITLE</Name>"
                                "<String>Heat</String></Simple></Tag></Tags>",
                                error))
        << error.toStdString();

    // The base of each case: title and frame rate are good, so the outcome depends on the chapters
    // passed in and on the one field a case changes. It holds plain pointers, so the chapters and
    // tags above must outlive the cases.
    auto input = [&](TMkChapters *c) {
        TUploadInput in;
        in.Title = QStringLiteral("Heat");
        in.FPS = QStringLiteral("23.976");
        in.Chapters = c;
        return in;
    };
    TMovieData out;
    struct Case
    {
        const char *what;
        TUploadInput in;
        TUploadFault fault;
    };
    std::vector<Case> cases;
    cases.push_back({"three editions of one chapter", input(threeEditions.get()), ufNone});
    cases.push_back({"two chapters in one edition", input(two.get()), ufChapters});
    cases.push_back({"two chapters over two editions", input(twoOverTwo.get()), ufChapters});
    {
        TUploadInput in = input(threeEditions.get());
        // A title of spaces alone counts as missing.
        in.Title = QStringLiteral("  ");
        cases.push_back({"blank title", in, ufTitle});
    }
    {
        // Two faults at once, too few chapters and an unreadable frame rate: the answer ufFPS
        // shows that the frame rate is checked first.
        TUploadInput in = input(two.get());
        in.FPS = QStringLiteral("fast");
        cases.push_back({"frame rate before chapters", in, ufFPS});
    }
    {
        TUploadInput in = input(threeEditions.get());
        in.Duration = QStringLiteral("1 hour");
        cases.push_back({"unreadable duration", in, ufDuration});
    }
    {
        TUploadInput in = input(threeEditions.get());
        in.Tags = &noSimple;
        cases.push_back({"tags without a SimpleTag", in, ufSimpleTags});
    }
    {
        TUploadInput in = input(threeEditions.get());
        in.Tags = &withSimple;
        cases.push_back({"tags with a SimpleTag", in, ufNone});
    }
    {
        // Null chapters mean an edit that leaves the stored ones alone, so the minimum number of
        // chapters does not apply.
        TUploadInput in = input(nullptr);
        in.DeleteTags = true;
        cases.push_back({"edit keeping chapters, deleting tags", in, ufNone});
    }
    for (Case &c : cases)
        EXPECT_EQ(BuildUploadRecord(c.in, out, error), c.fault) << c.what;

    // What a good record carries.
    TUploadInput in = input(threeEditions.get());
    in.Tags = &withSimple;
    in.DiscCode = QStringLiteral("6");
    ASSERT_EQ(BuildUploadRecord(in, out, error), ufNone);
    // Both counts are 3 because each of the three editions holds one chapter; m_chapters is the
    // total over the editions.
    EXPECT_EQ(out.m_editions, "3");
    EXPECT_EQ(out.m_chapters, "3");
    // The input's duration was left empty, which is accepted and stored as zero in full form.
    EXPECT_EQ(out.m_duration, "00:00:00.000000000");
    EXPECT_TRUE(out.m_chaps.contains("C0"));
    EXPECT_TRUE(out.m_tags.contains("TITLE"));
    EXPECT_EQ(out.m_disc, "6");
    TUploadInput keep = input(nullptr);
    keep.DeleteTags = true;
    // The record still holds the chapters and tags of the upload above, so the next checks also
    // show that old values do not remain in a reused record.
    ASSERT_EQ(BuildUploadRecord(keep, out, error), ufNone);
    EXPECT_TRUE(out.m_chaps.isEmpty());
    // A fixed word takes the place of the tags XML to ask for their deletion.
    EXPECT_EQ(out.m_tags, "delTags");
}

// A text longer than its column is refused before anything is sent, with the text named;
// characters count (not UTF-16 units), the notes count in UTF-8 bytes.
TEST(ChapterDBPageLogic, TextsLongerThanTheirColumnsAreNamed)
{
    // Three chapters in one edition pass the chapter check, so only the length of a text can
    // decide these cases.
    auto three = chapters(editions({3}));
    const QString astral = QString::fromUcs4(U"\U0001F3AC"); // two UTF-16 units, one character
    struct Case
    {
        const char *what;
        // Changes one text of an otherwise good input; the other fields keep their short or empty
        // values.
        std::function<void(TUploadInput &)> set;
        TUploadFault fault;
        TUploadText text;
    };
    // The wide title has 255 characters in 510 UTF-16 units and still fits. For the notes, 32768
    // characters of two UTF-8 bytes each make 65536 bytes, one more than the 65535 that the last
    // row fills with ASCII.
    const Case cases[] = {
        {"title at its size", [](TUploadInput &in) { in.Title = QString(255, QLatin1Char('t')); }, ufNone, utTitle},
        {"title one longer", [](TUploadInput &in) { in.Title = QString(256, QLatin1Char('t')); }, ufTooLong, utTitle},
        {"title of wide characters", [&](TUploadInput &in) { in.Title = astral.repeated(255); }, ufNone, utTitle},
        {"episode", [](TUploadInput &in) { in.Episode = QString(256, QLatin1Char('e')); }, ufTooLong, utEpisode},
        {"language", [](TUploadInput &in) { in.LangIETF = QString(65, QLatin1Char('l')); }, ufTooLong, utLanguage},
        {"notes in bytes", [](TUploadInput &in) { in.Notes = QString(32768, QChar(0xE4)); }, ufTooLong, utNotes},
        {"notes at their size", [](TUploadInput &in) { in.Notes = QString(65535, QLatin1Char('n')); }, ufNone, utNotes},
    };
    for (const Case &c : cases) {
        TUploadInput in;
        in.Title = QStringLiteral("Heat");
        in.FPS = QStringLiteral("25");
        in.Chapters = three.get();
        c.set(in);
        TMovieData out;
        QString error;
        // No row expects utFPS, so a function that left this output alone would fail the rows with
        // a text that is too long.
        TUploadText text = utFPS;
        EXPECT_EQ(BuildUploadRecord(in, out, error, &text), c.fault) << c.what;
        // In the rows that pass, the text column has no meaning and is not compared.
        if (c.fault == ufTooLong)
            EXPECT_EQ(text, c.text) << c.what;
    }
}

// A failed request whose connection went says in words what happened and, for an upload or an
// edit, whether it was stored: a transaction whose commit had not begun is dropped with the
// connection; one lost during its commit may have been stored. The client's text follows.
TEST(ChapterDBPageLogic, ConnectionFailuresSayWhatHappenedAndWhetherItWasStored)
{
    const QString client = QStringLiteral("Server connect failed: Can't connect to server on '127.0.0.1' (115)");
    const QString lost = QStringLiteral("The connection to the chapter database server was lost.");
    const QString silent = QStringLiteral("The chapter database server did not answer within 30 s.");
    const QString unreached = QStringLiteral("The chapter database server cannot be reached.");
    const QString again = QStringLiteral("Connecting again failed: the server cannot be reached.");
    const QString notStored = QStringLiteral("The chapters and movie information were not stored.");
    const QString unknown = QStringLiteral("This happened while the chapters and movie information were being "
                                           "stored: whether the server stored them is not known; search for the "
                                           "title before uploading it again.");
    const QString editNotStored = QStringLiteral("The changes were not stored.");
    const QString editUnknown = QStringLiteral("This happened while the changes were being stored: whether the "
                                               "server stored them is not known; search for the title to see.");
    // The arguments are, in order: the connection was lost, seconds waited without an answer (0
    // for none), whether the commit was under way, and whether the server could not be reached.
    const auto loss = [](bool lostIt, int noAnswer, bool commit, bool notReached) {
        TSqlConnectionLoss l;
        l.Lost = lostIt;
        l.NoAnswerS = noAnswer;
        l.DuringCommit = commit;
        l.NotReached = notReached;
        return l;
    };
    // The first sentence depends on the loss: with seconds without an answer it is the silent one,
    // otherwise the lost one. A server not reached adds the failed reconnect after a loss, but is
    // the whole cause when nothing was lost before. The last sentence depends on the write and the
    // commit; a search has none.
    const struct
    {
        const char *what;
        TSqlConnectionLoss loss;
        TDbWrite write;
        QStringList words;
    } cases[] = {
        {"killed mid-upload, no reconnect", loss(true, 0, false, true), dwUpload, {lost, again, notStored}},
        {"lost mid-upload, reconnected, lost again", loss(true, 0, false, false), dwUpload, {lost, notStored}},
        {"lost during the commit", loss(true, 0, true, false), dwUpload, {lost, unknown}},
        {"no answer mid-upload", loss(true, 30, false, false), dwUpload, {silent, notStored}},
        {"no answer during the commit of an edit", loss(true, 30, true, false), dwEdit, {silent, editUnknown}},
        {"edit, server down from the start", loss(false, 0, false, true), dwEdit, {unreached, editNotStored}},
        {"search, lost", loss(true, 0, false, true), dwNone, {lost, again}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The sentences are joined by single spaces; the client's own text follows after a blank
        // line.
        EXPECT_EQ(DatabaseFailureMessage(client, c.loss, c.write), c.words.join(QLatin1Char(' ')) + "\n\n" + client);
    }
    // Any other failure is the client's own text.
    EXPECT_EQ(DatabaseFailureMessage(QStringLiteral("Duplicate entry 'x'"), TSqlConnectionLoss(), dwUpload),
              QStringLiteral("Duplicate entry 'x'"));

    // In our German too.
    SetLanguage(QStringLiteral("ger_def"));
    // The language holds for the whole process, so the text is taken first and English set again
    // before the check; a failure here then leaves the later tests in English.
    const QString german = DatabaseFailureMessage(client, loss(true, 0, false, true), dwUpload);
    SetLanguage(QStringLiteral("eng_def"));
    // Only the start is compared, since the client's untranslated text follows.
    EXPECT_TRUE(german.startsWith(QString::fromUtf8("Die Verbindung zum Kapitel-Datenbankserver ist abgebrochen. "
                                                    "Erneutes Verbinden schlug fehl: Der Server ist nicht erreichbar. "
                                                    "Die Kapitel und Filminformationen wurden nicht gespeichert.")))
        << german.toStdString();
}

// The word of a cancel, in its own words: nothing stored while the commit was not sent, not known
// once it was; a request that stores nothing only says that it was cancelled.
TEST(ChapterDBPageLogic, ACancelSaysNotStoredBeforeTheCommitAndNotKnownAfter)
{
    const QString cancelled = QStringLiteral("The request to the chapter database server was cancelled.");
    // For dwNone both values of commitSent give the same text, as there is nothing that could have
    // been stored. For the other kinds of write, a sent commit makes the result unknown, and the
    // advice differs: search before uploading again, search to see, or log in again.
    const struct
    {
        TDbWrite write;
        bool commitSent;
        QString word;
    } rows[] = {
        {dwNone, false, cancelled},
        {dwNone, true, cancelled},
        {dwUpload, false, cancelled + " The chapters and movie information were not stored."},
        {dwUpload, true, cancelled + " This happened while the chapters and movie information were being stored: "
                                     "whether the server stored them is not known; search for the title before "
                                     "uploading it again."},
        {dwEdit, false, cancelled + " The changes were not stored."},
        {dwEdit, true, cancelled + " This happened while the changes were being stored: whether the server stored "
                                   "them is not known; search for the title to see."},
        {dwAccount, true, cancelled + " This happened while the account's data were being stored: whether the server "
                                      "stored them is not known; log in again to see."},
    };
    for (const auto &r : rows) {
        // The rows have no label, so a failure is traced by the number of the write and whether
        // the commit was sent.
        SCOPED_TRACE(std::to_string(int(r.write)) + (r.commitSent ? " sent" : " not sent"));
        EXPECT_EQ(CancelledRequestText(r.write, r.commitSent), r.word);
    }
}

// An edit refused because the record changed meanwhile names what the server holds now of the
// fields the edit changed, and only those.
TEST(ChapterDBPageLogic, AnEditChangedMeanwhileNamesTheServersValues)
{
    // Three states of one record: what the edit started from, what it sends, and what the server
    // holds now. Comparing sent with shown tells which fields the edit changed; their values in
    // the message come from current.
    TMovieData shown;
    shown.m_title = QStringLiteral("Heat");
    shown.m_notes = QStringLiteral("old");
    shown.m_disc = QStringLiteral("1");
    TMovieData sent = shown;
    sent.m_notes = QStringLiteral("mine");
    sent.m_disc = QStringLiteral("3");
    TMovieData current = shown;
    // The title changed on the server only: sent and shown both say "Heat", so it must not appear
    // in the message.
    current.m_title = QStringLiteral("HEAT");
    current.m_notes = QStringLiteral("theirs");
    current.m_disc = QStringLiteral("6");
    // The disc comes before the notes, each under its label from the language texts, and the disc
    // code "6" is shown as its words rather than as the code.
    EXPECT_EQ(ChangedMeanwhileText(sent, shown, current),
              QStringLiteral("The server holds now:\n") + LangComponentText(601) + ": " + DiscCodeText("6") + "\n"
                  + LangComponentText(605) + ": theirs");
}
