// Loading and saving a chapters XML file of 10,000 chapters (one or two displays each, some
// nested), 1,000 and 100,000 to show the growth, and the first load and save in a new process;
// loading tags XML of 1,000 to 100,000 simple tags.
#include "BenchChild.h"
#include "BenchSmoke.h"
#include "base/XmlGuard.h"
#include "langtags/LanguageTags.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTagsXml.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <functional>
#include <map>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

// rich: a comment and a second display with a legacy language and country per chapter;
// otherwise one display as mkvextract writes it. chapters: a multiple of ten.
QString MakeXml(bool rich, int chapters)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<!-- <!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\"> -->\n"
                                 "<Chapters>\n  <EditionEntry>\n"
                                 "    <EditionUID>123456789</EditionUID>\n");
    // Every tenth chapter holds the next nine as nested chapters.
    for (int i = 0; i < chapters; ++i) {
        const bool parent = i % 10 == 0;
        if (rich)
            xml += QStringLiteral("    <!--note %1-->\n").arg(i);
        xml += QStringLiteral(
                   "    <ChapterAtom>\n"
                   "      <ChapterUID>%2</ChapterUID>\n"
                   "      <ChapterTimeStart>%3</ChapterTimeStart>\n"
                   "      <ChapterTimeEnd>%4</ChapterTimeEnd>\n"
                   "      <ChapterFlagHidden>0</ChapterFlagHidden>\n"
                   "      <ChapterFlagEnabled>1</ChapterFlagEnabled>\n"
                   "      <ChapterDisplay>\n"
                   "        <ChapterString>Chapter %1</ChapterString>\n"
                   "        <ChapterLanguage>eng</ChapterLanguage>\n"
                   "        <ChapLanguageIETF>en</ChapLanguageIETF>\n"
                   "      </ChapterDisplay>\n")
                   .arg(i)
                   .arg(1000000000ULL + quint64(i))
                   .arg(NsToTimeText(qint64(i) * 1000000000LL), NsToTimeText(qint64(i + 1) * 1000000000LL));
        if (rich)
            xml += QStringLiteral("      <ChapterDisplay>\n"
                                  "        <ChapterString>Kapitel %1</ChapterString>\n"
                                  "        <ChapterLanguage>ger</ChapterLanguage>\n"
                                  "        <ChapterCountry>de</ChapterCountry>\n"
                                  "      </ChapterDisplay>\n")
                       .arg(i);
        if (!parent)
            xml += QStringLiteral("    </ChapterAtom>\n");
        if (i % 10 == 9)
            xml += QStringLiteral("    </ChapterAtom>\n");
    }
    xml += QStringLiteral("  </EditionEntry>\n</Chapters>\n");
    return xml;
}

struct TFixture
{
    QTemporaryDir dir;
    QString input;
    QString output;
    TFixture(bool rich, int chapters)
    {
        input = dir.filePath(QStringLiteral("in.xml"));
        output = dir.filePath(QStringLiteral("out.xml"));
        QFile f(input);
        if (f.open(QIODevice::WriteOnly))
            f.write(MakeXml(rich, chapters).toUtf8());
    }
};

// Argument 0 of the benchmarks: plain or rich; argument 1: the number of chapters.
TFixture &Fixture(const benchmark::State &state)
{
    static std::map<std::pair<bool, int>, std::unique_ptr<TFixture>> made;
    const std::pair<bool, int> key{state.range(0) != 0, state.range(1)};
    auto &f = made[key];
    if (!f)
        f = std::make_unique<TFixture>(key.first, key.second);
    return *f;
}

void BM_LoadChaptersXml(benchmark::State &state)
{
    TFixture &fx = Fixture(state);
    int count = 0;
    for (auto _ : state) {
        TMkChapters tree;
        QString error;
        LoadChaptersXml(tree, error, fx.input, false);
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
        int editions = 0;
        tree.CountEditionsAndChapters(editions, count, true);
    }
    state.counters["chapters"] = count;
    state.counters["bytes"] = double(QFile(fx.input).size());
}
// Argument 0: one display per chapter; 1: comments and a second display with legacy codes.
BENCHMARK(BM_LoadChaptersXml)
    ->Args({0, benchsmoke::Size(1000, 100)})->Args({0, benchsmoke::Size(10000, 100)})->Args({1, benchsmoke::Size(10000, 100)})->Args({0, benchsmoke::Size(100000, 100)})
    ->Unit(benchmark::kMillisecond);

// The platform's XML stream reader alone over the same file: the floor of any load.
void BM_XmlTokensOnly(benchmark::State &state)
{
    TFixture &fx = Fixture(state);
    QFile f(fx.input);
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    for (auto _ : state) {
        QXmlStreamReader xml(bytes);
        int elements = 0;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement)
                ++elements;
        benchmark::DoNotOptimize(elements);
    }
}
BENCHMARK(BM_XmlTokensOnly)
    ->Args({0, benchsmoke::Size(1000, 100)})->Args({0, benchsmoke::Size(10000, 100)})->Args({1, benchsmoke::Size(10000, 100)})->Args({0, benchsmoke::Size(100000, 100)})
    ->Unit(benchmark::kMillisecond);

// The gate alone over the same file (the encoding settled, the bytes checked for UTF-8 and the
// characters XML forbids, the markup pass that counts attributes, expansion, nodes and texts):
// the share of every load that comes before the readers.
void BM_XmlGateOnly(benchmark::State &state)
{
    TFixture &fx = Fixture(state);
    QFile f(fx.input);
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    for (auto _ : state) {
        TXmlInput input;
        QString error;
        if (!OpenXml(bytes, input, error))
            state.SkipWithError(error.toStdString().c_str());
        benchmark::DoNotOptimize(input.Utf8().data());
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_XmlGateOnly)
    ->Args({0, benchsmoke::Size(1000, 100)})->Args({0, benchsmoke::Size(10000, 100)})->Args({1, benchsmoke::Size(10000, 100)})->Args({0, benchsmoke::Size(100000, 100)})
    ->Unit(benchmark::kMillisecond);

void BM_SaveChaptersXml(benchmark::State &state)
{
    TFixture &fx = Fixture(state);
    TMkChapters tree;
    QString error;
    LoadChaptersXml(tree, error, fx.input, false);
    for (auto _ : state) {
        SaveChaptersXml(tree, error, fx.output, true);
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
    }
    state.counters["bytes"] = double(QFile(fx.output).size());
}
BENCHMARK(BM_SaveChaptersXml)
    ->Args({0, benchsmoke::Size(1000, 100)})->Args({0, benchsmoke::Size(10000, 100)})->Args({1, benchsmoke::Size(10000, 100)})->Args({0, benchsmoke::Size(100000, 100)})
    ->Unit(benchmark::kMillisecond);

// Tags of 100 simple tags each (name, string, language), one tag per hundred.
QByteArray MakeTagsXml(int simpleTags)
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tags>\n");
    for (int t = 0; t * 100 < simpleTags; ++t) {
        x += QStringLiteral("  <Tag>\n    <Targets>\n      <TargetTypeValue>30</TargetTypeValue>\n"
                            "      <ChapterUID>%1</ChapterUID>\n    </Targets>\n")
                 .arg(1000000000ULL + quint64(t));
        for (int s = 0; s < 100 && t * 100 + s < simpleTags; ++s)
            x += QStringLiteral("    <Simple>\n      <Name>NAME_%1</Name>\n      <String>Text %2</String>\n"
                                "      <TagLanguage>eng</TagLanguage>\n    </Simple>\n")
                     .arg(s)
                     .arg(t * 100 + s);
        x += QStringLiteral("  </Tag>\n");
    }
    return (x + QStringLiteral("</Tags>\n")).toUtf8();
}

int CountSimpleTags(const TMkTags &tags)
{
    int n = 0;
    const std::function<void(const TSimpleTagClass *)> walk = [&](const TSimpleTagClass *s) {
        ++n;
        for (int i = 0; i < s->Count(); ++i)
            walk(s->GetChild(i));
    };
    for (int i = 0; i < tags.Count(); ++i)
        for (int t = 0; t < tags.GetTags(i)->Count(); ++t) {
            const TTagClass *tag = tags.GetTags(i)->GetTag(t);
            for (int k = 1; k < tag->Count(); ++k)
                walk(tag->GetSimpleTag(k));
        }
    return n;
}

// Argument: the number of simple tags.
void BM_LoadTagsXml(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tags.xml"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(MakeTagsXml(int(state.range(0)))) < 0) {
        state.SkipWithError("fixture not written");
        return;
    }
    f.close();
    for (auto _ : state) {
        TMkTags tags;
        QString error;
        LoadTagsXml(&tags, error, path, false);
        if (!error.isEmpty() || CountSimpleTags(tags) != state.range(0)) {
            state.SkipWithError(error.isEmpty() ? "not every simple tag read" : error.toStdString().c_str());
            break;
        }
    }
    state.counters["bytes"] = double(QFile(path).size());
}
BENCHMARK(BM_LoadTagsXml)
    ->Arg(benchsmoke::Size(1000, 100))->Arg(benchsmoke::Size(10000, 100))->Arg(benchsmoke::Size(100000, 100))
    ->Unit(benchmark::kMillisecond);

// Attributes in bulk (on padding), a chapters file of two chapters around them. spread false: one element of
// `attributes` (more than the limit: refused before any reader sees them); true: elements of as
// many as the limit allows, read through the platform's reader (an instruction keeps the quick
// reader out), which checks each attribute against every other one of its element.
// How the attributes stand: on one element (refused), spread over elements of as many as the
// limit (read), and two forms that once took the count around: one element behind a document
// type whose instruction holds a quote, and one element in EBCDIC behind a declaration in ASCII.
enum TAttributesForm { kOneElement, kSpread, kBehindDocumentType, kEbcdic };

QByteArray MakeAttributesXml(TAttributesForm form, int attributes)
{
    const QByteArray declaration = form == kEbcdic ? "<?xml version=\"1.0\" encoding=\"IBM037\"?>"
                                                   : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    QByteArray x = form == kBehindDocumentType ? "\n<!DOCTYPE Chapters [ <?note don't ?> ]>\n" : "\n";
    x += "<Chapters><?instruction?>\n  <EditionEntry>\n";
    const int perElement = form == kSpread ? MaxXmlAttributes : attributes;
    for (int done = 0; done < attributes; done += perElement) {
        // On the padding, where mkvmerge takes any (on an element it reads it refuses them).
        x += "    <ChapterAtom><ChapterTimeStart>00:00:01.000</ChapterTimeStart><EBMLVoid";
        for (int a = 0; a < perElement && done + a < attributes; ++a)
            x += " a" + QByteArray::number(a) + "=\"\"";
        x += "/><ChapterDisplay><ChapterString>x</ChapterString></ChapterDisplay></ChapterAtom>\n";
    }
    x += "  </EditionEntry>\n</Chapters>\n";
    if (form == kEbcdic) {
        QStringEncoder ebcdic("IBM037");
        x = ebcdic(QString::fromLatin1(x));
    }
    return declaration + x;
}

// Argument 0: the form (TAttributesForm); argument 1: the number of attributes.
void BM_AttributesInBulk(benchmark::State &state)
{
    const auto form = TAttributesForm(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("attributes.xml"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(MakeAttributesXml(form, int(state.range(1)))) < 0) {
        state.SkipWithError("fixture not written");
        return;
    }
    f.close();
    const QLatin1String says(form == kEbcdic ? "encoding" : "attributes");
    for (auto _ : state) {
        TMkChapters tree;
        QString error;
        LoadChaptersXml(tree, error, path, false);
        const bool read = form == kSpread;
        if (read != error.isEmpty() || (!read && !error.contains(says))) {
            state.SkipWithError(read ? error.toStdString().c_str() : "not refused");
            break;
        }
    }
    state.counters["bytes"] = double(QFile(path).size());
}
BENCHMARK(BM_AttributesInBulk)
    ->Args({kOneElement, benchsmoke::Size(12500)})->Args({kOneElement, benchsmoke::Size(50000)})
    ->Args({kOneElement, benchsmoke::Size(200000)})
    ->Args({kSpread, benchsmoke::Size(25600)})->Args({kSpread, benchsmoke::Size(256000)})
    ->Args({kBehindDocumentType, benchsmoke::Size(200000)})->Args({kEbcdic, benchsmoke::Size(200000)})
    ->Unit(benchmark::kMillisecond);

// Entities in bulk, in a chapters file: `uses` references to an entity of 4,000 characters in
// one chapter's name; as many to an entity of four references to one of 1,000; two references
// to one of 2,000 in an attribute of the padding in each of `uses` chapters' displays (mkvmerge
// reads one of the display itself as its child and refuses it); an attribute list that
// gives each of `uses` displays a default of 100,000 characters, read as a document
// (as the routes of playlists and the format peek read it). Up to the bound (a mebibyte here)
// they are read, above it refused before any reader expands them.
enum TEntitiesForm { kReferences, kNested, kInAttributes, kDefaults };

QByteArray MakeEntitiesXml(TEntitiesForm form, int uses)
{
    const QByteArray declarations[] = {
        "<!ENTITY a '" + QByteArray(4000, 'a') + "'>",
        "<!ENTITY a '" + QByteArray(1000, 'a') + "'><!ENTITY b '&a;&a;&a;&a;'>",
        "<!ENTITY a '" + QByteArray(2000, 'a') + "'>",
        "<!ATTLIST ChapterDisplay v CDATA '" + QByteArray(100000, 'v') + "'>",
    };
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE Chapters [" + declarations[form] + "]>\n";
    x += "<Chapters>\n  <EditionEntry>\n";
    const QByteArray name = form == kReferences ? QByteArray("&a;").repeated(uses) : form == kNested ? QByteArray("&b;").repeated(uses) : "x";
    x += "    <ChapterAtom><ChapterTimeStart>00:00:01.000</ChapterTimeStart><ChapterDisplay><ChapterString>" + name
         + "</ChapterString></ChapterDisplay></ChapterAtom>\n";
    // Each display gets the default: `uses` of them in all.
    const int more = form == kInAttributes ? uses : form == kDefaults ? uses - 1 : 1;
    const QByteArray padding = form == kInAttributes ? "<EBMLVoid v=\"&a;&a;\"/>" : "";
    for (int i = 0; i < more; ++i)
        x += "    <ChapterAtom><ChapterTimeStart>00:00:02.000</ChapterTimeStart><ChapterDisplay>" + padding
             + "<ChapterString>y</ChapterString></ChapterDisplay></ChapterAtom>\n";
    return x + "  </EditionEntry>\n</Chapters>\n";
}

// Argument 0: the form (TEntitiesForm); argument 1: the number of uses.
void BM_EntitiesInBulk(benchmark::State &state)
{
    const auto form = TEntitiesForm(state.range(0));
    const int uses = int(state.range(1));
    const QByteArray xml = MakeEntitiesXml(form, uses);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("entities.xml"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) < 0) {
        state.SkipWithError("fixture not written");
        return;
    }
    f.close();
    const qint64 per[] = {4000, 4000, 4000, 100000};
    const bool read = qint64(uses) * per[form] <= XmlExpansionBound(xml.size());
    for (auto _ : state) {
        QString error;
        if (form == kDefaults) {
            QDomDocument document;
            ParseXmlDocument(xml, document, error);
        } else {
            TMkChapters tree;
            LoadChaptersXml(tree, error, path, false);
        }
        if (read != error.isEmpty() || (!read && !error.contains(QLatin1String("entity references")))) {
            state.SkipWithError(read ? error.toStdString().c_str() : "not refused");
            break;
        }
    }
    state.counters["bytes"] = double(xml.size());
}
BENCHMARK(BM_EntitiesInBulk)
    ->Args({kReferences, benchsmoke::Size(250)})->Args({kReferences, benchsmoke::Size(10000)})
    ->Args({kNested, benchsmoke::Size(250)})->Args({kNested, benchsmoke::Size(10000)})
    ->Args({kInAttributes, benchsmoke::Size(250)})->Args({kInAttributes, benchsmoke::Size(10000)})
    ->Args({kDefaults, benchsmoke::Size(10)})->Args({kDefaults, benchsmoke::Size(2000)})
    ->Unit(benchmark::kMillisecond);

// The first load and the first save in a new process. Argument 2: 0 = nothing used before
// (the language tables are read inside the call when it needs them), 1 = the tables already
// read, as the program does at start-up on a worker thread.
bool FirstCall(const QStringList &args, benchchild::TTimer &timer)
{
    if (args.size() < 3)
        return false;
    const bool save = args[0] == QLatin1String("save");
    if (args[2] == QLatin1String("1"))
        LanguageTable();
    TMkChapters tree;
    QString error;
    if (save)
        LoadChaptersXml(tree, error, args[1], false);
    timer.restart();
    if (save)
        SaveChaptersXml(tree, error, args[1] + QStringLiteral(".out.xml"), true);
    else
        LoadChaptersXml(tree, error, args[1], false);
    return error.isEmpty();
}

void BM_FirstLoadInNewProcess(benchmark::State &state)
{
    benchchild::Measure(state, "first", {"load", Fixture(state).input, QString::number(state.range(2))});
}
BENCHMARK(BM_FirstLoadInNewProcess)->Args({0, benchsmoke::Size(10000, 100), 0})->Args({1, benchsmoke::Size(10000, 100), 0})->Args({0, benchsmoke::Size(10000, 100), 1})->Args({1, benchsmoke::Size(10000, 100), 1})
    ->UseManualTime()->Iterations(benchsmoke::Iterations(10))->Unit(benchmark::kMillisecond);

void BM_FirstSaveInNewProcess(benchmark::State &state)
{
    benchchild::Measure(state, "first", {"save", Fixture(state).input, QString::number(state.range(2))});
}
BENCHMARK(BM_FirstSaveInNewProcess)->Args({0, benchsmoke::Size(10000, 100), 0})->Args({1, benchsmoke::Size(10000, 100), 0})->Args({0, benchsmoke::Size(10000, 100), 1})->Args({1, benchsmoke::Size(10000, 100), 1})
    ->UseManualTime()->Iterations(benchsmoke::Iterations(10))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchchild::Register("first", FirstCall);
    int rc = 0;
    if (benchchild::IsChild(argc, argv, &rc))
        return rc;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
