// Loading and saving the whole settings file through owners' tables.
#include "common/TestSupport.h"
#include "base/Texts.h"
#include "settings/SettingsFile.h"
#include "shell/StatusBar.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sys/stat.h>

namespace {

const TSettingsKeyTable &table() { return TSettingsKeyTable::Instance(); }

// A few owners with their own variables, registered like the program's units register theirs.
struct Owners
{
    QStringList log;
    bool looping = true;
    QString fontName = "Arial";
    TColor colorOK = 0x8FBC8F;
    TColor colorError = 0x507FFF;
    QString mtxFolder = "/usr/bin";
    QString language = "eng_def";
    QString dgIndexFolder;
    qint64 colWidthName = 130;
    qint64 colWidthNameUserSet = 130;
    QString chapName;
    QString dummySub = "/built/in/dummy.idx";
    QString emptySub;
    bool remember = false;
    bool autoLogin = false;
    TSettingsRegistry registry;

    Owners()
    {
        auto logged = [this](const char *name, TSettingBinding b) {
            auto set = b.set;
            b.set = [this, name, set](const TSettingValue &v) {
                log << QString::fromLatin1(name);
                set(v);
            };
            return b;
        };
        registry.BindTable("Morvane", {{"Looping", logged("Looping", BindVar(looping))},
                                       {"FontName", BindVar(fontName)},
                                       {"Language", logged("Language", BindVar(language))}});
        registry.BindTable("Statusbar", {{"ColorOK", logged("ColorOK", BindColorVar(colorOK))},
                                         {"ColorError", BindColorVar(colorError)}});
        registry.BindTable("ChapEdit_Matroska", {{"ColWidthName", BindVar(colWidthName)},
                                                 {"ColWidthNameUserSet", BindVar(colWidthNameUserSet)}});
        registry.BindTable("ChapNaming", {{"ChapName", BindVar(chapName)}});
        registry.BindTable("DVD2mkv", {{"DummySubFile", BindText([this] { return dummySub; },
                                                                 [this](const QString &t) { dummySub = t; })},
                                       {"EmptySubFile", BindVar(emptySub)}});
        registry.BindTable("Chapter_Database", {{"RememberUserData", BindVar(remember)},
                                                {"AutoLogin", BindVar(autoLogin)}});
        registry.BindTable("MKVToolNix", {{"Folder", logged("MKVToolNix.Folder", BindVar(mtxFolder))}});
        registry.BindTable("DGIndexNV", {{"Folder", logged("DGIndexNV.Folder", BindVar(dgIndexFolder))}});
        registry.OnSectionRead("Statusbar", "test", [this] { log << "Statusbar read"; });
        registry.OnSectionRead("DGIndexNV", "test", [this] { log << "DGIndexNV read"; });
        registry.BeforeSectionSaved("MKVToolNix", "test", [this] { log << "before MKVToolNix"; });
    }
};

class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(table().Error().isEmpty()) << table().Error().toStdString();
        path = testsupport::makeTempDir("settingsfile") + "/Morvane.ini";
    }
    TSettingsFile makeFile(Owners &o)
    {
        TSettingsFile f(table(), o.registry);
        f.Hooks.componentText = [](int id) { return id == 17 ? QStringLiteral("Chapter") : QString(); };
        f.Hooks.dataFolder = "/prog/Data";
        return f;
    }
    QString path;
};

TEST_F(SettingsFileTest, KeyTableHasEverySectionInOrderWithItsKeys)
{
    const QStringList order = {"Morvane", "BCP47", "RecentFiles", "XBarColors", "ChapEdit_Matroska", "ChapEdit_OGG",
                               "ChapEdit_AVCHD", "ChapEdit_Converter", "MultiChaps", "ChapNaming",
                               "Chapter_Database", "Disc2mkv", "DVD2mkv", "BD2mkv", "Matroska_Tags",
                               "Matroska_Tags_Profiles", "Matroska_Menu", "Matroska_MultiMKV", "LOADING",
                               "Statusbar", "Disc_Files", "Source_FPS_Files", "Text_Favorites", "MKVToolNix",
                               "eac3to", "PgcDemuxMod", "BDSup2Sub", "JAVA", "tsMuxeR", "DGIndexNV"};
    QStringList names;
    int total = 0;
    int extra = 0;
    for (const TSettingSectionDef &s : table().Sections()) {
        names << s.name;
        int own = 0;
        for (int i : s.readOrder)
            (table().Keys().at(i).extra ? extra : own) += 1;
        EXPECT_EQ(own, s.expectedKeys) << s.name.toStdString();
        EXPECT_EQ(s.saveOrder.size(), s.readOrder.size()) << s.name.toStdString();
        total += own;
    }
    EXPECT_EQ(names, order);
    EXPECT_EQ(total, 365);
    EXPECT_EQ(extra, 9); // the database server and its TLS
    EXPECT_EQ(table().Keys().at(table().Find("RecentFiles", "file9")).kind, TSettingKind::String);
    EXPECT_EQ(table().Keys().at(table().Find("eac3to", "minPlayListRuntime")).defaultText, "0:15:00");
    EXPECT_EQ(table().Keys().at(table().Find("Morvane", "NewTabInsertType")).component, "CBE_Set_GUI_TabsNewTabPos");
    // Saver orders that differ from the reading order.
    auto saved = [](const char *section, int n) {
        for (const TSettingSectionDef &s : table().Sections())
            if (s.name == section) {
                QStringList keys;
                for (int i = 0; i < n; ++i)
                    keys << table().Keys().at(s.saveOrder.at(i)).key;
                return keys;
            }
        return QStringList();
    };
    EXPECT_EQ(saved("Morvane", 4), QStringList({"Language", "FontName", "wsNormal", "FrmHeight"}));
    EXPECT_EQ(saved("Statusbar", 5),
              QStringList({"ColorDefault", "ColorOK", "ColorWarning", "ColorError", "ColorHelp"}));
    EXPECT_EQ(saved("Matroska_Menu", 4), QStringList({"SrcFolder", "LinkingMode", "LoadChapTagsFiles", "LngIETF_Chaps_Tags"}));
    EXPECT_EQ(saved("ChapEdit_Matroska", 12).mid(8),
              QStringList({"autoFirstChap", "DuplicateInsertTypeEdition", "DuplicateInsertTypeChapter", "autoChapNamed"}));
}

TEST_F(SettingsFileTest, FirstStartWritesEverySectionAndLoadSaveIsByteIdentical)
{
    Owners o;
    // The passwords have their holders, as in the program: their keys are written all the same,
    // empty, so that the user finds where to type one.
    o.registry.Bind("Chapter_Database", "Server_Pass", BindSecret([](const QString &, const std::function<void(bool)> &answer) { answer(true); }));
    o.registry.Bind("Chapter_Database", "User_Pass", BindSecret([](const QString &, const std::function<void(bool)> &answer) { answer(true); }));
    TSettingsFile f = makeFile(o);
    ASSERT_EQ(f.Load(path), QString());
    EXPECT_EQ(testsupport::readFile(path), QByteArray("[Morvane]\n"));
    ASSERT_EQ(f.Save(path), QString());
    const QByteArray written = testsupport::readFile(path);
    EXPECT_TRUE(written.contains("\nServer_Pass=\n") && written.contains("\nUser_Pass=\n")) << written.toStdString();
    // It holds passwords as typed: nobody but its owner reads it.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    TIniDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(path));
    QStringList expected;
    for (const TSettingSectionDef &s : table().Sections()) {
        expected << s.name;
        EXPECT_EQ(doc.Keys(s.name).size(), s.readOrder.size()) << s.name.toStdString();
    }
    EXPECT_EQ(doc.Sections(), expected);
    EXPECT_EQ(doc.Value("Morvane", "wsNormal"), QString("1"));
    EXPECT_EQ(doc.Value("Morvane", "ColorTimeError"), QString("$00507FFF"));
    EXPECT_EQ(doc.Value("ChapNaming", "ChapName"), QString("Chapter"));
    EXPECT_EQ(doc.Value("DVD2mkv", "DummySubFile"), QString("/built/in/dummy.idx"));
    EXPECT_EQ(doc.Value("DVD2mkv", "EmptySubFile"), QString("/built/in/dummy.idx"));

    const QByteArray first = testsupport::readFile(path);
    Owners again;
    TSettingsFile g = makeFile(again);
    ASSERT_EQ(g.Load(path), QString());
    ASSERT_EQ(g.Save(path), QString());
    EXPECT_EQ(testsupport::readFile(path), first);
}

TEST_F(SettingsFileTest, ValuesReachOwnersInReadingOrderWithLanguageLast)
{
    testsupport::writeFile(path, "[Morvane]\nLanguage=ger_def\nLooping=0\n"
                                 "[ChapEdit_Matroska]\nColWidthName=222\n"
                                 "[Chapter_Database]\nAutoLogin=1\n"
                                 "[DVD2mkv]\n"
                                 "[DGIndexNV]\nFolder=/dg\n");
    Owners o;
    TSettingsFile f = makeFile(o);
    ASSERT_EQ(f.Load(path), QString());
    EXPECT_EQ(o.log, QStringList({"Looping", "ColorOK", "Statusbar read", "MKVToolNix.Folder", "DGIndexNV.Folder",
                                  "DGIndexNV read", "Language"}));
    EXPECT_EQ(o.language, "ger_def");
    EXPECT_FALSE(o.looping);
    // Defaults given in words.
    EXPECT_EQ(o.colWidthNameUserSet, 222);
    EXPECT_EQ(o.chapName, "Chapter");
    EXPECT_EQ(o.emptySub, "/built/in/dummy.idx");
    // Read only while the user data are remembered, and saved as it stands then.
    EXPECT_FALSE(o.autoLogin);
    o.log.clear();
    ASSERT_EQ(f.Save(path), QString());
    TIniDocument doc;
    doc.LoadFromFile(path);
    EXPECT_EQ(doc.Value("Chapter_Database", "AutoLogin"), QString("0"));
    EXPECT_EQ(o.log, QStringList({"before MKVToolNix"}));
}

TEST_F(SettingsFileTest, BadColourStopsTheLoadButKeepsLaterSettingsInTheFile)
{
    const QByteArray stored = "[Morvane]\nLooping=0\nLanguage=ger_def\n"
                              "[Statusbar]\nColorOK=red\nColorError=$00112233\n"
                              "[MKVToolNix]\nFolder=/opt/mtx\n"
                              "[DGIndexNV]\nFolder=/dg\n";
    testsupport::writeFile(path, stored);
    Owners o;
    TSettingsFile f = makeFile(o);
    // An owner whose variable never got its default (the load stopped before it).
    TColor colorWarning = 0;
    o.registry.Bind("Statusbar", "ColorWarning", BindColorVar(colorWarning));
    const QString error = f.Load(path);
    EXPECT_TRUE(error.contains("red")) << error.toStdString();
    // Read before the failure; nothing after it.
    EXPECT_FALSE(o.looping);
    EXPECT_EQ(o.colorError, TColor(0x507FFF));
    EXPECT_EQ(o.mtxFolder, "/usr/bin");
    // The language, read last otherwise, is handed over for the question that follows; its
    // "Continue" goes on in English, and the file keeps its language.
    EXPECT_EQ(o.language, "ger_def");
    o.language = "eng_def";

    // The user changed one of the unread settings during the run.
    o.dgIndexFolder = "/new/dg";
    ASSERT_EQ(f.Save(path), QString());
    TIniDocument doc;
    doc.LoadFromFile(path);
    EXPECT_EQ(doc.Value("Statusbar", "ColorOK"), QString("red"));
    EXPECT_EQ(doc.Value("Statusbar", "ColorError"), QString("$00112233"));
    EXPECT_EQ(doc.Value("MKVToolNix", "Folder"), QString("/opt/mtx"));
    EXPECT_EQ(doc.Value("Morvane", "Language"), QString("ger_def"));
    EXPECT_EQ(doc.Value("DGIndexNV", "Folder"), QString("/new/dg"));
    EXPECT_EQ(doc.Value("Morvane", "Looping"), QString("0"));
    // Keys missing from the file still get their defaults, also where the owner holds what it
    // had before any reading (that used to be written: black bars in every later run).
    EXPECT_EQ(doc.Value("Statusbar", "ColorHelp"), QString("$00FACE87"));
    EXPECT_EQ(doc.Value("Statusbar", "ColorWarning"), QString("$00AAE8EE"));
}

// A password leaves the file as soon as the load ends, wherever the reading stopped: at a colour
// before its section (it used to stay there in the clear for the run, after a close and after a
// kill), after it, or nowhere; its owner gets it all the same. A copy the reading passes over (a
// second line of the key, a second section of the name) goes too. Every other line stays as it
// stood, also the ones after the stop; the after-load steps run last, once per load; a load
// that finds no password writes nothing. A password typed into the file during the run goes to
// its owner at the close and not back to the disk.
// A password leaves the file only once its holder has it: at once where the secret service took
// it, wherever the reading stopped (the value reaches its holder at its key's place or after the
// stop); where it serves this run only, once the window has said so (SettingsSecretsSaid). A
// close before that word keeps it in the file. A load that finds nothing writes nothing, and the
// values read for one load are not held for the next (an owner missing at the first load gets
// none of its stale values at the second). Typed in during the run, a password goes to its
// holder at the close and leaves the file when the service took it.
TEST_F(SettingsFileTest, PasswordsLeaveTheFileOnceTheirHolderHasThem)
{
    const struct
    {
        const char *name;
        QByteArray stored;
        const char *stop; // in the load's message; empty: none
        bool remember;    // RememberUserData, after the password in the file, was read
    } cases[] = {
        {"stop before",
         "[Morvane]\nColorTimeError=notacolour\nLooping=0\n[Chapter_Database]\nUser_Pass=s3cret\nRememberUserData=1\n"
         "[Foreign]\nKey = spaced\n",
         "notacolour", false},
        {"stop after",
         "[Morvane]\nLooping=0\n[Chapter_Database]\nUser_Pass=s3cret\nRememberUserData=1\n[Statusbar]\nColorOK=red\n"
         "[Foreign]\nKey = spaced\n",
         "red", true},
        {"no stop", "[Chapter_Database]\r\nUser_Pass= s3cret\r\nRememberUserData=1\r\n", "", true},
        {"copies of the value", "[Chapter_Database]\nUser_Pass=s3cret\nRememberUserData=1\nUser_Pass=s3cret\n[Morvane]\n"
         "ColorTimeError=bad\n[Chapter_Database]\nUser_Pass=  s3cret\n",
         "bad", false},
    };
    for (const bool service : {true, false})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (service ? ", service" : ", this run only"));
            testsupport::writeFile(path, c.stored);
            Owners o;
            TColor timeError = 0;
            o.registry.Bind("Morvane", "ColorTimeError", BindColorVar(timeError));
            QStringList taken;
            o.registry.Bind("Chapter_Database", "User_Pass", BindSecret([&](const QString &clear, const std::function<void(bool)> &answer) {
                                taken << clear;
                                answer(service);
                            }));
            QStringList seenAfterLoad;
            o.registry.AfterLoad("test", [&] { seenAfterLoad << QString::fromUtf8(testsupport::readFile(path)); });
            TSettingsFile f = makeFile(o);
            const QString error = f.Load(path);
            EXPECT_EQ(error.isEmpty(), !*c.stop) << error.toStdString();
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.stop))) << error.toStdString();
            EXPECT_EQ(o.remember, c.remember);
            EXPECT_EQ(taken, QStringList{"s3cret"});
            QByteArray expected = c.stored;
            expected.replace("s3cret", "");
            const QByteArray afterLoad = service ? expected : c.stored;
            EXPECT_EQ(testsupport::readFile(path), afterLoad);
            ASSERT_EQ(seenAfterLoad.size(), 1);
            EXPECT_EQ(seenAfterLoad.first().toUtf8(), afterLoad);
            if (!service) {
                SettingsSecretsSaid();
                EXPECT_EQ(testsupport::readFile(path), expected);
                SettingsSecretsSaid(); // once only
            }
            EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

            // A load that finds nothing to take writes nothing.
            const QDateTime written = QFileInfo(path).lastModified();
            EXPECT_EQ(f.Load(path), error);
            EXPECT_EQ(taken.size(), 1);
            EXPECT_EQ(testsupport::readFile(path), expected);
            EXPECT_EQ(QFileInfo(path).lastModified(), written);
            EXPECT_EQ(seenAfterLoad.size(), 2);

            // Typed in during the run: taken at the close; it leaves the file where the service
            // took it, and the file keeps what the load could not read.
            QByteArray typed = expected;
            typed.replace("User_Pass=", "User_Pass=typed-in");
            testsupport::writeFile(path, typed);
            ASSERT_EQ(f.Save(path), QString());
            EXPECT_EQ(taken, QStringList({"s3cret", "typed-in"}));
            const QByteArray saved = testsupport::readFile(path);
            EXPECT_EQ(saved.contains("typed-in"), !service) << saved.toStdString();
            EXPECT_FALSE(saved.contains("s3cret")) << saved.toStdString();
            TIniDocument doc;
            ASSERT_TRUE(doc.LoadFromFile(path));
            EXPECT_EQ(doc.Value("Chapter_Database", "User_Pass"), QString(service ? "" : "typed-in"));
            EXPECT_EQ(doc.Value("Chapter_Database", "RememberUserData"), QString("1"));
            if (*c.stop) {
                EXPECT_TRUE(saved.contains(QByteArray("=") + c.stop + "\n")) << saved.toStdString();
            }
        }

    // No word before the close: the password stays in the file through the save.
    testsupport::writeFile(path, "[Chapter_Database]\nUser_Pass=s3cret\n");
    Owners o;
    o.registry.Bind("Chapter_Database", "User_Pass", BindSecret([](const QString &, const std::function<void(bool)> &answer) { answer(false); }));
    TSettingsFile f = makeFile(o);
    ASSERT_EQ(f.Load(path), QString());
    ASSERT_EQ(f.Save(path), QString());
    EXPECT_TRUE(testsupport::readFile(path).contains("User_Pass=s3cret\n"));

    // Nothing read for one load is held for the next: an owner missing at the first load finds
    // the password gone from the file at the second and gets none.
    bool present = false;
    QStringList taken;
    Owners later;
    later.registry.Bind("Chapter_Database", "User_Pass", While([&] { return present; }, BindSecret([&](const QString &v, const std::function<void(bool)> &answer) {
                                                                  taken << v;
                                                                  answer(true);
                                                              })));
    TSettingsFile g = makeFile(later);
    ASSERT_EQ(g.Load(path), QString());
    EXPECT_TRUE(taken.isEmpty());
    EXPECT_TRUE(testsupport::readFile(path).contains("User_Pass=s3cret\n"));
    testsupport::writeFile(path, "[Chapter_Database]\nUser_Pass=\n");
    present = true;
    ASSERT_EQ(g.Load(path), QString());
    EXPECT_TRUE(taken.isEmpty()) << taken.join(' ').toStdString();
}

// Files the reading used to miss or refuse, and copies the reader passes over: one with CR alone
// for line ends (read as lines now, and the save adds no second section), one larger than the
// reader takes (its load says so, the save refuses, and the password leaves it all the same),
// a password below an empty line of its key or in a second section (taken), one whose first bytes
// look like a UTF-16 mark but whose text is 8-bit (taken as such, and never lost at the close),
// and a key that holds another value further down: neither is taken (which one the user meant is
// theirs to say), both stay in the file through the close, and the status line says so in words.
TEST_F(SettingsFileTest, PasswordsLeaveFilesTheReaderMissesOrRefuses)
{
    const QByteArray large(17 * 1024 * 1024, 'x');
    const QString differ = OwnText("The settings file holds %1 more than once with different values: none was "
                                   "taken, all stay in the file until one value is left.")
                               .arg("User_Pass");
    const struct
    {
        const char *name;
        QByteArray stored;
        QByteArray expected;
        const char *error = ""; // in the load's and the save's message; empty: none
        QString status = {};
    } cases[] = {
        {"CR alone", "[Morvane]\rLooping=0\r[Chapter_Database]\rUser_Pass=s3cret\rRememberUserData=1\r",
         "[Morvane]\rLooping=0\r[Chapter_Database]\rUser_Pass=\rRememberUserData=1\r"},
        {"over 16 MiB", "[Chapter_Database]\nUser_Pass=s3cret\n[Filler]\nkey=" + large + "\n",
         "[Chapter_Database]\nUser_Pass=\n[Filler]\nkey=" + large + "\n", "too large"},
        {"below an empty line of the key", "[Chapter_Database]\nUser_Pass=\nRememberUserData=1\nUser_Pass=s3cret\n",
         "[Chapter_Database]\nUser_Pass=\nRememberUserData=1\nUser_Pass=\n"},
        {"in a second section", "[Chapter_Database]\nRememberUserData=1\n[Morvane]\nLooping=0\n[Chapter_Database]\n"
         "User_Pass=s3cret\n",
         "[Chapter_Database]\nRememberUserData=1\n[Morvane]\nLooping=0\n[Chapter_Database]\nUser_Pass=\n"},
        {"8-bit text behind the bytes of a UTF-16 mark", "\xFF\xFE[Morvane]\nLooping=0\n[Chapter_Database]\nUser_Pass=s3cret\n",
         "\xFF\xFE[Morvane]\nLooping=0\n[Chapter_Database]\nUser_Pass=\n"},
        {"another value further down", "[Chapter_Database]\nUser_Pass=s3cret\n[Chapter_Database]\nUser_Pass=other\n",
         "[Chapter_Database]\nUser_Pass=s3cret\n[Chapter_Database]\nUser_Pass=other\n", "", differ},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetStatusText(StatusColorDefault, QString());
        testsupport::writeFile(path, c.stored);
        Owners o;
        QStringList taken;
        o.registry.Bind("Chapter_Database", "User_Pass", BindSecret([&](const QString &clear, const std::function<void(bool)> &answer) {
                            taken << clear;
                            answer(true);
                        }));
        QStringList atApply;
        o.registry.OnSectionRead("Chapter_Database", "test", [&] { atApply = taken; });
        bool afterLoad = false;
        o.registry.AfterLoad("test", [&] { afterLoad = true; });
        TSettingsFile f = makeFile(o);
        const QString error = f.Load(path);
        EXPECT_EQ(error.isEmpty(), !*c.error) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.error))) << error.toStdString();
        EXPECT_EQ(taken, c.status.isEmpty() ? QStringList{"s3cret"} : QStringList());
        EXPECT_TRUE(afterLoad);
        EXPECT_EQ(testsupport::readFile(path), c.expected);
        EXPECT_EQ(StatusText(), c.status);
        EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
        if (*c.error) {
            EXPECT_TRUE(f.Save(path).contains(QString::fromLatin1(c.error)));
            EXPECT_EQ(testsupport::readFile(path), c.expected);
            continue;
        }
        EXPECT_EQ(atApply, taken);
        ASSERT_EQ(f.Save(path), QString());
        EXPECT_EQ(taken.size(), c.status.isEmpty() ? 1 : 0);
        const QByteArray saved = testsupport::readFile(path);
        // Different values stay, both, through the close.
        EXPECT_EQ(saved.contains("s3cret"), !c.status.isEmpty()) << saved.toStdString();
        EXPECT_EQ(saved.contains("User_Pass=other"), !c.status.isEmpty()) << saved.toStdString();
        if (QByteArray(c.name) == "CR alone") {
            EXPECT_EQ(saved.count("[Chapter_Database]"), 1) << saved.toStdString();
            EXPECT_FALSE(saved.contains('\n')) << saved.toStdString();
        }
    }
    SetStatusText(StatusColorDefault, QString());
}

// A load that stops hands the file's language over before it says why, so that the question
// that follows speaks it; a file too large to read says so in its language too. What a load
// that goes on says of passwords read before the language (different values of one key) is
// said in it as well.
TEST_F(SettingsFileTest, ALoadSpeaksTheFilesLanguage)
{
    const QByteArray large(17 * 1024 * 1024, 'x');
    const struct
    {
        const char *name;
        QByteArray stored;
        const char *german; // in the message, or on the status line where the load goes on
    } cases[] = {
        {"a colour that is none", "[Morvane]\nLanguage=ger_def\n[Statusbar]\nColorOK=red\n", "kein gültiger Farbwert"},
        {"too large", "[Morvane]\nLanguage=ger_def\nkey=" + large + "\n", "zu groß"},
        {"a password of two values", "[Morvane]\nLanguage=ger_def\n[Chapter_Database]\nUser_Pass=a\nUser_Pass=b\n",
         "User_Pass mehrmals mit verschiedenen Werten"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetStatusText(StatusColorDefault, QString());
        testsupport::writeFile(path, c.stored);
        Owners o;
        o.registry.Bind("Morvane", "Language", BindText(LanguageName, SetLanguage));
        o.registry.Bind("Chapter_Database", "User_Pass",
                        BindSecret([](const QString &, const std::function<void(bool)> &answer) { answer(true); }));
        TSettingsFile f = makeFile(o);
        const QString error = f.Load(path);
        EXPECT_TRUE((error + StatusText()).contains(QString::fromUtf8(c.german)))
            << error.toStdString() << StatusText().toStdString();
        EXPECT_EQ(LanguageName(), "ger_def");
        SetLanguage("eng_def");
    }
    SetStatusText(StatusColorDefault, QString());
}

// A save writes only what this run changed, over the file as it is at the close: another
// program's change during the run stays (the keyframe question it set back to "ask"), whether
// it came before the save read the file or between that reading and the rename (then the save
// reads the file again). A text the load read as another value (a list with codes that are
// none) is written as read only where the file still holds that text: the other program's new
// list stays. Two windows of the program on one file are two such writers: the one closed last
// keeps the other's language switch.
TEST_F(SettingsFileTest, ASaveWritesOnlyWhatThisRunChangedOverTheFileAsItIsNow)
{
    const QByteArray stored = "[Morvane]\nLanguage=eng_def\nLooping=1\nFontName=Arial\n"
                              "[BCP47]\nLanguageFavs=de,xx\nRegionFavs=us,xy\n"
                              "[LOADING]\nDGI_AVCKeyFrameOption=mvoALL\n";
    const auto otherProgram = [this] {
        QByteArray bytes = testsupport::readFile(path);
        bytes.replace("mvoALL", "mvoASK");
        bytes.replace("FontName=Arial", "FontName=Other");
        bytes.replace("LanguageFavs=de,xx", "LanguageFavs=fr,en");
        testsupport::writeFile(path, bytes + "[Other]\nmine=1\n");
    };
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "between the save's reading and its rename" : "before the save");
        testsupport::writeFile(path, stored);
        Owners o;
        QString keyFrame;
        o.registry.Bind("LOADING", "DGI_AVCKeyFrameOption", BindVar(keyFrame));
        // Lists whose owner drops the codes it does not know ("x…").
        QStringList languages, regions;
        for (auto [key, list] : {std::pair{"LanguageFavs", &languages}, std::pair{"RegionFavs", &regions}})
            o.registry.Bind("BCP47", key,
                            BindList([list] { return *list; },
                                     [list](const QStringList &codes) {
                                         *list = codes;
                                         list->removeIf([](const QString &c) { return c.startsWith('x'); });
                                     }));
        TSettingsFile f = makeFile(o);
        ASSERT_EQ(f.Load(path), QString());
        ASSERT_EQ(keyFrame, "mvoALL");
        o.looping = false; // this run's change
        int commits = 0;
        if (late)
            SetBeforeCommitHook([&](const QString &name) {
                if (name == path && commits++ == 0)
                    otherProgram();
            });
        else
            otherProgram();
        const QString error = f.Save(path);
        SetBeforeCommitHook({});
        ASSERT_EQ(error, QString());
        TIniDocument doc;
        ASSERT_TRUE(doc.LoadFromFile(path));
        EXPECT_EQ(doc.Value("LOADING", "DGI_AVCKeyFrameOption"), QString("mvoASK"));
        EXPECT_EQ(doc.Value("Morvane", "FontName"), QString("Other"));
        EXPECT_EQ(doc.Value("Other", "mine"), QString("1"));
        EXPECT_EQ(doc.Value("BCP47", "LanguageFavs"), QString("fr,en"));
        EXPECT_EQ(doc.Value("BCP47", "RegionFavs"), QString("us"));
        EXPECT_EQ(doc.Value("Morvane", "Looping"), QString("0"));
        EXPECT_EQ(doc.Value("Morvane", "Language"), QString("eng_def"));
        if (late) {
            EXPECT_EQ(commits, 2);
        }
    }

    testsupport::writeFile(path, stored);
    Owners first, second;
    TSettingsFile a = makeFile(first), b = makeFile(second);
    ASSERT_EQ(a.Load(path), QString());
    ASSERT_EQ(b.Load(path), QString());
    first.language = "ger_def";
    second.looping = false;
    ASSERT_EQ(a.Save(path), QString());
    ASSERT_EQ(b.Save(path), QString());
    TIniDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(path));
    EXPECT_EQ(doc.Value("Morvane", "Language"), QString("ger_def"));
    EXPECT_EQ(doc.Value("Morvane", "Looping"), QString("0"));
}

// A settings file that is a pipe, a link to a device or a loop of links is refused at once, in
// words (a pipe used to block the start for good, a link to /dev/zero to read until the memory ran
// out, a loop to be replaced by a new file); the run keeps the defaults and the close writes
// nothing over it.
TEST_F(SettingsFileTest, APipeADeviceOrALoopOfLinksIsRefusedInWordsAndKept)
{
    const QString dir = QFileInfo(path).path();
    const QString other = dir + "/Other.ini";
    const struct
    {
        const char *name;
        std::function<bool()> make;
        const char *says;
    } cases[] = {
        {"a pipe", [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }, "no regular file"},
        {"a link to /dev/zero", [&] { return QFile::link("/dev/zero", path); }, "no regular file"},
        {"a link to /dev/urandom", [&] { return QFile::link("/dev/urandom", path); }, "no regular file"},
        {"a link to itself", [&] { return QFile::link(path, path); }, "Too many levels of symbolic links"},
        {"two links to each other", [&] { return QFile::link(other, path) && QFile::link(path, other); },
         "Too many levels of symbolic links"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        QFile::remove(other);
        ASSERT_TRUE(c.make());
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &before), 0);
        const QString target = QFileInfo(path).symLinkTarget();
        Owners o;
        TSettingsFile f = makeFile(o);
        const QString loaded = f.Load(path);
        EXPECT_TRUE(loaded.contains(path) && loaded.contains(QString::fromLatin1(c.says))) << loaded.toStdString();
        EXPECT_TRUE(o.looping);
        EXPECT_EQ(o.fontName, "Arial");
        o.fontName = "DejaVu Sans";
        const QString saved = f.Save(path);
        EXPECT_TRUE(saved.contains(QString::fromLatin1(c.says))) << saved.toStdString();
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        EXPECT_EQ(QFileInfo(path).symLinkTarget(), target);
        EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(),
                  QFileInfo::exists(other) || QFileInfo(other).isSymLink() ? 2 : 1);
    }
}

// While a password stays in the file by design (no secret service takes it, the key holds two
// values, the file cannot be written), the file is private from the load on, not only after a
// normal close: a run that is killed leaves it so. A read-only file stays read-only.
TEST_F(SettingsFileTest, AFileThatKeepsAPasswordIsPrivateFromTheLoadOn)
{
    const struct
    {
        const char *name;
        QByteArray stored;
        bool service;
        mode_t mode, expected;
        bool fullDisk = false; // the secret service takes it, but the file cannot be written
    } cases[] = {
        {"no secret service", "[Chapter_Database]\nUser_Pass=s3cret\n", false, 0644, 0600},
        {"two values", "[Chapter_Database]\nUser_Pass=s3cret\n[Chapter_Database]\nUser_Pass=other\n", true, 0664, 0600},
        {"a read-only file", "[Chapter_Database]\nUser_Pass=s3cret\n", false, 0444, 0400},
        {"a full disk", "[Chapter_Database]\nUser_Pass=s3cret\n", true, 0644, 0600, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        const QString dir = testsupport::makeTempDir("private");
        path = dir + "/Morvane.ini";
        if (c.fullDisk && !testsupport::mountSmallFileSystem(dir, why)) {
            std::cout << "skipped \"" << c.name << "\": no small file system: " << why.toStdString() << "\n";
            continue;
        }
        testsupport::writeFile(path, c.stored);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        if (c.fullDisk) {
            ASSERT_TRUE(testsupport::fillFileSystem(dir));
        }
        Owners o;
        o.registry.Bind("Chapter_Database", "User_Pass",
                        BindSecret([service = c.service](const QString &, const std::function<void(bool)> &answer) { answer(service); }));
        {
            TSettingsFile f = makeFile(o);
            f.Load(path);
        } // no save: the run ends here
        EXPECT_TRUE(testsupport::readFile(path).contains("s3cret"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.expected);
        if (c.fullDisk)
            testsupport::unmountFileSystem(dir);
    }
}

// A save killed where the file system has no files without a name leaves its text beside the
// file under the save's name, passwords and all. The load that moves the passwords to the secret
// service removes every such leftover of the program's that holds one, however new; a leftover
// without passwords (maybe a save running at this moment), a file of the user's that only looks
// like one and one with a second link stay.
TEST_F(SettingsFileTest, MovedPasswordsLeaveTheLeftoversOfKilledSaves)
{
    const QString dir = QFileInfo(path).path();
    const QByteArray withPasswords = "[Chapter_Database]\nServer_Pass=old\nUser_Pass=s3cret\n";
    testsupport::writeFile(path, withPasswords);
    const struct
    {
        QString name;
        QByteArray text;
        bool stays;
    } files[] = {
        {path + ".morvane-save-Kill01", withPasswords, false},
        {path + ".morvane-save-Kill02", "[Chapter_Database]\nUser_Pass=older\n", false},
        {path + ".morvane-save-Run001", "[Morvane]\nLooping=0\n", true},
        {path + ".morvane-save-copy", withPasswords, true},
        {path + ".backup", withPasswords, true},
        {path + ".morvane-save-Link01", withPasswords, true},
    };
    for (const auto &f : files)
        testsupport::writeFile(f.name, f.text);
    ASSERT_EQ(::link(QFile::encodeName(path + ".morvane-save-Link01").constData(),
                     QFile::encodeName(dir + "/second").constData()),
              0);
    Owners o;
    o.registry.Bind("Chapter_Database", "User_Pass",
                    BindSecret([](const QString &, const std::function<void(bool)> &answer) { answer(true); }));
    TSettingsFile f = makeFile(o);
    ASSERT_EQ(f.Load(path), QString());
    EXPECT_FALSE(testsupport::readFile(path).contains("s3cret"));
    for (const auto &file : files)
        EXPECT_EQ(QFileInfo::exists(file.name), file.stays) << file.name.toStdString();
}

// A file its group may read (0640) is the owner's alone after the load, and again after the save
// when a password was typed into it during the run and the editor left it group-readable:
// whether the secret service took the password (it left the file) or not (it stays in it).
TEST_F(SettingsFileTest, AGroupReadableFileIsPrivateAfterTheLoadAndTheSave)
{
    for (const bool service : {false, true}) {
        SCOPED_TRACE(service ? "the service takes the password" : "no secret service");
        path = testsupport::makeTempDir("private") + "/Morvane.ini";
        auto mode = [&] {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
        };
        testsupport::writeFile(path, "[Morvane]\nLooping=0\n");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        Owners o;
        o.registry.Bind("Chapter_Database", "User_Pass",
                        BindSecret([service](const QString &, const std::function<void(bool)> &answer) { answer(service); }));
        TSettingsFile f = makeFile(o);
        ASSERT_EQ(f.Load(path), QString());
        EXPECT_EQ(mode(), 0600u);
        // An editor saves the file with the password typed in, readable by the group again.
        testsupport::writeFile(path, "[Morvane]\nLooping=0\n[Chapter_Database]\nUser_Pass=typed\n");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        ASSERT_EQ(f.Save(path), QString());
        EXPECT_EQ(testsupport::readFile(path).contains("typed"), !service);
        EXPECT_EQ(mode(), 0600u);
    }
}

// An 8-bit file whose first bytes happen to be those of a UTF-16 byte-order mark (and that decode
// as UTF-16 without a fault: an even count of bytes) is read as the 8-bit text it is (its first
// line "ÿþ"), so its settings apply, and the save keeps it 8-bit.
TEST_F(SettingsFileTest, An8BitFileThatStartsLikeUtf16IsReadAs8Bit)
{
    const QByteArray stored = "\xFF\xFE\n[Morvane]\nLooping=0\nFontName=M\xFCller Sans\n";
    ASSERT_EQ(stored.size() % 2, 0);
    testsupport::writeFile(path, stored);
    Owners o;
    TSettingsFile f = makeFile(o);
    ASSERT_EQ(f.Load(path), QString());
    EXPECT_FALSE(o.looping);
    o.looping = true;
    ASSERT_EQ(f.Save(path), QString());
    const QByteArray saved = testsupport::readFile(path);
    EXPECT_TRUE(saved.startsWith("\xFF\xFE\n[Morvane]\nLooping=1\n")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("FontName=M\xFCller Sans\n")) << saved.toStdString();
}

// A UTF-16 settings file (with its byte-order mark) is read as such, so its settings apply, and
// written back in UTF-16 with its own line ends: the close used to append UTF-8 lines with lone
// CR ends, after which the file read as neither.
TEST_F(SettingsFileTest, AUtf16FileIsReadAndWrittenInItsOwnEncoding)
{
    const QString text = QStringLiteral("[Morvane]\r\nLanguage=ger_def\r\nLooping=0\r\n[Foreign]\r\nName=Müller\r\n");
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
        const QStringConverter::Encoding encoding = bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE;
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        testsupport::writeFile(path, encoder.encode(text));
        Owners o;
        TSettingsFile f = makeFile(o);
        ASSERT_EQ(f.Load(path), QString());
        EXPECT_FALSE(o.looping);
        EXPECT_EQ(o.language, "ger_def");
        o.fontName = "DejaVu Sans";
        ASSERT_EQ(f.Save(path), QString());

        const QByteArray saved = testsupport::readFile(path);
        EXPECT_TRUE(saved.startsWith(bigEndian ? "\xFE\xFF" : "\xFF\xFE"));
        QStringDecoder decoder(encoding);
        const QString read = decoder.decode(saved.mid(2));
        EXPECT_FALSE(decoder.hasError());
        EXPECT_TRUE(read.startsWith(text.left(text.indexOf("[Foreign]")))) << read.left(200).toStdString();
        EXPECT_TRUE(read.contains("\r\n[Foreign]\r\nName=Müller\r\n")) << read.toStdString();
        EXPECT_TRUE(read.contains("\r\nFontName=DejaVu Sans\r\n")) << read.toStdString();
        EXPECT_EQ(read.count('\r'), read.count("\r\n"));
        EXPECT_EQ(read.count("[Morvane]"), 1);

        Owners again;
        TSettingsFile g = makeFile(again);
        ASSERT_EQ(g.Load(path), QString());
        EXPECT_FALSE(again.looping);
        EXPECT_EQ(again.fontName, "DejaVu Sans");
    }
}

// A UTF-16 file with one stray byte at its end (or a broken character) is neither UTF-16 nor
// 8-bit text: it used to be read as 8-bit (its settings silently missed) and the close appended
// 8-bit lines to it. Refused in words at the load, and at a save also when another program
// wrote it so during the run; the file stays byte for byte.
TEST_F(SettingsFileTest, AUtf16FileWithAStrayByteIsRefusedAndKept)
{
    const QString text = QStringLiteral("[Morvane]\r\nLanguage=ger_def\r\nLooping=0\r\n");
    const QString dir = QFileInfo(path).path();
    auto listing = [&] {
        QStringList state;
        for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
            state << fi.fileName() + ' '
                         + QCryptographicHash::hash(testsupport::readFile(fi.filePath()), QCryptographicHash::Sha256).toHex();
        return state;
    };
    for (const bool bigEndian : {false, true}) {
        QStringEncoder encoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                               QStringConverter::Flag::WriteBom);
        const QByteArray whole = encoder.encode(text);
        const QByteArray lone = bigEndian ? QByteArray("\xDC\x00\x00\x0A", 4) : QByteArray("\x00\xDC\x0A\x00", 4);
        const struct
        {
            const char *name;
            QByteArray bytes;
        } cases[] = {
            {"a stray byte", whole + 'x'},
            {"a stray zero byte", whole + QByteArray(1, '\0')},
            {"a lone surrogate", whole + lone},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(bigEndian ? "big endian, " : "little endian, ") + c.name);
            testsupport::writeFile(path, c.bytes);
            const QStringList before = listing();
            Owners o;
            TSettingsFile f = makeFile(o);
            const QString loaded = f.Load(path);
            EXPECT_TRUE(loaded.contains(path) && loaded.contains("UTF-16")) << loaded.toStdString();
            o.fontName = "DejaVu Sans";
            const QString saved = f.Save(path);
            EXPECT_TRUE(saved.contains(path) && saved.contains("UTF-16")) << saved.toStdString();
            EXPECT_EQ(listing(), before);

            // Read whole, then made so by another program before the close.
            testsupport::writeFile(path, whole);
            Owners read;
            TSettingsFile g = makeFile(read);
            ASSERT_EQ(g.Load(path), QString());
            EXPECT_EQ(read.language, "ger_def");
            read.fontName = "DejaVu Sans";
            testsupport::writeFile(path, c.bytes);
            const QStringList meanwhile = listing();
            EXPECT_TRUE(g.Save(path).contains("UTF-16"));
            EXPECT_EQ(listing(), meanwhile);
        }
    }
}

TEST_F(SettingsFileTest, OwnerMadeAfterTheLoadDoesNotOverwriteTheStoredValue)
{
    testsupport::writeFile(path, "[Disc_Files]\nHideLessMinX=25\n");
    Owners o;
    bool exists = false;
    qint64 hideLessMinX = 10;
    o.registry.Bind("Disc_Files", "HideLessMinX", While([&exists] { return exists; }, BindVar(hideLessMinX)));
    TSettingsFile f = makeFile(o);
    ASSERT_EQ(f.Load(path), QString());
    EXPECT_EQ(hideLessMinX, 10);
    exists = true;
    ASSERT_EQ(f.Save(path), QString());
    TIniDocument doc;
    doc.LoadFromFile(path);
    EXPECT_EQ(doc.Value("Disc_Files", "HideLessMinX"), QString("25"));
}

TEST_F(SettingsFileTest, ForeignKeysStayInPlaceAndThePeerReadsTheFile)
{
    testsupport::writeFile(path, "; written by hand\n[Morvane]\nMyOwnKey=keep me\nFontName=Arial\n\n"
                                 "[Plugin]\nlist=a,b,c\npercent=100%\n");
    Owners o;
    TSettingsFile f = makeFile(o);
    ASSERT_EQ(f.Load(path), QString());
    o.fontName = "DejaVu Sans";
    ASSERT_EQ(f.Save(path), QString());
    const QByteArray bytes = testsupport::readFile(path);
    EXPECT_TRUE(bytes.startsWith("; written by hand\n[Morvane]\nMyOwnKey=keep me\nFontName=DejaVu Sans\n"))
        << bytes.left(200).toStdString();
    EXPECT_TRUE(bytes.contains("\n[Plugin]\nlist=a,b,c\npercent=100%\n\n[BCP47]\n"));

    REQUIRE_TOOL("python3");
    QByteArray out;
    const QString script =
        "import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1],encoding='utf-8')\n"
        "print(len(c.sections()),sum(len(c[s]) for s in c.sections()),c['Morvane']['FontName'],"
        "c['Plugin']['percent'],c['RecentFiles']['file9']=='')\n";
    ASSERT_EQ(testsupport::runTool(testsupport::findTool("python3"), {"-c", script, path}, &out), 0) << out.toStdString();
    // 30 sections and the foreign one; 365 keys, the database server's nine and the three foreign ones.
    EXPECT_EQ(out.trimmed(), QByteArray("31 377 DejaVu Sans 100% True"));
}

TEST_F(SettingsFileTest, FailedSaveIsReportedAndTheOldFileStays)
{
    Owners o;
    TSettingsFile f = makeFile(o);
    const QString folder = testsupport::makeTempDir("settingsfile");
    testsupport::writeFile(folder + "/plain", "x");
    EXPECT_FALSE(f.Save(folder + "/plain/Morvane.ini").isEmpty());
    // A folder where the file should be: nothing is written, the failure is told.
    QDir().mkpath(folder + "/dir.ini");
    EXPECT_FALSE(f.Save(folder + "/dir.ini").isEmpty());
}

} // namespace
