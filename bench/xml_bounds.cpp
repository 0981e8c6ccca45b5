// Files that cost the readers far more than their size, each read by the route a user takes
// (the window's open route for chapters, the tags editor's for tags) beside mkvmerge on the same
// file in the same run: millions of empty elements behind an instruction, defaults of attribute
// lists given to thousands of elements, a chapter name of 100 MB, a single CDATA section among
// 20,000 chapters (and the same file without it), millions of empty elements in a tags file
// behind the document type mkvextract writes; a chapters file declared ISO-8859-1 beside the
// same file in UTF-8, whose memory the readers' decoding in blocks keeps alike. Then texts at
// the limit of one text as the gate counts it (blanks between two chapters, a name of
// references, a comment whose delimiters cross it, an attribute value, refused; a name of four-
// byte characters half the limit and one, read), a UTF-16 document hidden behind UTF-16 with
// an element of 50,000 attributes, refused for its U+0000; and elements in bulk where mkvmerge
// refuses them (unknown ones beneath Chapters) or takes them (empty editions); millions of padding
// elements in a Chapters root without an edition and in an edition without a chapter (said by
// the quick pass alone), and in a tags file whose end tag is wrong (said by the stream, no
// document built to say it), with mkvmerge's CPU time beside them.
#include "BenchChild.h"
#include "BenchSmoke.h"
#include "base/XmlGuard.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"
#include "sources/LoadSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sys/resource.h>
#include <map>
#include <memory>

namespace {

enum TForm
{
    kEmptyElements,
    kChapterDefaults,
    kTagDefaults,
    kLongName,
    kCdata,
    kPlain,
    kTagsEmptyElements,
    kLatin1,
    kUtf8,
    kLongBlanks,
    kLongReferences,
    kLongComment,
    kLongAttribute,
    kFourByteName,
    kHiddenUtf16,
    kUnknownElements,
    kEmptyEditions,
    kPaddingNoEdition,
    kTagsPaddingBroken,
    kPaddingNoChapter,
};

QTemporaryDir *g_dir = nullptr;
QString g_video; // a second of video for mkvmerge's tags

QByteArray Chapter(int i, const QByteArray &name)
{
    return "<ChapterAtom><ChapterUID>" + QByteArray::number(1000000 + i) + "</ChapterUID><ChapterTimeStart>"
           + QByteArray::number(i / 3600).rightJustified(2, '0') + ":" + QByteArray::number(i / 60 % 60).rightJustified(2, '0')
           + ":" + QByteArray::number(i % 60).rightJustified(2, '0')
           + ".000000000</ChapterTimeStart><ChapterDisplay><ChapterString>" + name
           + "</ChapterString><ChapterLanguage>eng</ChapterLanguage></ChapterDisplay></ChapterAtom>\n";
}

QByteArray AttributeList(const char *element)
{
    QByteArray list = QByteArray("<!ATTLIST ") + element;
    for (int i = 0; i < MaxXmlAttributes; ++i)
        list += " a" + QByteArray::number(i) + " CDATA 'v'";
    return list + ">";
}

// n: elements, chapters, simple tags or characters, by form.
QByteArray Make(TForm form, qint64 n)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const QByteArray padding = " " + QByteArray(90, 'x'); // the defaults stay within the file's size
    QByteArray x;
    switch (form) {
    case kEmptyElements:
        return head + "<?pi?>\n<Chapters><EditionEntry>" + Chapter(1, "x") + QByteArray("<a/>").repeated(n)
               + "</EditionEntry></Chapters>\n";
    case kChapterDefaults:
        x = head + "<!DOCTYPE Chapters [" + AttributeList("ChapterString") + "]>\n<Chapters><EditionEntry>\n";
        for (int i = 0; i < n; ++i)
            x += Chapter(i, "Chapter " + QByteArray::number(i) + padding);
        return x + "</EditionEntry></Chapters>\n";
    case kTagDefaults:
        x = head + "<!DOCTYPE Tags [" + AttributeList("Simple")
            + "]>\n<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>\n";
        for (int i = 0; i < n; ++i)
            x += "<Simple><Name>NAME_" + QByteArray::number(i) + "</Name><String>Value " + QByteArray::number(i)
                 + QByteArray(160, 'y') + "</String><TagLanguage>eng</TagLanguage></Simple>\n";
        return x + "</Tag></Tags>\n";
    case kLongName:
        return head + "<Chapters><EditionEntry>" + Chapter(1, QByteArray(n, 'n')) + Chapter(2, "two")
               + "</EditionEntry></Chapters>\n";
    case kCdata:
    case kPlain:
        x = head + "<Chapters><EditionEntry>\n";
        for (int i = 0; i < n; ++i)
            x += Chapter(i, "Chapter " + QByteArray::number(i) + (form == kCdata && i == 0 ? "<![CDATA[ & more]]>" : ""));
        return x + "</EditionEntry></Chapters>\n";
    case kLatin1:
    case kUtf8:
        x = QByteArray("<?xml version=\"1.0\" encoding=\"") + (form == kLatin1 ? "ISO-8859-1" : "UTF-8")
            + "\"?>\n<Chapters><EditionEntry>\n";
        for (int i = 0; i < n; ++i)
            x += Chapter(i, (form == kLatin1 ? QByteArray("Cha\xEEne ") : QByteArray("Cha\xC3\xAEne ")) + QByteArray::number(i));
        return x + "</EditionEntry></Chapters>\n";
    case kTagsEmptyElements:
        return head + "<!DOCTYPE Tags SYSTEM \"matroskatags.dtd\">\n<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue>"
               "</Targets><Simple><Name>A</Name><String>b</String></Simple>"
               + QByteArray("<a/>").repeated(n) + "</Tag></Tags>\n";
    case kLongBlanks:
        return head + "<Chapters><EditionEntry>" + Chapter(1, "one").chopped(1) + QByteArray(n, ' ') + Chapter(2, "two")
               + "</EditionEntry></Chapters>\n";
    case kLongReferences:
        return head + "<Chapters><EditionEntry>" + Chapter(1, QByteArray("&amp;").repeated(n)) + Chapter(2, "two")
               + "</EditionEntry></Chapters>\n";
    case kLongComment:
        return head + "<Chapters><EditionEntry>" + Chapter(1, "one").chopped(1) + "<!--" + QByteArray(n, 'c') + "-->"
               + Chapter(2, "two") + "</EditionEntry></Chapters>\n";
    case kLongAttribute:
        return head + "<Chapters><EditionEntry>"
               + Chapter(1, "one").replace("<ChapterString>", "<EBMLVoid note=\"" + QByteArray(n, 'v') + "\"/><ChapterString>")
               + Chapter(2, "two") + "</EditionEntry></Chapters>\n";
    case kFourByteName:
        return head + "<Chapters><EditionEntry>" + Chapter(1, QByteArray("\xF0\x9F\x98\x80").repeated(n))
               + Chapter(2, "two") + "</EditionEntry></Chapters>\n";
    case kHiddenUtf16: {
        QByteArray attributes;
        for (qint64 i = 0; i < n; ++i)
            attributes += " a" + QByteArray::number(i) + "=\"\"";
        const QByteArray document = head + "<Chapters><EditionEntry>\n" + Chapter(1, "one").replace("<ChapterAtom>", "<ChapterAtom" + attributes + ">")
                                    + Chapter(2, "two") + "</EditionEntry></Chapters>\n";
        // The document's bytes in UTF-16, each a character of a UTF-16 file.
        const QByteArray inner = QStringEncoder(QStringConverter::Utf16LE)(QString::fromLatin1(document));
        return QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)(QString::fromLatin1(inner));
    }
    case kUnknownElements:
        return head + "<Chapters>" + QByteArray("<Foo/>").repeated(n) + "<EditionEntry>" + Chapter(1, "x")
               + "</EditionEntry></Chapters>\n";
    case kEmptyEditions:
        return head + "<Chapters>" + QByteArray("<EditionEntry/>").repeated(n) + "</Chapters>\n";
    case kPaddingNoEdition:
        return head + "<Chapters>" + QByteArray("<EBMLVoid/>").repeated(n) + "</Chapters>\n";
    case kPaddingNoChapter:
        return head + "<Chapters><EditionEntry>" + QByteArray("<EBMLVoid/>").repeated(n) + "</EditionEntry></Chapters>\n";
    case kTagsPaddingBroken:
        return head + "<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets><Simple><Name>A</Name>"
                      "<String>b</String></Simple>" + QByteArray("<EBMLVoid/>").repeated(n) + "</Tag></Tagz>\n";
    }
    return {};
}

bool IsTags(TForm form) { return form == kTagDefaults || form == kTagsEmptyElements || form == kTagsPaddingBroken; }

// Whether the route refuses the file: by the limits, not by its size, or for an element mkvmerge
// refuses where it stands.
bool Refused(TForm form, qint64 n)
{
    switch (form) {
    case kChapterDefaults:
    case kTagDefaults: return n * MaxXmlAttributes > MaxXmlDefaults;
    case kLongName:
    case kLongBlanks:
    case kLongAttribute:
    case kFourByteName: return n > MaxXmlTextLength;
    case kLongReferences: return 5 * n > MaxXmlTextLength;
    case kLongComment: return n + 7 > MaxXmlTextLength;
    case kEmptyElements:
    case kTagsEmptyElements:
    case kHiddenUtf16:
    case kUnknownElements:
    case kEmptyEditions: // mkvmerge refuses an edition without chapters
    case kPaddingNoEdition:
    case kPaddingNoChapter:
    case kTagsPaddingBroken: return true;
    default: return false;
    }
}

// The file of a benchmark (argument 0: the form, 1: n), made once.
const QString &FileOf(const benchmark::State &state)
{
    static std::map<std::pair<int, qint64>, QString> made;
    const std::pair<int, qint64> key{int(state.range(0)), state.range(1)};
    QString &path = made[key];
    if (path.isEmpty()) {
        path = g_dir->filePath(QStringLiteral("f%1_%2.xml").arg(key.first).arg(key.second));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(Make(TForm(key.first), key.second)) < 0)
            path.clear();
    }
    return path;
}

// As the window opens a chapters file (the peek reads it, the editor takes it) and the tags
// editor a tags file. The error text, empty when read.
QString ReadByRoute(TForm form, const QString &path)
{
    QString error;
    if (IsTags(form)) {
        TMkTags tags;
        LoadTagsXml(&tags, error, path, false);
        return error;
    }
    TLoadSystem loader;
    auto document = std::make_unique<QDomDocument>();
    TMkChapters read;
    QString failure;
    if (loader.PeekXmlFormat(path, *document, &error, &read, &failure) != cfMatroskaChapters_xml)
        return error.isEmpty() ? QStringLiteral("no chapters") : error;
    TMkChapters tree;
    if (document->isNull())
        LoadReadChaptersXml(tree, error, read, failure, false);
    else
        LoadChaptersXml(tree, error, path, false, std::move(document));
    return error;
}

void BM_Route(benchmark::State &state)
{
    const auto form = TForm(state.range(0));
    const QString &path = FileOf(state);
    const bool refused = Refused(form, state.range(1));
    for (auto _ : state) {
        const QString error = ReadByRoute(form, path);
        if (qEnvironmentVariableIsSet("MORVANE_BENCH_SHOW"))
            std::fprintf(stderr, "%s\n", qPrintable(error.left(300)));
        if (error.isEmpty() == refused) {
            state.SkipWithError(refused ? "not refused" : error.toStdString().c_str());
            break;
        }
    }
    state.counters["bytes"] = double(QFile(path).size());
    state.counters["refused"] = refused;
}

// The same route in a process of its own, for the most memory it takes ("peak_rss_mb").
void BM_RouteInChild(benchmark::State &state)
{
    const auto form = TForm(state.range(0));
    benchchild::Measure(state, "route", {QString::number(form), FileOf(state), QString::number(state.range(1))});
    state.counters["bytes"] = double(QFile(FileOf(state)).size());
}

qint64 ChildrenCpuNs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000000LL
        + (qint64(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) * 1000LL;
}

// mkvmerge on the same file: the chapters alone, the tags as global tags of a second of video.
// It refuses some of them (exit code 2); any end of its own counts. Its CPU time (user and
// system) in "cpu_ms", its most memory in "peak_rss_mb" where GNU time is installed.
void BM_Mkvmerge(benchmark::State &state)
{
    const auto form = TForm(state.range(0));
    const QString &path = FileOf(state);
    QStringList args = IsTags(form) ? QStringList{"-q", "-o", "/dev/null", "--global-tags", path, g_video}
                                    : QStringList{"-q", "-o", "/dev/null", "--chapters", path};
    QString program = QStringLiteral("mkvmerge");
    const QString time = QStringLiteral("/usr/bin/time");
    const QString peakFile = g_dir->filePath(QStringLiteral("mkvmerge_peak.txt"));
    if (QFile::exists(time)) {
        args = QStringList{"-f", "%M", "-o", peakFile, program} + args;
        program = time;
    }
    double cpuMs = 0;
    for (auto _ : state) {
        const qint64 cpu = ChildrenCpuNs();
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit) {
            state.SkipWithError("mkvmerge did not end");
            break;
        }
        cpuMs += double(ChildrenCpuNs() - cpu) / 1e6;
        state.counters["exit_code"] = p.exitCode();
        if (QFile f(peakFile); program == time && f.open(QIODevice::ReadOnly))
            state.counters["peak_rss_mb"] = f.readAll().trimmed().split('\n').last().toDouble() / 1024;
    }
    if (state.iterations() > 0)
        state.counters["cpu_ms"] = cpuMs / double(state.iterations());
    state.counters["bytes"] = double(QFile(path).size());
}

void Rows(benchmark::internal::Benchmark *b)
{
    b->Args({kEmptyElements, benchsmoke::Size(7900000)});
    b->Args({kChapterDefaults, benchsmoke::Size(4000, 10)});
    b->Args({kChapterDefaults, benchsmoke::Size(30000, 10)});
    b->Args({kTagDefaults, benchsmoke::Size(19000, 10)});
    b->Args({kLongName, benchsmoke::Size(100000000)});
    b->Args({kCdata, benchsmoke::Size(20000, 100)});
    b->Args({kPlain, benchsmoke::Size(20000, 100)});
    b->Args({kTagsEmptyElements, benchsmoke::Size(7900000)});
    b->Args({kLatin1, benchsmoke::Size(50000, 100)});
    b->Args({kUtf8, benchsmoke::Size(50000, 100)});
    b->Args({kLongBlanks, benchsmoke::Size(MaxXmlTextLength + 1, 100)});
    b->Args({kLongReferences, benchsmoke::Size(MaxXmlTextLength / 4, 100)});
    b->Args({kLongComment, benchsmoke::Size(MaxXmlTextLength - 6, 100)});
    b->Args({kLongAttribute, benchsmoke::Size(17 * 1024 * 1024, 100)});
    b->Args({kFourByteName, benchsmoke::Size(MaxXmlTextLength / 2 + 1, 100)});
    b->Args({kHiddenUtf16, benchsmoke::Size(50000, 10)});
    b->Args({kUnknownElements, benchsmoke::Size(100000)});
    b->Args({kUnknownElements, benchsmoke::Size(1000000)});
    b->Args({kEmptyEditions, benchsmoke::Size(100000)});
    b->Args({kPaddingNoEdition, benchsmoke::Size(4000000)});
    b->Args({kTagsPaddingBroken, benchsmoke::Size(4000000)});
    b->Args({kTagsPaddingBroken, benchsmoke::Size(7900000)});
    b->Args({kPaddingNoChapter, benchsmoke::Size(4000000)});
}

void MemoryRows(benchmark::internal::Benchmark *b)
{
    b->Args({kLatin1, benchsmoke::Size(50000, 100)});
    b->Args({kUtf8, benchsmoke::Size(50000, 100)});
    b->Args({kPaddingNoEdition, benchsmoke::Size(4000000)});
    b->Args({kPaddingNoChapter, benchsmoke::Size(4000000)});
    b->Args({kTagsPaddingBroken, benchsmoke::Size(4000000)});
    b->Args({kTagsPaddingBroken, benchsmoke::Size(7900000)});
}

} // namespace

BENCHMARK(BM_Route)->Apply(Rows)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteInChild)->Apply(MemoryRows)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mkvmerge)->Apply(Rows)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchchild::Register("route", [](const QStringList &args, benchchild::TTimer &) {
        // Done when it answers as the row wants: read, or refused.
        return args.size() == 3
            && ReadByRoute(TForm(args[0].toInt()), args[1]).isEmpty() != Refused(TForm(args[0].toInt()), args[2].toLongLong());
    });
    if (int rc = 0; benchchild::IsChild(argc, argv, &rc))
        return rc;
    for (const char *tool : {"ffmpeg", "mkvmerge"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            std::fprintf(stderr, "needs ffmpeg and mkvmerge\n");
            return 1;
        }
    }
    QTemporaryDir dir(QDir::tempPath() + "/morvane_bench_xml_XXXXXX");
    if (!dir.isValid())
        return 1;
    g_dir = &dir;
    g_video = dir.filePath(QStringLiteral("video.mkv"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1",
                                            "-c:v", "ffv1", g_video});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "could not make the video\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
