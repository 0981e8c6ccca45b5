#include "sources/LoadSystem.h"

#include "base/TextFiles.h"
#include "base/XmlGuard.h"
#include "model/MatroskaChaptersXml.h"
#include "model/TimesEx.h"
#include "model/XmlElementRules.h"
#include "base/Texts.h"
#include "sources/LoadSystemPrivate.h"

#include <QDomDocument>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace loadsystem_detail;

TLoadSystem *LoadSystem = nullptr;

QStringList loadsystem_detail::SplitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

int loadsystem_detail::LineAt(const QString &text, qsizetype pos)
{
    int line = 1;
    const qsizetype end = qMin(pos, text.size());
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && (i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('\n'))))
            ++line;
    }
    return line;
}

void loadsystem_detail::RefuseLine(int line, const QString &lineText, const QString &why)
{
    // A tab is shown as "\t": in a list whose fields it ends it must be seen.
    QString shown = lineText.left(200);
    shown.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    if (why.isEmpty())
        throw std::runtime_error(OwnText(QStringLiteral("Line %1 of the chapter list could not be read: \"%2\". The list "
                                                        "is not loaded."))
                                     .arg(line)
                                     .arg(shown)
                                     .toStdString());
    throw std::runtime_error(OwnText(QStringLiteral("Line %1 of the chapter list could not be read (%2): \"%3\". The "
                                                    "list is not loaded."))
                                 .arg(line)
                                 .arg(why, shown)
                                 .toStdString());
}

void loadsystem_detail::RefuseTime(int line, const QString &time)
{
    throw std::runtime_error(OwnText(QStringLiteral("Line %1 of the chapter list holds the time \"%2\", which is out of "
                                                    "range or no time: minutes and seconds up to 59, from 0 to "
                                                    "2562047:47:16.854775807, as in a chapters XML. The list is not "
                                                    "loaded."))
                                 .arg(line)
                                 .arg(time.left(200))
                                 .toStdString());
}

namespace {

std::optional<qint64> ListTime(const QString &time)
{
    if (!time.contains(QLatin1Char(',')))
        return MkvmergeTime(time);
    QString clock = time;
    return MkvmergeTime(clock.replace(QLatin1Char(','), QLatin1Char('.')));
}

} // namespace

qint64 loadsystem_detail::ListTimeNs(const QString &time, const QString &text, qsizetype pos)
{
    const bool negative = pos > 0 && pos <= text.size() && text.at(pos - 1) == QLatin1Char('-');
    const std::optional<qint64> ns = negative ? std::nullopt : ListTime(time);
    if (!ns)
        RefuseTime(LineAt(text, pos), negative ? QLatin1Char('-') + time : time);
    return *ns;
}

qint64 loadsystem_detail::ListTimeNs(const QString &time, int line)
{
    const std::optional<qint64> ns = ListTime(time);
    if (!ns)
        RefuseTime(line, time);
    return *ns;
}

qint64 loadsystem_detail::ListFrameTimeNs(const QString &time, double fps, int line)
{
    // 0 is the answer for a time whose numbers do not fit as much as for a time of 0.
    const qint64 ns = FrameTimeTextToNs(time, fps);
    if (ns == 0 && std::any_of(time.begin(), time.end(), [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); }))
        RefuseTime(line, time);
    return ns;
}

void loadsystem_detail::RefuseUnreadLines(const QString &text, const std::vector<int> &readLines, const QString &why,
                                          int fromLine, const std::function<bool(QStringView line)> &ownLine)
{
    size_t next = 0;
    const QStringList lines = SplitLines(text);
    for (qsizetype i = qMax(0, fromLine - 1); i < lines.size(); ++i) {
        const int number = int(i + 1);
        while (next < readLines.size() && readLines[next] < number)
            ++next;
        if (next < readLines.size() && readLines[next] == number)
            continue;
        const QString &line = lines.at(i);
        qsizetype end = line.size();
        while (end > 0 && (line.at(end - 1) == QLatin1Char(' ') || line.at(end - 1) == QLatin1Char('\t')))
            --end;
        if (end > 0 && !(ownLine && ownLine(QStringView(line).left(end))))
            RefuseLine(number, line, why);
    }
}

namespace {

bool Blank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
bool LineBreak(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

} // namespace

bool loadsystem_detail::OnOneLine(const QString &text, qsizetype from, qsizetype to)
{
    qsizetype last = -1;
    for (qsizetype i = from; i < to; ++i)
        if (LineBreak(text.at(i)))
            last = i;
    for (qsizetype i = from; i < last; ++i)
        if (!Blank(text.at(i)) && !LineBreak(text.at(i)))
            return false;
    return true;
}

bool loadsystem_detail::OnlyBlanksBefore(const QString &text, qsizetype pos)
{
    for (qsizetype i = pos - 1; i >= 0 && !LineBreak(text.at(i)); --i)
        if (!Blank(text.at(i)))
            return false;
    return true;
}

bool loadsystem_detail::OnlyBlanksAfter(const QString &text, qsizetype pos)
{
    for (qsizetype i = pos; i < text.size() && !LineBreak(text.at(i)); ++i)
        if (!Blank(text.at(i)))
            return false;
    return true;
}

QString loadsystem_detail::OggLines(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    for (const QString &line : SplitLines(text)) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        out += trimmed;
        out += QLatin1String("\r\n");
    }
    return out;
}

namespace {

// Calls f(start, end) for each line of text (CR, LF or CR LF ends) until it answers false.
template <typename F>
void ForEachLine(const QString &text, F &&f)
{
    const QChar *d = text.constData();
    const qsizetype size = text.size();
    for (qsizetype start = 0; start < size;) {
        qsizetype end = start;
        while (end < size && d[end] != QLatin1Char('\r') && d[end] != QLatin1Char('\n'))
            ++end;
        if (!f(start, end))
            return;
        start = end + 1;
        if (end + 1 < size && d[end] == QLatin1Char('\r') && d[end + 1] == QLatin1Char('\n'))
            ++start;
    }
}

} // namespace

QString loadsystem_detail::TidyLines(const QString &text, bool keepTabs, bool keepEmptyLines, int *firstLine)
{
    const QChar *d = text.constData();
    const auto kept = [&](qsizetype start, qsizetype end) {
        while (end > start && (d[end - 1] == QLatin1Char(' ') || (!keepTabs && d[end - 1] == QLatin1Char('\t'))))
            --end;
        return end;
    };
    const auto empty = [&](qsizetype start, qsizetype end) {
        for (qsizetype i = start; i < end; ++i)
            if (!d[i].isSpace())
                return false;
        return true;
    };
    // Where empty lines end blocks, one right before a line that begins with a time
    // ("00:05:00.") sits inside a block of chapter lines and goes all the same.
    const qsizetype size = text.size();
    const auto beforeTime = [&](qsizetype end) {
        qsizetype i = end;
        if (i < size && d[i] == QLatin1Char('\r'))
            ++i;
        if (i < size && d[i] == QLatin1Char('\n'))
            ++i;
        static const char shape[] = "00:00:00.";
        for (int k = 0; k < 9; ++k, ++i) {
            if (i >= size)
                return false;
            const bool digit = d[i] >= QLatin1Char('0') && d[i] <= QLatin1Char('9');
            if (shape[k] == '0' ? !digit : d[i] != QLatin1Char(shape[k]))
                return false;
        }
        return true;
    };
    const auto dropped = [&](qsizetype start, qsizetype end) {
        return empty(start, end) && (!keepEmptyLines || beforeTime(end));
    };
    // Most lists have none: one pass without copies finds out.
    int first = 0;
    int number = 0;
    ForEachLine(text, [&](qsizetype start, qsizetype end) {
        ++number;
        if (kept(start, end) != end || dropped(start, end))
            first = number;
        return first == 0;
    });
    if (firstLine)
        *firstLine = first;
    if (first == 0)
        return {};
    QString out;
    out.reserve(text.size());
    ForEachLine(text, [&](qsizetype start, qsizetype end) {
        if (dropped(start, end))
            return true;
        const bool blank = empty(start, end);
        if (!blank)
            out.append(d + start, kept(start, end) - start);
        out += QLatin1String("\r\n");
        return true;
    });
    return out;
}

TLoadError loadsystem_detail::RefuseUnlikeTidy(TSimpleChaps &list, const TSimpleChaps &tidy, int firstLine)
{
    const auto cut = [](const QString &s) {
        qsizetype end = s.size();
        while (end > 0 && (s.at(end - 1) == QLatin1Char(' ') || s.at(end - 1) == QLatin1Char('\t')))
            --end;
        return QStringView(s).left(end);
    };
    if (tidy.Count() > list.Count()) {
        list.ErrorText = OwnText(QStringLiteral("The chapter list holds %1 chapters, but read as it stands only %2: "
                                                "blanks or tabs at the end of a line or an empty line (the first in "
                                                "line %3) are in the way. The list is not loaded."))
                             .arg(tidy.Count())
                             .arg(list.Count())
                             .arg(firstLine);
        list.Clear();
        return leLoading;
    }
    if (tidy.Count() < list.Count())
        return leOK;
    for (int i = 0; i < list.Count(); ++i) {
        const TChapterData *a = list.GetChapter(i);
        const TChapterData *b = tidy.GetChapter(i);
        if (a->StartNs != b->StartNs || cut(a->Name1) != cut(b->Name1) || cut(a->Name2) != cut(b->Name2)) {
            list.ErrorText = OwnText(QStringLiteral("Read as it stands, the chapter list gives other times or names "
                                                    "than it holds: blanks or tabs at the end of a line or an empty "
                                                    "line (the first in line %1) are in the way. The list is not "
                                                    "loaded."))
                                 .arg(firstLine);
            list.Clear();
            return leLoading;
        }
    }
    return leOK;
}

// ---------------------------------------------------------------------------------------------
// Extension groups

static const QStringList &GroupList(TFileExtensionCheck group)
{
    static const QStringList chapter = {
        ".xspf", ".xml", ".webmv", ".webma", ".webm", ".txt", ".tsv", ".qpf", ".mpls",
        ".mp4", ".mkv", ".mks", ".mka", ".mk3d", ".m4v", ".m4a", ".m3u8", ".m3u",
        ".json", ".ini", ".ifo", ".dgi", ".cue", ".csv", ".chp", ".chf", ".chapters"};
    static const QStringList nameList = {".xml", ".txt"};
    static const QStringList playTime = {".xspf", ".mpls", ".mkv", ".mks", ".mka",
                                         ".mk3d", ".m3u8", ".m3u", ".dgi", ".chapters"};
    static const QStringList matroska = {".mkv", ".mks", ".mka", ".mk3d"};
    static const QStringList matroskaWebm = {".webmv", ".webma", ".webm", ".mkv", ".mks", ".mka", ".mk3d"};
    static const QStringList mkTags = {".xml", ".webmv", ".webma", ".webm", ".mkv", ".mks", ".mka", ".mk3d"};
    static const QStringList mtxSubs = {".usf", ".sup", ".ssa", ".srt", ".ogx", ".idx", ".ass"};
    static const QStringList none;
    switch (group) {
    case fecChapter: return chapter;
    case fecNameList: return nameList;
    case fecPlayTime: return playTime;
    case fecMatroska: return matroska;
    case fecMatroskaWebm: return matroskaWebm;
    case fecMkTags: return mkTags;
    case fecMTXSubs: return mtxSubs;
    }
    return none;
}

QStringList TLoadSystem::FileExtensions(TFileExtensionCheck group) { return GroupList(group); }

bool TLoadSystem::CheckFileExt(const QString &extension, TFileExtensionCheck group)
{
    if (extension.isEmpty())
        return false;
    return GroupList(group).contains(extension.toLower());
}

// ---------------------------------------------------------------------------------------------
// Line breaks

void TLoadSystem::NormalizeLineBreaks(QString &text)
{
    // CR CR LF (a CR LF text written once more in text mode) is one line end, as the peers
    // read it.
    if (text.contains(QLatin1String("\r\r\n")))
        text.replace(QLatin1String("\r\r\n"), QLatin1String("\r\n"));
    // A lone CR (old Mac editors) ends a line just as a lone LF does.
    const qsizetype n = text.size();
    const QChar *d = text.constData();
    auto lone = [&](qsizetype i) {
        const QChar c = d[i];
        if (c == QLatin1Char('\n'))
            return i == 0 || d[i - 1] != QLatin1Char('\r');
        if (c == QLatin1Char('\r'))
            return i + 1 >= n || d[i + 1] != QLatin1Char('\n');
        return false;
    };
    qsizetype count = 0;
    for (qsizetype i = 0; i < n; ++i)
        count += lone(i);
    if (count == 0)
        return;
    QString out;
    out.reserve(n + count);
    for (qsizetype i = 0; i < n; ++i) {
        if (lone(i))
            out += QLatin1String("\r\n");
        else
            out += d[i];
    }
    text = out;
}

// ---------------------------------------------------------------------------------------------
// XML and JSON stages

namespace {

enum class TXmlKind { Unknown, Chapters, FFprobe };

// The kind of XML that is no plain chapters file, told by one streamed pass that builds nothing:
// chapters by the root and its first edition (where the pass stops; a Chapters root without
// one at the end, for the chapters reader to say why it gives none), ffprobe's output by an
// ffprobe element and a chapters element beneath the root. A document of millions of padding
// elements took seconds and gigabytes only to be no chapters file. Counts as the shape check
// counts, and says what it would say, or where the file is not well-formed (as the document
// parser, which reads through the same reader, says it).
TXmlKind SniffXmlKind(TXmlInput &input, const QString &fileName, QString &errorText)
{
    const TXmlLimits limits;
    QXmlStreamReader xml;
    input.Feed(xml);
    xml.setNamespaceProcessing(false);
    int depth = 0;
    qint64 nodes = 0;
    bool chaptersRoot = false;
    bool ffprobe = false;
    bool chapters = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            nodes += xml.attributes().size();
            if (++depth > limits.Depth) {
                errorText = QStringLiteral("\"%1\": %2").arg(fileName, OwnText(QStringLiteral("Elements nested deeper than %1 levels (line %2)"))
                                                                        .arg(limits.Depth)
                                                                        .arg(xml.lineNumber()));
                return TXmlKind::Unknown;
            }
            const QStringView name = xml.qualifiedName();
            if (depth == 1) {
                chaptersRoot = name == QLatin1String("Chapters");
            } else if (depth == 2) {
                if (chaptersRoot && name == QLatin1String("EditionEntry"))
                    return TXmlKind::Chapters;
                chapters = chapters || name == QLatin1String("chapters");
            }
            ffprobe = ffprobe || name == QLatin1String("ffprobe");
            break;
        }
        case QXmlStreamReader::EndElement: --depth; continue;
        case QXmlStreamReader::Invalid: continue;
        case QXmlStreamReader::Characters:
            if (xml.isWhitespace())
                continue;
            break;
        default: break;
        }
        if (++nodes > limits.Nodes) {
            errorText = QStringLiteral("\"%1\": %2")
                            .arg(fileName, OwnText(QStringLiteral("More than %1 XML nodes (line %2)")).arg(limits.Nodes).arg(xml.lineNumber()));
            return TXmlKind::Unknown;
        }
    }
    if (xml.hasError()) {
        errorText = OwnText(QStringLiteral("\"%1\": %2 (line %3, column %4)"))
                        .arg(fileName, xml.errorString())
                        .arg(xml.lineNumber())
                        .arg(xml.columnNumber());
        return TXmlKind::Unknown;
    }
    // A Chapters root without an edition: the chapters reader says why it gives none.
    if (chaptersRoot)
        return TXmlKind::Chapters;
    return ffprobe && chapters ? TXmlKind::FFprobe : TXmlKind::Unknown;
}

} // namespace

TChapterFormat TLoadSystem::PeekXmlFormat(const QString &fileName, QDomDocument &document,
                                          QString *errorText, TMkChapters *chapters, QString *failure)
{
    document = QDomDocument();
    if (errorText)
        errorText->clear();
    if (failure)
        failure->clear();
    QByteArray bytes;
    QString error;
    if (!ReadFileBytes(fileName, bytes, error, MaxXmlFileBytes)) {
        if (errorText)
            *errorText = error;
        return cfUnknown;
    }
    TXmlInput input;
    if (!OpenXmlDeferred(std::move(bytes), input, error)) {
        if (errorText)
            *errorText = QStringLiteral("\"%1\": %2").arg(fileName, error);
        return cfUnknown;
    }
    // Chapters files as programs write them are told by one quick pass over what the gate let
    // through, which reads the chapters too when the caller takes them; no document is built.
    // It keeps the limits of the gate's markup pass, which runs only where it gives up.
    if (chapters && failure) {
        if (ReadPlainChaptersXml(input, *chapters, *failure, ChapterOptions))
            return cfMatroskaChapters_xml;
    } else if (IsPlainChaptersXml(input)) {
        return cfMatroskaChapters_xml;
    }
    if (!input.CheckMarkup(error)) {
        if (errorText)
            *errorText = QStringLiteral("\"%1\": %2").arg(fileName, error);
        return cfUnknown;
    }
    // Other chapters files are told by their root and its first edition, streamed: a document of
    // them cost several times the reading (and a document of millions of nodes gigabytes).
    QString refused;
    const TXmlKind kind = SniffXmlKind(input, fileName, refused);
    if (kind == TXmlKind::Chapters) {
        if (chapters && failure && !ReadChaptersXmlInput(input, fileName, *chapters, *failure, error, ChapterOptions)) {
            if (errorText)
                *errorText = error;
            return cfUnknown;
        }
        return cfMatroskaChapters_xml;
    }
    if (kind == TXmlKind::Unknown) {
        if (errorText)
            *errorText = refused;
        return cfUnknown;
    }
    // ffprobe's reader takes a document; the pass has checked its shape.
    QString message;
    int line = 0;
    int column = 0;
    if (!input.SetContent(document, &message, &line, &column)) {
        document = QDomDocument();
        if (errorText)
            *errorText = OwnText(QStringLiteral("\"%1\": %2 (line %3, column %4)")).arg(fileName, message).arg(line).arg(column);
        return cfUnknown;
    }
    return cfffprobe_xml;
}

TLoadError TLoadSystem::CheckFFprobeJson(TSimpleChaps &list, nlohmann::ordered_json &data)
{
    const QByteArray utf8 = list.Text.toUtf8();
    data = nlohmann::ordered_json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr,
                                         false);
    if (data.is_discarded() || !data.is_object())
        return leInvalidFormat;
    const auto chapters = data.find("chapters");
    if (chapters == data.end() || !chapters->is_array() || chapters->empty())
        return leInvalidFormat;
    const auto &first = chapters->front();
    if (!first.is_object() || !first.contains("time_base") || !first.contains("start"))
        return leInvalidFormat;
    list.Format = cfffprobe_json;
    return leOK;
}

// ---------------------------------------------------------------------------------------------
// Expression lists

namespace {

// Some expressions, run as written, either backtrack without end on crafted texts or give up
// inside the regex engine (which then reports "no match" and lets a later expression win).
// For the yes/no answer of detection each of them has an equivalent check built from short,
// anchored searches: same texts accepted, bounded work.
using TDetectCheck = std::function<bool(const QString &)>;

bool CheckMultiAvchd(const QString &text)
{
    LS_REGEX(head, "[\\d]{2,18}:[0-5][\\d]:[0-5][\\d](\\.[\\d]{1,3})?\\t \\t");
    LS_REGEX(tail, "\\t[\\d]{2,}:[0-5][\\d]:[0-5][\\d]");
    // The leftmost head ends first; a closing time after it is all that is missing.
    if (FindFrom(head, text, 0) < 0)
        return false;
    return FindFrom(tail, text, head.groupPos(0) + head.groupLen(0)) >= 0;
}

// The OGG expression run on the list as mkvmerge reads it (blanks around lines and empty lines
// left out).
bool CheckOgg(TRegEx &re, const QString &text)
{
    return re.exec(text) || re.exec(OggLines(text));
}

bool CheckSvcd(const QString &text)
{
    // "(.*? = time\r\n)+" holds wherever one line of that kind is.
    LS_REGEX(line, " = [\\d]{2,}:[0-5][\\d]:[0-5][\\d]:[\\d]{2}\\r\\n");
    return FindFrom(line, text, 0) >= 0;
}

bool CheckCueSheet(const QString &text)
{
    // FILE "..." and its type, right after it an AUDIO track, and after that an INDEX line
    // that starts its own line (leading blanks allowed). The first FILE gives the widest choice.
    // Blanks and tabs at the end of these lines are allowed: mkvmerge and cuebreakpoints read
    // such sheets whole.
    const qsizetype file = text.indexOf(QLatin1String("FILE \""));
    if (file < 0)
        return false;
    LS_REGEX(track, "\" (WAVE|FLAC|MP3|AIFF|BINARY|MOTOROLA)[ \\t]*\\r\\n[\\s]*TRACK [\\d]{2} AUDIO[ \\t]*\\r\\n");
    if (FindFrom(track, text, file + 6) < 0)
        return false;
    const qsizetype afterTrack = track.groupPos(0) + track.groupLen(0);
    LS_REGEX(index, "\\r\\n[\\s]*INDEX [\\d]{2} [\\d]{2,18}:[0-5][\\d]:[0-7][\\d][ \\t]*\\r\\n");
    return FindFrom(index, text, afterTrack - 2) >= 0;
}

bool CheckPremiere(const QString &text)
{
    static const QString header = PremiereHeader();
    LS_REGEX(tail, "\\s([\\d]{2}:?)+\\s");
    for (qsizetype at = text.indexOf(header); at >= 0; at = text.indexOf(header, at + 1)) {
        const qsizetype end = at + header.size();
        if (end < text.size() && QStringLiteral(" \t\n\r\f").contains(text.at(end)))
            return FindFrom(tail, text, end + 1) >= 0;
    }
    return false;
}

bool CheckEdius(const QString &text, bool version3)
{
    static const QString head3 = QStringLiteral("# EDIUS Marker list\r\n# Format Version 3\r\n# Created Date :");
    static const QString head2 = QStringLiteral("# EDIUS Marker list\r\n# Format Version 2\r\n# Created Date :");
    LS_REGEX(tail3, "\\r\\n#\\r\\n# No, Anchor, Position, Duration, Comment\\r\\n1,\"O[NF][F]?\",\"\\d\\d:[0-5]\\d:[0-5]\\d:\\d\\d\"");
    LS_REGEX(tail2, "\\r\\n#\\r\\n# No, Position, Duration, Comment\\r\\n1,\"\\d\\d:[0-5]\\d:[0-5]\\d:\\d\\d\"");
    const QString &head = version3 ? head3 : head2;
    const qsizetype at = text.indexOf(head);
    if (at < 0)
        return false;
    return FindFrom(version3 ? tail3 : tail2, text, at + head.size()) >= 0;
}

bool CheckHybridChapterQueue(const QString &text)
{
    LS_REGEX(head, " :\\*: [\\d]{2,}:[0-5][\\d]:[0-5][\\d](\\.[\\d]{1,3})? :\\*: ");
    if (FindFrom(head, text, 0) < 0)
        return false;
    return text.indexOf(QLatin1String(" :*: "), head.groupPos(0) + head.groupLen(0)) >= 0;
}

// The text without the blanks and tabs at its line ends and its empty lines, but with the one
// tab after the first line's "NonDrop"; a null string when that changes nothing.
QString ScenaristBdWithoutEmptyLastColumns(const QString &text)
{
    static const QString header = QStringLiteral("NonDrop");
    QString out;
    out.reserve(text.size() + 2);
    bool first = true;
    for (const QString &line : SplitLines(text)) {
        qsizetype end = line.size();
        while (end > 0 && (line.at(end - 1) == QLatin1Char(' ') || line.at(end - 1) == QLatin1Char('\t')))
            --end;
        if (end == 0)
            continue;
        const QStringView kept = QStringView(line).left(end);
        out += kept;
        if (first && kept.endsWith(header))
            out += QLatin1Char('\t');
        first = false;
        out += QLatin1String("\r\n");
    }
    return out == text ? QString() : out;
}

// "A(B)+" with nothing after the group matches wherever "A(B)" matches: the first repetition is
// all that decides. Run as written, such an expression walks every entry of the list and the
// engine gives up on lists of some ten thousand entries; cut to one repetition it reads only
// the head of the text. Other patterns come back unchanged.
QString OneRepetition(const QString &pattern)
{
    if (!pattern.endsWith(QLatin1String(")+")))
        return pattern;
    const qsizetype close = pattern.size() - 2;
    bool inClass = false;
    for (qsizetype i = 0; i < close; ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\\')) {
            if (++i == close)
                return pattern; // the ")" is escaped
        } else if (inClass) {
            if (c == QLatin1Char(']'))
                inClass = false;
        } else if (c == QLatin1Char('[')) {
            inClass = true;
            if (i + 1 < close && pattern.at(i + 1) == QLatin1Char('^'))
                ++i;
            if (i + 1 < close && pattern.at(i + 1) == QLatin1Char(']'))
                ++i;
        }
    }
    return inClass ? pattern : pattern.left(pattern.size() - 1);
}

struct TDetectRow {
    QString ext;
    TChapterFormat format = cfUnknown;
    QString pattern;
};

// The rows of the data file, in their order (read once).
const std::vector<TDetectRow> &DetectRows()
{
    static const std::vector<TDetectRow> rows = [] {
        std::vector<TDetectRow> out;
        QFile f(QStringLiteral(":/data/sources/detect_patterns.json"));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const QByteArray bytes = f.readAll();
        const auto doc = nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(),
                                                       nullptr, false);
        if (doc.is_discarded() || !doc.contains("rows"))
            return out;
        for (const auto &row : doc["rows"]) {
            if (!row.is_array() || row.size() != 3)
                continue;
            TDetectRow r;
            r.ext = QString::fromStdString(row[0].get<std::string>());
            bool ok = false;
            r.format = ChapterFormatFromName(QString::fromStdString(row[1].get<std::string>()), &ok);
            r.pattern = QString::fromStdString(row[2].get<std::string>());
            if (ok)
                out.push_back(r);
        }
        return out;
    }();
    return rows;
}

struct TDetectRule {
    QString ext;
    TChapterFormat format = cfUnknown;
    TRegEx re;
    TDetectCheck check; // replaces re where set
};

std::vector<TDetectRule> BuildRules()
{
    std::vector<TDetectRule> rules;
    for (const TDetectRow &row : DetectRows()) {
        TDetectRule rule;
        rule.ext = row.ext;
        rule.format = row.format;
        rule.re.setPattern(OneRepetition(row.pattern));
        switch (row.format) {
        case cfOGG_txt:
        case cfHybridOGG_chp: {
            auto re = std::make_shared<TRegEx>(OneRepetition(row.pattern));
            rule.check = [re](const QString &t) { return CheckOgg(*re, t); };
            break;
        }
        case cfmultiAVCHD_txt: rule.check = CheckMultiAvchd; break;
        case cfSVCD_txt: rule.check = CheckSvcd; break;
        case cfCueSheet_cue: rule.check = CheckCueSheet; break;
        case cfPremiere_csv: rule.check = CheckPremiere; break;
        case cfGrassValleyEdiusV3: rule.check = [](const QString &t) { return CheckEdius(t, true); }; break;
        case cfGrassValleyEdiusV2: rule.check = [](const QString &t) { return CheckEdius(t, false); }; break;
        case cfHybridChapterQueue_chp: rule.check = CheckHybridChapterQueue; break;
        default: break;
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}

// Compiled once per thread (TRegEx keeps match state).
std::vector<TDetectRule> &DetectRules()
{
    thread_local std::vector<TDetectRule> rules = BuildRules();
    return rules;
}

TLoadError DetectDgi(TSimpleChaps &list)
{
    LS_REGEX(head, "^DG(.*?)IndexFileNV[\\d]{2} DGIndexNV [\\d]{4}\\.?\\d?\\.?\\d?\\.?\\d{0,3} X[\\d]{2}");
    const QString &text = list.Text;
    if (!head.exec(text))
        return leInvalidFormat;
    if (!text.contains(QLatin1String("\n0:")) || !text.contains(QLatin1String("\nFPS ")))
        return leInvalidFormat;
    const QString type = head.group(1);
    if (type == QLatin1String("AVC"))
        list.Format = cfDGIndexAVC_dgi;
    else if (type == QLatin1String("MPG"))
        list.Format = cfDGIndexMPG_dgi;
    else if (type == QLatin1String("VC1"))
        list.Format = cfDGIndexVC1_dgi;
    else if (type == QLatin1String("HEVC"))
        list.Format = cfDGIndexHEVC_dgi;
    else
        return leInvalidFormat;
    return leOK;
}

} // namespace

QString DetectionText(const QString &extension, const QString &text, int pass)
{
    switch (pass) {
    case 0: return text;
    // Blanks at line ends and empty lines do not make a list another format: the reader then
    // reads it whole or names what is in the way.
    case 1: return TidyLines(text, extension == QLatin1String(".tsv"), false, nullptr);
    // Tabs at line ends are empty columns after the last one of a Scenarist BD table: they
    // hold nothing and move no column, and its expression takes them after every entry but
    // the first already (the reader never looks past the label). So they do not make the
    // table unknown either.
    case 2: return extension == QLatin1String(".tsv") ? ScenaristBdWithoutEmptyLastColumns(text) : QString();
    default: return QString();
    }
}

// The raw expressions of the data file, for tests that compare them with the bounded checks.
QList<QPair<TChapterFormat, QString>> DetectPatternsFor(const QString &extension)
{
    QList<QPair<TChapterFormat, QString>> out;
    for (const TDetectRow &row : DetectRows())
        if (row.ext == extension)
            out.append({row.format, row.pattern});
    return out;
}

TLoadError TLoadSystem::DetectChapterFormat(TSimpleChaps &list)
{
    return Guarded(list, [&]() -> TLoadError {
        NormalizeLineBreaks(list.Text);
        // The last line counts without its line end too.
        if (!list.Text.isEmpty() && !list.Text.endsWith(QLatin1Char('\n')))
            list.Text += QLatin1String("\r\n");
        if (list.Extension == QLatin1String(".dgi"))
            return DetectDgi(list);
        if (list.Text.size() > MaxDetectChars)
            throw std::runtime_error(OwnText(QStringLiteral("The text is too long for a chapter list: %1 "
                                                    "characters, at most %2 are read."))
                                         .arg(list.Text.size())
                                         .arg(MaxDetectChars)
                                         .toStdString());
        const auto detect = [&](const QString &text) {
            for (TDetectRule &rule : DetectRules()) {
                if (rule.ext != list.Extension)
                    continue;
                if (!rule.re.isValid())
                    throw std::runtime_error(rule.re.errorText().toStdString());
                const bool hit = rule.check ? rule.check(text) : rule.re.exec(text);
                if (hit) {
                    list.Format = rule.format;
                    return true;
                }
                // Unknown is not "no": a later expression must not win in its place.
                if (!rule.check && rule.re.gaveUp())
                    throw std::runtime_error(OwnText(QStringLiteral("The text could not be searched for a chapter "
                                                            "list of the kind %1: it is too long for the "
                                                            "search, or not valid text."))
                                                 .arg(ChapterFormatName(rule.format))
                                                 .toStdString());
            }
            return false;
        };
        for (int pass = 0; pass < DetectionPasses; ++pass) {
            const QString text = DetectionText(list.Extension, list.Text, pass);
            if ((pass == 0 || !text.isNull()) && detect(text))
                return leOK;
        }
        return leInvalidFormat;
    });
}

TLoadError TLoadSystem::ReadDetectedText(TSimpleChaps &list, const nlohmann::ordered_json *json)
{
    const auto read = [&](TSimpleChaps &l) -> TLoadError {
        switch (l.Format) {
        case cfOGG_txt:
        case cfHybridOGG_chp: return ReadOggChapters(l);
        case cfHybridChapterQueue_chp: return ReadHybridChapterQueue(l);
        case cfmultiAVCHD_txt: return ReadMultiAvchd(l);
        case cfSVCD_txt: return ReadSvcd(l);
        case cfBSPlayer_ini:
        case cfBSPlayer_chf: return ReadBSPlayer(l);
        case cfMediaInfo_txt: return ReadMediaInfo(l);
        case cfffprobe_json:
            if (!json)
                return leInvalidFormat;
            return ReadFFprobeJson(l, *json);
        case cfTimecodes_txt:
        case cfTsMuxerMeta_txt: return ReadTimecodes(l);
        case cfBeSplit_txt: return ReadBeSplit(l);
        case cfCueSheet_cue: return ReadCueSheet(l);
        case cfDGIndexAVC_dgi:
        case cfDGIndexMPG_dgi:
        case cfDGIndexVC1_dgi:
        case cfDGIndexHEVC_dgi: return ReadDGIndex(l, false, false);
        default: return IsFrameFormat(l.Format) ? leOK : leInvalidFormat;
        }
    };
    switch (list.Format) {
    // Read as mkvmerge reads them (OGG lists, cue sheets), or no line list.
    case cfOGG_txt:
    case cfHybridOGG_chp:
    case cfCueSheet_cue:
    case cfffprobe_json:
    case cfDGIndexAVC_dgi:
    case cfDGIndexMPG_dgi:
    case cfDGIndexVC1_dgi:
    case cfDGIndexHEVC_dgi: return read(list);
    default: return IsFrameFormat(list.Format) ? leOK : ReadWhole(list, read);
    }
}
