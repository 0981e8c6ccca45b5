// The key-binding store: the default document, lookups, global shortcuts, migration, saving.
#include "common/TestSupport.h"
#include "settings/HotKeys.h"
#include "settings/StoreFactories.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Gives a path with no file behind it, so a store built on it writes the defaults unless the test
// puts its own file there first.
QString freshHotkeysPath()
{
    return testsupport::makeTempDir(QStringLiteral("hotkeys")) + QStringLiteral("/Hotkeys.mvh");
}

// Reads the bytes on disk independently of any THotKeys object, which lets a test compare the file
// with the document a store holds in memory.
StoreJson readHotkeysJson(const QString &path)
{
    return StoreJson::parse(testsupport::readFile(path).toStdString());
}

// Hands out a reference into the store's own document, not a copy. Loops that call this once for
// begin() and again for end() depend on that, and the store must outlive the reference.
const StoreJson &components(const THotKeys &store) { return store.HotkeysDocument()->at("Component Hotkeys"); }

// A file of an older layout: the user's Ctrl+O for "Open Settings", a changed component key,
// and an action, a sub-component and a component the defaults no longer have.
const char *const kVersion12 = R"({
  "Morvane Hotkeys" : { "version" : 12 },
  "Global GUI ShortCuts" : {
    "Old Global" : { "Caption ID" : 1, "KEY" : 75, "SHIFT" : false, "CTRL" : true, "ALT" : false },
    "Open Settings" : { "Caption ID" : 9999, "KEY" : 79, "SHIFT" : false, "CTRL" : true, "ALT" : false }
  },
  "Component Hotkeys" : {
    "OGG-OGM Chapters" : {
      "VST - Chapters" : {
        "Add Chapter first" : { "Caption ID" : 1, "KEY" : 116, "SHIFT" : false, "CTRL" : false, "ALT" : true, "Group Sign" : "[old]" },
        "Gone Action" : { "Caption ID" : 1, "KEY" : 71, "SHIFT" : false, "CTRL" : false, "ALT" : false, "Group Sign" : "" }
      },
      "Gone Sub" : {}
    },
    "Gone Component" : { "X" : {} }
  }
})";

} // namespace

// Covers the built-in document at three depths: the exact bytes on disk, the order of the root
// members, and the order of the members inside each entry. Order matters because the store
// addresses members by position.
TEST(HotKeysDefaults, FreshStartWritesTheGoldenDocument)
{
    const QString path = freshHotkeysPath();
    THotKeys store(path);
    EXPECT_TRUE(store.HotkeysError().isEmpty()) << store.HotkeysError().toStdString();
    // The constructor has just written a file, yet this does not count as a change by the user, so
    // a save at exit has nothing to do.
    EXPECT_FALSE(store.HotkeysModified());
    const QByteArray golden = THotKeys::DefaultHotkeysText();
    // Guards the comparison below: if the built-in text were empty, an empty file would pass as
    // equal to it.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(testsupport::readFile(path), golden);

    const StoreJson &doc = *store.HotkeysDocument();
    ASSERT_EQ(doc.size(), 3u);
    auto root = doc.begin();
    EXPECT_EQ(root.key(), "Morvane Hotkeys");
    EXPECT_EQ(root.value(), (StoreJson{{"version", 13}}));
    // Each check moves the iterator on by one, from the first root member to the second and then
    // to the third. The two lines must therefore stay in this order and run once each.
    EXPECT_EQ((++root).key(), "Global GUI ShortCuts");
    EXPECT_EQ((++root).key(), "Component Hotkeys");

    const StoreJson &globals = doc.at("Global GUI ShortCuts");
    EXPECT_EQ(globals.size(), 35u);
    for (auto it = globals.begin(); it != globals.end(); ++it) {
        // Gathers the member names of one entry in document order. Comparing the whole list
        // catches a missing, added or swapped member at once.
        std::vector<std::string> members;
        for (auto m = it->begin(); m != it->end(); ++m)
            members.push_back(m.key());
        EXPECT_EQ(members, (std::vector<std::string>{"Caption ID", "KEY", "SHIFT", "CTRL", "ALT"})) << it.key();
    }
    // Totals over the whole document, counted by walking it. They agree with the table of the next
    // test: its 49 lines have row counts that add up to 305.
    int subs = 0, entries = 0;
    for (const auto &comp : components(store)) {
        subs += int(comp.size());
        for (const auto &sub : comp)
            for (auto it = sub.begin(); it != sub.end(); ++it) {
                ++entries;
                std::vector<std::string> members;
                for (auto m = it->begin(); m != it->end(); ++m)
                    members.push_back(m.key());
                // Component entries have a sixth member, "Group Sign", which the global ones above
                // do not have.
                EXPECT_EQ(members, (std::vector<std::string>{"Caption ID", "KEY", "SHIFT", "CTRL", "ALT", "Group Sign"}))
                    << it.key();
            }
    }
    EXPECT_EQ(components(store).size(), 16u);
    EXPECT_EQ(subs, 49);
    EXPECT_EQ(entries, 305);
}

// Pins down which sub-component belongs where and how many rows it has, then looks into a few of
// them to see that shared rows were placed correctly.
TEST(HotKeysDefaults, SubComponentsInOrderWithTheirRowCounts)
{
    THotKeys store(freshHotkeysPath());
    // One line of the expected layout. Spelling counts, including names that look mistyped,
    // because lookups compare the names as written.
    struct Sub { const char *component, *sub; int rows; };
    // Document order of every sub-component with the number of rows it has.
    const Sub expected[] = {
        {"Matroska Chapters", "VST - Chapters", 42},
        {"Matroska Chapters", "Edit - Edition UID", 3},
        {"Matroska Chapters", "Edit - Edition Duration", 4},
        {"Matroska Chapters", "Edit - Chapter Name", 5},
        {"Matroska Chapters", "Edit - Chapter Time", 3},
        {"Matroska Chapters", "Edit - Chapter SegmentUID", 7},
        {"OGG-OGM Chapters", "VST - Chapters", 25},
        {"OGG-OGM Chapters", "Edit - Chapter Name", 4},
        {"OGG-OGM Chapters", "Edit - Chapter Time", 3},
        {"multiAVCHD Chapters", "VST - Chapters", 26},
        {"multiAVCHD Chapters", "Edit - Chapter Name", 4},
        {"multiAVCHD Chapters", "Edit - Chapter Time", 3},
        {"Chapter Naming", "ComboBox - Chapter Name", 5},
        {"Chapter Converter", "Edit - Alternate Folder", 1},
        {"Chapter Converter", "Edit - Load WAV File", 1},
        {"Chapter Converter", "Edit - Album Title", 1},
        {"Chapter Converter", "Edit - Main Performer", 2},
        {"Bluray To mkv", "Edit - Source", 2},
        {"Bluray To mkv", "Edit - Target", 1},
        {"Bluray To mkv", "VST - BD2mkv", 23},
        {"Bluray To mkv", "Edit - Track Name", 1},
        {"Bluray To mkv", "Edit - Edition Name", 1},
        {"Bluray To mkv", "Edit - eac3to Options", 1},
        {"DVD To mkv", "Edit - Source", 2},
        {"DVD To mkv", "Edit - Target", 1},
        {"DVD To mkv", "VST - DVD2mkv", 13},
        {"DVD To mkv", "Edit - Track Name", 1},
        {"DVD To mkv", "Edit - Edition Name", 1},
        {"Matroska Tags", "VST - Tags", 25},
        {"Matroska Tags", "Edit - TagElementUID", 12},
        {"Matroska Tags", "Edit - TagStringBinary", 8},
        {"Matroska Tags", "ComboBox - TagName", 1},
        {"Matroska Menu", "ComboBox - Source", 2},
        {"Matroska Menu", "ComboBox - Matroska-Linking Mode", 1},
        {"Matroska Menu", "VST - Source Files", 16},
        {"Matroska Menu", "Edit - Edition Name", 6},
        {"Matroska Menu", "ComboBox - File Editions", 2},
        {"Matroska Menu", "VST - Menu Editions", 7},
        {"Source FPS Files", "List - FPS Files", 7},
        {"Disc Files", "VST - MPLS Files", 6},
        {"Disc Files", "VST - IFO Files", 6},
        {"Text Favorites", "List - Text Favorites", 2},
        {"Text Favorites", "Edit - Text Favorite", 7},
        {"Chapter Segment Linking", "VST - Chapter Segment Linking", 1},
        {"Tab Management", "VST - Tab Management", 2},
        {"Disc Title Proflies", "VST - Title Profiles", 2},
        {"Disc Title Proflies", "LaE - Profile Name", 1},
        {"Matroska Tags Profile", "VST - Tags Profiles", 3},
        {"Matroska Tags Profile", "LaE - Profile Name", 2},
    };
    // Flattens the nested document into component, sub-component and row count, in iteration
    // order, so that a single comparison covers presence, order and size.
    std::vector<std::tuple<std::string, std::string, int>> actual;
    for (auto c = components(store).begin(); c != components(store).end(); ++c)
        for (auto s = c->begin(); s != c->end(); ++s)
            actual.emplace_back(c.key(), s.key(), int(s->size()));
    // The table's character pointers become std::string here. Compared as pointers, equal names
    // could count as different.
    std::vector<std::tuple<std::string, std::string, int>> wanted;
    for (const Sub &s : expected)
        wanted.emplace_back(s.component, s.sub, s.rows);
    EXPECT_EQ(actual, wanted);

    // Shared rows land where the sections put them.
    auto names = [&](const char *comp, const char *sub) {
        // Lists the action names of one sub-component in document order; at() is used because both
        // names are expected to exist.
        std::vector<std::string> n;
        const StoreJson &rows = components(store).at(comp).at(sub);
        for (auto it = rows.begin(); it != rows.end(); ++it)
            n.push_back(it.key());
        return n;
    };
    EXPECT_EQ(names("Matroska Chapters", "Edit - Chapter Name"),
              (std::vector<std::string>{"Add Chapter Name", "Select Prior Element", "Select Next Element",
                                        "Open Text Favorites", "Back To Main Component"}));
    // The three navigation rows also appear in "Edit - Chapter Name" above, there with "Add
    // Chapter Name" in front and "Open Text Favorites" in between. Here they must stand without
    // those two.
    EXPECT_EQ(names("Matroska Chapters", "Edit - Edition UID"),
              (std::vector<std::string>{"Select Prior Element", "Select Next Element", "Back To Main Component"}));
    EXPECT_EQ(names("multiAVCHD Chapters", "VST - Chapters").back(), "Thumbnail Time Generator");
    EXPECT_EQ(names("multiAVCHD Chapters", "VST - Chapters").front(), "Add Chapter first");
    EXPECT_EQ(names("Disc Files", "VST - IFO Files").back(), "Exit After Loading");

    // One entry checked down to its values. It shares key 13 with the two focus rows for name and
    // time, and its ALT is what tells it apart in the lookup test that follows.
    const StoreJson &segment = components(store).at("Matroska Chapters").at("VST - Chapters").at("Focus - Chapter SegmentUID");
    EXPECT_EQ(segment, (StoreJson{{"Caption ID", 443}, {"KEY", 13}, {"SHIFT", false}, {"CTRL", false},
                                  {"ALT", true}, {"Group Sign", ""}}));
}

// A lookup needs the component, the sub-component, the key and the modifiers to fit together; the
// first row in document order that does so wins, and an empty string means no match.
TEST(HotKeysLookup, FirstMatchInItsSubComponent)
{
    THotKeys store(freshHotkeysPath());
    // The shift field is a set of ss flags combined with |, where 0 stands for no modifier. Letter
    // keys are given by their capital letter.
    struct Case { const char *component, *sub; int key, shift; const char *action; };
    // For 'Q' in the OGG-OGM chapters, Shift or Ctrl spoils the match, while five flags that do
    // not count leave it intact. The last row asks for key 0, which is also what a cleared entry
    // stores, and must find nothing.
    const Case cases[] = {
        // Same key and modifiers twice: the earlier row wins.
        {"Matroska Chapters", "VST - Chapters", 'U', 0, "Edition Default"},
        {"Matroska Chapters", "VST - Chapters", 'H', 0, "Edition Hidden"},
        {"Matroska Chapters", "VST - Chapters", 13, 0, "Focus - Chapter Name"},
        {"Matroska Chapters", "VST - Chapters", 13, ssShift, "Focus - Chapter Time"},
        {"Matroska Chapters", "VST - Chapters", 13, ssAlt, "Focus - Chapter SegmentUID"},
        {"Matroska Chapters", "VST - Chapters", 187, 0, "Expand Nodes"},
        {"Matroska Chapters", "VST - Chapters", '5', ssShift, "Disc Files - Append Mode"},
        // Modifiers must match exactly; lock keys, mouse buttons and Meta do not count.
        {"OGG-OGM Chapters", "VST - Chapters", 'Q', ssShift, ""},
        {"OGG-OGM Chapters", "VST - Chapters", 'Q', ssCtrl, ""},
        {"OGG-OGM Chapters", "VST - Chapters", 'Q', 0, "Add Chapter first"},
        {"OGG-OGM Chapters", "VST - Chapters", 'Q', ssCaps | ssNum | ssScroll | ssLeft | ssMeta, "Add Chapter first"},
        {"Matroska Tags", "Edit - TagElementUID", 38, ssCtrl, "Change TargetTypeValue UP"},
        {"Chapter Naming", "ComboBox - Chapter Name", 123, ssCtrl, "Change Action Range UP"},
        {"Source FPS Files", "List - FPS Files", 13, ssCtrl | ssAlt, "Load All Files"},
        // Names as written, case and misspellings included.
        {"Disc Title Proflies", "VST - Title Profiles", 13, 0, "Apply Profile"},
        {"Disc Title Profiles", "VST - Title Profiles", 13, 0, ""},
        {"Matroska Menu", "VST - Source Files", 'N', 0, "Focus Menu-Editon Name"},
        {"matroska chapters", "VST - Chapters", 'U', 0, ""},
        {"Matroska Chapters", "No Such Sub", 'U', 0, ""},
        {"No Such Component", "VST - Chapters", 'U', 0, ""},
        {"Matroska Chapters", "VST - Chapters", 0, 0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(store.FindComponentAction(c.component, c.sub, c.key, c.shift), QString::fromUtf8(c.action))
            << c.component << " / " << c.sub << " key " << c.key << " shift " << c.shift;
}

// A global shortcut is packed into one number: the key in the low bits, 0x2000 for Shift, 0x4000
// for Ctrl and 0x8000 for Alt. Captions are fetched by position instead of by name.
TEST(HotKeysLookup, GlobalShortcutsAndCaptions)
{
    THotKeys store(freshHotkeysPath());
    // The value is unsigned with 16 bits because the Alt flag occupies the highest of them; a
    // signed type of that width would turn it negative.
    struct Case { const char *action; quint16 value; };
    // 'P' is 0x50, so Alt+P becomes 0x8050. Zero means no shortcut, and it is also the answer for
    // an unknown name or one in the wrong case, such as "open settings".
    const Case cases[] = {
        {"Open Settings", 'P' | 0x8000},
        {"Special Tools OK only", 13 | 0x4000 | 0x8000},
        {"Save All", 'S' | 0x2000 | 0x4000},
        {"Exit Form2", 27 | 0x2000},
        {"Clear", 0},
        {"Exit", 0},
        {"open settings", 0},
        {"No Such Action", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(store.GlobalHotkeyShortcut(c.action), c.value) << c.action;
    EXPECT_EQ(store.GlobalHotkeyCount(), 35);
    // Checks both ends of the range and the first position beyond each: with 35 entries, 0 and 34
    // are valid, while 35 and -1 give -1.
    EXPECT_EQ(store.GlobalHotkeyCaptionID(0), 341);
    EXPECT_EQ(store.GlobalHotkeyCaptionID(34), 498);
    EXPECT_EQ(store.GlobalHotkeyCaptionID(35), -1);
    EXPECT_EQ(store.GlobalHotkeyCaptionID(-1), -1);
}

// SaveHotkeys reports success in two situations: when there was nothing to write and when the
// change reached the disk. The file's presence tells them apart.
TEST(HotKeysSave, WritesOnlyAfterAChange)
{
    const QString path = freshHotkeysPath();
    {
        THotKeys store(path);
        // Takes away the file the constructor wrote, so a needless write would be visible as the
        // file coming back.
        QFile::remove(path);
        EXPECT_TRUE(store.SaveHotkeys());
        EXPECT_FALSE(QFileInfo::exists(path)) << "nothing changed, nothing written";

        // Position 0 is "Open Settings" and position 1 "Auto Focus", as the names read back below
        // show. The Meta flag has no place in an entry and is dropped, which leaves 'O' | 0x4000.
        store.SetGlobalHotkey(0, 'O', ssCtrl | ssMeta);
        store.ClearGlobalHotkey(1);
        store.SetGlobalHotkey(35, 'X', 0); // no such entry: nothing happens
        EXPECT_TRUE(store.HotkeysModified());
        // The file is still gone at this point, so the save has to produce the complete document
        // and not just the two changed entries; the count of 35 below confirms it.
        EXPECT_TRUE(store.SaveHotkeys());
    }
    // A second store on the same path sees what reached the disk, independent of the first one's
    // memory.
    THotKeys again(path);
    EXPECT_FALSE(again.HotkeysModified());
    EXPECT_EQ(again.GlobalHotkeyShortcut("Open Settings"), 'O' | 0x4000);
    EXPECT_EQ(again.GlobalHotkeyShortcut("Auto Focus"), 0);
    EXPECT_EQ(again.GlobalHotkeyCount(), 35);
    // Clearing empties the key and the modifiers but keeps the entry and its caption. Removing the
    // entry would shift the position of those after it, and positions are how entries are
    // addressed.
    const StoreJson cleared = readHotkeysJson(path).at("Global GUI ShortCuts").at("Auto Focus");
    EXPECT_EQ(cleared, (StoreJson{{"Caption ID", 423}, {"KEY", 0}, {"SHIFT", false}, {"CTRL", false}, {"ALT", false}}));
}

// Migration takes the layout, captions and group signs from the defaults and the keys from the old
// file. Whatever the defaults no longer list is dropped.
TEST(HotKeysMigration, OlderFileKeepsTheUsersKeysAndIsWrittenOnce)
{
    const QString path = freshHotkeysPath();
    ASSERT_TRUE(testsupport::writeFile(path, kVersion12));
    THotKeys store(path);
    EXPECT_TRUE(store.HotkeysError().isEmpty()) << store.HotkeysError().toStdString();
    // The flag stays up even though the migrated document is already on disk; the end of this test
    // relies on that when it saves again.
    EXPECT_TRUE(store.HotkeysModified());

    // Read before any call to SaveHotkeys, so the new content must have been written by the
    // constructor.
    const StoreJson onDisk = readHotkeysJson(path);
    EXPECT_EQ(onDisk.at("Morvane Hotkeys").at("version"), 13);
    EXPECT_EQ(onDisk, *store.HotkeysDocument());
    // The old file has KEY 79, which is 'O', with CTRL set. That gives 'O' | 0x4000 and replaces
    // the default 'P' | 0x8000.
    EXPECT_EQ(store.GlobalHotkeyShortcut("Open Settings"), 'O' | 0x4000);
    // The old file claims 9999 for this entry, so 341 cannot have come from there.
    EXPECT_EQ(store.GlobalHotkeyCaptionID(0), 341) << "captions come from the defaults";
    EXPECT_FALSE(onDisk.at("Global GUI ShortCuts").contains("Old Global"));
    EXPECT_EQ(store.FindComponentAction("OGG-OGM Chapters", "VST - Chapters", 116, ssAlt), "Add Chapter first");
    // The old key 116 with Alt takes the place of the default 'Q' in this sub-component; the
    // action must not answer to both.
    EXPECT_EQ(store.FindComponentAction("OGG-OGM Chapters", "VST - Chapters", 'Q', 0), "");
    // The old file said "[old]" here. Like a caption, the sign is taken from the defaults, so in a
    // known row just the key and its modifiers survive.
    EXPECT_EQ(onDisk.at("Component Hotkeys").at("OGG-OGM Chapters").at("VST - Chapters").at("Add Chapter first").at("Group Sign"),
              "[acf]");
    EXPECT_FALSE(onDisk.at("Component Hotkeys").contains("Gone Component"));
    EXPECT_FALSE(onDisk.at("Component Hotkeys").at("OGG-OGM Chapters").contains("Gone Sub"));
    // Untouched rows keep their defaults.
    EXPECT_EQ(store.FindComponentAction("multiAVCHD Chapters", "VST - Chapters", 'Q', 0), "Add Chapter first");

    // The changed keys are written again at exit.
    QFile::remove(path);
    // With the file removed first, its return proves that this call really wrote and did not
    // merely report success.
    EXPECT_TRUE(store.SaveHotkeys());
    EXPECT_EQ(readHotkeysJson(path), *store.HotkeysDocument());
}

// Migration is all or nothing: an incomplete old entry stops it, and neither the file nor the
// bindings in use show a half-merged state.
TEST(HotKeysMigration, BrokenOldEntryLeavesTheFileAsItWas)
{
    const QString path = freshHotkeysPath();
    QByteArray old = kVersion12;
    // replace() changes each match, which hits the two global entries. The component rows have
    // CTRL set to false and do not match, so they remain complete.
    old.replace(R"("CTRL" : true, "ALT" : false })", R"("CTRL" : true })"); // "Old Global" and "Open Settings" lose ALT
    ASSERT_TRUE(testsupport::writeFile(path, old));
    THotKeys store(path);
    EXPECT_FALSE(store.HotkeysError().isEmpty());
    // With the flag down, the save below returns true without writing, which is what keeps the
    // user's old file intact at exit.
    EXPECT_FALSE(store.HotkeysModified());
    EXPECT_EQ(testsupport::readFile(path), old);
    EXPECT_TRUE(store.SaveHotkeys());
    EXPECT_EQ(testsupport::readFile(path), old);
    // The defaults serve meanwhile.
    EXPECT_EQ(store.GlobalHotkeyShortcut("Open Settings"), 'P' | 0x8000);
}

// Three kinds of damage with different outcomes: a wrong order and broken text both fall back to
// the defaults, while a document without a version is used as it stands despite one bad entry.
TEST(HotKeysLoad, DamagedOrOddFiles)
{
    // Root members swapped by hand: members are addressed by position, so no binding is where
    // it is looked for; said, and the built-ins serve (every shortcut used to be silently gone).
    {
        THotKeys fresh(freshHotkeysPath());
        StoreJson doc = *fresh.HotkeysDocument();
        // Members keep the order in which they are inserted, so the swapped document is built up
        // one by one, with the components placed ahead of the global shortcuts. The content itself
        // stays complete.
        StoreJson swapped = StoreJson::object();
        swapped["Morvane Hotkeys"] = doc["Morvane Hotkeys"];
        swapped["Component Hotkeys"] = doc["Component Hotkeys"];
        swapped["Global GUI ShortCuts"] = doc["Global GUI ShortCuts"];
        const QString path = freshHotkeysPath();
        ASSERT_TRUE(testsupport::writeFile(path, FormatStoreJson(swapped)));
        THotKeys store(path);
        EXPECT_TRUE(store.HotkeysReadError().contains("holds no key bindings")) << store.HotkeysReadError().toStdString();
        EXPECT_EQ(store.FindComponentAction("Matroska Chapters", "VST - Chapters", 'U', 0), "Edition Default");
        EXPECT_EQ(store.GlobalHotkeyShortcut("Open Settings"), 'P' | 0x8000);
        // The message and the fallback concern this run; the file keeps its swapped order, byte
        // for byte.
        EXPECT_EQ(testsupport::readFile(path), FormatStoreJson(swapped));
    }
    // Not JSON: the file stays for the user to mend and the defaults serve the run.
    {
        const QString path = freshHotkeysPath();
        ASSERT_TRUE(testsupport::writeFile(path, "{ \"Morvane Hotkeys\" : "));
        THotKeys store(path);
        EXPECT_FALSE(store.HotkeysError().isEmpty());
        EXPECT_FALSE(store.HotkeysModified());
        EXPECT_EQ(testsupport::readFile(path), "{ \"Morvane Hotkeys\" : ");
        EXPECT_EQ(store.FindComponentAction("Matroska Chapters", "VST - Chapters", 'U', 0), "Edition Default");
    }
    // No version: the document is used as read, without migration.
    {
        const QString path = freshHotkeysPath();
        // A small document with bindings unlike the defaults: "Open Settings" on key 112 without
        // modifiers, and a made-up component "C". Results from it can therefore not be confused
        // with the built-in ones.
        const QByteArray text = R"({ "Morvane Hotkeys" : {}, "Global GUI ShortCuts" : {
            "Open Settings" : { "Caption ID" : 341, "KEY" : 112, "SHIFT" : false, "CTRL" : false, "ALT" : false } },
            "Component Hotkeys" : { "C" : { "S" : {
              "Broken" : { "KEY" : 65 },
              "Works" : { "Caption ID" : 1, "KEY" : 65, "SHIFT" : false, "CTRL" : false, "ALT" : false, "Group Sign" : "" } } } } })";
        ASSERT_TRUE(testsupport::writeFile(path, text));
        THotKeys store(path);
        // An error does not by itself mean the defaults are in use: here it is set while the
        // document read from the file still provides the bindings.
        EXPECT_FALSE(store.HotkeysError().isEmpty());
        EXPECT_EQ(testsupport::readFile(path), text);
        EXPECT_EQ(store.GlobalHotkeyShortcut("Open Settings"), 112);
        // An entry lacking members binds nothing.
        EXPECT_EQ(store.FindComponentAction("C", "S", 65, 0), "Works");
    }
}

// The folder in the path does not exist, so both the constructor's write and the later ones fail.
// The bindings live in memory and must keep working regardless.
TEST(HotKeysSave, WriteFailureIsReportedAndTheDefaultsStay)
{
    const QString path = testsupport::makeTempDir() + QStringLiteral("/missing/Hotkeys.mvh");
    THotKeys store(path);
    EXPECT_FALSE(store.HotkeysError().isEmpty());
    EXPECT_FALSE(store.BuildDefaultHotkeys());
    EXPECT_TRUE(store.HotkeysError().contains(QStringLiteral("Hotkeys.mvh")));
    EXPECT_EQ(store.FindComponentAction("Matroska Chapters", "VST - Chapters", 'U', 0), "Edition Default");
    // The change gives SaveHotkeys something to write. A store without changes returns true and
    // never gets as far as the failing write.
    store.SetGlobalHotkey(0, 'O', ssCtrl);
    EXPECT_FALSE(store.SaveHotkeys());
    EXPECT_FALSE(store.HotkeysError().isEmpty());
}

// A file that could not be read is never written over: the first save moves it aside under a
// free name and says so (it used to be replaced by the defaults and the one change).
TEST(HotKeysSave, AnUnreadableFileIsKeptAsideBeforeTheFirstWrite)
{
    // The garbage text starts with a zero byte, so its length of 13 is given explicitly; measured
    // as a C string it would be empty. This case also finds the first copy name taken.
    struct Case {
        const char *name;
        QByteArray text;
        bool copyTaken; // "Hotkeys.mvh.unreadable" exists already
    } const cases[] = {
        {"truncated", THotKeys::DefaultHotkeysText().left(200), false},
        {"garbage", QByteArray("\x00\xff\xfe garbage \x01", 13), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = freshHotkeysPath();
        ASSERT_TRUE(testsupport::writeFile(path, c.text));
        if (c.copyTaken)
            ASSERT_TRUE(testsupport::writeFile(path + ".unreadable", "an older copy"));
        // The expected name: ".unreadable" when it is free, otherwise ".unreadable.1", so an older
        // copy is not replaced.
        const QString copy = path + (c.copyTaken ? ".unreadable.1" : ".unreadable");
        THotKeys store(path);
        EXPECT_FALSE(store.HotkeysReadError().isEmpty());
        // The store can name the copy before anything has been moved; the file itself is set aside
        // by the first save that has a change to write.
        EXPECT_EQ(store.UnreadableCopyName(), copy);
        store.SetGlobalHotkey(0, 'O', ssCtrl);
        EXPECT_TRUE(store.SaveHotkeys()) << store.HotkeysError().toStdString();
        // The copy must equal the original byte for byte, since it is what the user has left of
        // the old file.
        EXPECT_EQ(testsupport::readFile(copy), c.text);
        EXPECT_TRUE(store.HotkeysNotice().contains(copy)) << store.HotkeysNotice().toStdString();
        if (c.copyTaken)
            EXPECT_EQ(testsupport::readFile(path + ".unreadable"), "an older copy");
        // The new file consists of the defaults and the one change, and reads without an error, so
        // the next start is back to normal.
        THotKeys again(path);
        EXPECT_TRUE(again.HotkeysReadError().isEmpty());
        EXPECT_EQ(again.GlobalHotkeyShortcut("Open Settings"), 'O' | 0x4000);
        // Later saves write the file as usual and move nothing more.
        store.SetGlobalHotkey(0, 'P', ssCtrl);
        EXPECT_TRUE(store.SaveHotkeys());
        // The second save finds a readable file in place and therefore leaves the copy as it was
        // made.
        EXPECT_EQ(testsupport::readFile(copy), c.text);
        EXPECT_FALSE(QFileInfo::exists(copy + ".1"));
    }
}

// A save writes this run's change over the file as it is then: another program's change of
// another binding meanwhile stays, also through a later save of the same run (the run's
// document took it over).
TEST(HotKeysSave, AnotherProgramsChangeOfAnotherBindingStays)
{
    const QString path = freshHotkeysPath();
    THotKeys store(path);
    // So far this change exists in the store's memory only; the file read on the next line still
    // has the default for "Open Settings".
    store.SetGlobalHotkey(0, 'K', ssAlt); // "Open Settings"
    StoreJson other = readHotkeysJson(path);
    // Only KEY is replaced, so the entry's modifiers remain as they were. That is why 120 is
    // expected together with the Ctrl and Alt flags at the end.
    other["Global GUI ShortCuts"]["Auto Focus"]["KEY"] = 120;
    other["Component Hotkeys"]["Matroska Chapters"]["VST - Chapters"]["Save File"]["KEY"] = 'Z';
    ASSERT_TRUE(testsupport::writeFile(path, FormatStoreJson(other)));
    ASSERT_TRUE(store.SaveHotkeys()) << store.HotkeysError().toStdString();
    // The second save is the harder one: if the run's document still held the old values after the
    // first, writing it now would undo the other program's two changes.
    store.SetGlobalHotkey(2, 'C', ssCtrl | ssAlt); // "Chapter Editors"
    ASSERT_TRUE(store.SaveHotkeys()) << store.HotkeysError().toStdString();

    THotKeys again(path);
    EXPECT_EQ(again.GlobalHotkeyShortcut("Open Settings"), 'K' | 0x8000);
    EXPECT_EQ(again.GlobalHotkeyShortcut("Chapter Editors"), 'C' | 0x4000 | 0x8000);
    EXPECT_EQ(again.GlobalHotkeyShortcut("Auto Focus"), 120 | 0x4000 | 0x8000);
    EXPECT_EQ(again.FindComponentAction("Matroska Chapters", "VST - Chapters", 'Z', ssShift), "Save File");
    // Asks the first store, which was never loaded again, so the other program's key must have
    // entered its document during a save.
    EXPECT_EQ(store.FindComponentAction("Matroska Chapters", "VST - Chapters", 'Z', ssShift), "Save File");
}

// A pipe, a link to a device or a loop of links as the key-binding file is named as such (it used
// to be "not found"); the run keeps the defaults and a save leaves the thing as it was.
TEST(HotKeysLoad, OddFilesAreNamedAndLeftAlone)
{
    for (const testsupport::TOddFile &odd : testsupport::oddFiles()) {
        SCOPED_TRACE(odd.name);
        const QString path = freshHotkeysPath();
        ASSERT_TRUE(odd.make(path));
        THotKeys store(path);
        // The message has to name the path as well as the kind of thing found there, so the user
        // can tell what stands in the way.
        EXPECT_TRUE(store.HotkeysReadError().contains(path) && store.HotkeysReadError().contains(odd.says))
            << store.HotkeysReadError().toStdString();
        EXPECT_EQ(store.FindComponentAction("Matroska Chapters", "VST - Chapters", 'U', 0), "Edition Default");
        store.SetGlobalHotkey(0, 'O', ssCtrl);
        // Unlike a file with unreadable text, an odd thing is not moved aside to make room: the
        // save fails and says why.
        EXPECT_FALSE(store.SaveHotkeys());
        EXPECT_TRUE(store.HotkeysError().contains(odd.says)) << store.HotkeysError().toStdString();
        EXPECT_FALSE(QFileInfo(path).isFile());
        // Nothing may have been set aside under the name the store would use for a copy.
        EXPECT_FALSE(QFileInfo::exists(store.UnreadableCopyName()));
        testsupport::removeOddFile(path);
    }
}

namespace {
// The folder's files, each with its sha256: what a run left of the user's files.
QStringList folderState(const QString &dir)
{
    // Hidden files are included so that a leftover with a leading dot would be noticed, and
    // sorting by name makes two lists comparable whatever order the file system returns.
    QStringList state;
    for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        state << fi.fileName() + QLatin1Char(' ')
                     + QCryptographicHash::hash(testsupport::readFile(fi.filePath()), QCryptographicHash::Sha256).toHex();
    return state;
}

// Depth 2 gives "[[]]": well-formed JSON of any wanted depth, so a refusal is due to the nesting
// and not to the syntax.
QByteArray nestedArrays(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }
} // namespace

// Files another program wrote that are JSON but nothing the key bindings can use: 100,000 nested
// arrays (the copy of the document ended every start with SIGSEGV), and documents without a
// binding ("[]" silently left every shortcut without its key). At start the built-ins serve and
// the words say why, the file untouched; a save keeps it aside as a file it cannot read. The same
// written meanwhile is kept aside by the close's save (which crashed on the deep one).
TEST(HotKeysLoad, AFileWithoutUsableBindingsIsSaidAndKept)
{
    // The second case cuts the closing brace off the built-in text, after trimming so that the
    // last character is that brace, and adds one deep member. Its bindings are fine, yet the whole
    // document is refused. The last case has the three root members but a number and an array
    // where entries should be.
    const struct
    {
        const char *name;
        QByteArray text;
        const char *says;
    } cases[] = {
        {"100,000 nested arrays", nestedArrays(100000), "deeper than 64 levels"},
        {"the built-in bindings and a member nested 100,000 deep",
         THotKeys::DefaultHotkeysText().trimmed().chopped(1) + ", \"More\" : " + nestedArrays(100000) + "}",
         "deeper than 64 levels"},
        {"an empty array", "[]", "holds no key bindings"},
        {"an empty object", "{}", "holds no key bindings"},
        {"the three members, none binding",
         R"({ "Morvane Hotkeys" : { "version" : 13 }, "Global GUI ShortCuts" : { "Open Settings" : 1 }, "Component Hotkeys" : [] })",
         "holds no key bindings"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // At start.
        {
            const QString path = freshHotkeysPath();
            const QString dir = QFileInfo(path).path();
            ASSERT_TRUE(testsupport::writeFile(path, c.text));
            // Taken before the store exists, so a file changed, added or removed by the
            // constructor shows up in the later comparison.
            const QStringList before = folderState(dir);
            {
                THotKeys store(path);
                EXPECT_TRUE(store.HotkeysReadError().contains(path) && store.HotkeysReadError().contains(c.says))
                    << store.HotkeysReadError().toStdString();
                // True for "[]" and "{}" too, although both are valid JSON: the answer covers
                // documents without a usable binding, not just text that fails to parse.
                EXPECT_TRUE(store.HotkeysReadNotJson());
                EXPECT_EQ(store.FindComponentAction("Matroska Chapters", "VST - Chapters", 'U', 0), "Edition Default");
                EXPECT_EQ(store.GlobalHotkeyShortcut("Open Settings"), 'P' | 0x8000);
                EXPECT_TRUE(store.SaveHotkeys());
                // Without a change, saving moves nothing aside either: the folder has the same
                // files with the same hashes, and no copy has appeared.
                EXPECT_EQ(folderState(dir), before);
                store.SetGlobalHotkey(0, 'O', ssCtrl);
                ASSERT_TRUE(store.SaveHotkeys()) << store.HotkeysError().toStdString();
            }
            // Checked after the store has gone out of scope, so nothing it does on destruction has
            // altered the copy.
            EXPECT_EQ(testsupport::readFile(path + ".unreadable"), c.text);
            EXPECT_EQ(THotKeys(path).GlobalHotkeyShortcut("Open Settings"), 'O' | 0x4000);
        }
        // Written by another program during the run, found by the close's save.
        {
            const QString path = freshHotkeysPath();
            THotKeys store(path);
            // The change is made while the file is still good. The unusable text arrives
            // afterwards, so the save is the first to meet it.
            store.SetGlobalHotkey(0, 'K', ssAlt);
            ASSERT_TRUE(testsupport::writeFile(path, c.text));
            ASSERT_TRUE(store.SaveHotkeys()) << store.HotkeysError().toStdString();
            EXPECT_TRUE(store.HotkeysNotice().contains(path + ".unreadable")) << store.HotkeysNotice().toStdString();
            // The other program's text is kept even though this store had read the path without
            // trouble at its start.
            EXPECT_EQ(testsupport::readFile(path + ".unreadable"), c.text);
            // The file written in its place comes from the document in memory, including the
            // change made before the other program interfered.
            EXPECT_EQ(THotKeys(path).GlobalHotkeyShortcut("Open Settings"), 'K' | 0x8000);
        }
    }
}

// Goes through the program's own start instead of constructing the stores directly, to see that
// the registered factories create them in the given folder.
TEST(HotKeysStartup, BaseObjectMakesBothStoresInTheProgramFolder)
{
    const QString folder = testsupport::makeTempDir(QStringLiteral("startup"));
    // Has to come before TMorvane::Create, because the stores are made during that call and a
    // factory registered later would not be used for it.
    RegisterSettingsStores(FeatureFactories());
    BaseObject = TMorvane::Create(folder);
    // The shared pointer has a more general type. A dynamic_cast of null gives null, so this one
    // check fails for a missing store as well as for one of another class.
    EXPECT_NE(dynamic_cast<THotKeys *>(HotKeysStore), nullptr);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Hotkeys.mvh")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Favorites.mvf")));
    EXPECT_EQ(HotKeysStore->FindComponentAction("Matroska Chapters", "VST - Chapters", 'U', 0), "Edition Default");
    // The object, the store pointer and the factories are shared by the whole process, so they are
    // reset here; otherwise tests that run later would start with this folder's stores.
    ResetSharedState();
    ResetFeatureFactories();
    EXPECT_EQ(HotKeysStore, nullptr);
}
