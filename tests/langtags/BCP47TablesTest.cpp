/*
 * Checks that the language table holds more than 8000 rows.
 */
#include "langtags/BCP_47.h"

#include <gtest/gtest.h>

TEST(BCP47Tables, Loaded)
{
    EXPECT_GT(LanguageTable().size(), 8000u);
}
