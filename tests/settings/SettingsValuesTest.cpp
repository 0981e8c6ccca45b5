// Value encodings and every reading rule the key table and its hand table carry.
#include "common/TestSupport.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsValues.h"

#include <gtest/gtest.h>

namespace {

// Checks how settings values are turned into text and back, first through the free conversion
// functions and then through the key table. The first two tests call the converters directly with
// good and bad text. The last test looks up each key's index in the shared table, decodes a stored
// text with a settings file built on that same table, and encodes the result again, so each
// expectation is simply the text that would be written back. Most bad texts there end in a
// replacement value, while a bad colour makes decoding fail.
TEST(SettingsValuesTest, ColoursAreIdentifiersOrEightHexDigits)
{
    struct Case
    {
        TColor value;
        const char *text;
    };
    // Values with a listed name are written as that name, the rest as "$" and eight zero-padded
    // hex digits: 0x0045FF becomes "$000045FF". Red sits in the lowest byte, so clRed is 0x0000FF.
    const Case cases[] = {{0x000000, "clBlack"},   {0x00FFFF, "clYellow"},  {0xFFFFFF, "clWhite"},
                          {0x0000FF, "clRed"},     {0x8000000F, "clBtnFace"}, {0x1FFFFFFF, "clNone"},
                          {0x507FFF, "$00507FFF"}, {0xFFFFFE, "$00FFFFFE"}, {0x0045FF, "$000045FF"}};
    for (const Case &c : cases) {
        EXPECT_EQ(SettingColorText(c.value), QString(c.text));
        EXPECT_EQ(SettingColorFromText(c.text), c.value) << c.text;
    }
    // Read forms besides the written ones.
    EXPECT_EQ(SettingColorFromText("clbtnface"), TColor(0x8000000F));
    // Reading accepts fewer than the eight digits that writing produces.
    EXPECT_EQ(SettingColorFromText("$507FFF"), TColor(0x507FFF));
    EXPECT_EQ(SettingColorFromText("255"), TColor(0xFF));
    // A negative decimal is taken as the signed 32-bit form of the same bits: -2147483633 is -2^31
    // + 15, which is 0x8000000F.
    EXPECT_EQ(SettingColorFromText("-2147483633"), TColor(0x8000000F));
    // "$12345678A" has nine hex digits and 4294967296 is 2^32, so both are too large for 32 bits;
    // the others are unknown names, lack digits or mix in foreign characters.
    for (const char *bad : {"red", "", "$", "$12345678A", "$GG", "12red", "4294967296"})
        EXPECT_FALSE(SettingColorFromText(bad)) << bad;
}

TEST(SettingsValuesTest, BooleansAndNumbers)
{
    // Each default is the opposite of the expected result where the text itself decides, so a
    // reader that merely returned the default would fail here.
    EXPECT_TRUE(SettingBoolFromText(QString("1x"), false));
    EXPECT_FALSE(SettingBoolFromText(QString("true"), true));
    EXPECT_FALSE(SettingBoolFromText(QString("T"), true));
    // Empty text counts like a missing value and yields the default, unlike "true" or "T", which
    // are false whatever the default.
    EXPECT_TRUE(SettingBoolFromText(QString(""), true));
    EXPECT_TRUE(SettingBoolFromText(std::nullopt, true));
    EXPECT_EQ(SettingInt32FromText("-12"), -12);
    EXPECT_EQ(SettingInt32FromText("+7"), 7);
    // 2147483648 is 2^31, one above the largest signed 32-bit number; it is refused, not wrapped.
    EXPECT_FALSE(SettingInt32FromText("2147483648"));
    EXPECT_EQ(SettingInt64FromText("8589934597"), Q_INT64_C(8589934597));
    // The whole text must be a decimal integer. The last entry is 2^63, one past the 64-bit
    // maximum.
    for (const char *bad : {"", "1.5", "0x10", "$10", "1 2", "-", "9223372036854775808"})
        EXPECT_FALSE(SettingInt64FromText(bad)) << bad;
    // Blanks around entries are trimmed and the empty entry between the two commas is dropped.
    EXPECT_EQ(SettingListFromText(" en , de,,fr "), QStringList({"en", "de", "fr"}));
}

// What a key's owner receives for a stored text (nullptr: the key is missing), written back
// in the file's form.
TEST(SettingsValuesTest, EveryReadingRuleOfTheKeyTable)
{
    struct Case
    {
        const char *key;
        // An empty string is a stored value, distinct from nullptr: for BCP47.LanguageFavs it
        // stays an empty list, while the missing key gives the six default languages.
        const char *stored;
        const char *read;
    };
    // The replacement for unknown text need not be the default for a missing key:
    // ChapEdit_Converter.OutFormat gives cfCelltimes_txt for the first and cfCueSheet_cue for the
    // second. Numbers differ by key too. 8589934597 is 2^33 + 5, so keeping the low 32 bits leaves
    // 5, and 70000 becomes 4464, which is 70000 - 65536. MultiChaps.ChapNumber moves to the
    // nearest limit (1 to 2, 99999999 to 10000), whereas NamesColPosLanguage turns 5 into 1
    // instead of an upper limit.
    const Case cases[] = {
        // Booleans: only a leading "1" is true.
        {"Morvane.Looping", "true", "0"},
        {"Morvane.Looping", "1x", "1"},
        {"Morvane.Looping", "", "1"},
        {"Morvane.UserTabNaming", nullptr, "0"},
        // Enumerations: exact names of the key's list, else its fallback.
        {"Morvane.NewTabInsertType", "itNestedFirst", "itLast"},
        {"Morvane.NewTabInsertType", "itBefore", "itBefore"},
        {"ChapEdit_Converter.CuePreGap", "pgoFirst", "pgoFirst"},
        {"ChapEdit_Converter.CuePreGap", "PGOFIRST", "pgoNone"},
        {"ChapEdit_Converter.OutFormat", "cfOGG_txt", "cfOGG_txt"},
        {"ChapEdit_Converter.OutFormat", "cfDVD_IFO", "cfCelltimes_txt"},
        {"ChapEdit_Converter.OutFormat", nullptr, "cfCueSheet_cue"},
        {"ChapEdit_Matroska.LastEndTimeAsDuration", "btfalse", "btTrue"},
        {"ChapEdit_Matroska.LastEndTimeAsDuration", "btFalse", "btFalse"},
        {"ChapEdit_Matroska.SegmentLinkingTimes", "mvoOK", "mvoChapter"},
        {"ChapEdit_Matroska.SegmentLinkingTimes", "mvoNO", "mvoNO"},
        {"Matroska_Menu.LinkingMode", "hard", "mltHard"},
        {"Matroska_Menu.LinkingMode", nullptr, "mltMediumMenu"},
        {"Matroska_Menu.MainMkFile_NameOption", "x", "mnoFix"},
        {"BD2mkv.TrackEditTool", "eac3to", "tettsMuxeR"},
        {"DVD2mkv.DVD2mkvMode", nullptr, "demBatch"},
        {"LOADING.DGI_AVCKeyFrameOption", "mvoNO", "mvoASK"},
        {"Disc2mkv.DeleteTempFolder", "btTrue", "btTrue"},
        // Widths: 64-bit readers keep the low 32 bits, 32-bit readers refuse larger numbers.
        {"ChapEdit_AVCHD.ColWidthChapNumber", "8589934597", "5"},
        {"Disc_Files.HideLessMinX", "4294967306", "10"},
        {"Morvane.FrmHeight", "8589934597", "620"},
        {"Morvane.FrmHeight", "abc", "620"},
        {"DVD2mkv.IgnoreLastVobID_Time", "70000", "4464"},
        {"Morvane.DelChapsByTimes_Tolerance", "9000000000", "9000000000"},
        // Clamps and ranges.
        {"ChapEdit_Matroska.UIDDigitsMin", "0", "1"},
        {"ChapEdit_Matroska.UIDDigitsMax", "300", "20"},
        {"ChapEdit_Matroska.NamesColPosLanguage", "0", "1"},
        {"ChapEdit_Matroska.NamesColPosLanguage", "5", "1"},
        {"ChapEdit_Matroska.NamesColPosLanguage", "2", "2"},
        {"MultiChaps.ChapNumber", "1", "2"},
        {"MultiChaps.ChapNumber", "99999999", "10000"},
        {"MultiChaps.ChapDuration", "500000000", "1000000000"},
        {"ChapNaming.ThumbnailLine", "7", "4"},
        {"ChapNaming.ThumbnailLine", "0", "2"},
        {"ChapNaming.Numbering", "ntNone", "1"},
        {"ChapNaming.Numbering", "9", "1"},
        {"ChapNaming.Numbering", "3", "3"},
        {"ChapNaming.ReplaceNameType", "-1", "0"},
        {"ChapNaming.NewDisplay", "3", "0"},
        {"Matroska_Tags.ColFixMainType", "4", "0"},
        {"Matroska_Tags.ColFixMainType", "-1", "0"},
        // Texts with a check.
        {"Matroska_Tags.autoTarTargetTypeValue", "55", "50"},
        {"Matroska_Tags.autoTarTargetType", "episode", "EPISODE"},
        {"Matroska_Tags.autoTarTargetType", "MOVIE", "MOVIE"},
        {"ChapEdit_Converter.SourceFPS", "abc", "24000/1001"},
        {"ChapEdit_Converter.SourceFPS", "25", "25"},
        {"ChapEdit_Converter.SourceFPS", "23,976", "23,976"},
        {"Source_FPS_Files.SrcFPSStr", "x", "24000/1001"},
        {"eac3to.minPlayListRuntime", "10:00:00", "0:15:00"},
        {"eac3to.minPlayListRuntime", "0:61:00", "0:15:00"},
        {"eac3to.maxPlayListRuntime", "1:30:00", "1:30:00"},
        {"Matroska_Menu.MainMkFile_Name", "", "__"},
        {"MKVToolNix.Folder", nullptr, "/usr/bin"},
        // Lists and colours.
        {"BCP47.LanguageFavs", "", ""},
        {"BCP47.LanguageFavs", nullptr, "en,de,fr,it,es,zh"},
        {"Statusbar.ColorOK", "clRed", "clRed"},
        {"Statusbar.ColorOK", nullptr, "$008FBC8F"},
        {"Statusbar.ColorDefault", nullptr, "clBtnFace"},
        {"XBarColors.PanelBar", nullptr, "clBlack"},
        {"XBarColors.PanelFrame", nullptr, "$000045FF"},
    };
    const TSettingsKeyTable &table = TSettingsKeyTable::Instance();
    // A table that reports an error ends the test here, before its indexes are relied on.
    ASSERT_TRUE(table.Error().isEmpty()) << table.Error().toStdString();
    TSettingsRegistry registry;
    TSettingsFile file(table, registry);
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.key);
        // The name is split at its first dot, so "Morvane.Looping" is looked up as section
        // "Morvane" and key "Looping".
        const int i = table.Find(name.section('.', 0, 0), name.section('.', 1));
        // A negative index means the key was not found; the assertion stops before it could reach
        // Decode.
        ASSERT_GE(i, 0) << c.key;
        // Declared inside the loop so that no case can pass on a value left by the one before.
        TSettingValue value;
        QString error;
        // The pointer is tested first because a QString made from nullptr would still fill the
        // optional, and the key would then count as present.
        const std::optional<QString> stored = c.stored ? std::optional<QString>(c.stored) : std::nullopt;
        // Decode has to succeed for unusable texts as well, since falling back to a replacement is
        // not an error for these keys.
        ASSERT_TRUE(file.Decode(i, stored, value, error)) << c.key;
        EXPECT_EQ(file.Encode(i, value), QString(c.read)) << c.key << " = " << (c.stored ? c.stored : "(missing)");
    }

    // A colour that is none stops the load with a message naming it.
    const int colour = table.Find("Statusbar", "ColorOK");
    TSettingValue value;
    QString error;
    // Here the bad text is reported instead of replaced, in contrast to the cases in the loop.
    EXPECT_FALSE(file.Decode(colour, QString("red"), value, error));
    // The message must hold both the rejected text and the full key name; "red" does not occur in
    // "Statusbar.ColorOK", so neither check can satisfy the other.
    EXPECT_TRUE(error.contains("red") && error.contains("Statusbar.ColorOK")) << error.toStdString();
}

} // namespace
