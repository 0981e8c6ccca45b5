// Loading and saving a chapters XML file of 10,000 chapters (two displays each, some nested).
#include "model/MatroskaChaptersXml.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

namespace {

constexpr int kChapters = 10000;
static_assert(kChapters % 10 == 0, "groups of one chapter and nine nested ones");

// rich: a comment and a second display with a legacy language and country per chapter;
// otherwise one display as mkvextract writes it.
QString MakeXml(bool rich)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<!-- <!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\"> -->\n"
                                 "<Chapters>\n  <EditionEntry>\n"
                                 "    <EditionUID>123456789</EditionUID>\n");
    // Every tenth chapter holds the next nine as nested chapters.
    for (int i = 0; i < kChapters; ++i) {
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
    explicit TFixture(bool rich)
    {
        input = dir.filePath(QStringLiteral("in.xml"));
        output = dir.filePath(QStringLiteral("out.xml"));
        QFile f(input);
        if (f.open(QIODevice::WriteOnly))
            f.write(MakeXml(rich).toUtf8());
    }
};

TFixture &Fixture(bool rich)
{
    static TFixture plain(false);
    static TFixture full(true);
    return rich ? full : plain;
}

void BM_LoadChaptersXml(benchmark::State &state)
{
    TFixture &fx = Fixture(state.range(0) != 0);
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
BENCHMARK(BM_LoadChaptersXml)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The platform's XML stream reader alone over the same file: the floor of any load.
void BM_XmlTokensOnly(benchmark::State &state)
{
    TFixture &fx = Fixture(state.range(0) != 0);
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
BENCHMARK(BM_XmlTokensOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SaveChaptersXml(benchmark::State &state)
{
    TFixture &fx = Fixture(state.range(0) != 0);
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
BENCHMARK(BM_SaveChaptersXml)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
