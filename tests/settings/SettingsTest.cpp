// The settings object: window state and geometry, language and last editor, recent files,
// the start-up and close wiring and the folder of the user's files.
#include "common/TestSupport.h"
#include "base/Texts.h"
#include "settings/HotKeys.h"
#include "settings/RecentFiles.h"
#include "settings/Settings.h"
#include "settings/SettingsFolder.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/Startup.h"
#include "shell/StatusBar.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

TEST(RecentFilesTest, NewestFirstWithoutDuplicates)
{
    struct Case
    {
        QStringList before;
        const char *added;
        QStringList after;
    };
    const Case cases[] = {
        {{}, "/a", {"/a"}},
        {{"/a", "/b"}, "/a", {"/a", "/b"}},                // already on top
        {{"/a", "/B.xml"}, "/b.XML", {"/b.XML", "/a"}},    // other letter case replaces
        {{"/a", "/b", "/a"}, "/A", {"/A", "/b", "/a"}},    // only the first equal entry goes
        {{"/a", "", ""}, "/c", {"/c", "/a", "", ""}},      // nothing is trimmed
    };
    for (const Case &c : cases) {
        QStringList list = c.before;
        AddRecentFileTo(list, c.added);
        EXPECT_EQ(list, c.after) << c.added;
    }
    QStringList list;
    for (int i = 0; i < 11; ++i)
        AddRecentFileTo(list, QString("/f%1").arg(i));
    EXPECT_EQ(RecentFileEntry(list, 0), "/f10");
    EXPECT_EQ(RecentFileEntry(list, 9), "/f1"); // the oldest is beyond the tenth
    RemoveRecentFileAt(list, 0);
    EXPECT_EQ(RecentFileEntry(list, 0), "/f9");
    QStringList few = {"/x"};
    RemoveRecentFileAt(few, 0);
    EXPECT_EQ(few, QStringList(10, QString()));
}

TEST(SettingsFolderTest, PortableOnlyWithAWritableSettingsFile)
{
    const QString program = testsupport::makeTempDir("program");
    const QString user = testsupport::makeTempDir("user");
    EXPECT_EQ(ChooseSettingsFolder(program, user), user + "/");
    QDir().mkpath(program + "/Morvane.ini"); // a folder of that name is no settings file
    EXPECT_EQ(ChooseSettingsFolder(program, user), user + "/");
    const QString portable = testsupport::makeTempDir("program");
    testsupport::writeFile(portable + "/Morvane.ini", "[Morvane]\n");
    EXPECT_EQ(ChooseSettingsFolder(portable + "/", user + "/"), portable + "/");
    EXPECT_TRUE(UserSettingsFolder().endsWith("/Morvane/"));
}

struct FakeWindow : ISettingsWindow
{
    QStringList log;
    int h = 0, w = 0, l = 0, t = 0;
    bool normal = true;
    int restoredH = 0, restoredW = 0, restoredL = 0, restoredT = 0;
    QStringList captions;
    bool Exists() const override { return true; }
    int Height() const override { return h; }
    int Width() const override { return w; }
    int Left() const override { return l; }
    int Top() const override { return t; }
    void SetHeight(int v) override { h = v; }
    void SetWidth(int v) override { w = v; }
    void SetLeft(int v) override { l = v; }
    void SetTop(int v) override { t = v; }
    bool IsNormalState() const override { return normal; }
    void ShowNormal() override
    {
        log << "show normal";
        normal = true;
        h = restoredH, w = restoredW, l = restoredL, t = restoredT;
    }
    void MarkMaximizeAtShow() override { log << "maximize at show"; }
    void SetRecentFileCaptions(const QStringList &c) override { captions = c; }
    void RefillLanguageBoxes() override { log << "language boxes"; }
    void ShowEditor(TMorvanes editor) override
    {
        log << "show " + MorvanesName(editor);
        // As the window's bars do when they show an editor.
        SetStatusText(StatusColorIdle, QString());
    }
};

struct ScriptedDialogs : IDialogs
{
    QStringList messages;
    QStringList buttons; // of the last question
    int answer = mrIgnore;
    int QuestionDlg(const QString &caption, const QString &message, TMsgDlgType,
                    const QList<TDialogButton> &answers) override
    {
        messages << caption + ": " + message;
        buttons.clear();
        for (const TDialogButton &b : answers)
            buttons << b.caption;
        return answer;
    }
};

struct RecordingLoader : ILoadSystem
{
    QStringList loaded, tags;
    void LoadSingleFile(const QString &file) override { loaded += file; }
    void LoadSingleTagsFile(const QString &file) override { tags += file; }
};

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testsupport::makeTempDir("settings") + "/";
        SettingsFilePath = folder + "Morvane.ini";
        SetDialogs(&dialogs);
    }
    void TearDown() override
    {
        SetDialogs(nullptr);
        SetLanguage("eng_def");
        ActiveEditor = mvNone;
        ResetStatusColors();
        SetTimeWarningColor(TimeWarningColorDefault);
        Features().LoadSystem = nullptr;
        ResetSharedState();
    }
    // A settings object over its own registry and a fake window; the window stays reachable.
    std::unique_ptr<TSettings> make(FakeWindow *&window)
    {
        auto w = std::make_unique<FakeWindow>();
        window = w.get();
        return std::make_unique<TSettings>(std::move(w), &registry);
    }
    // Settings loaded at a start whose key bindings store is the one given.
    std::unique_ptr<TSettings> loadedWith(THotKeys &store)
    {
        HotKeysStore = &store;
        FakeWindow *w = nullptr;
        auto s = make(w);
        QString error;
        s->LoadSettings(error);
        return s;
    }
    QString stored(const char *section, const char *key)
    {
        TIniDocument doc;
        doc.LoadFromFile(SettingsFilePath);
        return doc.Value(section, key, "(missing)");
    }

    QString folder;
    TSettingsRegistry registry;
    ScriptedDialogs dialogs;
};

TEST_F(SettingsTest, FirstStartOpensInEnglishAtTheDefaultPlaceWithTheMatroskaEditor)
{
    FakeWindow *w = nullptr;
    auto s = make(w);
    QString error = "x";
    s->LoadSettings(error);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(testsupport::readFile(SettingsFilePath), QByteArray("[Morvane]\n"));
    EXPECT_EQ(QList<int>({w->w, w->h, w->l, w->t}), QList<int>({990, 620, 200, 200}));
    EXPECT_EQ(w->log, QStringList({"language boxes", "show mvMatroska"}));
    EXPECT_EQ(w->captions, QStringList(10, QString()));
    EXPECT_EQ(LanguageName(), "eng_def");
    EXPECT_EQ(ActiveEditor, mvMatroska);

    // White cannot be a warning colour: it is kept one step off white.
    SetTimeWarningColor(clWhite);
    s->SaveSettings();
    EXPECT_EQ(stored("Morvane", "ColorTimeWarning"), "$00FFFFFE");
    EXPECT_EQ(stored("Statusbar", "ColorDefault"), "clBtnFace");
}

TEST_F(SettingsTest, MaximisedWindowIsStoredWithItsRestoredGeometry)
{
    FakeWindow *w = nullptr;
    auto s = make(w);
    QString error;
    s->LoadSettings(error);
    w->normal = false;
    w->w = 1920, w->h = 1080, w->l = 0, w->t = 0;
    w->restoredW = 800, w->restoredH = 500, w->restoredL = 10, w->restoredT = 20;
    ActiveEditor = mvSettings;
    s->SaveSettings();
    EXPECT_EQ(s->LastSaveError(), QString());
    EXPECT_EQ(stored("Morvane", "wsNormal"), "0");
    EXPECT_EQ(stored("Morvane", "FrmWidht"), "800");
    EXPECT_EQ(stored("Morvane", "FrmTop"), "20");
    EXPECT_EQ(stored("Morvane", "LastEditor"), "mvMatroska");
    // Written last in their section, after the window was restored.
    TIniDocument doc;
    doc.LoadFromFile(SettingsFilePath);
    EXPECT_EQ(doc.Keys("Morvane").mid(23),
              QStringList({"FrmHeight", "FrmWidht", "FrmLeft", "FrmTop"}));

    s.reset();
    FakeWindow *next = nullptr;
    auto t = make(next);
    t->LoadSettings(error);
    EXPECT_TRUE(next->log.contains("maximize at show"));
    EXPECT_EQ(QList<int>({next->w, next->h, next->l, next->t}), QList<int>({800, 500, 10, 20}));
}

TEST_F(SettingsTest, StoredLanguageAndEditorAreShownLast)
{
    testsupport::writeFile(SettingsFilePath, "[Morvane]\nLanguage=ger_def\nLastEditor=mvOGG\n");
    FakeWindow *w = nullptr;
    auto s = make(w);
    QString error;
    s->LoadSettings(error);
    EXPECT_EQ(LanguageName(), "ger_def");
    EXPECT_EQ(w->log.last(), "show mvOGG");
    EXPECT_EQ(ActiveEditor, mvOGG);
    s->SaveSettings();
    EXPECT_EQ(stored("Morvane", "LastEditor"), "mvOGG");
    EXPECT_EQ(stored("Morvane", "Language"), "ger_def");
}

// A language the file names that Morvane has no texts for gives English, and the status line
// says so (it used to blank every caption, and with a value the reading stops at besides, the
// question that follows showed buttons without text). The close stores the language used; a
// reading that stopped before it leaves the file's text.
TEST_F(SettingsTest, AnUnknownLanguageGivesEnglishWithAWord)
{
    const struct
    {
        const char *stored;
        const char *language;
        bool word;
    } cases[] = {
        {"English", "eng_def", true}, {"German", "eng_def", true}, {"Deutsch", "eng_def", true},
        {"xyz", "eng_def", true},     {"ger_def", "ger_def", false}, {"eng_def", "eng_def", false},
    };
    for (const bool stops : {false, true})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.stored) + (stops ? ", the reading stops" : ""));
            SetLanguage("eng_def");
            SetStatusText(StatusColorDefault, QString());
            dialogs.messages.clear();
            testsupport::writeFile(SettingsFilePath, QByteArray("[Morvane]\nLanguage=") + c.stored
                                                         + (stops ? "\n[Statusbar]\nColorOK=red\n" : "\n"));
            FakeWindow *w = nullptr;
            auto s = make(w);
            QString error;
            s->LoadSettings(error);
            EXPECT_EQ(error.isEmpty(), !stops);
            EXPECT_EQ(LanguageName(), c.language);
            EXPECT_FALSE(LangComponentText(5).isEmpty());
            const QString word = OwnText("The settings file names the language \"%1\", which Morvane does not have: "
                                         "English is used.")
                                     .arg(c.stored);
            EXPECT_EQ(StatusText().contains(word), c.word) << StatusText().toStdString();
            if (stops) {
                // The question speaks the language the file names, or English.
                dialogs.answer = mrIgnore;
                EXPECT_FALSE(SettingsFailureTerminates(error));
                ASSERT_EQ(dialogs.buttons.size(), 2);
                EXPECT_FALSE(dialogs.buttons.at(0).isEmpty());
                EXPECT_FALSE(dialogs.buttons.at(1).isEmpty());
            }
            s->SaveSettings();
            EXPECT_EQ(stored("Morvane", "Language"), stops ? c.stored : c.language);
        }
    SetStatusText(StatusColorDefault, QString());
}

TEST_F(SettingsTest, RecentFilesSurviveARestartAndMissingOnesAreDropped)
{
    FakeWindow *w = nullptr;
    auto s = make(w);
    QString error;
    s->LoadSettings(error);
    const QString existing = folder + "chapters.xml";
    testsupport::writeFile(existing, "<Chapters/>");
    for (int i = 0; i < 11; ++i)
        s->AddRecentFile(QString("/gone/f%1.txt").arg(i));
    s->AddRecentFile(existing);
    s->AddRecentFile("/bad\nname");
    s->UpdateRecentFilesMenu();
    EXPECT_EQ(w->captions.first(), existing);
    s->SaveSettings();
    EXPECT_EQ(stored("RecentFiles", "file0"), existing);
    EXPECT_EQ(stored("RecentFiles", "file9"), "/gone/f2.txt");

    s.reset();
    auto t = make(w);
    t->LoadSettings(error);
    EXPECT_EQ(w->captions.at(1), "/gone/f10.txt");

    RecordingLoader loader;
    Features().LoadSystem = &loader;
    ActiveEditor = mvOGG;
    t->OpenRecentFile(0);
    EXPECT_EQ(loader.loaded, QStringList({existing}));
    ActiveEditor = mvMTTags;
    t->OpenRecentFile(0);
    EXPECT_EQ(loader.tags, QStringList({existing}));
    ActiveEditor = mvDatabase; // no editor of files
    t->OpenRecentFile(0);
    EXPECT_EQ(loader.loaded.size() + loader.tags.size(), 2);
    t->OpenRecentFile(1);
    EXPECT_EQ(StatusText(), LangDialogText(101));
    EXPECT_EQ(StatusColor(), StatusColorWarning);
    EXPECT_EQ(w->captions.size(), 10);
    EXPECT_EQ(w->captions.at(1), "/gone/f9.txt");
    EXPECT_EQ(w->captions.at(9), "");
}

struct FakeHotKeys : IHotKeys
{
    int saves = 0;
    bool ok = true;
    bool SaveHotkeys() override
    {
        ++saves;
        return ok;
    }
};

TEST_F(SettingsTest, KeyBindingsAreSavedWithTheSettingsAndTheirFailureIsTold)
{
    FakeHotKeys hotKeys;
    HotKeysStore = &hotKeys;
    FakeWindow *w = nullptr;
    auto s = make(w);
    s->SaveSettings();
    EXPECT_EQ(hotKeys.saves, 1);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    hotKeys.ok = false;
    s->SaveSettings();
    EXPECT_EQ(hotKeys.saves, 2);
    EXPECT_FALSE(s->LastSaveError().isEmpty());
    EXPECT_EQ(dialogs.messages.size(), 1);
    // The settings file itself was written all the same.
    EXPECT_EQ(stored("DGIndexNV", "Folder"), "");
    HotKeysStore = nullptr;
}

// A close with room for the settings file but not for the key bindings names the file that
// failed: the box used to say "The settings file could not be saved." while that file was
// written. With a file size limit between the two files' sizes, and on a small file system
// with that much room left.
// The small file system a test mounted goes when the test ends, however it ends.
struct TUnmountAtEnd {
    QString dir;
    ~TUnmountAtEnd()
    {
        if (!dir.isEmpty())
            testsupport::unmountFileSystem(dir);
    }
};

class KeyBindingsSaveFaultTest : public SettingsTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(KeyBindingsSaveFaultTest, OnlyTheKeyBindingsFileFailingNamesThatFile)
{
    const bool littleRoom = GetParam();
    const QString dir = testsupport::makeTempDir("keysfail");
    TUnmountAtEnd mount;
    if (littleRoom) {
        QString why;
        if (!testsupport::mountSmallFileSystem(dir, why, 512 * 1024))
            GTEST_SKIP() << "no small file system: " << why.toStdString();
        mount.dir = dir;
    }
    SettingsFilePath = dir + "/Morvane.ini";
    THotKeys store(dir + "/Hotkeys.mvh");
    HotKeysStore = &store;
    FakeWindow *w = nullptr;
    auto s = make(w);
    QString error;
    s->LoadSettings(error);
    s->SaveSettings();
    ASSERT_EQ(s->LastSaveError(), QString());
    const qint64 iniSize = QFileInfo(SettingsFilePath).size();
    const qint64 keysSize = QFileInfo(store.HotkeysFileName()).size();
    ASSERT_LT(iniSize * 2, keysSize); // room for one, not the other

    store.SetGlobalHotkey(0, 'O', ssCtrl);
    w->h = 777;
    if (littleRoom) {
        ASSERT_TRUE(testsupport::fillFileSystem(dir));
        QFile filler(dir + "/filler");
        ASSERT_TRUE(filler.resize(filler.size() - (iniSize + keysSize) / 2));
        s->SaveSettings();
    } else {
        testsupport::withFileSizeLimit((iniSize + keysSize) / 2, [&] { s->SaveSettings(); });
    }
    HotKeysStore = nullptr;
    EXPECT_EQ(stored("Morvane", "FrmHeight"), "777");
    ASSERT_EQ(dialogs.messages.size(), 1);
    const QString box = dialogs.messages.first();
    EXPECT_TRUE(box.startsWith(OwnText("Key bindings") + ": "
                               + OwnText("The key bindings file \"%1\" could not be saved.").arg("Hotkeys.mvh")
                               + "\r\n\r\n"))
        << box.toStdString();
    EXPECT_FALSE(box.contains(OwnText("The settings file could not be saved."))) << box.toStdString();
    EXPECT_TRUE(box.contains(qt_error_string(littleRoom ? ENOSPC : EFBIG))) << box.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faults, KeyBindingsSaveFaultTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "LittleRoom" : "FileSizeLimit");
                         });

// A save killed between naming its temporary file and putting it in place leaves that file
// beside the settings file (with the passwords in it). The next run's save removes such
// leftovers of its own; a fresh one (a save running at this moment) stays, and so do the user's
// copies of the file, which used to go when six letters or digits followed the dot.
TEST_F(SettingsTest, LeftoversOfAKilledSaveGoAtTheNextSaveTheUsersCopiesStay)
{
    const QByteArray ours = "[Morvane]\nLanguage=eng_def\n";
    ASSERT_TRUE(testsupport::writeFile(SettingsFilePath, ours));
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
    struct Leftover {
        const char *suffix;
        QByteArray content;
        bool old;
        bool goes;
    } const leftovers[] = {
        {".morvane-save-aB3dE9", ours, true, true},
        {".morvane-save-Zq0Wx1", "[Morvane]\nLanguage=ger_def\n", true, true},
        {".morvane-save-Ab12Cd", ours, false, false}, // fresh: maybe a save running now
        {".backup", ours, true, false},               // cp Morvane.ini Morvane.ini.backup
        {".2026v1", ours, true, false},
        {".aB3dE9", ours, true, false}, // what older versions left looks like a copy: it stays
        {".notes", "my own notes\n", true, false},
    };
    for (const Leftover &l : leftovers) {
        const QString path = SettingsFilePath + l.suffix;
        ASSERT_TRUE(testsupport::writeFile(path, l.content));
        if (l.old) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }
    FakeWindow *w = nullptr;
    auto s = make(w);
    QString error;
    s->LoadSettings(error);
    s->SaveSettings();
    EXPECT_TRUE(s->LastSaveError().isEmpty()) << s->LastSaveError().toStdString();
    for (const Leftover &l : leftovers) {
        EXPECT_EQ(QFile::exists(SettingsFilePath + l.suffix), !l.goes) << l.suffix;
        if (!l.goes) {
            EXPECT_EQ(testsupport::readFile(SettingsFilePath + l.suffix), l.content) << l.suffix;
        }
    }
}

TEST_F(SettingsTest, FailedSaveIsToldToTheUser)
{
    FakeWindow *w = nullptr;
    auto s = make(w);
    testsupport::writeFile(folder + "plain", "x");
    SettingsFilePath = folder + "plain/Morvane.ini";
    s->SaveSettings();
    EXPECT_FALSE(s->LastSaveError().isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 1);
    // A save, not the creation of the file (dialog text 2), in the program's language.
    EXPECT_TRUE(dialogs.messages.first().startsWith(LangDialogText(1) + ": " + OwnText("The settings file could not be saved.")))
        << dialogs.messages.first().toStdString();
    dialogs.messages.clear();
    SetLanguage("ger_def");
    s->SaveSettings();
    SetLanguage("eng_def");
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().startsWith(QString::fromUtf8("Einstellungsdatei: Die Einstellungsdatei konnte nicht gespeichert werden.")))
        << dialogs.messages.first().toStdString();
}

// A disk that takes nothing more: the close keeps the old file byte for byte and tells why.
// The settings file used to be emptied and the close said nothing; so did the first start,
// which then went on with an empty file. The first start on a full file system writes a text
// small enough to wait in a write buffer, which a buffered writer loses in its commit without a
// word; the folder that turns read-only just before the commit fails only the last step.
// Each case is a test of its own: the two that need a mount skip alone where none is allowed.
enum TDiskFault { SizeLimit, FullFileSystem, CommitFails };
struct TDiskFaultCase {
    const char *name;
    TDiskFault fault;
    bool firstStart;
    int cause;
};

void PrintTo(const TDiskFaultCase &c, std::ostream *os) { *os << c.name; }

class SettingsDiskFaultTest : public SettingsTest, public ::testing::WithParamInterface<TDiskFaultCase>
{
};

TEST_P(SettingsDiskFaultTest, ADiskThatTakesNothingKeepsTheOldFileAndSaysWhy)
{
    const TDiskFaultCase &c = GetParam();
    const QByteArray old = "[Morvane]\nLanguage=eng_def\nLastEditor=mvOGG\n";
    const QString dir = testsupport::makeTempDir("fulldisk");
    QString why;
    TUnmountAtEnd mount;
    if (c.fault == FullFileSystem) {
        if (!testsupport::mountSmallFileSystem(dir, why))
            GTEST_SKIP() << "no small file system: " << why.toStdString();
        mount.dir = dir;
    }
    SettingsFilePath = dir + "/Morvane.ini";
    if (!c.firstStart) {
        ASSERT_TRUE(testsupport::writeFile(SettingsFilePath, old));
    }
    FakeWindow *w = nullptr;
    auto s = make(w);
    QString error;
    bool mounted = true;
    switch (c.fault) {
    case FullFileSystem:
        if (!c.firstStart)
            s->LoadSettings(error);
        ASSERT_TRUE(testsupport::fillFileSystem(dir));
        if (c.firstStart)
            s->LoadSettings(error);
        else
            s->SaveSettings();
        break;
    case SizeLimit:
        testsupport::withFileSizeLimit(0, [&] {
            if (c.firstStart)
                s->LoadSettings(error);
            else
                s->SaveSettings();
        });
        break;
    case CommitFails: {
        if (!c.firstStart)
            s->LoadSettings(error);
        testsupport::TCommitFault fault;
        if (c.firstStart)
            s->LoadSettings(error);
        else
            s->SaveSettings();
        mounted = fault.Mounted();
        why = fault.Why();
        break;
    }
    }
    if (!mounted)
        GTEST_SKIP() << "no read-only folder before the commit: " << why.toStdString();
    const QString reason = qt_error_string(c.cause);
    if (c.firstStart) {
        EXPECT_TRUE(error.contains(reason) && error.contains(SettingsFilePath)) << error.toStdString();
        EXPECT_FALSE(QFile::exists(SettingsFilePath));
    } else {
        EXPECT_EQ(testsupport::readFile(SettingsFilePath), old);
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages.first().contains(reason)) << dialogs.messages.first().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SettingsDiskFaultTest,
    ::testing::Values(TDiskFaultCase{"SizeLimitClose", SizeLimit, false, EFBIG},
                      TDiskFaultCase{"SizeLimitFirstStart", SizeLimit, true, EFBIG},
                      TDiskFaultCase{"FullFileSystemClose", FullFileSystem, false, ENOSPC},
                      TDiskFaultCase{"FullFileSystemFirstStart", FullFileSystem, true, ENOSPC},
                      TDiskFaultCase{"CommitFailsClose", CommitFails, false, EROFS},
                      TDiskFaultCase{"CommitFailsFirstStart", CommitFails, true, EROFS}),
    [](const ::testing::TestParamInfo<TDiskFaultCase> &info) { return std::string(info.param.name); });

// An unreadable key bindings file is told once at start; the close that writes the bindings
// tells where the file went. A pipe in its place is named as one at start, with no word of a
// copy kept aside (none is made), and the close says the bindings were not saved, why, and leaves
// the pipe.
TEST_F(SettingsTest, AnUnreadableKeyBindingsFileIsToldAtStartAndKeptAtTheFirstWrite)
{
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a pipe" : "no JSON");
        dialogs.messages.clear();
        const QString path = folder + (pipe ? "pipe/Hotkeys.mvh" : "Hotkeys.mvh");
        if (pipe) {
            ASSERT_TRUE(QDir().mkpath(folder + "pipe"));
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            testsupport::writeFile(path, "{ \"Morvane Hotkeys\" : ");
        }
        THotKeys store(path);
        auto s = loadedWith(store);
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages.first().contains(store.HotkeysReadError())) << dialogs.messages.first().toStdString();
        EXPECT_EQ(dialogs.messages.first().contains(path + ".unreadable"), !pipe) << dialogs.messages.first().toStdString();
        s->SaveSettings(); // nothing changed: the file stays and nothing is told
        EXPECT_EQ(dialogs.messages.size(), 1);
        store.SetGlobalHotkey(0, 'O', ssCtrl);
        s->SaveSettings();
        if (pipe) {
            EXPECT_TRUE(s->LastSaveError().contains("no regular file")) << s->LastSaveError().toStdString();
            EXPECT_FALSE(QFileInfo::exists(path + ".unreadable"));
            EXPECT_FALSE(QFileInfo(path).isFile());
            HotKeysStore = nullptr;
            continue;
        }
        ASSERT_EQ(dialogs.messages.size(), 2);
        EXPECT_TRUE(dialogs.messages.last().contains(path + ".unreadable")) << dialogs.messages.last().toStdString();
        EXPECT_EQ(s->LastSaveError(), QString());
        EXPECT_EQ(testsupport::readFile(path + ".unreadable"), "{ \"Morvane Hotkeys\" : ");
        s->SaveSettings();
        EXPECT_EQ(dialogs.messages.size(), 2);
        HotKeysStore = nullptr;
    }
}

// The notice of a broken key-binding file says in the user's language where the file is broken
// (line and column in characters, as an editor counts them), also when the file was read before
// the stored language was known, and carries no message of the JSON library.
TEST_F(SettingsTest, ABrokenKeyBindingsFileIsToldWhereInTheUsersLanguage)
{
    struct TCase
    {
        const char *language;
        QByteArray text;
        const char *where;
        const testsupport::TOddFile *odd = nullptr; // made in the file's place instead of the text
    };
    std::vector<TCase> cases = {
        {"eng_def", "{\n  \"Morvane Hotkeys\" : {\n  \"Gl\xc3\xb6" "bal\" : x\n}", "is broken at line 3, column 14."},
        {"ger_def", "{\n  \"Morvane Hotkeys\" : {\n  \"Gl\xc3\xb6" "bal\" : x\n}", "ist in Zeile 3, Spalte 14 fehlerhaft."},
        {"eng_def", "{ \"Morvane Hotkeys\" : ", "breaks off at line 1, column 23."},
        {"ger_def", "{ \"Morvane Hotkeys\" : ", "bricht in Zeile 1, Spalte 23 ab."},
    };
    // A pipe, a device or a loop of links in the file's place is named in the language too.
    for (const testsupport::TOddFile &odd : testsupport::oddFiles())
        cases.push_back({"ger_def", {}, QString::fromLatin1(odd.says) == "no regular file" ? "ist keine reguläre Datei"
                                                                                            : "Zu viele Ebenen",
                         &odd});
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + (c.odd ? c.odd->name : c.text.toStdString()));
        dialogs.messages.clear();
        SetLanguage("eng_def");
        const QString path = folder + "Hotkeys.mvh";
        testsupport::removeOddFile(path);
        if (c.odd)
            ASSERT_TRUE(c.odd->make(path));
        else
            testsupport::writeFile(path, c.text);
        testsupport::writeFile(SettingsFilePath, QByteArray("[Morvane]\nLanguage=") + c.language + "\n");
        THotKeys store(path); // read at start, before the settings name the language
        auto s = loadedWith(store);
        ASSERT_EQ(dialogs.messages.size(), 1);
        const QString notice = dialogs.messages.first();
        EXPECT_TRUE(notice.contains(QStringLiteral("\"%1\"").arg(path))) << notice.toStdString();
        EXPECT_TRUE(notice.contains(QString::fromUtf8(c.where))) << notice.toStdString();
        EXPECT_FALSE(notice.contains(QStringLiteral("json"), Qt::CaseInsensitive)) << notice.toStdString();
        EXPECT_TRUE(notice.startsWith(OwnText(QStringLiteral("Key bindings")) + ": ")) << notice.toStdString();
        HotKeysStore = nullptr;
    }
    testsupport::removeOddFile(folder + "Hotkeys.mvh");
}

// The shell's builder loads through the installed settings object and the close saves.
struct BuilderWindow : IMainWindowSetup
{
    void PrepareForEditors() override {}
    void SetChapEditsMinimumWidth(int) override {}
    void ProcessPendingEvents() override {}
    int ChapEditsSplitterLeft() const override { return 500; }
    void SetChapEditsSplitterLeft(int) override {}
};

TEST_F(SettingsTest, StartUpLoadsAndCloseSavesInTheUserFolder)
{
    const QString program = testsupport::makeTempDir("program");
    ConfigFolder = folder;
    InstallSettingsFeature(FeatureFactories(), nullptr);
    BaseObject = TMorvane::Create(program);
    EXPECT_EQ(SettingsFilePath, folder + "Morvane.ini");
    testsupport::writeFile(SettingsFilePath, "[Statusbar]\nColorOK=red\n[MKVToolNix]\nFolder=/opt/mtx\n");
    BuilderWindow window;
    dialogs.answer = mrIgnore; // "Continue"
    CreateEditors(window, nullptr);
    EXPECT_FALSE(TerminateRequested);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().contains(LangDialogText(16))) << dialogs.messages.first().toStdString();
    EXPECT_TRUE(dialogs.messages.first().contains("red"));
    ASSERT_NE(dynamic_cast<TSettings *>(Features().Settings), nullptr);

    bool closing = false;
    EXPECT_TRUE(MainFormCloseQuery(closing));
    EXPECT_EQ(stored("MKVToolNix", "Folder"), "/opt/mtx");
    EXPECT_EQ(stored("DGIndexNV", "Folder"), "");
    EXPECT_FALSE(QFile::exists(program + "/Morvane.ini"));
    FinalizeUnits();
    ResetFeatureFactories();
}

} // namespace
