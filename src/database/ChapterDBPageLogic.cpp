#include "ChapterDBPageLogic.h"

#include "base/Texts.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"
#include "model/TimesEx.h"
#include "settings/SettingsKeysInterface.h"

TChapterDBPageSettings &ChapterDBPageSettings()
{
    static TChapterDBPageSettings settings;
    return settings;
}

void RegisterChapterDBPageSettings(TSettingsRegistry &registry, std::function<void()> initPage)
{
    TChapterDBPageSettings &s = ChapterDBPageSettings();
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
    registry.OnSectionRead(QStringLiteral("Chapter_Database"), QStringLiteral("chapterdb-page"), [initPage] {
        TChapterDBPageSettings &st = ChapterDBPageSettings();
        if (!st.RememberUserData)
            st.AutoLogin = false;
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
constexpr TDiscEntry kDiscs[] = {{"Blu-ray", 0, "0"}, {"UHD-Blu-ray", 0, "6"}, {"DVD", 0, "1"}, {"HD-DVD", 0, "2"},
                                 {"CD", 0, "3"},      {nullptr, 596, "4"},      {nullptr, 597, "5"}};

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
    return pos >= 0 && pos < int(std::size(kDiscs)) ? QString::fromLatin1(kDiscs[pos].code) : QString();
}

int InfoPosOfDiscCode(const QString &code)
{
    for (int i = 0; i < int(std::size(kDiscs)); ++i)
        if (code == QLatin1String(kDiscs[i].code))
            return i;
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
    case 1: return m.m_episode.isEmpty() ? m.m_title : m.m_title + QStringLiteral(" / ") + m.m_episode;
    case 3: return m.m_langietf;
    case 4: return m.m_duration;
    case 5: return m.m_chapters;
    case 6: return m.m_editions;
    case 7: return m.m_fps;
    case 8: return m.u_name;
    case 9: return m.m_notes;
    case 10: return m.m_downloads;
    case 11: return m.m_cgid.isEmpty() ? m.m_id : m.m_id + QLatin1Char('-') + m.m_cgid;
    default: return QString();
    }
}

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

QString ChapterFlagsText(const TChapterAtom &a) { return FlagWords({{!a.FlagEnabled, 92}, {a.FlagHidden, 94}}); }

QString ChapterNamesText(const TChapterAtom &a)
{
    QStringList names;
    for (int i = 0; i < a.Displays.Count(); ++i)
        names << a.Displays.At(i)->ChapterString;
    return names.join(QStringLiteral(" / "));
}

// ---- downloads -------------------------------------------------------------------------------

QString DownloadFileName(const QString &titleText)
{
    QString name = titleText;
    ReplaceInvalidFileNameChars(name, QString());
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name)
        if (c.category() != QChar::Other_Control && c != QChar(0x7F))
            clean += c;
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
    editions = chapters.Count();
    topChapters = 0;
    for (int i = 0; i < editions; ++i)
        topChapters += chapters.GetEdition(i)->Atoms.Count();
}

bool HasSimpleTags(const TMkTags &tags)
{
    for (int s = 0; s < tags.Count(); ++s) {
        const TTagsClass *set = tags.GetTags(s);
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
    return 0;
}

namespace {
// The first text above its column's size; false when all fit.
bool findTooLong(const TUploadInput &in, TUploadText &text)
{
    const std::pair<TUploadText, QString> texts[] = {
        {utTitle, in.Title.trimmed()},       {utEpisode, in.Episode.trimmed()}, {utFPS, in.FPS.trimmed()},
        {utDuration, in.Duration.trimmed()}, {utLanguage, in.LangIETF},         {utNotes, in.Notes}};
    for (const auto &[t, value] : texts) {
        const qsizetype size = t == utNotes ? value.toUtf8().size() : value.toUcs4().size();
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
    out = TMovieData();
    out.m_title = in.Title.trimmed();
    if (out.m_title.isEmpty())
        return ufTitle;
    // The server would refuse a text longer than its column with a raw message.
    TUploadText text = utTitle;
    if (findTooLong(in, text)) {
        if (tooLong)
            *tooLong = text;
        return ufTooLong;
    }
    out.m_episode = in.Episode.trimmed();
    out.m_fps = in.FPS.trimmed();
    if (DetectFPSFormat(out.m_fps) == fpsUnknown)
        return ufFPS;
    out.m_duration = in.Duration.trimmed();
    if (out.m_duration.isEmpty())
        out.m_duration = QStringLiteral("00:00:00.000000000");
    else if (DetectTimeFormat(out.m_duration) == tfUnknown)
        return ufDuration;
    if (in.Chapters) {
        int editions = 0;
        int chapters = 0;
        CountChapters(*in.Chapters, editions, chapters);
        if (chapters < 3)
            return ufChapters;
        out.m_editions = QString::number(editions);
        out.m_chapters = QString::number(chapters);
        QString text;
        if (!SaveChaptersXmlText(*in.Chapters, text)) {
            errorText = text;
            return ufWriter;
        }
        out.m_chaps = text;
    }
    if (in.DeleteTags) {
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
    out.m_notes = in.Notes;
    out.m_langietf = in.LangIETF;
    out.m_disc = in.DiscCode;
    out.m_chapnaming = in.ChapNaming;
    return ufNone;
}

QStringList LogRowTexts(const TChapterDataBase &db)
{
    auto f = [&db](const char *c) { return db.FieldAsString(QString::fromLatin1(c)); };
    return {f("u_name") + QStringLiteral(" (") + f("l_uid") + QLatin1Char(')'),
            f("l_mid"), f("l_uid_edit"), f("l_date"), f("l_time"), f("l_action"), f("l_log")};
}

QString DatabaseFailureMessage(const QString &clientText, const TSqlConnectionLoss &loss, TDbWrite write)
{
    if (!loss.Lost && !loss.NotReached)
        return clientText;
    QStringList words;
    if (loss.Lost) {
        words << (loss.NoAnswerS > 0 ? OwnText(QStringLiteral("The chapter database server did not answer within %1 s."))
                                           .arg(loss.NoAnswerS)
                                     : OwnText(QStringLiteral("The connection to the chapter database server was lost.")));
        if (loss.NotReached)
            words << OwnText(QStringLiteral("Connecting again failed: the server cannot be reached."));
    } else {
        words << OwnText(QStringLiteral("The chapter database server cannot be reached."));
    }
    // A transaction whose commit never began is dropped by the server with the connection.
    const bool unknown = loss.Lost && loss.DuringCommit;
    switch (write) {
    case dwUpload:
        words << (unknown ? OwnText(QStringLiteral("This happened while the chapters and movie information were being "
                                                   "stored: whether the server stored them is not known; search for the "
                                                   "title before uploading it again."))
                          : OwnText(QStringLiteral("The chapters and movie information were not stored.")));
        break;
    case dwEdit:
        words << (unknown ? OwnText(QStringLiteral("This happened while the changes were being stored: whether the "
                                                   "server stored them is not known; search for the title to see."))
                          : OwnText(QStringLiteral("The changes were not stored.")));
        break;
    case dwNone: break;
    }
    return words.join(QLatin1Char(' ')) + QStringLiteral("\n\n") + clientText;
}
