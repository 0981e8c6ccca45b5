// Disc title profiles: the file, its versions, both kinds and the match value.
#include "common/TestSupport.h"
#include "base/Texts.h"
#include "disc2mkv/DiscTitleProfiles.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// The directory comes in without a trailing slash, which is added here, so the result can be
// compared with FilePath() even where the store itself was given a path that ends in one.
QString ProfilesFile(const QString &dir) { return dir + QStringLiteral("/DiscTitleProfiles.dtp"); }

// The ordered variant keeps the members in file order, so two dumps are equal only if the order is
// unchanged too. Text that does not parse throws and so fails the calling test. An object keeps
// one member per name, so equal profile names cannot be counted through this helper.
nlohmann::ordered_json ReadJson(const QString &path)
{
    return nlohmann::ordered_json::parse(testsupport::readFile(path).toStdString());
}

// Gives every track an empty name and the language "en", so profiles built here differ only in the
// number and order of their kinds. A kind is cast to quint8 and must lie in 0 to 255 to arrive
// unchanged.
TTitleProfile Kinds(std::initializer_list<int> kinds)
{
    TTitleProfile p;
    for (int k : kinds)
        p.AddTrack(quint8(k), {}, QStringLiteral("en"));
    return p;
}

} // namespace

TEST(DiscTitleProfiles, MissingFileIsCreatedEmpty)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("dtp"));
    // The trailing slash is deliberate: FilePath() must still hold a single separator, as the
    // comparison with ProfilesFile(dir) shows.
    TDiscTitleProfiles store(dir + QLatin1Char('/'));
    EXPECT_EQ(store.ErrorText, "");
    EXPECT_EQ(store.FilePath(), ProfilesFile(dir));
    // Compared byte for byte: header first, Bluray before DVD, two spaces per level and no newline
    // at the end. The constructor alone must have written this, since no save was asked for yet.
    EXPECT_EQ(testsupport::readFile(ProfilesFile(dir)),
              "{\n  \"Morvane Disc Title Profiles\": {\n    \"version\": 1\n  },\n  \"Bluray\": {},\n  \"DVD\": {}\n}");
    ASSERT_TRUE(store.ReadProfiles(dtDVD));
    EXPECT_EQ(store.Count(), 0);
    // Nothing changed: nothing to write.
    EXPECT_TRUE(store.SaveToFile());
}

TEST(DiscTitleProfiles, TracksRoundTripAndKindsStayApart)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("dtp"));
    {
        // This store lives in its own block and is gone before the file is read again, so the
        // second store can know the profiles only from the file.
        TDiscTitleProfiles store(dir);
        ASSERT_TRUE(store.ReadProfiles(dtDVD));
        store.AddProfile(QStringLiteral("Series DVD"))->AddTrack(0, QStringLiteral("Video"), QStringLiteral("en"));
        ASSERT_TRUE(store.SaveToFile());
        // Taken after the DVD save and before the Blu-ray one, as the reference for the check that
        // a save touches only the kind that was read last.
        const auto dvdBefore = ReadJson(ProfilesFile(dir))["DVD"].dump();

        // Reading the other kind replaces the list in memory. The DVD profile was saved just
        // before, and the fresh list starts out unmodified.
        ASSERT_TRUE(store.ReadProfiles(dtBluray));
        EXPECT_FALSE(store.Modified());
        // The name given twice is intended: AddProfile must neither refuse the second one nor
        // merge it with the first.
        for (const char *name : {"New profile", "New profile", "Third"}) {
            TTitleProfile *p = store.AddProfile(QString::fromUtf8(name));
            p->AddTrack(0, QStringLiteral("Main"), QStringLiteral("en"));
            p->AddTrack(1, QStringLiteral("Stereo"), QStringLiteral("de"))->Delay = QStringLiteral("-40");
            TTitleTrack *s = p->AddTrack(2, QStringLiteral("Forced"), QStringLiteral("de-CH"));
            s->Default = 255;
            s->Compression = 1;
            s->Forced = true;
        }
        // Index 2 is "Third". Renamed and moved to the front, it turns the order New profile, New
        // profile, Third into Über, New profile, New profile, which the second store must find.
        // The umlaut also takes a name outside ASCII through the file.
        store.RenameProfile(2, QStringLiteral("Über"));
        store.MoveProfile(2, 0);
        EXPECT_TRUE(store.Modified());
        ASSERT_TRUE(store.SaveToFile());
        EXPECT_FALSE(store.Modified());
        // Saving the Blu-ray list leaves the DVD member as it was.
        EXPECT_EQ(ReadJson(ProfilesFile(dir))["DVD"].dump(), dvdBefore);
    }
    const QByteArray text = testsupport::readFile(ProfilesFile(dir));
    // Pins the layout of an audio track: its key is its position, its members sit ten spaces deep,
    // and Delay is the last of them, as no comma follows it. The members set only on the subtitle
    // track therefore must not appear here.
    EXPECT_TRUE(text.contains("\"1\": {\n          \"Type\": 1,\n          \"Name\": \"Stereo\",\n"
                              "          \"Language\": \"de\",\n          \"Delay\": \"-40\"\n"))
        << text.toStdString();

    TDiscTitleProfiles again(dir);
    ASSERT_TRUE(again.ReadProfiles(dtBluray)) << again.ErrorText.toStdString();
    // Equal names are two members of the file and come back as two profiles.
    ASSERT_EQ(again.Count(), 3);
    EXPECT_EQ(again.GetProfile(0)->Name, "Über");
    EXPECT_EQ(again.GetProfile(1)->Name, "New profile");
    EXPECT_EQ(again.GetProfile(2)->Name, "New profile");
    // Counted in the raw text, because a parsed object would show the two equal names as one
    // member.
    EXPECT_EQ(text.count("\"New profile\": {"), 2);
    const TTitleProfile *p = again.GetProfile(1);
    ASSERT_EQ(p->Count(), 3);
    EXPECT_EQ(p->GetTrack(0)->Kind, 0);
    EXPECT_EQ(p->GetTrack(1)->Delay, "-40");
    EXPECT_EQ(p->GetTrack(1)->Language, "de");
    EXPECT_EQ(p->GetTrack(2)->Language, "de-CH");
    EXPECT_EQ(p->GetTrack(2)->Default, 255);
    EXPECT_EQ(p->GetTrack(2)->Compression, 1);
    EXPECT_TRUE(p->GetTrack(2)->Forced);
    // The match value is a result of comparing, so a profile fresh from the file holds the marker
    // until ComputeMatch runs.
    EXPECT_EQ(p->MatchValue, TTitleProfile::NotCompared);
    ASSERT_TRUE(again.ReadProfiles(dtDVD));
    ASSERT_EQ(again.Count(), 1);
    EXPECT_EQ(again.GetProfile(0)->Name, "Series DVD");

    // The DVD list holds one profile, so the first call empties it. After that index 0 no longer
    // exists, and deleting or moving it must be refused with false.
    EXPECT_TRUE(again.DeleteProfile(0));
    EXPECT_FALSE(again.DeleteProfile(0));
    EXPECT_FALSE(again.MoveProfile(0, 1));
}

TEST(DiscTitleProfiles, VersionZeroGetsLanguageTags)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("dtp"));
    testsupport::writeFile(ProfilesFile(dir), R"({"Morvane Disc Title Profiles": {"version": 0},
 "Bluray": {"Film": {"Tracks": {"0": {"Type": 0, "Name": "", "Language": "eng"},
                                 "1": {"Type": 1, "Name": "", "Language": "ger", "Delay": "0"}}}},
 "DVD": {"Serie": {"Tracks": {"0": {"Type": 2, "Name": "", "Language": "fre", "Default": 0,
                                     "Compression": 0, "Forced": false}}}}})");
    TDiscTitleProfiles store(dir);
    EXPECT_EQ(store.ErrorText, "");
    // Read before any call of ReadProfiles, so the constructor alone must have migrated the file
    // on disk, in both kinds and with the version raised to 1. For example, "ger" becomes "de" and
    // "fre" becomes "fr".
    const auto doc = ReadJson(ProfilesFile(dir));
    EXPECT_EQ(doc["Morvane Disc Title Profiles"]["version"], 1);
    EXPECT_EQ(doc["Bluray"]["Film"]["Tracks"]["0"]["Language"], "en");
    EXPECT_EQ(doc["Bluray"]["Film"]["Tracks"]["1"]["Language"], "de");
    EXPECT_EQ(doc["DVD"]["Serie"]["Tracks"]["0"]["Language"], "fr");
    ASSERT_TRUE(store.ReadProfiles(dtBluray));
    EXPECT_EQ(store.GetProfile(0)->GetTrack(1)->Language, "de");
}

TEST(DiscTitleProfiles, BrokenFilesAreReported)
{
    struct Case {
        const char *what;
        QByteArray file;
        // Whether the constructor accepts the file. It refuses text that is no JSON, nested too
        // deeply or without the header; a fault inside a kind shows only when ReadProfiles reads
        // that kind.
        bool loads;
    };
    const Case cases[] = {
        {"not JSON", "{\"Bluray\": ", false},
        {"no header", "{\"Bluray\": {}, \"DVD\": {}}", false},
        {"profile without tracks", R"({"Morvane Disc Title Profiles": {"version": 1}, "Bluray": {"A": {}}, "DVD": {}})", true},
        {"type as text", R"({"Morvane Disc Title Profiles": {"version": 1}, "Bluray": {"A": {"Tracks": {"0": {"Type": "0", "Name": "", "Language": "en"}}}}, "DVD": {}})", true},
        {"subtitle without flags", R"({"Morvane Disc Title Profiles": {"version": 1}, "Bluray": {"A": {"Tracks": {"0": {"Type": 2, "Name": "", "Language": "en"}}}}, "DVD": {}})", true},
        {"kind missing", R"({"Morvane Disc Title Profiles": {"version": 1}, "DVD": {}})", true},
        {"100,000 nested arrays", QByteArray(100000, '[') + QByteArray(100000, ']'), false},
    };
    for (const Case &c : cases) {
        const QString dir = testsupport::makeTempDir(QStringLiteral("dtp"));
        testsupport::writeFile(ProfilesFile(dir), c.file);
        TDiscTitleProfiles store(dir);
        EXPECT_EQ(store.HasDocument(), c.loads) << c.what;
        EXPECT_EQ(store.ErrorText.isEmpty(), c.loads) << c.what;
        // Every case that loads has its fault in the Bluray member or lacks that member, so this
        // kind must be refused, with a reason set and no half-read profiles left in the list.
        EXPECT_FALSE(store.ReadProfiles(dtBluray)) << c.what;
        EXPECT_FALSE(store.ErrorText.isEmpty()) << c.what;
        EXPECT_EQ(store.Count(), 0) << c.what;
        // The user's file is never replaced by a failed load.
        EXPECT_EQ(testsupport::readFile(ProfilesFile(dir)), c.file) << c.what;
    }
}

// A save puts this run's change of its kind over the file as it is then: another program's new
// profile of the same kind, and its change of the other kind, made meanwhile, stay. A pipe, a
// link to a device or a loop of links as the file is named as such and left as it was.
TEST(DiscTitleProfiles, AnotherProgramsProfilesStayAndOddFilesAreNamed)
{
    // The file as the run found it: none (made empty at the start), one of this version with a
    // profile, one of the first version (migrated when read).
    const struct
    {
        const char *what;
        // Empty means that no file is written beforehand, so the store creates it.
        QByteArray file;
        const char *kept; // a DVD profile the file held at the start
    } starts[] = {
        {"made at the start", {}, nullptr},
        {"there at the start",
         R"({"Morvane Disc Title Profiles": {"version": 1}, "Bluray": {},
 "DVD": {"Old": {"Tracks": {"0": {"Type": 0, "Name": "", "Language": "en"}}}}})",
         "Old"},
        {"of the first version",
         R"({"Morvane Disc Title Profiles": {"version": 0}, "Bluray": {},
 "DVD": {"Older": {"Tracks": {"0": {"Type": 0, "Name": "", "Language": "eng"}}}}})",
         "Older"},
    };
    for (const auto &start : starts) {
        SCOPED_TRACE(start.what);
        const QString dir = testsupport::makeTempDir(QStringLiteral("dtp"));
        if (!start.file.isEmpty())
            ASSERT_TRUE(testsupport::writeFile(ProfilesFile(dir), start.file));
        TDiscTitleProfiles store(dir);
        ASSERT_EQ(store.ErrorText, "");
        ASSERT_TRUE(store.ReadProfiles(dtDVD));
        store.AddProfile(QStringLiteral("Mine"))->AddTrack(0, QStringLiteral("Video"), QStringLiteral("en"));
        // Read after the store has opened the file, so in the version 0 case this is already the
        // migrated document. "Mine" exists only in the store's memory at this point.
        nlohmann::ordered_json other = ReadJson(ProfilesFile(dir));
        // The nested braces make a JSON object, since each inner pair starts with a string.
        other["DVD"]["Theirs"]["Tracks"]["0"] = {{"Type", 1}, {"Name", "Stereo"}, {"Language", "de"}, {"Delay", "0"}};
        // Set to an empty object explicitly, as merely naming the member would leave it null. A
        // profile with an empty Tracks object is valid, unlike one without Tracks, and is counted
        // below.
        other["Bluray"]["Film"]["Tracks"] = nlohmann::ordered_json::object();
        ASSERT_TRUE(testsupport::writeFile(ProfilesFile(dir), QByteArray::fromStdString(other.dump(2))));
        ASSERT_TRUE(store.SaveToFile()) << store.ErrorText.toStdString();
        const nlohmann::ordered_json saved = ReadJson(ProfilesFile(dir));
        EXPECT_TRUE(saved["DVD"].contains("Mine")) << saved.dump();
        EXPECT_TRUE(saved["DVD"].contains("Theirs")) << saved.dump();
        if (start.kept)
            EXPECT_TRUE(saved["DVD"].contains(start.kept)) << saved.dump();
        EXPECT_TRUE(saved["Bluray"].contains("Film")) << saved.dump();
        // The other program's Blu-ray profile must be visible to this store too, not only present
        // in the file.
        ASSERT_TRUE(store.ReadProfiles(dtBluray));
        EXPECT_EQ(store.Count(), 1);
    }

    // Nested 100,000 deep meanwhile: the save's copy of it would overflow the stack.
    const QString dir = testsupport::makeTempDir(QStringLiteral("dtp"));
    TDiscTitleProfiles store(dir);
    ASSERT_TRUE(store.ReadProfiles(dtDVD));
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    ASSERT_TRUE(testsupport::writeFile(ProfilesFile(dir), deep));
    // The change is needed for the check: with nothing modified, SaveToFile has nothing to write
    // and returns true.
    store.AddProfile(QStringLiteral("Later"));
    EXPECT_FALSE(store.SaveToFile());
    EXPECT_TRUE(store.ErrorText.contains(ProfilesFile(dir)) && store.ErrorText.contains("deeper than 64"))
        << store.ErrorText.toStdString();
    EXPECT_EQ(testsupport::readFile(ProfilesFile(dir)), deep);

    for (const testsupport::TOddFile &odd : testsupport::oddFiles()) {
        SCOPED_TRACE(odd.name);
        const QString oddDir = testsupport::makeTempDir(QStringLiteral("dtp"));
        ASSERT_TRUE(odd.make(ProfilesFile(oddDir)));
        TDiscTitleProfiles odds(oddDir);
        EXPECT_FALSE(odds.HasDocument());
        EXPECT_TRUE(odds.ErrorText.contains(ProfilesFile(oddDir)) && odds.ErrorText.contains(odd.says))
            << odds.ErrorText.toStdString();
        // The odd entry must not have been replaced by a regular file, as happens for a path where
        // nothing exists.
        EXPECT_FALSE(QFileInfo(ProfilesFile(oddDir)).isFile());
        testsupport::removeOddFile(ProfilesFile(oddDir));
    }
}

TEST(DiscTitleProfiles, MatchValues)
{
    struct Case {
        std::initializer_list<int> profile, reference;
        int value;
    };
    // The values fit a comparison position by position, as 100 minus the whole percentage of equal
    // kinds over the longer list. {0, 1, 2} against {0, 1} has 2 of 3 equal, 66 percent, giving
    // 34; {0, 2, 2, 1} against {0, 1, 2, 1} has 3 of 4, giving 25. The same kinds in another order
    // count as different, and two empty lists match fully.
    const Case cases[] = {
        {{0, 1, 2}, {0, 1}, 34},    {{0, 1, 2}, {0, 1, 2}, 0}, {{0, 1}, {1, 0}, 100},
        {{}, {}, 0},                {{}, {0, 1}, 100},          {{0, 2, 2, 1}, {0, 1, 2, 1}, 25},
    };
    for (const Case &c : cases) {
        TTitleProfile p = Kinds(c.profile);
        const TTitleProfile ref = Kinds(c.reference);
        p.ComputeMatch(&ref);
        EXPECT_EQ(p.MatchValue, c.value);
    }
    TTitleProfile p = Kinds({0});
    // Without a reference the value is 111, outside the 0 to 100 of a real comparison, so it
    // cannot be taken for a poor match.
    p.ComputeMatch(nullptr);
    EXPECT_EQ(p.MatchValue, 111);

    const QString dir = testsupport::makeTempDir(QStringLiteral("dtp"));
    TDiscTitleProfiles store(dir);
    store.ReadProfiles(dtBluray);
    // The track has no language while the reference has "en", and the expected value is still 0:
    // only the kinds count. Profile "b" has no tracks and so differs fully.
    store.AddProfile(QStringLiteral("a"))->AddTrack(0, {}, {});
    store.AddProfile(QStringLiteral("b"));
    const TTitleProfile ref = Kinds({0});
    store.ComputeMatches(&ref);
    EXPECT_EQ(store.GetProfile(0)->MatchValue, 0);
    EXPECT_EQ(store.GetProfile(1)->MatchValue, 100);
}

// A damaged profiles file is named in the window's words and language, with the place where its
// text goes wrong; never the JSON library's English message.
TEST(DiscTitleProfiles, BrokenFilesAreNamedInTheUsersLanguage)
{
    // The language is shared by the whole process. It is set before the expected texts are
    // fetched, so that they and the store's messages come from the same language.
    SetLanguage(QStringLiteral("ger_def"));
    const QString notJson = OwnText(QStringLiteral("\"%1\" is no readable profiles file: the text breaks off or goes wrong in line %2, column %3."));
    const QString wrongKind = OwnText(QStringLiteral("\"%1\" is no readable profiles file: a value in it is of the wrong kind (a text where a number belongs, or the reverse)."));
    struct Case {
        const char *what;
        QByteArray file;
        // Positions count from 1. A value of -1 means the constructor itself refuses a value, so
        // the message is expected without a call of ReadProfiles.
        int line, column; // 0: read, then refused for a value
    };
    const Case cases[] = {
        {"cut short", "{\"Bluray\": ", 1, 11},
        {"a word that is no value, line 3", "{\n  \"Bluray\": {\n    \"A\": x\n  }\n}\n", 3, 10},
        {"type as text", R"({"Morvane Disc Title Profiles": {"version": 1}, "Bluray": {"A": {"Tracks": {"0": {"Type": "0", "Name": "", "Language": "en"}}}}, "DVD": {}})", 0, 0},
        {"version as text", R"({"Morvane Disc Title Profiles": {"version": "1"}, "Bluray": {}, "DVD": {}})", -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = testsupport::makeTempDir(QStringLiteral("dtp"));
        testsupport::writeFile(ProfilesFile(dir), c.file);
        TDiscTitleProfiles store(dir);
        if (c.line == 0)
            EXPECT_FALSE(store.ReadProfiles(dtBluray));
        // Chained arg calls fill the lowest placeholder left, so the order must stay path, line,
        // column.
        const QString expected = c.line > 0 ? notJson.arg(ProfilesFile(dir)).arg(c.line).arg(c.column)
                                            : wrongKind.arg(ProfilesFile(dir));
        EXPECT_EQ(store.ErrorText, expected);
        // The library's own messages carry "json" in their prefix, and its syntax errors also say
        // "parse", so either word would show that one got through.
        EXPECT_FALSE(store.ErrorText.contains(QStringLiteral("json")) || store.ErrorText.contains(QStringLiteral("parse")))
            << store.ErrorText.toStdString();
    }
    // Puts English back for later tests in the same process that compare message texts. The checks
    // in the loop are EXPECT ones, which do not end the test, so a failed comparison still reaches
    // this line.
    SetLanguage(QStringLiteral("eng_def"));
}
