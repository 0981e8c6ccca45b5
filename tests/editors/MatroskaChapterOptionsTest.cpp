// The chapter switches of the Matroska editor: its settings section reads and writes them.
#include "editors/MatroskaEditorSettings.h"
#include "model/MatroskaChapters.h"
#include "settings/SettingsKeysInterface.h"

#include <gtest/gtest.h>

namespace {

TEST(MatroskaChapterOptions, TheEditorsSectionReadsAndWritesThem)
{
    MatroskaSettings = TMatroskaEditorSettings();
    TSettingsRegistry registry;
    RegisterMatroskaEditorSettings(registry);
    EXPECT_EQ(SettingsBindingFaults(registry), QStringList());
    auto key = [&registry](const char *name) {
        const TSettingBinding *b = registry.Find(QStringLiteral("ChapEdit_Matroska"), QString::fromLatin1(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    };
    const TChapterEditOptions &o = MatroskaSettings.ChapterOptions;
    key("autoChapTime_itLast")->set(false);
    key("autoChapTimeDuration")->set(qint64(60000000000LL));
    key("CalcOrderedEndTimes")->set(false);
    key("LastEndTimeAsDuration")->set(QStringLiteral("btUndetermined"));
    key("DefaultEdition_Only1")->set(false);
    EXPECT_FALSE(o.autoChapTime_itLast);
    EXPECT_EQ(o.autoChapTimeDuration, 60000000000LL);
    EXPECT_FALSE(o.CalcOrderedEndTimes);
    EXPECT_EQ(o.LastEndTimeAsDuration, btUndetermined);
    EXPECT_FALSE(o.DefaultEdition_Only1);
    EXPECT_EQ(std::get<QString>(key("LastEndTimeAsDuration")->get()), QStringLiteral("btUndetermined"));

    // Any other text reads as btTrue.
    key("LastEndTimeAsDuration")->set(QStringLiteral("btfalse"));
    EXPECT_EQ(o.LastEndTimeAsDuration, btTrue);

    // The UID digits: read in file order, the minimum first; the maximum then pulls it down.
    key("UIDDigitsMin")->set(qint64(15));
    key("UIDDigitsMax")->set(qint64(12));
    EXPECT_EQ(o.UIDDigitsMin, 12);
    EXPECT_EQ(o.UIDDigitsMax, 12);
    EXPECT_EQ(std::get<qint64>(key("UIDDigitsMin")->get()), 12);
    EXPECT_EQ(GenerateChapterUID(o).size(), 12);
    MatroskaSettings = TMatroskaEditorSettings();
}

} // namespace
