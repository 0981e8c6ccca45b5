// The tables read on a worker thread at start-up: a use that comes before the reading is done
// must get the whole tables, and a program that ends meanwhile must still end normally. Each
// case runs in a fresh process, so the tables are really still being read.
#include "langtags/LanguageTags.h"
#include "langtags/LanguageTablesPreload.h"
#include "langtags/LegacyLanguages.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>

TEST(LanguageTablesPreload, EarlyUseAndEarlyEnd)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PreloadLanguageTables();
            const bool whole = LanguageToBCP47(QStringLiteral("ger")) == QLatin1String("de")
                               && FindRegionRecord(QStringLiteral("DE")) && !GrandfatheredTable().empty();
            PreloadLanguageTables(); // a second call starts nothing new
            std::exit(whole ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Ending as the program does: its application object goes first, then the process.
    EXPECT_EXIT(
        {
            PreloadLanguageTables();
            QCoreApplication::instance()->~QCoreApplication(); // the test's main never returns here
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
