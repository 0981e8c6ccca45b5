// The tables of the units that exist today: every binding matches its key, stored values reach
// the owners through their setters, and a load and save leaves a full file as it was.
#include "common/TestSupport.h"
#include "langtags/LanguageLists.h"
#include "model/MatroskaChapters.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeysInterface.h"
#include "settings/SettingsOwners.h"
#include "shell/FileDialogs.h"
#include "shell/StatusBar.h"
#include "sources/ChapterConverter.h"
#include "sources/LoadSystem.h"
#include "sources/tools/BDSup2Sub.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/eac3to.h"

#include <gtest/gtest.h>

namespace {

class SettingsOwnersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterBuiltOwnerSettings(registry);
        path = testsupport::makeTempDir("owners") + "/Morvane.ini";
    }
    // A file of one section only gives every owner its default again.
    void TearDown() override
    {
        testsupport::writeFile(path, "[Morvane]\n");
        TSettingsFile f(TSettingsKeyTable::Instance(), registry);
        f.Load(path);
        SetBDSup2SubUseJar(false);
    }
    TSettingsRegistry registry;
    QString path;
};

TEST_F(SettingsOwnersTest, EveryBindingNamesAKeyAndGivesItsKindOfValue)
{
    EXPECT_EQ(SettingsBindingFaults(registry), QStringList());
    const TSettingsKeyTable &table = TSettingsKeyTable::Instance();
    int bound = 0;
    for (const TSettingKeyDef &d : table.Keys())
        bound += registry.Find(d.section, d.key) ? 1 : 0;
    // The loader's and the frame-rate queue's keys wait for their objects.
    EXPECT_EQ(bound, 33);

    // The check itself finds a wrong name, a wrong kind and a foreign enumeration name.
    bool flag = false;
    QString text = "mvoYes";
    registry.Bind("Morvane", "NoSuchKey", BindVar(flag));
    registry.Bind("Morvane", "Looping", BindVar(text));
    registry.Bind("LOADING", "DGI_AVCKeyFrameOption", BindVar(text));
    EXPECT_EQ(SettingsBindingFaults(registry),
              QStringList({"LOADING.DGI_AVCKeyFrameOption: \"mvoYes\" is no name of the key",
                           "Morvane.Looping: value of another kind", "Morvane.NoSuchKey: no such settings key"}));
    registry.Unbind("Morvane", "NoSuchKey");
    registry.Unbind("Morvane", "Looping");
    registry.Unbind("LOADING", "DGI_AVCKeyFrameOption");
}

TEST_F(SettingsOwnersTest, StoredValuesReachTheOwners)
{
    const QString jarFolder = testsupport::makeTempDir("bdsup2sub");
    testsupport::writeFile(jarFolder + "/BDSup2Sub.jar", "jar");
    testsupport::writeFile(path, ("[Morvane]\nWarningOverrideFile=0\nColorTimeError=clRed\n"
                                  "[Statusbar]\nColorDefault=clWhite\nColorOK=$00112233\n"
                                  "[eac3to]\nminPlayListRuntime=0:75:00\nmaxPlayListRuntime=2:00:00\n"
                                  "[BDSup2Sub]\nFolder=" + jarFolder + "\nJavaVersion=0\n").toUtf8());
    TSettingsFile f(TSettingsKeyTable::Instance(), registry);
    ASSERT_EQ(f.Load(path), QString());
    EXPECT_FALSE(WarningOverrideFile);
    EXPECT_EQ(TimeErrorColor(), TColor(0x0000FF));
    EXPECT_EQ(StatusColorOK, TColor(0x112233));
    EXPECT_EQ(StatusColor(), clWhite); // the panel starts in the default colour
    EXPECT_EQ(MinPlaylistRuntime(), "0:15:00");
    EXPECT_EQ(MaxPlaylistRuntime(), "2:00:00");
    // The jar was found, but the stored switch asks for the native tool.
    EXPECT_EQ(BDSup2SubFolder(), jarFolder);
    EXPECT_FALSE(BDSup2SubUseJar());
    // No MKVToolNix section: the programs are looked for in /usr/bin.
    EXPECT_EQ(MTXFolder(), "/usr/bin");
}

TEST_F(SettingsOwnersTest, LoaderKeysReachTheLoaderWhileItExists)
{
    TLoadSystem loader;
    LoadSystem = &loader;
    testsupport::writeFile(path, "[Morvane]\nmVMatroskaParser=0\n[ChapEdit_Matroska]\nLoadTagsToo=0\n"
                                 "[LOADING]\nDGI_AVCKeyFrameOption=mvoOnly\nXML_useNestedChaps=0\n");
    TSettingsFile f(TSettingsKeyTable::Instance(), registry);
    const QString error = f.Load(path);
    LoadSystem = nullptr;
    ASSERT_EQ(error, QString());
    EXPECT_FALSE(loader.UseMatroskaParser);
    EXPECT_FALSE(loader.LoadTagsToo);
    EXPECT_EQ(loader.AVCKeyFrameOption, mvoOnly);
    EXPECT_FALSE(loader.UseNestedChaps);
}

TEST_F(SettingsOwnersTest, ConverterTableFollowsItsObject)
{
    TChapterConverter converter;
    TChapterConverter *current = nullptr;
    bool applied = false;
    TSettingsRegistry own; // the converter's table alone; it refers to this test's variables
    RegisterChapterConverterSettings(own, [&current] { return current; }, [&applied] { applied = true; });
    const QByteArray stored = "[ChapEdit_Converter]\nOutFormat=cfOGG_txt\nSourceFPS=abc\nTargetFPS=25\n"
                              "CuePreGap=pgoAll\nCuePreGapTime=5\nLastDir=/out\n";
    testsupport::writeFile(path, stored);
    {
        // No converter yet: the section stays as stored.
        TSettingsFile f(TSettingsKeyTable::Instance(), own);
        ASSERT_EQ(f.Load(path), QString());
        EXPECT_FALSE(applied);
        ASSERT_EQ(f.Save(path), QString());
        EXPECT_TRUE(testsupport::readFile(path).startsWith(stored));
    }
    current = &converter;
    EXPECT_EQ(SettingsBindingFaults(own), QStringList());
    TSettingsFile f(TSettingsKeyTable::Instance(), own);
    ASSERT_EQ(f.Load(path), QString());
    EXPECT_TRUE(applied);
    EXPECT_EQ(converter.OutFormat, cfOGG_txt);
    EXPECT_EQ(converter.SourceFpsText, "24000/1001");
    EXPECT_EQ(converter.TargetFpsText, "25");
    EXPECT_EQ(converter.CuePreGap, pgoAll);
    EXPECT_EQ(converter.CuePreGapTime, 5);
    EXPECT_EQ(converter.LastDir, "/out");
    converter.OutFormat = cfCCE_SDDVD_csv;
    ASSERT_EQ(f.Save(path), QString());
    TIniDocument doc;
    doc.LoadFromFile(path);
    EXPECT_EQ(doc.Value("ChapEdit_Converter", "OutFormat"), QString("cfCCE_SDDVD_csv"));
    EXPECT_EQ(doc.Value("ChapEdit_Converter", "SourceFPS"), QString("24000/1001"));
}

TEST_F(SettingsOwnersTest, FullFileLoadsAndSavesByteIdentical)
{
    TSettingsFile first(TSettingsKeyTable::Instance(), registry);
    ASSERT_EQ(first.Load(path), QString());
    ASSERT_EQ(first.Save(path), QString());
    // Values that differ from the defaults, some of them adjusted by their owners.
    TIniDocument doc;
    doc.LoadFromFile(path);
    doc.SetValue("ChapEdit_Matroska", "UIDDigitsMin", "8");
    doc.SetValue("Statusbar", "ColorHelp", "clAqua");
    doc.SetValue("MKVToolNix", "Folder", "/opt/mkvtoolnix");
    doc.SetValue("eac3to", "UsePlayListRuntimes", "1");
    ASSERT_TRUE(testsupport::writeFile(path, doc.ToBytes()));
    const QByteArray full = testsupport::readFile(path);

    TSettingsFile second(TSettingsKeyTable::Instance(), registry);
    ASSERT_EQ(second.Load(path), QString());
    ASSERT_EQ(second.Save(path), QString());
    EXPECT_EQ(testsupport::readFile(path), full);
}

TEST_F(SettingsOwnersTest, LanguageListsSection)
{
    TmV_BCP47 lists;
    QStringList filled;
    lists.FindCombo = [&filled](const QString &name) -> std::unique_ptr<ILanguageCombo> {
        filled << name;
        return nullptr;
    };
    testsupport::writeFile(path, "[BCP47]\nFormLeft=10\nFormWidth=700\nCodesAtFirstPlace=1\nLangIETFFavs=fr,de-CH\n"
                                 "LanguageFavs=de,xx\nUse_ISO639_3_and_5=1\nRegionFavs=ch\n");
    TSettingsFile f(TSettingsKeyTable::Instance(), registry);
    ASSERT_EQ(f.Load(path), QString());
    EXPECT_EQ(GetBCP47FormLeft(), 10);
    EXPECT_EQ(GetBCP47FormTop(), 200);
    EXPECT_EQ(GetBCP47FormHeight(), 510);
    EXPECT_EQ(GetBCP47FormWidth(), 700);
    EXPECT_TRUE(GetCodesAtFirstPlace());
    EXPECT_TRUE(GetUseISO639_3and5());
    EXPECT_FALSE(GetLanguagesOftenOnly());
    EXPECT_EQ(LangIETFFavs(), QStringList({"fr", "de-CH"}));
    // Unknown codes stay in the list but get no row.
    EXPECT_EQ(LanguageFavs(), QStringList({"de", "xx"}));
    EXPECT_EQ(LanguageFavRecords().size(), 1);
    EXPECT_EQ(RegionFavRecords().size(), 1);
    // The window's thirteen IETF boxes are filled once the section is read.
    EXPECT_EQ(filled.size(), 13);

    SetRegionsOftenOnly(true);
    LangIETFFavs().append("it");
    ASSERT_EQ(f.Save(path), QString());
    TIniDocument doc;
    doc.LoadFromFile(path);
    EXPECT_EQ(doc.Value("BCP47", "LangIETFFavs"), QString("fr,de-CH,it"));
    EXPECT_EQ(doc.Value("BCP47", "LanguageFavs"), QString("de,xx"));
    EXPECT_EQ(doc.Value("BCP47", "RegionsOftenOnly"), QString("1"));
    EXPECT_EQ(doc.Value("BCP47", "FormLeft"), QString("10"));
}

} // namespace
