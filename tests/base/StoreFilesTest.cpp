// The settings stores' files: read only when they are files, and saved as what this run changed
// over the file as another program left it.
#include "base/StoreFiles.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using Json = nlohmann::ordered_json;

namespace {
Json parsed(const char *text) { return Json::parse(text); }

// The object with a member twice (as the disc title profiles keep same-named profiles).
Json twice(const char *name)
{
    Json object = Json::object();
    object.get_ref<Json::object_t &>().push_back({name, 1});
    object.get_ref<Json::object_t &>().push_back({name, 2});
    return object;
}
} // namespace

// What this run did not change is the other program's; what it changed, added or removed is its
// own. A key binding and a list of texts are one value each: never half one side's, half the
// other's.
TEST(StoreFiles, AMergeKeepsTheOthersChangesBesideThisRuns)
{
    const char *const base = R"({"v":{"version":1},
        "G":{"Open":{"KEY":80,"ALT":true},"Save":{"KEY":83,"ALT":false},"Close":{"KEY":87,"ALT":false}},
        "L":{"0":"a","1":"b"}})";
    const struct
    {
        const char *name;
        Json base, mine, theirs, expected;
    } cases[] = {
        {"another binding changed by the other",
         parsed(base),
         parsed(R"({"v":{"version":1},"G":{"Open":{"KEY":75,"ALT":true},"Save":{"KEY":83,"ALT":false},
            "Close":{"KEY":87,"ALT":false}},"L":{"0":"a","1":"b"}})"),
         parsed(R"({"v":{"version":1},"G":{"Open":{"KEY":80,"ALT":true},"Save":{"KEY":83,"ALT":true},
            "Close":{"KEY":87,"ALT":false}},"L":{"0":"a","1":"b"}})"),
         parsed(R"({"v":{"version":1},"G":{"Open":{"KEY":75,"ALT":true},"Save":{"KEY":83,"ALT":true},
            "Close":{"KEY":87,"ALT":false}},"L":{"0":"a","1":"b"}})")},
        {"one binding changed on both sides: this run's whole",
         parsed(base),
         parsed(R"({"v":{"version":1},"G":{"Open":{"KEY":75,"ALT":true},"Save":{"KEY":83,"ALT":false},
            "Close":{"KEY":87,"ALT":false}},"L":{"0":"a","1":"b"}})"),
         parsed(R"({"v":{"version":1},"G":{"Open":{"KEY":80,"ALT":false},"Save":{"KEY":83,"ALT":false},
            "Close":{"KEY":87,"ALT":false}},"L":{"0":"a","1":"b"}})"),
         parsed(R"({"v":{"version":1},"G":{"Open":{"KEY":75,"ALT":true},"Save":{"KEY":83,"ALT":false},
            "Close":{"KEY":87,"ALT":false}},"L":{"0":"a","1":"b"}})")},
        {"nothing changed here: the file as the other left it",
         parsed(base), parsed(base), parsed(R"({"X":1})"), parsed(R"({"X":1})")},
        {"a list of texts is replaced whole, the other's member added and removed elsewhere stay",
         parsed(base),
         parsed(R"({"v":{"version":1},"G":{"Open":{"KEY":80,"ALT":true},"Save":{"KEY":83,"ALT":false},
            "Close":{"KEY":87,"ALT":false}},"L":{"0":"b"}})"),
         parsed(R"({"v":{"version":1},"G":{"Open":{"KEY":80,"ALT":true},"New":{"KEY":78,"ALT":false},
            "Close":{"KEY":87,"ALT":false}},"L":{"0":"a","1":"b","2":"c"}})"),
         parsed(R"({"v":{"version":1},"G":{"Open":{"KEY":80,"ALT":true},"New":{"KEY":78,"ALT":false},
            "Close":{"KEY":87,"ALT":false}},"L":{"0":"b"}})")},
        {"this run's addition after its neighbour, its removal gone, the other's order kept",
         parsed(R"({"P":{"A":{"T":{"0":{"n":1}}},"B":{"T":{}},"C":{"T":{}}}})"),
         parsed(R"({"P":{"A":{"T":{"0":{"n":1}}},"N":{"T":{}},"C":{"T":{}}}})"),
         parsed(R"({"P":{"C":{"T":{}},"A":{"T":{"0":{"n":2}}},"B":{"T":{}}}})"),
         parsed(R"({"P":{"C":{"T":{}},"A":{"T":{"0":{"n":2}}},"N":{"T":{}}}})")},
        {"members moved here: this run's order, the other's addition after its neighbour",
         parsed(R"({"P":{"A":{"T":{}},"B":{"T":{}}}})"),
         parsed(R"({"P":{"B":{"T":{}},"A":{"T":{}}}})"),
         parsed(R"({"P":{"A":{"T":{}},"O":{"T":{}},"B":{"T":{}}}})"),
         parsed(R"({"P":{"B":{"T":{}},"A":{"T":{}},"O":{"T":{}}}})")},
        {"removed by the other: gone where this run left it, kept where it changed it",
         parsed(R"({"A":{"x":1},"B":{"x":1}})"), parsed(R"({"A":{"x":1},"B":{"x":2}})"), parsed(R"({"C":{"x":1}})"),
         parsed(R"({"B":{"x":2},"C":{"x":1}})")},
        {"a member named twice: this run's whole", Json{{"P", twice("A")}}, Json{{"P", Json{{"A", 3}}}},
         Json{{"P", twice("A")}, {"Q", 1}}, Json{{"P", Json{{"A", 3}}}, {"Q", 1}}},
        {"nothing read before (a new file): this run's whole", Json(), parsed(R"({"A":{"x":1}})"),
         parsed(R"({"B":{"x":1}})"), parsed(R"({"A":{"x":1}})")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Json merged = MergeJsonChanges(c.base, c.mine, c.theirs);
        EXPECT_EQ(merged, c.expected) << merged.dump();
    }
}

TEST(StoreFiles, AListMergeKeepsTheOthersNamesAndThisRunsOrder)
{
    const struct
    {
        const char *name;
        QStringList base, mine, theirs, expected;
    } cases[] = {
        {"the other's new name stays, this run's new one after its neighbour", {"a", "b", "c"}, {"a", "n", "b", "c"},
         {"o", "a", "b", "c"}, {"o", "a", "n", "b", "c"}},
        {"this run moved one: its order, the other's name after its neighbour", {"a", "b", "c"}, {"c", "a", "b"},
         {"a", "b", "o", "c"}, {"c", "a", "b", "o"}},
        {"removed here, removed there", {"a", "b", "c"}, {"a", "c"}, {"a", "b"}, {"a"}},
        {"nothing changed here", {"a", "b"}, {"a", "b"}, {"b", "a", "x"}, {"b", "a", "x"}},
        {"moved here and reordered there: this run's order", {"a", "b", "c", "d"}, {"d", "a", "b", "c"},
         {"b", "a", "d", "c"}, {"d", "a", "b", "c"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MergeListChanges(c.base, c.mine, c.theirs), c.expected);
    }
}

// Nothing at the path is a new file; any other thing that is no regular file is refused at once,
// in words that name it (a pipe would block, a device never end, a loop used to be "not found").
TEST(StoreFiles, OnlyARegularFileIsReadAndOddOnesAreNamed)
{
    const QString dir = testsupport::makeTempDir("storefiles");
    const QString path = dir + "/Hotkeys.mvh";
    struct Case
    {
        std::string name;
        std::function<bool(const QString &)> make;
        const char *says; // empty: read, Exists as below
        bool exists = false;
    };
    std::vector<Case> cases = {
        {"nothing", [](const QString &) { return true; }, ""},
        {"a link to nothing", [&](const QString &p) { return QFile::link(dir + "/none", p); }, ""},
        {"a file", [](const QString &p) { return testsupport::writeFile(p, "{}"); }, "", true},
        {"a folder", [](const QString &p) { return QDir().mkdir(p); }, "folder"},
        {"larger than a settings file",
         [](const QString &p) { return testsupport::writeFile(p, QByteArray(MaxStoreFileBytes + 1, ' ')); }, "too large"},
    };
    for (const testsupport::TOddFile &odd : testsupport::oddFiles())
        cases.push_back({odd.name, odd.make, odd.says});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::removeOddFile(path);
        QDir().rmdir(path);
        ASSERT_TRUE(c.make(path));
        TStoreFileBytes file;
        QString error;
        const bool read = ReadStoreFileBytes(path, file, error);
        EXPECT_EQ(read, !*c.says) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.says)) && (read || error.contains(path))) << error.toStdString();
        EXPECT_EQ(file.Exists, c.exists);
        EXPECT_EQ(file.Identity.has_value(), c.exists);
    }
}

// Another program's save between the save's reading and its commit is read and merged again
// (not replaced); one that saves at every attempt stops the save in words, its file kept.
TEST(StoreFiles, ASaveMeanwhileIsMergedAgain)
{
    const QString path = testsupport::makeTempDir("storefiles") + "/order.txt";
    for (const int otherSaves : {1, 3}) {
        SCOPED_TRACE(otherSaves);
        ASSERT_TRUE(testsupport::writeFile(path, "a\n"));
        int saves = 0;
        SetBeforeCommitHook([&](const QString &) {
            if (saves < otherSaves)
                testsupport::writeFile(path, "a\nother" + QByteArray::number(++saves) + "\n");
        });
        int merges = 0;
        QString error;
        const bool saved = SaveMergedStoreFile(
            path,
            [&](const TStoreFileBytes &now, QByteArray &bytes, QString &) {
                ++merges;
                bytes = now.Bytes + "mine\n";
                return true;
            },
            error);
        SetBeforeCommitHook({});
        EXPECT_EQ(saved, otherSaves < 3) << error.toStdString();
        EXPECT_EQ(merges, otherSaves < 3 ? otherSaves + 1 : 3);
        if (saved) {
            EXPECT_EQ(testsupport::readFile(path), "a\nother1\nmine\n");
        } else {
            EXPECT_TRUE(error.contains("changed by another program")) << error.toStdString();
            EXPECT_EQ(testsupport::readFile(path), "a\nother3\n");
        }
    }
}

// Every JSON store's text is measured before it is built: a document nested 100,000 deep parses
// (the parser keeps its own stack), but copying, comparing or writing it overflows the stack.
// Brackets inside strings are text, also after an escaped quote.
TEST(StoreFiles, JsonNestedDeeperThanTheBoundIsRefusedBeforeItIsBuilt)
{
    auto nested = [](int depth, const char *open = "[", const char *close = "]") {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        for (int i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    const struct
    {
        const char *name;
        std::string text;
        bool within;
    } cases[] = {
        {"at the bound", nested(MaxStoreJsonNesting), true},
        {"one deeper", nested(MaxStoreJsonNesting + 1), false},
        {"objects one deeper", nested(MaxStoreJsonNesting, "{\"a\":", "}").insert(0, "["), false},
        {"100,000 arrays", nested(100000), false},
        {"100,000 unclosed arrays", std::string(100000, '['), false},
        {"brackets in a string", "[\"" + std::string(1000, '[') + "\"]", true},
        {"after an escaped quote", "[\"\\\"" + std::string(1000, '{') + "\"]", true},
        {"after an escaped backslash the string ends", "[\"\\\\\"," + nested(MaxStoreJsonNesting) + "]", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StoreJsonNestingWithin(c.text), c.within);
    }
    EXPECT_TRUE(StoreJsonTooDeepText().Text().contains(QString::number(MaxStoreJsonNesting)));
}
