// Every file the converter writes opens again in the program with the same chapters: detected by
// its extension and content, read back, the same times (at the precision of the format) and names.
#include "ConverterTestSupport.h"

#include "base/TextFiles.h"
#include "common/TestSupport.h"
#include "sources/ChapterConverter.h"
#include "sources/LoadSystem.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <vector>

#include <cmath>

namespace {

using convtest::Keep;

using testtimes::S;

struct Case {
    TChapterFormat format;
    const char *name2;  // how the second chapter's name comes back (nullptr: the format has no names)
    bool atSourceRate;  // frame numbers counted at the source rate
    double precisionNs; // one step of the format's time notation
};

// Reads a written file the way the loader does: detection first, then the reader of the format
// (frame formats at the rate the user gives in the frame-files panel).
TLoadError ReadBack(const QString &file, double fps, TSimpleChaps &list)
{
    QString error;
    if (!LoadTextFile(list.Text, file, error))
        return leLoading;
    list.FileName = file;
    list.Extension = QLatin1Char('.') + QFileInfo(file).suffix().toLower();
    TLoadSystem loader;
    const TLoadError detected = loader.DetectChapterFormat(list);
    if (detected != leOK)
        return detected;
    if (TLoadSystem::IsFrameFormat(list.Format)) {
        list.Fps = fps;
        list.FpsText = QString::number(fps);
        return loader.LoadFrameFormat(list);
    }
    switch (list.Format) {
    case cfOGG_txt: return loader.ReadOggChapters(list);
    case cfTimecodes_txt: return loader.ReadTimecodes(list);
    case cfCueSheet_cue: return loader.ReadCueSheet(list);
    default: return leInvalidFormat;
    }
}

TEST(ConverterRoundTrip, EveryFormatOpensAgain)
{
    const double source = 25.0;
    const double target = 24000.0 / 1001.0;
    const double frame = 1e9 / target;
    const Case cases[] = {
        {cfOGG_txt, "Main, \"part\"\t2", false, 1e6},
        {cfTimecodes_txt, nullptr, false, 1e6},
        {cfCueSheet_cue, "Main, 'part'\t2", false, 1e9 / 75},
        {cfCelltimes_txt, nullptr, true, 1e9 / source},
        {cfx264QP_txt, nullptr, true, 1e9 / source},
        {cfMeGUI_qpf, nullptr, true, 1e9 / source},
        {cfCCE_SDDVD_csv, "Main; \"part\"\t2", false, frame},
        {cfGrassValleyEdiusV2, "Main, 'part'\t2", false, frame},
        {cfGrassValleyEdiusV3, "Main, 'part'\t2", false, frame},
        {cfScenaristBD_tsv, "Main, \"part\" 2", false, frame},
        {cfScenaristSD_csv, "Main; \"part\"\t2", false, frame},
    };
    // Times off every frame boundary, names with the characters the formats must guard.
    const qint64 starts[] = {0, 61 * S + 234567891, 3723 * S + 987654321};
    const char *names[] = {"Intro", "Main, \"part\"\t2", "Ende \xC3\xA9"};
    const QString dir = testsupport::makeTempDir(QStringLiteral("convround"));

    for (const Case &c : cases) {
        SCOPED_TRACE(ChapterFormatName(c.format).toStdString());
        TChapterConverter conv;
        conv.OutFormat = c.format;
        conv.SetSourceFpsText(QStringLiteral("25"));
        conv.SetTargetFpsText(QStringLiteral("24000/1001"));
        conv.Source = Keep(std::make_unique<TSimpleChaps>());
        conv.Source->FileName = dir + QStringLiteral("/movie.mkv");
        for (int i = 0; i < 3; ++i) {
            TChapterData *d = conv.Source->AddChapter();
            d->StartNs = starts[i];
            d->Name1 = QString::fromUtf8(names[i]);
            d->EndNs = starts[i] + 10 * S;
        }
        conv.ConvertChapterTimes(false);
        QString error;
        ASSERT_TRUE(conv.SaveConvertedChapters(error)) << error.toStdString();

        TSimpleChaps back;
        ASSERT_EQ(ReadBack(conv.DefaultTargetPath(), c.atSourceRate ? source : target, back), leOK)
            << back.ErrorText.toStdString();
        EXPECT_EQ(back.Format, c.format);

        // A cue sheet also lists each track's INDEX 01 as a sub-entry.
        QList<const TChapterData *> chapters;
        for (int i = 0; i < back.Count(); ++i)
            if (!back.GetChapter(i)->IsSubChapter)
                chapters << back.GetChapter(i);
        ASSERT_EQ(chapters.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const double expected = c.atSourceRate ? double(starts[i]) : std::nearbyint(double(starts[i]) * source / target);
            EXPECT_LE(std::abs(double(chapters[i]->StartNs) - expected), c.precisionNs) << i;
            if (c.name2) {
                const QString name = i == 1 ? QString::fromUtf8(c.name2) : QString::fromUtf8(names[i]);
                EXPECT_EQ(chapters[i]->Name1, name) << i;
            }
        }
        if (c.format == cfGrassValleyEdiusV2 || c.format == cfGrassValleyEdiusV3) {
            for (int i = 0; i < 3; ++i)
                EXPECT_LE(std::abs(double(chapters[i]->DurationNs) - 10e9 * source / target), frame) << i;
        }
    }
}

// Index points and the opening track of a cue sheet come back as the cue reader lists them.
TEST(ConverterRoundTrip, CueSheetIndexesAndOpeningTrack)
{
    TChapterConverter conv;
    conv.OutFormat = cfCueSheet_cue;
    conv.CueTitle = QStringLiteral("Album");
    conv.CuePreGap = pgoAll;
    conv.Source = Keep(std::make_unique<TSimpleChaps>());
    conv.Source->FileName = testsupport::makeTempDir(QStringLiteral("convcueround")) + QStringLiteral("/live.mkv");
    const struct {
        qint64 start;
        const char *name;
        bool sub;
    } chaps[] = {{5 * S, "One", false}, {7 * S, "", true}, {90 * S, "Two", false}};
    for (const auto &c : chaps) {
        TChapterData *d = conv.Source->AddChapter();
        d->StartNs = c.start;
        d->Name1 = QString::fromLatin1(c.name);
        d->IsSubChapter = c.sub;
    }
    conv.ConvertChapterTimes(false);
    QString error;
    ASSERT_TRUE(conv.SaveConvertedChapters(error)) << error.toStdString();

    TSimpleChaps back;
    ASSERT_EQ(ReadBack(conv.DefaultTargetPath(), 75, back), leOK) << back.ErrorText.toStdString();
    ASSERT_EQ(back.Format, cfCueSheet_cue);
    QStringList got;
    for (int i = 0; i < back.Count(); ++i) {
        const TChapterData *c = back.GetChapter(i);
        got << QStringLiteral("%1%2@%3|%4").arg(c->IsSubChapter ? QStringLiteral("  ") : QString(), c->Name1,
                                                  QString::number(c->StartNs / 1000000), c->Name3);
    }
    EXPECT_EQ(got, (QStringList{"@0|Album", "  INDEX 01@0|Album", "One@5000|Album", "  INDEX 01@5000|Album",
                                "  INDEX 02@7000|Album", "Two@90000|Album", "  INDEX 01@90000|Album"}));
}

} // namespace
