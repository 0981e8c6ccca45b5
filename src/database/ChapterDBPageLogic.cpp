/*
 * Widget-free logic behind the chapter database page: it binds the page's settings, turns movie
 * records and chapters into display text, checks and fills a record for upload or edit, and words
 * failed requests. Apart from one static settings object the functions share no state and work on
 * their arguments. BuildUploadRecord is the centre of the upload path: it counts and serialises
 * chapters and tags, and in an edit it keeps stored values for untouched fields.
 * ChangedMeanwhileText depends on that when it compares the sent record with the shown one.
 */
#include "ChapterDBPageLogic.h"

#include "base/Texts.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"
#include "model/TimesEx.h"
#include "settings/SettingsKeysInterface.h"

// The object is built on the first call and lives until the program ends, so references handed out
// here stay valid.
TChapterDBPageSettings &ChapterDBPageSettings()
{
    static TChapterDBPageSettings settings;
    return settings;
}

void RegisterChapterDBPageSettings(TSettingsRegistry &registry, std::function<void()> initPage)
{
    TChapterDBPageSettings &s = ChapterDBPageSettings();
    // The bindings are made on members of the static settings object, not on a local copy, so they
    // still point at live storage when the section is read later.
    registry.BindTable(QStringLiteral("Chapter_Database"),
                       {
                           {"MoviesWithChapNames", BindVar(s.MoviesWithChapNames)},
                           {"SearchDirect", BindVar(s.SearchDirect)},
                           {"User_Name", BindVar(s.UserName)},
                           {"RememberUserData", BindVar(s.RememberUserData)},
                           {"AutoLogin", BindVar(s.AutoLogin)},
                           {"AutoLoadTags", BindVar(s.AutoLoadTags)},
                           {"AutoSelTabs_Chaps", BindVar(s.AutoSelTabs_Chaps)},
                           {"AutoSelTabs_Names", BindVar(s.AutoSelTabs_Names)},
                           {"AutoSelTabs_Append", BindVar(s.AutoSelTabs_Append)},
                           {"AutoSelTabs_Tags", BindVar(s.AutoSelTabs_Tags)},
                           {"DownloadToFolder", BindVar(s.DownloadToFolder)},
                           {"DownloadFolder", BindVar(s.DownloadFolder)},
                       });
    // initPage is captured by value because the callback runs after this function has returned.
    registry.OnSectionRead(QStringLiteral("Chapter_Database"), QStringLiteral("chapterdb-page"), [initPage] {
        TChapterDBPageSettings &st = ChapterDBPageSettings();
        // Automatic login needs remembered user data, so it is switched off before initPage runs
        // and the page starts from the corrected value.
        if (!st.RememberUserData)
            st.AutoLogin = false;
        // Calling an empty std::function would throw, so registering without a page is allowed.
        if (initPage)
            initPage();
    });
}

// ---- disc types ------------------------------------------------------------------------------

namespace {
// Info-list order with its codes.
struct TDiscEntry
{
    const char *text; // nullptr: component text
    int textId;
    const char *code;
};
// The position in this table is the list position and differs from the code: position 1 has code
// "6", position 2 has code "1". Reordering the rows changes what a list position means, while the
// codes are what records carry.
constexpr TDiscEntry kDiscs[] = {{"Blu-ray", 0, "0"}, {"UHD-Blu-ray", 0, "6"}, {"DVD", 0, "1"}, {"HD-DVD", 0, "2"},
                                 {"CD", 0, "3"},      {nullptr, 596, "4"},      {nullptr, 597, "5"}};

// The component text is looked up on each call instead of being stored in the constexpr table,
// which can hold only the ids.
QString discText(const TDiscEntry &d) { return d.text ? QString::fromLatin1(d.text) : LangComponentText(d.textId); }
} // namespace

QStringList DiscListEntries()
{
    QStringList list;
    for (const TDiscEntry &d : kDiscs)
        list << discText(d);
    return list;
}

QString DiscCodeOfInfoPos(int pos)
{
    // A list without a selection can pass -1; the range check turns that and positions past the
    // end into an empty code.
    return pos >= 0 && pos < int(std::size(kDiscs)) ? QString::fromLatin1(kDiscs[pos].code) : QString();
}

int InfoPosOfDiscCode(const QString &code)
{
    for (int i = 0; i < int(std::size(kDiscs)); ++i)
        if (code == QLatin1String(kDiscs[i].code))
            return i;
    // Position 0 is also the answer for code "0", so a caller cannot tell an unknown code from the
    // first entry; DiscCodeText returns an empty text for it instead.
    return 0;
}

QString DiscCodeText(const QString &code)
{
    for (const TDiscEntry &d : kDiscs)
        if (code == QLatin1String(d.code))
            return discText(d);
    return QString();
}

// ---- result list -----------------------------------------------------------------------------

QString MovieColumnCaption(int column)
{
    // The column numbers must agree with MovieCellText and HeaderClickOrder. Columns without a
    // case, such as 2 and 12 of the 13, get an empty caption and empty cells.
    switch (column) {
    case 0: return LangComponentText(601);
    case 1: return LangComponentText(240) + QStringLiteral(" / ") + LangComponentText(604);
    case 3: return LangComponentText(128);
    case 4: return LangComponentText(35);
    case 5: return LangComponentText(18);
    case 6: return LangComponentText(193);
    case 7: return OwnText(QStringLiteral("FPS"));
    case 8: return LangComponentText(602);
    case 9: return LangComponentText(605);
    case 10: return OwnText(QStringLiteral("DL"));
    case 11: return OwnText(QStringLiteral("ID"));
    default: return QString();
    }
}

QString MovieCellText(const TMovieData &m, int column)
{
    switch (column) {
    case 0: return DiscCodeText(m.m_disc);
    // The title stands alone without an episode, so no separator is left dangling: "A" and "B"
    // give "A / B", "A" and an empty episode give "A".
    case 1: return m.m_episode.isEmpty() ? m.m_title : m.m_title + QStringLiteral(" / ") + m.m_episode;
    case 3: return m.m_langietf;
    case 4: return m.m_duration;
    case 5: return m.m_chapters;
    case 6: return m.m_editions;
    case 7: return m.m_fps;
    case 8: return m.u_name;
    case 9: return m.m_notes;
    case 10: return m.m_downloads;
    // With a group id the cell joins both: id "12" and m_cgid "3" show as "12-3".
    case 11: return m.m_cgid.isEmpty() ? m.m_id : m.m_id + QLatin1Char('-') + m.m_cgid;
    default: return QString();
    }
}

// Writes the order only for columns 4, 5, 7 and 10; for others it stays as the caller passed it,
// so the result must be checked first. A plain left click sorts ascending, any other click
// descending.
bool HeaderClickOrder(int column, bool plainLeftClick, TOrderByOption &order)
{
    switch (column) {
    case 4: order = plainLeftClick ? oboDurationASC : oboDurationDESC; return true;
    case 5: order = plainLeftClick ? oboChapsASC : oboChapsDESC; return true;
    case 7: order = plainLeftClick ? oboFPS_ASC : oboFPS_DESC; return true;
    case 10: order = plainLeftClick ? oboDownloadASC : oboDownloadDESC; return true;
    default: return false;
    }
}

QString RecordTitleText(const TMovieData &m)
{
    return m.m_episode.isEmpty() ? m.m_title : m.m_title + QStringLiteral(" - ") + m.m_episode;
}

// ---- chapters view ---------------------------------------------------------------------------

namespace {
// The words (component texts) of the flags that are set, joined.
QString FlagWords(std::initializer_list<std::pair<bool, int>> flags)
{
    QStringList words;
    // The words follow the order of the list passed in, not the order of the flags in the object;
    // with no flag set the result is empty.
    for (const auto &[set, text] : flags)
        if (set)
            words << LangComponentText(text);
    return words.join(QStringLiteral(", "));
}
} // namespace

QString EditionFlagsText(const TEditionEntry &e)
{
    return FlagWords({{e.FlagDefault, 88}, {e.FlagHidden, 94}, {e.FlagOrdered, 90}});
}

// The enabled flag is inverted, so the ordinary case of an enabled, visible chapter shows nothing
// and only the exceptions get a word.
QString ChapterFlagsText(const TChapterAtom &a) { return FlagWords({{!a.FlagEnabled, 92}, {a.FlagHidden, 94}}); }

QString ChapterNamesText(const TChapterAtom &a)
{
    QStringList names;
    // One name per display in stored order: "Intro" and "Anfang" become "Intro / Anfang". An empty
    // name still takes its place between separators.
    for (int i = 0; i < a.Displays.Count(); ++i)
        names << a.Displays.At(i)->ChapterString;
    return names.join(QStringLiteral(" / "));
}

// ---- downloads -------------------------------------------------------------------------------

QString DownloadFileName(const QString &titleText)
{
    QString name = titleText;
    // Invalid characters are replaced by nothing, so "A:B" becomes "AB" where the colon counts as
    // invalid.
    ReplaceInvalidFileNameChars(name, QString());
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name)
        if (c.category() != QChar::Other_Control && c != QChar(0x7F))
            clean += c;
    // Emptiness is tested last because each earlier step can use up the text: a title ".." loses
    // both dots and ends as "chapters".
    clean = clean.trimmed();
    // Only dots would name the folder itself or its parent; a file starting with a dot would
    // be hidden.
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    if (clean.isEmpty())
        clean = QStringLiteral("chapters");
    return clean;
}

// ---- uploads ---------------------------------------------------------------------------------

void CountChapters(const TMkChapters &chapters, int &editions, int &topChapters)
{
    // Only atoms directly under an edition count, not nested ones: two editions with 5 and 7 atoms
    // give 2 and 12.
    editions = chapters.Count();
    topChapters = 0;
    for (int i = 0; i < editions; ++i)
        topChapters += chapters.GetEdition(i)->Atoms.Count();
}

bool HasSimpleTags(const TMkTags &tags)
{
    for (int s = 0; s < tags.Count(); ++s) {
        const TTagsClass *set = tags.GetTags(s);
        // The first tag with a simple tag settles the answer; no tags at all, or tags with only
        // targets, give false.
        for (int t = 0; t < set->Count(); ++t)
            if (set->GetTag(t)->SimpleTagCount() > 0)
                return true;
    }
    return false;
}

int UploadTextLimit(TUploadText text)
{
    // The columns of tools/chapterdb-schema.sql.
    switch (text) {
    case utTitle:
    case utEpisode: return 255;
    case utFPS:
    case utDuration: return 32;
    case utLanguage: return 64;
    case utNotes: return 65535;
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

namespace {
// The first text above its column's size among those to be sent; false when all fit.
bool findTooLong(const TUploadInput &in, const std::function<bool(TUploadText)> &sent, TUploadText &text)
{
    // The values are trimmed here just as BuildUploadRecord trims them, so the length measured is
    // the length sent. Language and notes go out untrimmed and are measured so. The array order
    // decides which text is reported when several are too long.
    const std::pair<TUploadText, QString> texts[] = {
        {utTitle, in.Title.trimmed()},       {utEpisode, in.Episode.trimmed()}, {utFPS, in.FPS.trimmed()},
        {utDuration, in.Duration.trimmed()}, {utLanguage, in.LangIETF},         {utNotes, in.Notes}};
    for (const auto &[t, value] : texts) {
        if (!sent(t))
            continue;
        // UCS-4 counts code points, where QString::size would count an emoji as two. The notes are
        // limited in bytes, so an "ä" there counts as two.
        const qsizetype size = t == utNotes ? value.toUtf8().size() : value.toUcs4().size();
        // A text of exactly the limit still fits: 255 characters of title pass, 256 do not.
        if (size > UploadTextLimit(t)) {
            text = t;
            return true;
        }
    }
    return false;
}
} // namespace

TUploadFault BuildUploadRecord(const TUploadInput &in, TMovieData &out, QString &errorText, TUploadText *tooLong)
{
    errorText.clear();
    // The record starts blank, so fields not filled below, such as m_id, stay at their defaults.
    // `out` must not be the object in.Record points to, or the stored values would be wiped before
    // they are read. After a fault it is only partly filled.
    out = TMovieData();
    // An edit needs both Record and Shown; with one missing both are dropped and every field is
    // treated as new. So a non-null `shown` guarantees a non-null `record`, which `take` relies
    // on.
    const TMovieData *record = in.Shown ? in.Record : nullptr;
    const TUploadInput *shown = record ? in.Shown : nullptr;
    // The comparison is between raw form texts, so adding a trailing space already counts as a
    // change, even though trimming removes it later.
    const auto changed = [&in, shown](QString TUploadInput::*field) { return !shown || in.*field != shown->*field; };
    const auto sent = [&changed](TUploadText t) {
        switch (t) {
        case utTitle: return changed(&TUploadInput::Title);
        case utEpisode: return changed(&TUploadInput::Episode);
        case utFPS: return changed(&TUploadInput::FPS);
        case utDuration: return changed(&TUploadInput::Duration);
        case utLanguage: return changed(&TUploadInput::LangIETF);
        case utNotes: return changed(&TUploadInput::Notes);
        }
        return true;
    };
    // A text the user left as the form showed it keeps the record's value as it is stored.
    const auto take = [&](QString TUploadInput::*field, QString TMovieData::*column, bool trim) {
        if (!changed(field))
            return record->*column;
        return trim ? (in.*field).trimmed() : in.*field;
    };
    // Trimming comes before the test, so a title of blanks alone is refused as missing.
    out.m_title = take(&TUploadInput::Title, &TMovieData::m_title, true);
    if (out.m_title.isEmpty())
        return ufTitle;
    // The server would refuse a text longer than its column with a raw message.
    TUploadText text = utTitle;
    // Untouched texts are skipped through `sent`, so a stored value does not block an edit of
    // another field.
    if (findTooLong(in, sent, text)) {
        if (tooLong)
            *tooLong = text;
        return ufTooLong;
    }
    out.m_episode = take(&TUploadInput::Episode, &TMovieData::m_episode, true);
    out.m_fps = take(&TUploadInput::FPS, &TMovieData::m_fps, true);
    // Only a changed rate is checked, so a stored one in an unrecognised format passes through an
    // edit.
    if (changed(&TUploadInput::FPS) && DetectFPSFormat(out.m_fps) == fpsUnknown)
        return ufFPS;
    out.m_duration = take(&TUploadInput::Duration, &TMovieData::m_duration, true);
    if (changed(&TUploadInput::Duration)) {
        // An empty duration is allowed and becomes zero time; any other text must be a recognised
        // time format.
        if (out.m_duration.isEmpty())
            out.m_duration = QStringLiteral("00:00:00.000000000");
        else if (DetectTimeFormat(out.m_duration) == tfUnknown)
            return ufDuration;
    }
    if (in.Chapters) {
        int editions = 0;
        int chapters = 0;
        CountChapters(*in.Chapters, editions, chapters);
        // The minimum applies to the sum over all editions: one edition with 1 chapter and one
        // with 2 reach 3 and pass. Without Chapters this block is skipped and the three chapter
        // fields stay empty.
        if (chapters < 3)
            return ufChapters;
        out.m_editions = QString::number(editions);
        out.m_chapters = QString::number(chapters);
        QString text;
        // `text` serves both outcomes: the XML on success, the writer's message on failure.
        if (!SaveChaptersXmlText(*in.Chapters, text)) {
            errorText = text;
            return ufWriter;
        }
        out.m_chaps = text;
    }
    if (in.DeleteTags) {
        // Deleting takes precedence over Tags, which are then not even checked; this marker
        // travels in the field that otherwise holds the XML.
        out.m_tags = QStringLiteral("delTags");
    } else if (in.Tags) {
        if (!HasSimpleTags(*in.Tags))
            return ufSimpleTags;
        QString text;
        if (!SaveTagsXmlText(in.Tags, text)) {
            errorText = text;
            return ufWriter;
        }
        out.m_tags = text;
    }
    out.m_notes = take(&TUploadInput::Notes, &TMovieData::m_notes, false);
    out.m_langietf = take(&TUploadInput::LangIETF, &TMovieData::m_langietf, false);
    out.m_disc = take(&TUploadInput::DiscCode, &TMovieData::m_disc, false);
    // A bool cannot go through `take`, so the same keep-if-untouched rule is written out here.
    out.m_chapnaming = shown && in.ChapNaming == shown->ChapNaming ? record->m_chapnaming : in.ChapNaming;
    return ufNone;
}

QStringList LogRowTexts(const TChapterDataBase &db)
{
    auto f = [&db](const char *c) { return db.FieldAsString(QString::fromLatin1(c)); };
    // The first entry is the row's caption, name and user id as "name (7)"; the rest are
    // sub-items, so their order is the column order.
    return {f("u_name") + QStringLiteral(" (") + f("l_uid") + QLatin1Char(')'),
            f("l_mid"), f("l_uid_edit"), f("l_date"), f("l_time"), f("l_action"), f("l_log")};
}

namespace {
QStringList connectionWords(const TSqlConnectionLoss &loss)
{
    QStringList words;
    // NotReached has two meanings: after a loss it says that reconnecting failed, alone that there
    // was no connection to begin with. With neither set the list stays empty, which
    // DatabaseFailureCause uses to fall back to the client's text.
    if (loss.Lost) {
        words << (loss.NoAnswerS > 0 ? OwnText(QStringLiteral("The chapter database server did not answer within %1 s."))
                                           .arg(loss.NoAnswerS)
                                     : OwnText(QStringLiteral("The connection to the chapter database server was lost.")));
        if (loss.NotReached)
            words << OwnText(QStringLiteral("Connecting again failed: the server cannot be reached."));
    } else if (loss.NotReached) {
        words << OwnText(QStringLiteral("The chapter database server cannot be reached."));
    }
    return words;
}

// Whether a write was stored: not when its commit never began, unknown when it was under way.
QString storedWord(TDbWrite write, bool unknown)
{
    switch (write) {
    case dwUpload:
        return unknown ? OwnText(QStringLiteral("This happened while the chapters and movie information were being "
                                                "stored: whether the server stored them is not known; search for the "
                                                "title before uploading it again."))
                       : OwnText(QStringLiteral("The chapters and movie information were not stored."));
    case dwEdit:
        return unknown ? OwnText(QStringLiteral("This happened while the changes were being stored: whether the "
                                                "server stored them is not known; search for the title to see."))
                       : OwnText(QStringLiteral("The changes were not stored."));
    case dwAccount:
        return unknown ? OwnText(QStringLiteral("This happened while the account's data were being stored: whether the "
                                                "server stored them is not known; log in again to see."))
                       : OwnText(QStringLiteral("The account's data were not stored."));
    case dwNone: break;
    }
    return QString();
}
} // namespace

QString DatabaseFailureMessage(const QString &clientText, const TSqlConnectionLoss &loss, TDbWrite write)
{
    // Without a connection problem nothing can be said about the write, so the client's text goes
    // out unchanged.
    if (!loss.Lost && !loss.NotReached)
        return clientText;
    QStringList words = connectionWords(loss);
    // A transaction whose commit never began is dropped by the server with the connection.
    if (write != dwNone)
        words << storedWord(write, loss.Lost && loss.DuringCommit);
    return words.join(QLatin1Char(' ')) + QStringLiteral("\n\n") + clientText;
}

QString DatabaseFailureCause(const QString &clientText, const TSqlConnectionLoss &loss)
{
    const QStringList words = connectionWords(loss);
    return words.isEmpty() ? clientText : words.join(QLatin1Char(' '));
}

QString ChangedMeanwhileText(const TMovieData &sent, const TMovieData &shown, const TMovieData &current)
{
    struct TField
    {
        QString Caption;
        QString TMovieData::*Field;
    };
    // Each caption is paired with a member pointer, so one loop can compare and print all text
    // fields.
    const TField fields[] = {
        {LangComponentText(240), &TMovieData::m_title},    {LangComponentText(604), &TMovieData::m_episode},
        {LangComponentText(601), &TMovieData::m_disc},     {LangComponentText(128), &TMovieData::m_langietf},
        {OwnText(QStringLiteral("FPS")), &TMovieData::m_fps}, {LangComponentText(35), &TMovieData::m_duration},
        {LangComponentText(605), &TMovieData::m_notes},
    };
    QStringList lines{OwnText(QStringLiteral("The server holds now:"))};
    // The choice of lines compares sent with shown, but the value printed is the server's: a title
    // changed from "A" to "B" while the server holds "C" prints "C". Fields the user left alone
    // are equal in both and give no line.
    for (const TField &f : fields)
        if (sent.*f.Field != shown.*f.Field)
            lines << f.Caption + QStringLiteral(": ")
                         + (f.Field == &TMovieData::m_disc ? DiscCodeText(current.m_disc) : current.*f.Field);
    // The flag is not a text and is handled apart, printed as a check mark or a dash.
    if (sent.m_chapnaming != shown.m_chapnaming)
        lines << LangComponentText(622) + QStringLiteral(": ")
                     + (current.m_chapnaming ? QStringLiteral("\u2713") : QStringLiteral("\u2014"));
    return lines.join(QLatin1Char('\n'));
}

QString CancelledRequestText(TDbWrite write, bool commitSent)
{
    const QString cancelled = OwnText(QStringLiteral("The request to the chapter database server was cancelled."));
    // Once the commit was sent, cancelling cannot tell whether it took effect, so commitSent
    // selects the "not known" wording.
    return write == dwNone ? cancelled : cancelled + QLatin1Char(' ') + storedWord(write, commitSent);
}
