// Loading and saving a chapters XML file of 10,000 chapters (two displays each, some nested).
#include "model/MatroskaChaptersXml.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kChapters = 10000;
static_assert(kChapters % 10 == 0, "groups of one chapter and nine nested ones");

QString MakeXml()
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<!-- <!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\"> -->\n"
                                 "<Chapters>\n  <EditionEntry>\n"
                                 "    <EditionUID>123456789</EditionUID>\n");
    // Every tenth chapter holds the next nine as nested chapters.
    for (int i = 0; i < kChapters; ++i) {
        const bool parent = i % 10 == 0;
        xml += QStringLiteral(
                   "    <!--note %1-->\n"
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
                   "      </ChapterDisplay>\n"
                   "      <ChapterDisplay>\n"
                   "        <ChapterString>Kapitel %1</ChapterString>\n"
                   "        <ChapterLanguage>ger</ChapterLanguage>\n"
                   "        <ChapterCountry>de</ChapterCountry>\n"
                   "        <ChapLanguageIETF>de-DE</ChapLanguageIETF>\n"
                   "      </ChapterDisplay>\n")
                   .arg(i)
                   .arg(1000000000ULL + quint64(i))
                   .arg(NsToTimeText(qint64(i) * 1000000000LL), NsToTimeText(qint64(i + 1) * 1000000000LL));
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
    TFixture()
    {
        input = dir.filePath(QStringLiteral("in.xml"));
        output = dir.filePath(QStringLiteral("out.xml"));
        QFile f(input);
        if (f.open(QIODevice::WriteOnly))
            f.write(MakeXml().toUtf8());
    }
};

TFixture &Fixture()
{
    static TFixture fixture;
    return fixture;
}

void BM_LoadChaptersXml(benchmark::State &state)
{
    TFixture &fx = Fixture();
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
}
BENCHMARK(BM_LoadChaptersXml)->Unit(benchmark::kMillisecond);

void BM_SaveChaptersXml(benchmark::State &state)
{
    TFixture &fx = Fixture();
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
BENCHMARK(BM_SaveChaptersXml)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
