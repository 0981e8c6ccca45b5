// Structured chapter sources: ChapterGrabber files, VLC playlists with bookmarks, ffprobe output.
#include "sources/LoadSystem.h"

#include "base/TextFiles.h"
#include "base/Texts.h"
#include "base/XmlGuard.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/TimesEx.h"
#include "sources/LoadSystemPrivate.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <optional>
#include <limits>

using namespace loadsystem_detail;

namespace {

// False when the file is no XML document. A file that cannot be read, and nesting or size
// that no document should be built of, are refused with a message in errorText.
bool LoadXml(const QString &fileName, QDomDocument &document, QString &errorText)
{
    // Callers tell three outcomes apart: true is a parsed document, false with a message is a
    // refused file, and false with errorText still empty is a file that is no XML. GuardedXml
    // relies on that split, so a new failure path has to choose a side.
    QByteArray bytes;
    QString error;
    // The reader gets errorText itself, so its message goes out as written. The steps below write
    // to the local error, which is then prefixed with the file name.
    if (!ReadFileBytes(fileName, bytes, errorText, MaxXmlFileBytes))
        return false;
    TXmlInput input;
    // The shape is checked before a document is built, as building the tree is the costly step
    // that deep nesting or sheer size would hit. The bytes are moved into the input and are not to
    // be used after this.
    if (!OpenXml(std::move(bytes), input, error) || !CheckXmlShape(input, error)) {
        errorText = QStringLiteral("\"%1\": %2").arg(fileName, error);
        return false;
    }
    // The parser's own message and position are dropped: malformed XML counts as another kind of
    // file, not as a refusal, so errorText must stay untouched here.
    return input.SetContent(document, nullptr, nullptr, nullptr);
}

// Runs a reader of an XML list through Guarded with the list's file as a document; read is false
// when the file is no XML document. A refused file ends the reading with its message.
template <typename F>
TLoadError GuardedXml(TSimpleChaps &list, F &&body)
{
    // The document lives inside this lambda, so a body may use its nodes while it runs but must
    // copy out whatever the list keeps.
    return Guarded(list, [&] {
        QDomDocument doc;
        QString refused;
        const bool read = LoadXml(list.FileName, doc, refused);
        // The message is tested, not read: a file that is no XML still reaches the body, which
        // then answers with its own "not this format" result.
        if (!refused.isEmpty()) {
            list.ErrorText = refused;
            return leLoading;
        }
        return body(doc, read);
    });
}

QString NodeText(const QDomNode &node)
{
    // A DOM element has no node value of its own, so its text is gathered from its descendants;
    // text and CDATA nodes carry theirs directly.
    return node.isElement() ? node.toElement().text() : node.nodeValue();
}

// Whole seconds (no point) or decimal seconds.
qint64 SecondsTextToNs(const QString &text)
{
    // "3723" becomes 3723000000000 ns through the integer path below. Text that is no number, the
    // empty text included, yields 0 and not an error, which suits a duration but would hide a bad
    // chapter time; bookmarks use BookmarkSecondsNs for that reason.
    if (text.contains(QLatin1Char('.')))
        return TimeTextToNs(text, tfFloatPoint);
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    qint64 ns = 0;
    // The largest whole number of seconds that fits is 9223372036; one more overflows 64 bits.
    if (!ok || qMulOverflow(seconds, qint64(1000000000), &ns))
        return 0;
    return ns;
}

// A bookmark's seconds, whole or with a fraction after a point: none when negative, past the
// range of a time or no such number.
std::optional<qint64> BookmarkSecondsNs(const QString &text)
{
    // The expression has no place for a sign, so "-5" is none, and so are "" and "5.", as a point
    // needs digits after it. Eighteen digits stay below the 64-bit limit, which leaves the
    // multiplication by 1e9 as the step that can overflow.
    LS_REGEX(re, "^([\\d]{1,18})(\\.([\\d]{1,18}))?$");
    if (!re.exec(text))
        return std::nullopt;
    qint64 ns = 0;
    if (__builtin_mul_overflow(re.group(1).toLongLong(), qint64(1000000000), &ns))
        return std::nullopt;
    // Whole seconds and fraction are converted apart and then added: "90.5" gives 90000000000 +
    // 500000000 = 90500000000 ns. The whole part thus never passes through a floating-point
    // number.
    const qint64 fraction = re.group(3).isEmpty() ? 0 : TimeTextToNs(QStringLiteral("0.") + re.group(3), tfFloatPoint);
    if (__builtin_add_overflow(ns, fraction, &ns))
        return std::nullopt;
    return ns;
}

// num x (value / den) x 1e9, cut toward zero; false when it does not fit.
bool TimeBaseToNs(qint64 num, qint64 den, qint64 value, qint64 &ns)
{
    // With the time base 1/1000 and the value 90500 this is 1 x 90.5 x 1e9 = 90500000000 ns. A
    // double holds whole numbers exactly up to 2^53, so times beyond about 104 days may be
    // rounded. AddProbeChapters turns away a zero den beforehand.
    const double v = double(num) * (double(value) / double(den)) * 1e9;
    // The constant is 2^63 as a double, the first value that does not fit; casting it would be
    // undefined. The test on the absolute value refuses -2^63 too, so any result can be negated
    // without overflow, as AddProbeChapters does for its shift.
    if (!std::isfinite(v) || std::fabs(v) >= 9.2233720368547758e18)
        return false;
    ns = static_cast<qint64>(std::trunc(v));
    return true;
}

// A chapter as ffprobe states it, before any conversion. The XML and the JSON reader fill it, and
// AddProbeChapters alone turns it into nanoseconds, so both forms share the same range checks and
// messages.
struct TProbeChapter {
    QString timeBase;
    // Start and end count units of timeBase, not a fixed unit: 90500 is 90.5 seconds with
    // "1/1000".
    qint64 start = 0;
    qint64 end = 0;
    QString name;
    bool inRange = true; // start and end read as whole numbers of 64 bits
    int line = 0;        // of the chapter element in ffprobe's XML; 0 in its JSON
};

// The shared part of both ffprobe forms.
TLoadError AddProbeChapters(TSimpleChaps &list, const QList<TProbeChapter> &chapters)
{
    // Stays 0 unless the first chapter starts before zero; it is then the amount by which that
    // start was raised, and later chapters move by the same amount.
    qint64 shift = 0;
    qint64 lastEnd = 0;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const TProbeChapter &pc = chapters.at(i);
        const qsizetype slash = pc.timeBase.indexOf(QLatin1Char('/'));
        bool okNum = false, okDen = false;
        qint64 num = (slash < 0 ? pc.timeBase : pc.timeBase.left(slash)).toLongLong(&okNum);
        // "1/1000" gives num 1 and den 1000. A time base without a slash, or with an unreadable
        // part after it, ends up with den 0 and is refused below.
        qint64 den = slash < 0 ? 0 : pc.timeBase.mid(slash + 1).toLongLong(&okDen);
        if (!okNum)
            num = 0;
        if (!okDen)
            den = 0;
        if (den == 0) {
            list.ErrorText = OwnText(QStringLiteral("Chapter %1 has the time base \"%2\" without a usable denominator."))
                                 .arg(i + 1)
                                 .arg(pc.timeBase);
            return leLoading;
        }
        qint64 start = 0, end = 0;
        // The shift of a negative first start can push a later time past the 64-bit range.
        bool inRange = pc.inRange && TimeBaseToNs(num, den, pc.start, start) && TimeBaseToNs(num, den, pc.end, end);
        // Each earlier pass has added a chapter or returned, so an empty list means the first
        // chapter. A first start of -500000000 ns sets the shift to 500000000 and starts the
        // chapter at 0; a later one at 59500000000 then starts at 60000000000.
        if (inRange && list.Count() == 0 && start < 0) {
            shift = -start;
            start = 0;
        } else if (inRange && shift > 0) {
            // The sum is written back to start even when it overflows, so start must not be used
            // once inRange is false.
            inRange = !qAddOverflow(start, shift, &start);
        }
        if (inRange && shift > 0 && i != chapters.size() - 1)
            inRange = !qAddOverflow(end, shift, &end);
        // A later chapter that still starts before 0 has no time a chapter can hold.
        inRange = inRange && start >= 0;
        if (!inRange) {
            list.ErrorText = pc.line > 0 ? OwnText(QStringLiteral("Chapter %1 (line %2) has a time out of range.")).arg(i + 1).arg(pc.line)
                                         : OwnText(QStringLiteral("Chapter %1 has a time out of range.")).arg(i + 1);
            // Chapters added before the bad one are dropped, so a refusal in the middle leaves no
            // partly filled list.
            list.Clear();
            return leLoading;
        }
        TChapterData *c = NewChapter(list);
        c->Name1 = pc.name;
        c->StartNs = start;
        c->EndNs = end;
        lastEnd = end;
    }
    // The duration is the end of the last chapter in file order, not the greatest end. Without
    // chapters it is 0, and ListAnswer decides what an empty list means.
    list.DurationNs = lastEnd;
    list.DurationText = NsToTimeText(lastEnd, tfHHMMSSNS);
    return ListAnswer(list);
}

} // namespace

QString TLoadSystem::NineDigitTimeText(const QString &time)
{
    // Brings a time to the form with nine fraction digits that tfHHMMSSNS is used with: "00:01:30"
    // becomes "00:01:30.000000000" and "00:01:30.5" becomes "00:01:30.500000000".
    const qsizetype point = time.indexOf(QLatin1Char('.'));
    if (point < 0)
        return time + QStringLiteral(".000000000");
    QString fraction = time.mid(point + 1);
    // Zeros are added on the right because these are decimal places. The last argument cuts
    // anything past nine digits, without rounding: ".1234567891" becomes ".123456789".
    fraction = fraction.leftJustified(9, QLatin1Char('0'), true);
    return time.left(point + 1) + fraction;
}

TLoadError TLoadSystem::ReadChapterGrabber(TSimpleChaps &list, bool noFps, bool noDuration)
{
    return GuardedXml(list, [&](const QDomDocument &doc, bool read) {
        // These look-ups come before the test of read on purpose of order alone: a document that
        // failed to parse has a null root, and look-ups on null elements give null elements.
        const QDomElement root = doc.documentElement();
        const QDomElement source = root.firstChildElement(QStringLiteral("source"));
        const QDomElement chapters = root.firstChildElement(QStringLiteral("chapters"));
        // The tag chapterInfo may stand anywhere in the document, while title, source and chapters
        // must be direct children of the root. One chapter element is enough, even one without a
        // time.
        if (!read || doc.elementsByTagName(QStringLiteral("chapterInfo")).isEmpty()
            || root.firstChildElement(QStringLiteral("title")).isNull() || source.isNull() || chapters.isNull()
            || chapters.firstChildElement(QStringLiteral("chapter")).isNull()) {
            list.Format = cfUnknown;
            return leInvalidFormat;
        }
        // The number is derived from the padded text, so the two duration fields agree.
        if (!noDuration) {
            list.DurationText = NineDigitTimeText(source.firstChildElement(QStringLiteral("duration")).text());
            list.DurationNs = TimeTextToNs(list.DurationText, tfHHMMSSNS);
        }
        if (!noFps) {
            list.FpsText = source.firstChildElement(QStringLiteral("fps")).text();
            list.Fps = FPSTextToFloat(list.FpsText, fpsPoint);
        }
        // Setting either flag asks for the header values alone: the other value has been read by
        // now, and the chapters are left out.
        if (noFps || noDuration)
            return leOK;
        list.Language = root.attribute(QStringLiteral("xml:lang"));
        for (QDomElement ch = chapters.firstChildElement(QStringLiteral("chapter")); !ch.isNull();
             ch = ch.nextSiblingElement(QStringLiteral("chapter"))) {
            // A chapter without a time is passed over and does not end the reading, so the list
            // can still be empty when ListAnswer sees it.
            if (!ch.hasAttribute(QStringLiteral("time")))
                continue;
            TChapterData *c = NewChapter(list);
            c->TimeText = NineDigitTimeText(ch.attribute(QStringLiteral("time")));
            c->StartNs = TimeTextToNs(c->TimeText, tfHHMMSSNS);
            c->Name1 = ch.attribute(QStringLiteral("name"));
        }
        return ListAnswer(list);
    });
}

TLoadError TLoadSystem::ReadVlcXspf(TSimpleChaps &list, bool noChapters)
{
    return GuardedXml(list, [&](const QDomDocument &doc, bool read) {
        const QDomElement root = doc.documentElement();
        // The first track alone is read; further tracks of the playlist are not looked at. A
        // missing element anywhere along this chain makes extension null, which the test below
        // catches.
        const QDomElement track =
            root.firstChildElement(QStringLiteral("trackList")).firstChildElement(QStringLiteral("track"));
        const QDomElement extension = track.firstChildElement(QStringLiteral("extension"));
        if (!read || doc.elementsByTagName(QStringLiteral("playlist")).isEmpty()
            || !root.hasAttribute(QStringLiteral("xmlns")) || extension.isNull()) {
            list.Format = cfUnknown;
            return leInvalidFormat;
        }
        const QDomElement duration = track.firstChildElement(QStringLiteral("duration"));
        if (!duration.isNull()) {
            bool ok = false;
            // The duration is in milliseconds: 90500 becomes 90500000000 ns.
            const qint64 ms = duration.text().trimmed().toLongLong(&ok);
            qint64 ns = 0;
            // A failed multiplication may leave a wrapped value in ns, hence the reset. A bad
            // duration becomes 0 and does not cost the chapters; a missing element leaves the
            // list's duration as it was.
            if (!ok || qMulOverflow(ms, qint64(1000000), &ns))
                ns = 0;
            list.DurationNs = ns;
            list.DurationText = NsToTimeText(ns, tfHHMMSSNS);
        }
        if (noChapters)
            return leOK;
        // The bookmarks are taken from the last child of the extension, whatever its kind, which
        // is why NodeText handles elements and other nodes alike.
        const QDomNode last = extension.lastChild();
        if (last.isNull())
            return leNoContent;
        return ReadVlcBookmarkText(NodeText(last), list);
    });
}

TLoadError TLoadSystem::ReadVlcM3u8(TSimpleChaps &list, bool noChapters)
{
    return Guarded(list, [&] {
        QString error;
        LoadTextFile(list.Text, list.FileName, error);
        if (!error.isEmpty()) {
            list.ErrorText = error;
            return leLoading;
        }
        // CR CR LF is one line end, as in every list.
        NormalizeLineBreaks(list.Text);
        const QStringList lines = SplitLines(list.Text);
        // This keeps the index size() - 2 used below from going negative.
        if (lines.size() < 2) {
            list.ErrorText = OwnText(QStringLiteral("The playlist \"%1\" has fewer than two lines.")).arg(list.FileName);
            return leLoading;
        }
        // The size is tested again inside because the same check also runs on the tidied text,
        // which can have fewer lines than the file.
        const auto isBookmarkList = [](const QStringList &l) {
            return l.size() >= 2 && l.first() == QLatin1String("#EXTM3U")
                   && l.at(l.size() - 2).startsWith(QLatin1String("#EXTVLCOPT:bookmarks={name="));
        };
        const QString &bookmarks = lines.at(lines.size() - 2);
        if (!isBookmarkList(lines)) {
            // One that is a bookmark list but for blanks at line ends or empty lines is named so,
            // not taken for another kind of file.
            int firstLine = 0;
            // The tidied copy serves the message alone: even when it passes the check, nothing is
            // loaded from it and list.Text is not replaced.
            const QString tidy = TidyLines(list.Text, false, false, &firstLine);
            if (!tidy.isNull() && isBookmarkList(SplitLines(tidy))) {
                list.ErrorText = OwnText(QStringLiteral("The playlist \"%1\" is no VLC bookmark list as it stands: "
                                                        "blanks or tabs at the end of a line or an empty line (the "
                                                        "first in line %2) are in the way. It is not loaded."))
                                     .arg(list.FileName)
                                     .arg(firstLine);
                return leLoading;
            }
            list.Format = cfUnknown;
            return leInvalidFormat;
        }
        // A list that passed has at least three lines, since one line cannot be both the head and
        // the bookmarks. With exactly three, this is the bookmark line itself, and no duration is
        // set.
        const QString &info = lines.at(1);
        if (info.startsWith(QLatin1String("#EXTINF:"))) {
            const qsizetype comma = info.indexOf(QLatin1Char(','));
            // Eight is the length of "#EXTINF:". In "#EXTINF:3723,Film" the comma is at 12, so
            // four characters, "3723", are taken. Without a comma the index is -1 and the text
            // stays empty, which gives a duration of 0.
            const QString seconds = comma < 8 ? QString() : info.mid(8, comma - 8);
            list.DurationNs = SecondsTextToNs(seconds);
            list.DurationText = NsToTimeText(list.DurationNs, tfHHMMSSNS);
        }
        if (noChapters)
            return leOK;
        return ReadVlcBookmarkText(bookmarks, list);
    });
}

TLoadError TLoadSystem::ReadVlcBookmarkText(const QString &text, TSimpleChaps &list)
{
    // Every "{name=(.*?)(,bytes=.*?)?,time=(.*?)}", found without the nested lazy search: the
    // name ends at the first ",bytes=" before the first usable ",time=", or at that ",time=";
    // a ",time=" is usable when a "}" follows it somewhere.
    return Guarded(list, [&] {
        // Traced on "{name=Intro,bytes=1234,time=90.5}": the name ends at ",bytes=" and is
        // "Intro", the value runs to the brace and is "90.5", and the chapter starts at
        // 90500000000 ns.
        const QString open = QStringLiteral("{name=");
        const QString bytes = QStringLiteral(",bytes=");
        const QString time = QStringLiteral(",time=");
        // Found once, so the question whether a brace follows a given ",time=" is a comparison and
        // not another search for each bookmark.
        const qsizetype lastBrace = text.lastIndexOf(QLatin1Char('}'));
        qsizetype from = 0;
        for (;;) {
            const qsizetype start = text.indexOf(open, from);
            if (start < 0)
                break;
            const qsizetype nameStart = start + open.size();
            const qsizetype timeAt = text.indexOf(time, nameStart);
            if (timeAt < 0 || lastBrace < timeAt + time.size())
                break; // no later "{name=" can do better
            const qsizetype bytesAt = text.indexOf(bytes, nameStart);
            // The ",bytes=" found may belong to a later bookmark, so it ends the name only when it
            // comes before this bookmark's ",time=".
            const qsizetype nameEnd = (bytesAt >= 0 && bytesAt < timeAt) ? bytesAt : timeAt;
            const qsizetype valueStart = timeAt + time.size();
            // The test against lastBrace guarantees that this search succeeds; otherwise the
            // length below would be wrong and from would jump back.
            const qsizetype close = text.indexOf(QLatin1Char('}'), valueStart);
            TChapterData *c = NewChapter(list);
            c->Name1 = text.mid(nameStart, nameEnd - nameStart);
            // The time text keeps the seconds as the playlist writes them, not the clock form that
            // other readers store.
            c->TimeText = text.mid(valueStart, close - valueStart);
            const std::optional<qint64> seconds = BookmarkSecondsNs(c->TimeText);
            if (!seconds)
                throw std::runtime_error(OwnText(QStringLiteral("The bookmark \"%1\" has the time \"%2\", which is "
                                                                "negative, out of range or no number of seconds; the "
                                                                "list is not loaded."))
                                             .arg(c->Name1.left(200), c->TimeText.left(60))
                                             .toStdString());
            c->StartNs = *seconds;
            from = close + 1;
        }
        return ListAnswer(list);
    });
}

TLoadError TLoadSystem::ReadFFprobeXml(TSimpleChaps &list, const QDomDocument &document)
{
    return Guarded(list, [&] {
        QList<TProbeChapter> chapters;
        // Without a chapters element the parent is null, the loop does not run, and
        // AddProbeChapters gets an empty list.
        const QDomElement parent = document.documentElement().firstChildElement(QStringLiteral("chapters"));
        for (QDomElement ch = parent.firstChildElement(QStringLiteral("chapter")); !ch.isNull();
             ch = ch.nextSiblingElement(QStringLiteral("chapter"))) {
            if (!ch.hasAttribute(QStringLiteral("time_base")) || !ch.hasAttribute(QStringLiteral("start"))
                || !ch.hasAttribute(QStringLiteral("end"))) {
                // Earlier chapters have all been appended, so the size plus one is this chapter's
                // number, counted from 1.
                list.ErrorText = OwnText(QStringLiteral("Chapter %1 lacks its time base, start or end.")).arg(chapters.size() + 1);
                return leLoading;
            }
            TProbeChapter pc;
            pc.timeBase = ch.attribute(QStringLiteral("time_base"));
            bool startRead = false, endRead = false;
            pc.start = ch.attribute(QStringLiteral("start")).toLongLong(&startRead);
            pc.end = ch.attribute(QStringLiteral("end")).toLongLong(&endRead);
            // An attribute that is present but no 64-bit number is not refused here: the flag
            // carries it to AddProbeChapters, whose message names the chapter and its line.
            pc.inRange = startRead && endRead;
            pc.line = ch.lineNumber();
            const QDomElement tag = ch.firstChildElement(QStringLiteral("tag"));
            if (tag.attribute(QStringLiteral("key")) == QLatin1String("title"))
                pc.name = tag.attribute(QStringLiteral("value"));
            chapters.append(pc);
        }
        return AddProbeChapters(list, chapters);
    });
}

TLoadError TLoadSystem::ReadFFprobeJson(TSimpleChaps &list, const nlohmann::ordered_json &data)
{
    return Guarded(list, [&] {
        QList<TProbeChapter> chapters;
        // Data that is no object, or has no chapters array, is not an error at this point; it
        // leads to an empty list.
        const auto found = data.is_object() ? data.find("chapters") : data.end();
        if (found != data.end() && found->is_array()) {
            for (const auto &ch : *found) {
                // The order matters: operator[] on a constant object requires that the key exists,
                // so contains must come first. A start such as 1.5 or "0" in quotes fails the
                // integer test and is reported as lacking.
                const bool complete = ch.is_object() && ch.contains("time_base") && ch["time_base"].is_string()
                    && ch.contains("start") && ch["start"].is_number_integer() && ch.contains("end")
                    && ch["end"].is_number_integer();
                if (!complete) {
                    list.ErrorText =
                        OwnText(QStringLiteral("Chapter %1 lacks its time base, start or end.")).arg(chapters.size() + 1);
                    return leLoading;
                }
                TProbeChapter pc;
                pc.timeBase = QString::fromStdString(ch["time_base"].get<std::string>());
                // Past the 64-bit range the number is unsigned and would wrap.
                const auto fits = [](const nlohmann::ordered_json &n) {
                    // The parser stores non-negative numbers as unsigned, so ordinary times pass
                    // through the comparison too. 9223372036854775808 is one past the limit and
                    // would turn into the lowest negative number.
                    return !n.is_number_unsigned() || n.get<quint64>() <= quint64(std::numeric_limits<qint64>::max());
                };
                pc.inRange = fits(ch["start"]) && fits(ch["end"]);
                // These conversions run even for a number that does not fit; AddProbeChapters
                // looks at inRange before it uses them.
                pc.start = ch["start"].get<qint64>();
                pc.end = ch["end"].get<qint64>();
                const auto tags = ch.find("tags");
                if (tags != ch.end() && tags->is_object()) {
                    const auto title = tags->find("title");
                    if (title != tags->end() && title->is_string())
                        pc.name = QString::fromStdString(title->get<std::string>());
                }
                chapters.append(pc);
            }
        }
        return AddProbeChapters(list, chapters);
    });
}

TLoadError TLoadSystem::ReadMatroskaXmlAsFlat(const QString &fileName, bool append, QString &errorText,
                                              std::unique_ptr<QDomDocument> document,
                                              const TParsedChaptersSource &parsed, bool mp4)
{
    // An empty errorText is the sign of success after LoadChaptersXml, so a message left from an
    // earlier call would make a good file fail.
    errorText.clear();
    try {
        TMkChapters tree;
        // A caller that supplies a parser for the chapters replaces the XML path altogether, and
        // document is then not used. Otherwise document is moved into the loader and is null
        // afterwards.
        if (parsed) {
            if (!parsed(tree, errorText)) {
                if (errorText.isEmpty())
                    errorText = OwnText(QStringLiteral("The chapters of \"%1\" could not be read.")).arg(fileName);
                return leLoading;
            }
        } else {
            LoadChaptersXml(tree, errorText, fileName, false, std::move(document), true, ChapterOptions);
            if (!errorText.isEmpty())
                return leLoading;
        }
        const int editions = tree.Count();
        int first = 0, last = editions - 1;
        // A reload narrows the range to the one edition at ReloadEditionIndex; MP4 chapters go
        // through in full even then.
        if (ReloadMode && !mp4) {
            first = last = ReloadEditionIndex;
        }
        const QString suffix = QFileInfo(fileName).suffix();
        int handed = 0;
        // The bounds also cover a reload index that no longer exists: with two editions, index 3
        // or -1 gives no pass at all, and the answer is leNoContent.
        for (int i = std::max(first, 0); i <= last && i < editions; ++i) {
            const TEditionEntry *edition = tree.Editions.At(i);
            if (!edition || edition->Atoms.IsEmpty())
                continue;
            // A fresh list for each edition. The converter takes it over, while the tabs get a
            // reference that is valid only until this pass ends, so they must copy what they keep.
            auto list = std::make_unique<TSimpleChaps>();
            ExportToSimpleChaps(*edition, *list, UseHiddenChaps, UseDisabledChaps, UseNestedChaps);
            // An edition whose chapters are all left out (hidden, disabled) is no list either.
            if (list->Count() == 0)
                continue;
            ++handed;
            list->Extension = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
            list->FileName = fileName;
            if (mp4) {
                list->Format = cfAppleFile;
            } else if (editions > 1 || TargetEditor == mvConverter) {
                list->Title = QStringLiteral("%1. %2").arg(i + 1).arg(LangComponentText(193));
            }
            // The position in the file's tree, so skipped editions count: if edition 0 is empty,
            // the first list handed on has index 1.
            list->EditionIndex = i;
            switch (TargetEditor) {
            case mvOGG:
                if (FlatChapsTargets.FillOGGTab)
                    FlatChapsTargets.FillOGGTab(*list, append);
                break;
            case mvAVCHD:
                if (FlatChapsTargets.FillAVCHDTab)
                    FlatChapsTargets.FillAVCHDTab(*list, append);
                break;
            case mvConverter:
                // The list is moved from here and must not be touched afterwards in this pass.
                if (FlatChapsTargets.ConverterLoad)
                    FlatChapsTargets.ConverterLoad(std::move(list), i == 0, i == editions - 1);
                break;
            default:
                break;
            }
        }
        // Chapters that give no list are no loaded file.
        return handed > 0 ? leOK : leNoContent;
    } catch (const std::exception &e) {
        // The readers here build their exception texts with toStdString, which is UTF-8, so this
        // is the matching way back.
        errorText = QString::fromUtf8(e.what());
    } catch (...) {
        errorText = OwnText(QStringLiteral("Unknown error while reading the chapters."));
    }
    // Reached from the two handlers alone, as each path through the try block returns.
    return leLoading;
}
