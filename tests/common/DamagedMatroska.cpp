/*
 * Builds small Matroska files for tests, either sound or with one chosen fault in their chapters
 * or tags. ffmpeg makes a tiny video once per directory, and mkvmerge adds chapters and tags from
 * XML texts. The damage is then done to the finished bytes, except for deep nesting, which goes
 * into the XML before muxing. A small element reader finds the places to patch, and each patch
 * keeps the other elements at their offsets, so that only the intended fault remains. Every
 * builder returns the path of its file, or an empty string after adding a test failure.
 */
#include "common/DamagedMatroska.h"

#include "common/TestSupport.h"
#include "base/XmlGuard.h"

#include <QByteArray>
#include <QFile>

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace damagedmkv {

// "Two" must stay unique here and in the tags below: RefusedContent searches the muxed file for
// that string and gives up unless it finds exactly one.
const char *const OneTwoChapters = R"(<?xml version="1.0"?>
<Chapters><EditionEntry>
<ChapterAtom><ChapterTimeStart>00:00:00.000</ChapterTimeStart><ChapterDisplay><ChapterString>One</ChapterString></ChapterDisplay></ChapterAtom>
<ChapterAtom><ChapterTimeStart>00:00:01.000</ChapterTimeStart><ChapterDisplay><ChapterString>Two</ChapterString></ChapterDisplay></ChapterAtom>
</EditionEntry></Chapters>
)";

const char *const OneTwoTags = R"(<?xml version="1.0"?>
<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>
<Simple><Name>TITLE</Name><String>One</String></Simple>
<Simple><Name>COMMENT</Name><String>Two</String></Simple>
</Tag></Tags>
)";

namespace {

// Element IDs with their length marker bits left in, which is how ReadEl assembles them and how
// they stand in the file.
constexpr quint32 kSegment = 0x18538067, kSeekHead = 0x114D9B74, kSeek = 0x4DBB, kSeekID = 0x53AB,
                  kSeekPosition = 0x53AC, kChapters = 0x1043A770, kTags = 0x1254C367, kVoid = 0xEC;

// One element's header, as offsets into the bytes it was read from. It holds no data, so it stays
// right only while nothing in front of it changes length.
struct TEl
{
    quint32 Id = 0;
    qint64 Pos = 0;
    int IdLen = 0;
    int SizeLen = 0;
    qint64 Size = 0;
    qint64 Data() const { return Pos + IdLen + SizeLen; }
    // May lie beyond the end of the bytes, since ReadEl checks that the header fits but not the
    // content.
    qint64 End() const { return Data() + Size; }
};

// The number of leading zero bits plus one gives the length of an ID or size field: 0x1A is
// 00011010 in binary, so 4 bytes. A zero byte has no marker and gives 0, which callers treat as
// unreadable.
int MarkerLength(uchar b)
{
    for (int i = 0; i < 8; ++i)
        if (b & (0x80 >> i))
            return i + 1;
    return 0;
}

std::optional<TEl> ReadEl(const QByteArray &d, qint64 pos)
{
    if (pos >= d.size())
        return std::nullopt;
    TEl e;
    e.Pos = pos;
    e.IdLen = MarkerLength(uchar(d[pos]));
    // IDs have at most four bytes, and at least one byte must follow for the size field read next.
    if (e.IdLen == 0 || e.IdLen > 4 || pos + e.IdLen >= d.size())
        return std::nullopt;
    for (int i = 0; i < e.IdLen; ++i)
        e.Id = (e.Id << 8) | uchar(d[pos + i]);
    const qint64 s = pos + e.IdLen;
    e.SizeLen = MarkerLength(uchar(d[s]));
    if (e.SizeLen == 0 || s + e.SizeLen > d.size())
        return std::nullopt;
    // Unlike the ID, the size loses its marker bit: 0x83 has length 1, so the mask 0x7F leaves 3.
    // At length 8 the mask is 0 and the value comes from the other seven bytes, so it fits a
    // qint64.
    quint64 v = uchar(d[s]) & (0xFFu >> e.SizeLen);
    for (int i = 1; i < e.SizeLen; ++i)
        v = (v << 8) | uchar(d[s + i]);
    e.Size = qint64(v);
    return e;
}

// Lists the elements that follow one another from `from` on, without descending into them. An
// unreadable header ends the list quietly, and what was found before it is returned. Each header
// takes at least two bytes, so the walk moves forward.
std::vector<TEl> Children(const QByteArray &d, qint64 from, qint64 end)
{
    std::vector<TEl> out;
    for (qint64 pos = from; pos < end;) {
        const auto e = ReadEl(d, pos);
        if (!e)
            break;
        out.push_back(*e);
        pos = e->End();
    }
    return out;
}

// A size field of n bytes holding value.
QByteArray SizeField(quint64 value, int n)
{
    QByteArray b(n, '\0');
    for (int i = n - 1; i >= 0; --i, value >>= 8)
        b[i] = char(value & 0xFF);
    // The marker shares the first byte with the value, so value must stay below 2^(7n). With n = 8
    // a size of 5 becomes 01 00 00 00 00 00 00 05.
    b[0] = char(uchar(b[0]) | (0x80 >> (n - 1)));
    return b;
}

QByteArray BigEndian(quint64 value, int n)
{
    QByteArray b(n, '\0');
    for (int i = n - 1; i >= 0; --i, value >>= 8)
        b[i] = char(value & 0xFF);
    return b;
}

// A Void element of exactly total bytes, header included; total must be at least 2.
QByteArray Void(qint64 total)
{
    // One byte could hold 127 only as 0xFF, which is reserved for an unknown size, so the field
    // grows to two bytes there. A total of 128 gives 1 + 1 + 126 bytes, and 129 gives 1 + 2 + 126.
    // Two bytes suffice up to a total of 16385.
    const int sizeLen = total - 2 <= 126 ? 1 : 2;
    return QByteArray(1, char(kVoid)) + SizeField(quint64(total - 1 - sizeLen), sizeLen)
           + QByteArray(int(total - 1 - sizeLen), '\0');
}

// The tiny video the damaged files are made from; empty (and a failure added) without ffmpeg
// or mkvmerge.
QString TinyVideo(const QString &dir)
{
    // A tiny video keeps every position within the two bytes mkvmerge gives a SeekPosition.
    const QString video = dir + QStringLiteral("/tiny.mkv");
    // The video is made only when missing, so files built in the same directory share it.
    if (!QFile::exists(video)
        && testsupport::runTool(QStringLiteral("ffmpeg"),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                                 QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("testsrc=size=64x48:rate=5:duration=2"), QStringLiteral("-c:v"),
                                 QStringLiteral("ffv1"), video})
               != 0) {
        ADD_FAILURE() << "needs ffmpeg";
        return {};
    }
    if (testsupport::findTool(QStringLiteral("mkvmerge")).isEmpty()) {
        ADD_FAILURE() << "needs mkvmerge";
        return {};
    }
    return video;
}

// mkvmerge's file of the video with the chapters and tags XML texts given (none when empty).
QString Muxed(const QString &dir, const QString &name, const QByteArray &chapters, const QByteArray &tags)
{
    const QString video = TinyVideo(dir);
    if (video.isEmpty())
        return {};
    const QString target = dir + QStringLiteral("/") + name;
    QStringList args{QStringLiteral("-q"), QStringLiteral("-o"), target};
    if (!chapters.isEmpty()) {
        const QString xml = target + QStringLiteral(".chapters.xml");
        testsupport::writeFile(xml, chapters);
        args << QStringLiteral("--chapters") << xml;
    }
    if (!tags.isEmpty()) {
        const QString xml = target + QStringLiteral(".tags.xml");
        testsupport::writeFile(xml, tags);
        args << QStringLiteral("--global-tags") << xml;
    }
    // These options keep the video's own tags and mkvmerge's statistics out, leaving just the tags
    // passed in.
    args << QStringLiteral("--no-global-tags") << QStringLiteral("--no-track-tags")
         << QStringLiteral("--disable-track-statistics-tags") << video;
    QByteArray out;
    // mkvmerge exits with 1 for mere warnings, when the file is still written; 2 is an error.
    if (testsupport::runTool(QStringLiteral("mkvmerge"), args, &out) > 1) {
        ADD_FAILURE() << "mkvmerge: " << out.toStdString();
        return {};
    }
    return target;
}

} // namespace

QString SoundContent(const QString &dir, const QString &name)
{
    return Muxed(dir, name, OneTwoChapters, OneTwoTags);
}

// Deep nesting needs no patching, as mkvmerge writes it from the XML. Otherwise the length of one
// string is falsified in the muxed file.
QString RefusedContent(const QString &dir, const QString &name, TDamaged which, TRefused how)
{
    const bool tags = which == TDamaged::Tags;
    QByteArray xml = tags ? OneTwoTags : OneTwoChapters;
    if (how == TRefused::DeepNesting) {
        // The third entry is the first level; MaxChapterNesting + 1 levels in all.
        const int levels = MaxChapterNesting + 1;
        const QByteArray open = tags ? QByteArray("<Simple><Name>DEEP</Name><String>x</String>")
                                     : QByteArray("<ChapterAtom><ChapterTimeStart>00:00:01.500</ChapterTimeStart>"
                                                  "<ChapterDisplay><ChapterString>Deep</ChapterString></ChapterDisplay>");
        const QByteArray close = tags ? QByteArray("</Simple>") : QByteArray("</ChapterAtom>");
        const QByteArray end = tags ? QByteArray("</Tag>") : QByteArray("</EditionEntry>");
        // All opening parts come first and all closing ones after, so each entry lies inside the
        // one before it. They go in before the last closing tag, behind the entries One and Two.
        xml.insert(xml.lastIndexOf(end), open.repeated(levels) + close.repeated(levels));
    }
    const QString file = tags ? Muxed(dir, name, OneTwoChapters, xml) : Muxed(dir, name, xml, {});
    if (file.isEmpty() || how == TRefused::DeepNesting)
        return file;
    // ChapString (0x85) or TagString (0x4487) "Two" with a one-byte size.
    const QByteArray string = tags ? QByteArray("\x44\x87\x83Two", 6) : QByteArray("\x85\x83Two", 5);
    QByteArray d = testsupport::readFile(file);
    const qsizetype at = d.indexOf(string);
    // With no match or a second one, the patch could hit the wrong bytes, so the test fails
    // instead.
    if (at < 0 || d.indexOf(string, at + 1) >= 0) {
        ADD_FAILURE() << "no single string \"Two\" in the mkvmerge file";
        return {};
    }
    // The size byte stands just before the three letters: index 2 of the 6 tag bytes, index 1 of
    // the 5 chapter bytes. It changes from 0x83 to 0xBC, claiming 60 bytes where the text has 3,
    // while the file keeps its length.
    d[at + string.size() - 4] = char(0x80 | 60);
    if (!testsupport::writeFile(file, d)) {
        ADD_FAILURE() << "cannot write " << file.toStdString();
        return {};
    }
    return file;
}

// Rewrites the chapters or tags element with an 8-byte size field that declares declaredSize, or
// the true size when that is 0. The content stays as it was, and the SeekHead is pointed at the
// new place. cutBytes are taken off the end of the file last.
QString ElementWithSize(const QString &dir, const QString &name, TDamaged which, TPlace place, qint64 declaredSize,
                        int cutBytes)
{
    const quint32 damaged = which == TDamaged::Tags ? kTags : kChapters;
    const char *const elementName = which == TDamaged::Tags ? "Tags" : "Chapters";
    const QString video = TinyVideo(dir);
    if (video.isEmpty())
        return {};
    const QString xml = dir + QStringLiteral("/one_two.xml");
    const QString source = dir + QStringLiteral("/") + name + QStringLiteral(".source.mkv");
    testsupport::writeFile(xml, OneTwoChapters);
    QStringList args{QStringLiteral("-q"), QStringLiteral("-o"), source, QStringLiteral("--chapters"), xml};
    if (which == TDamaged::Tags) {
        const QString tags = dir + QStringLiteral("/one_two_tags.xml");
        testsupport::writeFile(tags, OneTwoTags);
        args << QStringLiteral("--global-tags") << tags;
    }
    args << QStringLiteral("--no-global-tags") << QStringLiteral("--no-track-tags") << video;
    QByteArray out;
    if (testsupport::runTool(QStringLiteral("mkvmerge"), args, &out) > 1) {
        ADD_FAILURE() << "mkvmerge: " << out.toStdString();
        return {};
    }
    QByteArray d = testsupport::readFile(source);
    const auto head = ReadEl(d, 0);
    const auto seg = head ? ReadEl(d, head->End()) : std::nullopt;
    if (!seg || seg->Id != kSegment) {
        ADD_FAILURE() << "no Segment in the mkvmerge file";
        return {};
    }
    // The Segment's own size may reach past the bytes at hand, so the walk is bounded by both.
    const std::vector<TEl> top = Children(d, seg->Data(), qMin<qint64>(seg->End(), d.size()));
    int ci = -1;
    std::optional<TEl> seekPosition;
    for (int i = 0; i < int(top.size()); ++i) {
        if (top[size_t(i)].Id == damaged)
            ci = i;
        if (top[size_t(i)].Id != kSeekHead || seekPosition)
            continue;
        for (const TEl &seek : Children(d, top[size_t(i)].Data(), top[size_t(i)].End())) {
            if (seek.Id != kSeek)
                continue;
            std::optional<TEl> id, position;
            for (const TEl &c : Children(d, seek.Data(), seek.End())) {
                if (c.Id == kSeekID)
                    id = c;
                else if (c.Id == kSeekPosition)
                    position = c;
            }
            // A SeekID holds the ID of the element it points to as raw bytes; both IDs handled
            // here are four bytes long.
            if (id && position && d.mid(id->Data(), id->Size) == BigEndian(damaged, 4))
                seekPosition = position;
        }
    }
    // Index 0 is refused too, because the in-place route needs an element in front.
    if (ci < 1 || !seekPosition) {
        ADD_FAILURE() << "no " << elementName << " element with a SeekHead entry in the mkvmerge file";
        return {};
    }
    const TEl ch = top[size_t(ci)];
    const QByteArray element = BigEndian(damaged, 4) + SizeField(quint64(declaredSize ? declaredSize : ch.Size), 8)
                               + d.mid(ch.Data(), ch.Size);
    qint64 newPos = 0;
    if (place == TPlace::InPlace) {
        // The Void in front gives the bytes the longer size field needs.
        const TEl prev = top[size_t(ci - 1)];
        // The bytes by which the size field grows. From 2 bytes to 8 it is 6, so a Void of 100
        // content bytes shrinks to 94 and everything behind the element stays where it was.
        const int k = 8 - ch.SizeLen;
        if (prev.Id != kVoid || prev.Size < k) {
            ADD_FAILURE() << "no Void in front of the " << elementName << " element";
            return {};
        }
        const QByteArray shrunk = QByteArray(1, char(kVoid)) + SizeField(quint64(prev.Size - k), prev.SizeLen)
                                  + QByteArray(int(prev.Size - k), '\0');
        newPos = prev.Pos + shrunk.size();
        d.replace(int(prev.Pos), int(ch.End() - prev.Pos), shrunk + element);
    } else {
        // A Void of the same length fills the old place, so no other element moves.
        d.replace(int(ch.Pos), int(ch.End() - ch.Pos), Void(ch.End() - ch.Pos));
        newPos = d.size();
        d.append(element);
        // The Segment grows by the bytes really appended, not by the declared size, and its size
        // field keeps its width so that its content does not shift.
        d.replace(int(seg->Pos + seg->IdLen), seg->SizeLen, SizeField(quint64(seg->Size + element.size()), seg->SizeLen));
    }
    // A SeekPosition counts from the start of the Segment's content, not from the start of the
    // file.
    const quint64 relative = quint64(newPos - seg->Data());
    // The entry is overwritten in its old width: two bytes hold up to 65535. Shifting a 64-bit
    // value by 64 is undefined, hence the test for fewer than 8 bytes first.
    if (seekPosition->Size < 8 && relative >> (8 * seekPosition->Size) != 0) {
        ADD_FAILURE() << "the SeekHead entry cannot hold the new position";
        return {};
    }
    d.replace(int(seekPosition->Data()), int(seekPosition->Size),
              BigEndian(relative, int(seekPosition->Size)));
    // Cutting comes after all sizes are written, so they still describe the uncut file.
    d.chop(cutBytes);
    const QString target = dir + QStringLiteral("/") + name;
    if (!testsupport::writeFile(target, d)) {
        ADD_FAILURE() << "cannot write " << target.toStdString();
        return {};
    }
    return target;
}

} // namespace damagedmkv
