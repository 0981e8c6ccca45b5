// The database page in the real main window against the private MariaDB server: log-in per
// level, accounts, search and its Enter rules, records into the chapters view, downloads into
// stand-ins of the Matroska, OGG and tags editors and into files, upload and edit.
#include "common/MariaDbServer.h"
#include "common/TestSupport.h"
#include "common/XmlDeclarationForms.h"
#include "base/Texts.h"
#include "database/ChapterDBPageLogic.h"
#include "database/ui/ChapterDBPage.h"
#include "editors/EditorsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"
#include "model/SimpleChapters.h"
#include "shell/FeatureServices.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/SecretStore.h"
#include "database/DatabasePassword.h"
#include "shell/FileDialogs.h"
#include "shell/Startup.h"
#include "shell/StatusBar.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/DialogsUi.h"
#include "shell/ui/MainWindow.h"
#include "common/HoldingProxy.h"
#include "common/MemorySecrets.h"
#include "shell/ui/GeometryDump.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLayout>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QRegularExpression>
#include <QDateEdit>
#include <QJsonArray>
#include <QJsonObject>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

const char *const kChapters =
    "<?xml version=\"1.0\"?><Chapters><EditionEntry><EditionFlagDefault>1</EditionFlagDefault>"
    "<ChapterAtom><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>"
    "<ChapterDisplay><ChapterString>Opening</ChapterString></ChapterDisplay>"
    "<ChapterAtom><ChapterTimeStart>00:00:10.000000000</ChapterTimeStart><ChapterFlagHidden>1</ChapterFlagHidden>"
    "<ChapterDisplay><ChapterString>Inner</ChapterString></ChapterDisplay></ChapterAtom></ChapterAtom>"
    "<ChapterAtom><ChapterTimeStart>00:10:00.000000000</ChapterTimeStart>"
    "<ChapterDisplay><ChapterString>Middle</ChapterString></ChapterDisplay></ChapterAtom>"
    "<ChapterAtom><ChapterTimeStart>00:20:00.000000000</ChapterTimeStart>"
    "<ChapterDisplay><ChapterString>End</ChapterString></ChapterDisplay></ChapterAtom>"
    "</EditionEntry><EditionEntry><ChapterAtom><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>"
    "<ChapterDisplay><ChapterString>Second</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry></Chapters>";
const char *const kTags = "<?xml version=\"1.0\"?><Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>"
                          "<Simple><Name>TITLE</Name><String>Heat</String></Simple></Tag></Tags>";

// Dialogs answer from a script and are recorded.
struct ScriptedDialogs : IDialogs
{
    QStringList shown;
    QList<int> answers;
    // Runs while the next question shows (what the page does meanwhile), then is gone.
    std::function<void()> whileShown;
    int QuestionDlg(const QString &caption, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
    {
        shown << caption + QStringLiteral(": ") + message;
        if (const auto meanwhile = std::exchange(whileShown, nullptr))
            meanwhile();
        return answers.isEmpty() ? mrCancel : answers.takeFirst();
    }
};

// Stand-ins of the editors: tabs with their trees and captions.
struct FakeMatroska : IMatroska
{
    void ShowTab(const TTabFile &) override {}
    std::vector<std::unique_ptr<TMkChapters>> tabs;
    QStringList captions;
    int refreshed = 0;
    int EditorTabCount() const override { return int(tabs.size()); }
    QString EditorTabCaption(int i) const override { return captions.value(i); }
    void SetEditorTabCaption(int i, const QString &c) override { captions[i] = c; }
    // A download stays without file.
    void BindTabToFile(int i, const QString &label, const QString &c) override
    {
        EXPECT_TRUE(label.isEmpty());
        captions[i] = c;
    }
    int NewEmptyMatroskaTab() override
    {
        tabs.push_back(std::make_unique<TMkChapters>());
        captions << QStringLiteral("Tab");
        return int(tabs.size()) - 1;
    }
    TMkChapters *MatroskaTabChapters(int i) override { return i >= 0 && i < int(tabs.size()) ? tabs[size_t(i)].get() : nullptr; }
    void RefreshMatroskaTab(int) override { ++refreshed; }
    void CloseMatroskaTab(int index, int) override
    {
        tabs.erase(tabs.begin() + index);
        captions.removeAt(index);
    }
};

using MemorySecrets = testsupport::MemorySecrets;

struct FakeOGG : IOGG
{
    void ShowTab(const TTabFile &) override {}
    QStringList captions;
    QList<QStringList> names;
    int EditorTabCount() const override { return captions.size(); }
    void SetEditorTabCaption(int i, const QString &c) override { captions[i < 0 ? captions.size() - 1 : i] = c; }
    void FillOGGTabFromSimpleChaps(TSimpleChaps *list, bool append, QObject *) override
    {
        if (!append) {
            captions << QString();
            names << QStringList();
        }
        for (int i = 0; i < list->Count(); ++i)
            names.last() << list->GetChapter(i)->Name1;
    }
};

struct FakeTags : IMT_Tags
{
    void ShowTab(const TTabFile &) override {}
    std::vector<std::unique_ptr<TMkTags>> tabs;
    QStringList captions;
    int EditorTabCount() const override { return int(tabs.size()); }
    QString EditorTabCaption(int i) const override { return captions.value(i); }
    void SetEditorTabCaption(int i, const QString &c) override { captions[i] = c; }
    void BindTabToFile(int i, const QString &label, const QString &c) override
    {
        EXPECT_TRUE(label.isEmpty());
        captions[i] = c;
    }
    void AddTagsTab(bool) override
    {
        tabs.push_back(std::make_unique<TMkTags>());
        captions << QString();
    }
    void CloseTagsTab(int index, int) override
    {
        tabs.erase(tabs.begin() + index);
        captions.removeAt(index);
    }
    TMkTags *TagsTabTags(int i) override { return i >= 0 && i < int(tabs.size()) ? tabs[size_t(i)].get() : nullptr; }
};

struct User
{
    int id;
    const char *name;
    const char *password;
    int level;
    int uploads;
};
constexpr User kAdmin{1, "admin", "admin-pw", 2, 0};
constexpr User kGrabber{2, "ChapterGrabber", "cg-pw", 7, 2};
constexpr User kMod{3, "mod", "mod-pw", 3, 0};
constexpr User kAlice{4, "alice", "alice-pw", 7, 3};
constexpr User kBlocked{5, "mallory", "mallory-pw", 255, 0};
constexpr User kNewbie{6, "newbie", "newbie-pw", 7, 0};

class ChapterDBPageTest : public ::testing::Test
{
protected:
    testsupport::ChapterDbServer *db = nullptr;
    std::unique_ptr<TFrm_mrv> window;
    ScriptedDialogs dialogs;
    FakeMatroska *mk = nullptr;
    FakeOGG *ogg = nullptr;
    FakeTags *tags = nullptr;

    void SetUp() override
    {
        db = testsupport::sharedChapterDb();
        ASSERT_TRUE(db->server.running()) << db->server.error().toStdString();
        ASSERT_TRUE(db->clearTables());
        for (const User &u : {kAdmin, kGrabber, kMod, kAlice, kBlocked, kNewbie})
            ASSERT_TRUE(admin("INSERT INTO users (u_id,u_name,u_pass,u_email,u_level,u_uploads,u_downloads) "
                              "VALUES (?,?,?,?,?,?,0)",
                              {u.id, QString::fromLatin1(u.name),
                               TChapterDataBase::PasswordDigest(QString::fromLatin1(u.password)),
                               QString::fromLatin1(u.name) + "@example.org", u.level, u.uploads}));
        SetChapterDBServerHost("127.0.0.1");
        SetChapterDBServerPort(db->server.port());
        SetChapterDBServerDatabase(db->database);
        SetChapterDBServerUser(db->user);
        SetChapterDBServerPassword(db->password);

        ChapterDBPageSettings() = TChapterDBPageSettings();
        ResetFeatureFactories();
        RegisterChapterDBPage();
        FeatureFactories().Matroska = [this] { return mk = new FakeMatroska; };
        FeatureFactories().OGG = [this] { return ogg = new FakeOGG; };
        FeatureFactories().MT_Tags = [this] { return tags = new FakeTags; };
        BaseObject = TMorvane::Create(testsupport::makeTempDir("dbpage-program"));
        window = std::make_unique<TFrm_mrv>();
        SetDialogs(&dialogs);
        FillFpsLists(*window);
        ASSERT_NE(dynamic_cast<TChapterDB *>(Features().ChapterDB), nullptr);
        page().InitPage();
    }

    void TearDown() override
    {
        SetDialogs(nullptr);
        window->close();
        window.reset();
        FinalizeUnits();
        ResetSharedState();
        ResetFeatureFactories();
    }

    bool admin(const char *sql, const QVariantList &values = {})
    {
        const bool ok = db->server.adminExec("USE " + db->database) && db->server.adminExec(QString::fromLatin1(sql), values);
        if (!ok)
            ADD_FAILURE() << sql << ": " << db->server.lastAdminError().toStdString();
        return ok;
    }
    QVariant value(const char *sql)
    {
        db->server.adminExec("USE " + db->database);
        return db->server.adminValue(QString::fromLatin1(sql));
    }
    int addMovie(int uid, const QString &title, const QString &episode, const QString &fps, int downloads,
                 const QVariant &chapsBlob, const QVariant &tagsBlob = QVariant(QMetaType(QMetaType::QByteArray)))
    {
        admin("INSERT INTO movies (m_uid,m_disc,m_title,m_episode,m_duration,m_editions,m_chapters,m_langietf,m_notes,"
              "m_downloads,m_chapnaming,m_fps,m_cgid,m_chaps,m_tags) VALUES (?,0,?,?,'01:30:00.000000000',2,4,'en',"
              "'old notes',?,1,?,NULL,?,?)",
              {uid, title, episode.isNull() ? QStringLiteral("") : episode, downloads, fps, chapsBlob, tagsBlob});
        return value("SELECT MAX(m_id) FROM movies").toInt();
    }
    int addMovie(int uid, const QString &title, int downloads = 0)
    {
        return addMovie(uid, title, QString(), "25", downloads, TChapterDataBase::PackBlob(kChapters),
                        TChapterDataBase::PackBlob(kTags));
    }

    TChapterDB &page() { return *dynamic_cast<TChapterDB *>(Features().ChapterDB); }
    // A chapter tab of two chapters, one fewer than a record needs.
    bool openTwoChapterTab()
    {
        mk->NewEmptyMatroskaTab();
        QString error;
        return LoadChaptersXmlText(*mk->tabs[0],
                                   "<?xml version=\"1.0\"?><Chapters><EditionEntry>"
                                   "<ChapterAtom><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>"
                                   "<ChapterDisplay><ChapterString>One</ChapterString></ChapterDisplay></ChapterAtom>"
                                   "<ChapterAtom><ChapterTimeStart>00:10:00.000000000</ChapterTimeStart>"
                                   "<ChapterDisplay><ChapterString>Two</ChapterString></ChapterDisplay></ChapterAtom>"
                                   "</EditionEntry></Chapters>",
                                   error);
    }
    // The page sends its statements to the database thread: waits until it has its answers.
    void idle()
    {
        QDeadlineTimer deadline(60000);
        while (page().Busy() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_FALSE(page().Busy());
    }
    void typeLogin(const User &u)
    {
        page().LaE_DB_Login_UserName->setText(QString::fromLatin1(u.name));
        page().LaE_DB_Login_UserPass->setText(QString::fromLatin1(u.password));
    }
    bool logIn(const User &u)
    {
        page().ShowDataBasePage();
        typeLogin(u);
        QTest::mouseClick(page().BiB_DB_Login, Qt::LeftButton);
        idle();
        return page().LoggedIn();
    }
    void searchFor(const QString &title)
    {
        page().LaE_DB_Main_TopSearch_Title->setText(title);
        QTest::keyClick(page().LaE_DB_Main_TopSearch_Title, Qt::Key_Return);
        idle();
    }
    QStringList resultTitles()
    {
        QStringList out;
        for (int r = 0; r < page().MoviesModel().rowCount(); ++r)
            out << page().MoviesModel().index(r, 1).data().toString();
        return out;
    }
    void select(int row)
    {
        page().VST_DB_Main_Movies->setCurrentIndex(page().MoviesModel().index(row, 0));
        idle();
    }
};

} // namespace

TEST_F(ChapterDBPageTest, LoginPerLevelShowsItsControls)
{
    const struct
    {
        User user;
        bool logs;
        bool idSearch;
    } cases[] = {{kAdmin, true, true}, {kMod, true, false}, {kAlice, false, false}};
    const TMainWindowControls &c = window->Controls();
    for (const auto &k : cases) {
        ASSERT_TRUE(logIn(k.user)) << k.user.name << dialogs.shown.join('|').toStdString();
        EXPECT_EQ(page().PgC_DataBase->currentWidget(), page().TaS_DB_Main);
        EXPECT_EQ(StatusText(), QString::fromLatin1(k.user.name) + LangDialogText(161));
        EXPECT_EQ(c.Mit_mrv_DB_Logs->isVisible(), k.logs) << k.user.name;
        EXPECT_EQ(c.Mit_mrv_DB_Logs->isEnabled(), k.logs) << k.user.name;
        EXPECT_EQ(page().ChB_DB_MoviesEdit_IDSearch->isVisibleTo(page().Pan_DB_MoviesEdit_Search), k.idSearch);
        EXPECT_TRUE(c.Mit_mrv_DB_ChapUpload->isEnabled());
        // The uploader list: "All" and every uploader but the grabber.
        EXPECT_EQ(page().CoB_DB_Main_TopSearch_User->itemText(0), LangComponentText(595));
        page().Logout();
        idle();
        EXPECT_FALSE(page().LoggedIn());
        EXPECT_EQ(page().PgC_DataBase->currentWidget(), page().TaS_DB_Login);
        EXPECT_FALSE(c.Mit_mrv_DB_ChapUpload->isEnabled());
        EXPECT_FALSE(c.Mit_mrv_DB_Logs->isVisible());
    }
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
}

TEST_F(ChapterDBPageTest, RefusedLogins)
{
    // Blocked: a status message, nothing else.
    EXPECT_FALSE(logIn(kBlocked));
    EXPECT_EQ(StatusText(), LangDialogText(181));
    EXPECT_EQ(StatusColor(), StatusColorError);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(window->Controls().Mit_mrv_DB_ChapUpload->isEnabled());
    // A wrong password is no account.
    typeLogin({4, "alice", "wrong", 0, 0});
    page().Login();
    idle();
    EXPECT_FALSE(page().LoggedIn());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].endsWith(LangDialogText(162)));
    // An empty field unchecks and disables remembering and the log-in button.
    page().ChB_DB_Login_Remember->setChecked(true);
    page().LaE_DB_Login_UserPass->clear();
    EXPECT_FALSE(page().ChB_DB_Login_Remember->isChecked());
    EXPECT_FALSE(page().ChB_DB_Login_Remember->isEnabled());
    EXPECT_FALSE(page().BiB_DB_Login->isEnabled());
    // No server: the "mysql" dialog.
    SetChapterDBServerPort(1);
    typeLogin(kAlice);
    page().Login();
    idle();
    EXPECT_FALSE(page().LoggedIn());
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[1].startsWith("MySQL: ")) << dialogs.shown[1].toStdString();
}

TEST_F(ChapterDBPageTest, NewAccountsAndTakenNames)
{
    page().ShowDataBasePage();
    QTest::mouseClick(page().BiB_DB_Login_NewAccount, Qt::LeftButton);
    ASSERT_EQ(page().PgC_DataBase->currentWidget(), page().TaS_DB_Account);
    page().LaE_DB_Acc_Name->setText("alice");
    page().LaE_DB_Acc_Email->setText("x@example.org");
    page().LaE_DB_Acc_Pass->setText("one");
    page().LaE_DB_Acc_PassRepeat->setText("two");
    page().SaveAccount();
    idle();
    EXPECT_EQ(StatusText(), LangDialogText(163));
    page().LaE_DB_Acc_PassRepeat->setText("one");
    page().SaveAccount();
    idle();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].endsWith(LangDialogText(164)));
    EXPECT_EQ(value("SELECT COUNT(*) FROM users").toInt(), 6);

    page().LaE_DB_Acc_Name->setText("zoe");
    page().SaveAccount();
    idle();
    EXPECT_EQ(StatusText(), LangDialogText(165));
    EXPECT_EQ(page().PgC_DataBase->currentWidget(), page().TaS_DB_Login);
    EXPECT_EQ(page().LaE_DB_Login_UserName->text(), "zoe");
    EXPECT_TRUE(page().BiB_DB_Login->isEnabled());
    QTest::mouseClick(page().BiB_DB_Login, Qt::LeftButton);
    idle();
    EXPECT_TRUE(page().LoggedIn());
}

TEST_F(ChapterDBPageTest, SearchRulesAndRecordIntoTheChaptersView)
{
    addMovie(kAlice.id, "Heat", 3);
    addMovie(kAlice.id, "Heat", 9);
    addMovie(kAlice.id, "Heathers", 1);
    // A record whose packed chapters do not unpack.
    admin("INSERT INTO movies (m_uid,m_disc,m_title,m_episode,m_duration,m_editions,m_chapters,m_langietf,m_notes,"
          "m_downloads,m_chapnaming,m_fps,m_chaps) VALUES (4,0,'Broken','','00:00:00.000000000',1,3,'en','',0,1,'25',?)",
          {QByteArray("not a packed record")});
    ASSERT_TRUE(logIn(kAlice));

    // Search immediately off: typing searches nothing, Shift+Enter neither, Enter does.
    page().LaE_DB_Main_TopSearch_Title->setText("Heat");
    EXPECT_EQ(page().MoviesModel().rowCount(), 0);
    QTest::keyClick(page().LaE_DB_Main_TopSearch_Title, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(page().MoviesModel().rowCount(), 0);
    QTest::keyClick(page().LaE_DB_Main_TopSearch_Title, Qt::Key_Return);
    idle();
    EXPECT_EQ(resultTitles(), QStringList({"Heat", "Heat", "Heathers"}));

    // Downloads header: plain left click ascending, right click descending.
    const int x = page().VST_DB_Main_Movies->header()->sectionViewportPosition(10) + 5;
    QWidget *header = page().VST_DB_Main_Movies->header()->viewport();
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(x, 5));
    idle();
    EXPECT_EQ(page().MoviesModel().index(0, 10).data().toString(), "3");
    QTest::mouseClick(header, Qt::RightButton, {}, QPoint(x, 5));
    idle();
    EXPECT_EQ(page().MoviesModel().index(0, 10).data().toString(), "9");

    // A typed frame rate that is no rate colours the field and searches nothing.
    QComboBox *fps = page().CoB_DB_Main_TopSearch_FPS;
    fps->setEditText("fast");
    page().SearchFPSChange();
    idle();
    EXPECT_NE(fps->palette().color(QPalette::Base), QPalette().color(QPalette::Base));
    EXPECT_EQ(page().MoviesModel().rowCount(), 3);
    fps->setEditText("50");
    page().SearchFPSChange();
    idle();
    EXPECT_EQ(fps->palette().color(QPalette::Base), QPalette().color(QPalette::Base));
    EXPECT_EQ(page().MoviesModel().rowCount(), 0);
    fps->setCurrentIndex(0);
    page().SearchFPSChange();
    idle();

    // Search immediately on: an emptied title empties the list and the chapters view quietly.
    page().ChB_DB_Main_TopSearch_Direct->setChecked(true);
    page().LaE_DB_Main_TopSearch_Title->setText("Heat");
    idle();
    ASSERT_EQ(page().MoviesModel().rowCount(), 3);
    select(0);
    ASSERT_EQ(page().SelectedRecord(), 0);
    QStandardItemModel &chaps = page().ChapsModel();
    ASSERT_EQ(chaps.rowCount(), 2);
    EXPECT_EQ(chaps.index(0, 4).data().toString(), LangComponentText(88));
    const QModelIndex opening = chaps.index(0, 0, chaps.index(0, 0));
    EXPECT_EQ(chaps.index(0, 1, chaps.index(0, 0)).data().toString(), "Opening");
    EXPECT_EQ(chaps.index(0, 0, opening).data().toString(), "1.1");
    EXPECT_EQ(chaps.index(0, 4, opening).data().toString(), LangComponentText(94));
    page().LaE_DB_Main_TopSearch_Title->clear();
    idle();
    EXPECT_EQ(page().MoviesModel().rowCount(), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();

    // The broken record: an error, an empty view, the program goes on.
    page().LaE_DB_Main_TopSearch_Title->setText("Broken");
    idle();
    ASSERT_EQ(page().MoviesModel().rowCount(), 1);
    select(0);
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(chaps.rowCount(), 0);
    EXPECT_EQ(page().PageChapters().Count(), 0);
}

TEST_F(ChapterDBPageTest, UploadSearchDownloadRoundTrip)
{
    ASSERT_TRUE(logIn(kAlice));
    // An editor tab with chapters and a tags tab to upload.
    mk->NewEmptyMatroskaTab();
    QString error;
    ASSERT_TRUE(LoadChaptersXmlText(*mk->tabs[0], kChapters, error));
    tags->AddTagsTab(false);
    ASSERT_TRUE(LoadTagsXmlText(tags->tabs[0].get(), kTags, error));
    page().StartUpload();
    ASSERT_EQ(page().DBTask(), dbtUp);
    EXPECT_EQ(page().CoB_DB_Main_TopInfo_TagsTabs->count(), 2);
    page().LaE_DB_Main_TopInfo_Title->setText("Heat: Director/Cut");
    page().CoB_DB_Main_TopInfo_FPS->setEditText("23.976");
    page().CoB_DB_Main_TopInfo_TagsTabs->setCurrentIndex(1);
    page().ChB_DB_Main_TopInfo_ChapNames->setChecked(true);
    dialogs.answers = {mrOk};
    page().CommitUploadEdit();
    idle();
    ASSERT_EQ(StatusText(), LangDialogText(175)) << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM movies").toInt(), 1);

    // Again: the duplicate question; "Edit uploaded titles" lists the own records in edit mode.
    dialogs.answers = {mrOk, mrOk};
    page().CommitUploadEdit();
    idle();
    EXPECT_EQ(value("SELECT COUNT(*) FROM movies").toInt(), 1);
    EXPECT_EQ(page().DBTask(), dbtEdit);
    ASSERT_EQ(page().MoviesModel().rowCount(), 1);
    page().CloseInfoPanel(true);
    ASSERT_EQ(page().DBTask(), dbtDown);

    // Search, select, download into a new Matroska tab with its tags, into files, into OGG tabs.
    searchFor("Heat");
    ASSERT_EQ(page().MoviesModel().rowCount(), 1);
    select(0);
    page().DownloadChapters();
    idle();
    ASSERT_EQ(mk->tabs.size(), 2u);
    EXPECT_EQ(mk->captions[1], "Heat: Director/Cut");
    QString original, downloaded;
    TMkChapters reference;
    LoadChaptersXmlText(reference, kChapters, error);
    SaveChaptersXmlText(reference, original);
    SaveChaptersXmlText(*mk->tabs[1], downloaded);
    // UIDs are made on writing when the source had none; compare without them.
    auto noUids = [](QString s) {
        return s.remove(QRegularExpression("<(Chapter|Edition)UID>\\d+</(Chapter|Edition)UID>"));
    };
    EXPECT_EQ(noUids(downloaded), noUids(original));
    ASSERT_EQ(tags->tabs.size(), 2u);
    QString tagsBack, tagsOriginal;
    SaveTagsXmlText(tags->tabs[1].get(), tagsBack);
    SaveTagsXmlText(tags->tabs[0].get(), tagsOriginal);
    EXPECT_EQ(tagsBack, tagsOriginal);
    EXPECT_EQ(StatusText(), LangDialogText(169));
    EXPECT_EQ(value("SELECT m_downloads FROM movies").toInt(), 1);
    EXPECT_GE(value("SELECT COUNT(*) FROM logs WHERE l_log LIKE '%chaps tags%'").toInt(), 1);

    const QString folder = testsupport::makeTempDir("dbpage-downloads");
    ChapterDBPageSettings().DownloadToFolder = true;
    ChapterDBPageSettings().DownloadFolder = folder;
    page().DownloadChapters();
    idle();
    EXPECT_TRUE(QFile::exists(folder + "/Heat DirectorCut.xml")) << QDir(folder).entryList().join(',').toStdString();
    TMkChapters fromFile;
    LoadChaptersXml(fromFile, error, folder + "/Heat DirectorCut.xml", false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QString fileText;
    SaveChaptersXmlText(fromFile, fileText);
    EXPECT_EQ(noUids(fileText), noUids(original));
    QString tagsFileError;
    TMkTags fileTags;
    LoadTagsXmlText(&fileTags, QString::fromUtf8(testsupport::readFile(folder + "/Heat DirectorCut_Tags.xml")), tagsFileError);
    QString fileTagsText;
    SaveTagsXmlText(&fileTags, fileTagsText);
    EXPECT_EQ(fileTagsText, tagsOriginal);
    // A missing folder asks and downloads nothing.
    ChapterDBPageSettings().DownloadFolder = folder + "/missing";
    const int shown = dialogs.shown.size();
    page().DownloadChapters();
    ASSERT_EQ(dialogs.shown.size(), shown + 1);
    EXPECT_TRUE(dialogs.shown.last().endsWith(LangDialogText(294)));
    ChapterDBPageSettings().DownloadToFolder = false;

    page().DownloadToOGG();
    idle();
    ASSERT_EQ(ogg->captions.size(), 2);
    EXPECT_EQ(ogg->captions[0], "Heat: Director/Cut - 1. " + LangComponentText(193));
    EXPECT_EQ(ogg->captions[1], "Heat: Director/Cut - 2. " + LangComponentText(193));
    EXPECT_EQ(ogg->names[1], QStringList{"Second"});
}

// The information panel: its heading is laid out on it; "Edit chapters" shows nothing of an
// earlier upload before a record is chosen; a title longer than the column is refused before
// anything is sent, naming the field.
TEST_F(ChapterDBPageTest, InfoPanelHeadingEditStartAndTooLongTitle)
{
    ASSERT_TRUE(logIn(kAlice));
    auto *heading = window->Component<QLabel>(QStringLiteral("Lbl_DB_Main_TopInfo"));
    EXPECT_TRUE(page().TaS_DB_Main_TopInfo->isAncestorOf(heading));
    EXPECT_EQ(heading->text(), LangComponentText(623));
    mk->NewEmptyMatroskaTab();
    QString error;
    ASSERT_TRUE(LoadChaptersXmlText(*mk->tabs[0], kChapters, error));
    page().StartUpload();
    ASSERT_EQ(page().DBTask(), dbtUp);
    EXPECT_GE(page().TaS_DB_Main_TopInfo->layout()->indexOf(heading), 0);
    EXPECT_TRUE(heading->isVisibleTo(page().TaS_DB_Main_TopInfo));

    page().LaE_DB_Main_TopInfo_Title->setText(QString(300, QLatin1Char('T')));
    page().CoB_DB_Main_TopInfo_FPS->setEditText("25");
    dialogs.shown.clear();
    dialogs.answers = {mrOk};
    page().CommitUploadEdit();
    idle();
    EXPECT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join('|').toStdString(); // only the question
    EXPECT_TRUE(StatusText().startsWith(LangComponentText(240))) << StatusText().toStdString();
    EXPECT_EQ(StatusColor(), StatusColorError);
    EXPECT_EQ(value("SELECT COUNT(*) FROM movies").toInt(), 0);

    page().LaE_DB_Main_TopInfo_Title->setText("Heat");
    page().LaE_DB_Main_TopInfo_Episode->setText("Part 2");
    page().LaE_DB_Main_TopInfo_Notes->setText("my notes");
    page().StartEdit();
    ASSERT_EQ(page().DBTask(), dbtEdit);
    EXPECT_EQ(page().LaE_DB_Main_TopInfo_Title->text(), "");
    EXPECT_EQ(page().LaE_DB_Main_TopInfo_Episode->text(), "");
    EXPECT_EQ(page().LaE_DB_Main_TopInfo_Notes->text(), "");
}

// Ticking "Remember user name and password" without a secret service says that the password
// is not kept; with one it says nothing.
TEST_F(ChapterDBPageTest, RememberingWithoutASecretServiceIsTold)
{
    for (bool service : {false, true}) {
        auto owned = std::make_unique<MemorySecrets>();
        owned->service = service;
        SetSecretStore(std::move(owned));
        RememberDBUserPassword(QString()); // the new store answers
        ForgetDBUserPassword();
        page().ShowDataBasePage();
        typeLogin(kAlice);
        page().ChB_DB_Login_Remember->setChecked(false);
        SetStatusText(StatusColorIdle, QString());
        ASSERT_TRUE(page().ChB_DB_Login_Remember->isEnabled());
        page().ChB_DB_Login_Remember->click();
        ASSERT_TRUE(page().ChB_DB_Login_Remember->isChecked());
        if (service) {
            EXPECT_TRUE(StatusText().isEmpty()) << StatusText().toStdString();
        } else {
            EXPECT_EQ(StatusColor(), StatusColorWarning);
            EXPECT_FALSE(StatusText().isEmpty());
        }
    }
    SetSecretStore(nullptr);
}

// A log-in with "Remember user name and password" while the secret service takes its time: it
// answers after the user unlocked it, never, refuses, its prompt is cancelled, or the bus gives up.
// The log-in is not held up and the program lives on; after a while the status line says that
// the password serves this run until the service takes it, and then what the service answered.
// The next showing of the page (AutoLogin) fills the log-in fields when the password is known,
// from the run's copy at once or from the service once it answers, and logs in then.
TEST_F(ChapterDBPageTest, ALateSecretServiceIsTakenWhenItAnswers)
{
    struct TRow
    {
        const char *name;
        bool answers;
        TSecretOutcome outcome;
        const char *word; // after the answer
    };
    const TRow rows[] = {
        {"answers after the user unlocked it", true, TSecretOutcome::Done,
         "The secret service has now stored the password."},
        {"never answers", false, TSecretOutcome::Done, nullptr},
        {"refuses (a locked store)", true, TSecretOutcome::Refused,
         "The secret service did not take the password: it is remembered for this run only."},
        {"the unlock prompt cancelled", true, TSecretOutcome::Refused,
         "The secret service did not take the password: it is remembered for this run only."},
        {"the bus gives up", true, TSecretOutcome::NoService,
         "No secret service answered: the password is remembered for this run only."},
    };
    const QString notYet = OwnText(
        "The secret service has not answered yet: the password is remembered for this run only until it takes it.");
    SetSecretServicePatience(50);
    for (const TRow &row : rows) {
        SCOPED_TRACE(row.name);
        auto owned = std::make_unique<MemorySecrets>();
        MemorySecrets *store = owned.get();
        store->hold = true;
        store->locked = std::string(row.name).find("a locked store") != std::string::npos;
        SetSecretStore(std::move(owned));
        ChapterDBPageSettings().AutoLogin = false;

        page().ShowDataBasePage();
        typeLogin(kAlice);
        if (!page().ChB_DB_Login_Remember->isChecked())
            page().ChB_DB_Login_Remember->click();
        page().ChB_DB_Login_AutoLogin->setChecked(false);
        page().ChB_DB_Login_AutoLogin->setChecked(true);
        QTest::mouseClick(page().BiB_DB_Login, Qt::LeftButton);
        idle();
        ASSERT_TRUE(page().LoggedIn());
        ASSERT_TRUE(QTest::qWaitFor([&] { return StatusText() == notYet; }, 30000)) << StatusText().toStdString();
        EXPECT_TRUE(store->secrets.isEmpty());
        if (row.answers) {
            if (row.outcome == TSecretOutcome::Done || store->locked)
                store->AnswerHeld();
            else
                store->AnswerHeld(row.outcome);
            EXPECT_EQ(StatusText(), OwnText(row.word));
        }
        const bool stored = row.answers && row.outcome == TSecretOutcome::Done;
        EXPECT_EQ(store->secrets.value("Chapter_Database.User_Pass"), stored ? QString(kAlice.password) : QString());

        // The next showing: a known password logs in at once, the service's once it answers.
        page().Logout();
        idle();
        ASSERT_FALSE(page().LoggedIn());
        store->held.clear(); // a probe of the tick, never answered
        page().ShowDataBasePage();
        if (stored) {
            EXPECT_FALSE(page().Busy());
            store->AnswerHeld();
        }
        idle();
        EXPECT_TRUE(page().LoggedIn());
        EXPECT_EQ(page().LaE_DB_Login_UserPass->text(), kAlice.password);
        page().Logout();
        idle();
        ChapterDBPageSettings().AutoLogin = false;
        ForgetDBUserPassword();
        // The second log-in's request answered: its word, due after the patience, cannot come
        // late into the next row.
        store->AnswerHeld();
    }
    SetSecretServicePatience(3000);
    SetSecretStore(nullptr);
}

// A server password that came from the settings file while no secret service runs serves this
// run only. The status line says so after the file was read; the page says it once more after
// its first work with the server (after the work's own word, which would hide it), and then
// no more.
TEST_F(ChapterDBPageTest, TheServerPasswordNotKeptIsSaidAgainAfterTheFirstUse)
{
    auto owned = std::make_unique<MemorySecrets>();
    owned->service = false;
    SetSecretStore(std::move(owned));
    // The key as the settings file's reader hands it over.
    TSettingsRegistry registry;
    RegisterDBServerPasswordSetting(registry);
    const TSettingBinding *key = registry.Find(QStringLiteral("Chapter_Database"), QStringLiteral("Server_Pass"));
    ASSERT_TRUE(key && key->isPresent());
    SetChapterDBServerPassword(QString());
    key->set(TSettingValue(db->password));
    registry.RunAfterLoad();
    ASSERT_EQ(StatusText(), PasswordsNotKeptText(true, false));

    SetStatusText(StatusColorDefault, QString());
    ASSERT_TRUE(logIn(kAlice)) << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(StatusText(), PasswordsNotKeptText(true, false));
    EXPECT_EQ(StatusColor(), StatusColorError);

    addMovie(kAlice.id, QStringLiteral("Heat"));
    SetStatusText(StatusColorDefault, QString());
    searchFor(QStringLiteral("Heat"));
    EXPECT_EQ(resultTitles(), QStringList{QStringLiteral("Heat")});
    EXPECT_NE(StatusText(), PasswordsNotKeptText(true, false));
    SetSecretStore(nullptr);
}

// Downloads into files ask before replacing the tags file as well; downloads whose chapters
// text the reader refuses report the error, not success, and count nothing.
TEST_F(ChapterDBPageTest, DownloadsAskBeforeReplacingTagsAndReportReaderErrors)
{
    addMovie(kAlice.id, "Heat", 0);
    ASSERT_TRUE(logIn(kAlice));
    searchFor("Heat");
    ASSERT_EQ(page().MoviesModel().rowCount(), 1);
    select(0);
    const QString folder = testsupport::makeTempDir("dbpage-tagsquestion");
    testsupport::writeFile(folder + "/Heat_Tags.xml", "mine");
    ChapterDBPageSettings().DownloadToFolder = true;
    ChapterDBPageSettings().DownloadFolder = folder;
    WarningOverrideFile = true;
    dialogs.shown.clear();
    dialogs.answers = {mrCancel}; // keep the tags file
    page().DownloadChapters();
    idle(); // the download count goes to the database thread
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(testsupport::readFile(folder + "/Heat_Tags.xml"), QByteArray("mine"));
    EXPECT_TRUE(QFile::exists(folder + "/Heat.xml"));
    EXPECT_EQ(StatusText(), LangDialogText(167));
    ChapterDBPageSettings().DownloadToFolder = false;

    // A record whose chapters text the reader refuses: said when it is shown, and by each
    // download, which takes nothing and counts nothing.
    const int broken = addMovie(kAlice.id, "Heat Broken", QString(), "25", 0,
                                TChapterDataBase::PackBlob("<Chapters><EditionEntry>"));
    searchFor("Heat");
    ASSERT_EQ(resultTitles(), (QStringList{"Heat", "Heat Broken"}));
    dialogs.shown.clear();
    select(1);
    EXPECT_EQ(dialogs.shown.size(), 1);
    mk->NewEmptyMatroskaTab();
    page().FillTabLists();
    const size_t tabs = mk->tabs.size();
    for (const auto &run : {std::function<void()>([this] { page().DownloadChapters(); }),
                            std::function<void()>([this] { page().AppendChapters(); })}) {
        dialogs.shown.clear();
        SetStatusText(StatusColorIdle, QString());
        run();
        idle();
        EXPECT_TRUE(dialogs.shown.isEmpty());
        EXPECT_EQ(StatusText(), OwnText("The chapters of the record \"%1\" cannot be read: nothing was taken from it.")
                                    .arg("Heat Broken"));
        EXPECT_EQ(mk->tabs.size(), tabs);
        EXPECT_EQ(mk->tabs.back()->Count(), 0);
    }
    EXPECT_EQ(value(QString("SELECT m_downloads FROM movies WHERE m_id=%1").arg(broken).toLatin1()).toInt(), 0);
}

TEST_F(ChapterDBPageTest, EditChangesOnlyWhatChanged)
{
    addMovie(kAlice.id, "Heat", 0);
    ASSERT_TRUE(logIn(kAlice));
    page().StartEdit();
    ASSERT_EQ(page().DBTask(), dbtEdit);
    page().SearchAll();
    idle();
    ASSERT_EQ(page().MoviesModel().rowCount(), 1);
    select(0);
    EXPECT_EQ(page().LaE_DB_Main_TopInfo_Title->text(), "Heat");
    EXPECT_EQ(page().CoB_DB_Main_TopInfo_ChapsTabs->currentText(), LangComponentText(618));
    EXPECT_EQ(page().CoB_DB_Main_TopInfo_TagsTabs->currentText(), LangComponentText(619));
    const QByteArray chapsBefore = value("SELECT m_chaps FROM movies").toByteArray();

    // Nothing changed: nothing sent.
    dialogs.answers = {mrOk};
    page().CommitUploadEdit();
    idle();
    EXPECT_EQ(value("SELECT COUNT(*) FROM logs").toInt(), 0);

    page().LaE_DB_Main_TopInfo_Notes->setText("new notes");
    dialogs.answers = {mrOk};
    page().CommitUploadEdit();
    idle();
    EXPECT_EQ(StatusText(), LangDialogText(179)) << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(value("SELECT m_notes FROM movies").toString(), "new notes");
    EXPECT_EQ(value("SELECT m_title FROM movies").toString(), "Heat");
    EXPECT_EQ(value("SELECT m_chaps FROM movies").toByteArray(), chapsBefore);
    EXPECT_FALSE(value("SELECT m_tags FROM movies").isNull());

    // "Delete Tags" stores NULL.
    QComboBox *t = page().CoB_DB_Main_TopInfo_TagsTabs;
    t->setCurrentIndex(t->count() - 1);
    dialogs.answers = {mrOk};
    page().CommitUploadEdit();
    idle();
    EXPECT_TRUE(value("SELECT m_tags FROM movies").isNull());
    EXPECT_EQ(value("SELECT l_log FROM logs ORDER BY l_id DESC LIMIT 1").toString(), "delTags");

    // A user without uploads may not edit.
    page().Logout();
    idle();
    ASSERT_TRUE(logIn(kNewbie));
    page().StartEdit();
    EXPECT_EQ(page().DBTask(), dbtDown);
    EXPECT_EQ(StatusText(), LangDialogText(177));
}

// A tab without an edition duration chosen as the new chapters of a record keeps the record's
// stored duration (the field used to be emptied and the edit stored zero).
TEST_F(ChapterDBPageTest, EditWithChaptersWithoutDurationKeepsTheStoredDuration)
{
    addMovie(kAlice.id, "Heat", 0);
    ASSERT_TRUE(logIn(kAlice));
    mk->NewEmptyMatroskaTab();
    QString error;
    ASSERT_TRUE(LoadChaptersXmlText(*mk->tabs[0], kChapters, error));
    ASSERT_TRUE(mk->tabs[0]->GetEdition(0)->DurationText.isEmpty());
    mk->tabs[0]->GetEdition(0)->GetAtom(0)->GetDisplay(0)->ChapterString = QStringLiteral("Changed");
    page().StartEdit();
    ASSERT_EQ(page().DBTask(), dbtEdit);
    page().SearchAll();
    idle();
    ASSERT_EQ(page().MoviesModel().rowCount(), 1);
    select(0);
    idle();
    EXPECT_EQ(page().LaE_DB_Main_TopInfo_Duration->text(), "01:30:00.000000000");
    const QByteArray chapsBefore = value("SELECT m_chaps FROM movies").toByteArray();
    page().CoB_DB_Main_TopInfo_ChapsTabs->setCurrentIndex(1);
    idle();
    EXPECT_EQ(page().LaE_DB_Main_TopInfo_Duration->text(), "01:30:00.000000000");
    dialogs.answers = {mrOk};
    page().CommitUploadEdit();
    idle();
    EXPECT_EQ(StatusText(), LangDialogText(179)) << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(value("SELECT m_duration FROM movies").toString(), "01:30:00.000000000");
    EXPECT_NE(value("SELECT m_chaps FROM movies").toByteArray(), chapsBefore); // the new chapters went
}

// A record whose chapters text the reader refuses (chapters nested deeper than it reads, behind a
// whole edition; a declaration of two encodings) shows no chapters and says why: when it is
// shown (in edit mode with the record's details, which stayed empty), and when it is chosen again
// as the chapters of an edit, where the edition read before the fault used to show without a word.
TEST_F(ChapterDBPageTest, ARefusedChaptersTextShowsNothingAndSaysWhy)
{
    const QString deep = QString::fromLatin1(kChapters)
                             .replace(QStringLiteral("</Chapters>"),
                                      QStringLiteral("<EditionEntry>") + QStringLiteral("<ChapterAtom>").repeated(300)
                                          + QStringLiteral("</ChapterAtom>").repeated(300)
                                          + QStringLiteral("</EditionEntry></Chapters>"));
    const QString twoEncodings = QString::fromLatin1(kChapters).replace(
        QStringLiteral("<?xml version=\"1.0\"?>"), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" encoding=\"IBM037\"?>"));
    const struct
    {
        const char *title;
        QString text;
        QString says;
    } cases[] = {
        {"Deep", deep, QStringLiteral("nested deeper")},
        {"Encodings", twoEncodings, testsupport::DeclarationRefusedSays(1)},
    };
    for (const auto &c : cases)
        addMovie(kAlice.id, QString::fromLatin1(c.title), QString(), "25", 0, TChapterDataBase::PackBlob(c.text),
                 TChapterDataBase::PackBlob(kTags));
    mk->NewEmptyMatroskaTab();
    QString error;
    ASSERT_TRUE(LoadChaptersXmlText(*mk->tabs[0], kChapters, error));
    ASSERT_TRUE(logIn(kAlice));
    page().StartEdit();
    ASSERT_EQ(page().DBTask(), dbtEdit);
    page().SearchAll();
    idle();
    const QStringList titles = resultTitles();
    QStandardItemModel &chaps = page().ChapsModel();
    QComboBox *source = page().CoB_DB_Main_TopInfo_ChapsTabs;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const auto saysWhy = [&] {
            EXPECT_FALSE(dialogs.shown.isEmpty());
            // The reader's words under the record they are about.
            for (const QString &shown : std::as_const(dialogs.shown)) {
                EXPECT_TRUE(shown.contains(c.says)) << shown.toStdString();
                EXPECT_TRUE(shown.contains(QStringLiteral("\"%1\"").arg(QString::fromLatin1(c.title)))) << shown.toStdString();
            }
            EXPECT_EQ(chaps.rowCount(), 0);
            EXPECT_EQ(page().PageChapters().Count(), 0);
            dialogs.shown.clear();
        };
        dialogs.shown.clear();
        select(int(titles.indexOf(QString::fromLatin1(c.title))));
        idle();
        saysWhy();
        // The record's details show all the same: a tab's chapters can replace the refused ones.
        EXPECT_EQ(page().LaE_DB_Main_TopInfo_Title->text(), QString::fromLatin1(c.title));
        source->setCurrentIndex(1);
        idle();
        EXPECT_GT(chaps.rowCount(), 0); // the tab's chapters
        EXPECT_TRUE(dialogs.shown.isEmpty());
        source->setCurrentIndex(0);
        idle();
        saysWhy();
    }
}

TEST_F(ChapterDBPageTest, IdSearchInEditMode)
{
    const int id = addMovie(kAlice.id, "Heat", 0);
    admin("UPDATE movies SET m_cgid=4711");
    ASSERT_TRUE(logIn(kAdmin));
    page().StartEdit();
    idle();
    // The admin sees every uploader's records by id.
    page().ChB_DB_MoviesEdit_IDSearch->setCheckState(Qt::PartiallyChecked);
    idle();
    page().LaE_DB_MoviesEdit_SearchTitle->setText(QString::number(id));
    idle();
    EXPECT_EQ(page().MoviesModel().rowCount(), 1);
    page().ChB_DB_MoviesEdit_IDSearch->setCheckState(Qt::Checked);
    idle();
    page().LaE_DB_MoviesEdit_SearchTitle->setText("4711");
    idle();
    EXPECT_EQ(page().MoviesModel().rowCount(), 1);
    page().LaE_DB_MoviesEdit_SearchTitle->setText("0");
    idle();
    EXPECT_EQ(page().MoviesModel().rowCount(), 0);
    page().LaE_DB_MoviesEdit_SearchTitle->setText("abc");
    idle();
    EXPECT_EQ(page().MoviesModel().rowCount(), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
}

TEST_F(ChapterDBPageTest, LogsListShowsTheLoggedEdits)
{
    addMovie(kAlice.id, "Heat", 0);
    ASSERT_TRUE(logIn(kAlice));
    page().StartEdit();
    page().SearchAll();
    idle();
    ASSERT_EQ(page().MoviesModel().rowCount(), 1);
    select(0);
    page().LaE_DB_Main_TopInfo_Notes->setText("new notes");
    dialogs.answers = {mrOk};
    page().CommitUploadEdit();
    idle();
    ASSERT_EQ(value("SELECT COUNT(*) FROM logs").toInt(), 1);
    page().Logout();
    idle();

    ASSERT_TRUE(logIn(kAdmin));
    page().ShowLogsPage();
    page().ShowLogsList();
    idle();
    QAbstractItemModel *logs = page().LiV_DB_Logs->model();
    ASSERT_EQ(logs->rowCount(), 1);
    EXPECT_EQ(logs->index(0, 0).data().toString(), "alice (4)");
    EXPECT_EQ(logs->index(0, 6).data().toString(), value("SELECT l_log FROM logs").toString());
    // A range without entries empties the list.
    page().DaE_DB_Logs_from->setDate(QDate(2000, 1, 1));
    page().DaE_DB_Logs_to->setDate(QDate(2000, 1, 2));
    page().ShowLogsList();
    idle();
    EXPECT_EQ(logs->rowCount(), 0);
}

// The server stops answering (SIGSTOP) after a first search: the next search leaves the window
// answering, the page shows that it waits and offers Cancel, and after Cancel and the server's
// return the page searches again.
TEST_F(ChapterDBPageTest, HungServerLeavesTheWindowAnsweringAndCancelEndsTheWait)
{
    addMovie(kAlice.id, "Heat", 1);
    ASSERT_TRUE(logIn(kAlice));
    searchFor("Heat");
    ASSERT_EQ(page().MoviesModel().rowCount(), 1);

    const pid_t pid = pid_t(db->server.pid());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    // Runs again whatever the test does.
    struct TResume
    {
        pid_t Pid;
        ~TResume() { ::kill(Pid, SIGCONT); }
    } resume{pid};
    ASSERT_TRUE(testsupport::waitUntilStopped(pid));
    page().LaE_DB_Main_TopSearch_Title->setText("Heath");
    QTest::keyClick(page().LaE_DB_Main_TopSearch_Title, Qt::Key_Return);
    EXPECT_TRUE(page().Busy());
    bool fired = false;
    QTimer::singleShot(200, [&fired] { fired = true; });
    QWidget *row = window->findChild<QWidget *>("DB_BusyRow");
    ASSERT_NE(row, nullptr);
    QDeadlineTimer deadline(30000);
    while (!(fired && !row->isHidden()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(fired);
    EXPECT_FALSE(row->isHidden());
    EXPECT_TRUE(page().Busy());

    auto *cancel = window->findChild<QPushButton *>("DB_BusyCancel");
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(page().Busy());
    EXPECT_TRUE(row->isHidden());
    EXPECT_EQ(StatusColor(), StatusColorWarning);
    EXPECT_TRUE(StatusText().contains("cancelled")) << StatusText().toStdString();
    EXPECT_EQ(page().MoviesModel().rowCount(), 1);

    ::kill(pid, SIGCONT);
    searchFor("Heat");
    EXPECT_EQ(page().MoviesModel().rowCount(), 1);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
}

namespace {
const char *const kOtherChapters =
    "<?xml version=\"1.0\"?><Chapters><EditionEntry>"
    "<ChapterAtom><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>"
    "<ChapterDisplay><ChapterString>Vault</ChapterString></ChapterDisplay></ChapterAtom>"
    "<ChapterAtom><ChapterTimeStart>00:05:00.000000000</ChapterTimeStart>"
    "<ChapterDisplay><ChapterString>Escape</ChapterString></ChapterDisplay></ChapterAtom>"
    "<ChapterAtom><ChapterTimeStart>00:15:00.000000000</ChapterTimeStart>"
    "<ChapterDisplay><ChapterString>Harbour</ChapterString></ChapterDisplay></ChapterAtom>"
    "</EditionEntry></Chapters>";

// The names of the first edition's chapters.
QStringList chapterNames(const TMkChapters &chapters)
{
    QStringList names;
    if (chapters.Count() > 0)
        for (int i = 0; i < chapters.GetEdition(0)->Atoms.Count(); ++i)
            names << ChapterNamesText(*chapters.GetEdition(0)->Atoms.At(i));
    return names;
}
} // namespace

// Record A shown, then record B chosen while the server stalls: until B is shown, nothing acts on
// the form as if it were B. The chapters pane and the edit form are empty at once; "Download
// Chapter file" and the OGG and tags downloads make nothing, "Use chapter names only" and the
// append leave the user's tab alone, Edit's upload stores nothing over B, each saying that the
// record is not shown yet. The wait ends with the server answering, or with Cancel (the next
// action loads B again); then each acts on B.
TEST_F(ChapterDBPageTest, ARecordChosenWhileTheServerStallsIsNeverActedOnAsTheOneBefore)
{
    const QString notShown = OwnText("The record marked in the list is not shown yet: wait until it is loaded.");
    const pid_t pid = pid_t(db->server.pid());
    ASSERT_GT(pid, 0);
    struct TResume
    {
        pid_t Pid;
        ~TResume() { ::kill(Pid, SIGCONT); }
    } resume{pid};
    const QString folder = testsupport::makeTempDir("stalled-downloads");
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "the server answers");
        admin("DELETE FROM movies");
        const int a = addMovie(kAlice.id, "Heat", QString(), "25", 0, TChapterDataBase::PackBlob(kChapters));
        const int b = addMovie(kAlice.id, "Heat Two", QString(), "25", 0, TChapterDataBase::PackBlob(kOtherChapters));
        admin("UPDATE movies SET m_notes='notes of B' WHERE m_id=?", {b});
        ASSERT_TRUE(logIn(kAlice));
        ChapterDBPageSettings().DownloadToFolder = true;
        ChapterDBPageSettings().DownloadFolder = folder;
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        // The user's tab, whose names "Use chapter names only" would replace.
        mk->tabs.clear();
        mk->captions.clear();
        mk->NewEmptyMatroskaTab();
        QString error;
        ASSERT_TRUE(LoadChaptersXmlText(*mk->tabs[0], QString(kOtherChapters).replace("Vault", "My own name"), error));
        const QStringList mine = chapterNames(*mk->tabs[0]);
        page().FillTabLists();
        page().CoB_DB_Main_Chaps_LoadTabs->setCurrentIndex(0);

        for (const bool edit : {false, true}) {
            SCOPED_TRACE(edit ? "edit" : "search");
            if (edit) {
                page().StartEdit();
                page().SearchAll();
                idle();
            } else {
                searchFor("Heat");
            }
            ASSERT_EQ(page().MoviesModel().rowCount(), 2);
            const int rowA = page().MoviesModel().index(0, 1).data().toString() == "Heat" ? 0 : 1;
            select(rowA);
            ASSERT_EQ(page().ShownRecord(), QString::number(a));
            ASSERT_GT(page().ChapsModel().rowCount(), 0);

            ASSERT_EQ(::kill(pid, SIGSTOP), 0);
            ASSERT_TRUE(testsupport::waitUntilStopped(pid));
            page().VST_DB_Main_Movies->setCurrentIndex(page().MoviesModel().index(1 - rowA, 0));
            ASSERT_TRUE(page().Busy());
            EXPECT_EQ(page().ShownRecord(), QString());
            EXPECT_EQ(page().ChapsModel().rowCount(), 0);
            if (edit) {
                EXPECT_EQ(page().LaE_DB_Main_TopInfo_Title->text(), "");
                EXPECT_EQ(page().LaE_DB_Main_TopInfo_Notes->text(), "");
            }
            if (cancel) {
                page().CancelRequest();
                ASSERT_FALSE(page().Busy());
            }
            SetStatusText(StatusColorDefault, QString());
            dialogs.shown.clear();
            dialogs.answers = {mrOk};
            // Each action on its own says that B is not shown yet, and does nothing.
            const std::pair<const char *, std::function<void()>> actions[] = {
                {"Edit's upload",
                 [&] {
                     page().LaE_DB_Main_TopInfo_Title->setText("typed while B loads");
                     page().CommitUploadEdit();
                 }},
                {"Download Chapter file", [&] { page().DownloadChapters(); }},
                {"OGG download", [&] { page().DownloadToOGG(); }},
                {"Use chapter names only", [&] { page().TransferChapterNames(); }},
                {"Append chapters", [&] { page().AppendChapters(); }},
                {"Download tags", [&] { page().DownloadTags(); }},
            };
            const QStringList files = QDir(folder).entryList(QDir::Files);
            for (const auto &[action, run] : actions) {
                if ((std::string(action) == "Edit's upload") != edit)
                    continue;
                SCOPED_TRACE(action);
                SetStatusText(StatusColorDefault, QString());
                run();
                EXPECT_EQ(StatusText(), notShown);
            }
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
            dialogs.shown.clear();
            EXPECT_EQ(QDir(folder).entryList(QDir::Files), files);
            EXPECT_EQ(chapterNames(*mk->tabs[0]), mine);
            EXPECT_EQ(mk->tabs.size(), 1u);
            EXPECT_TRUE(ogg->captions.isEmpty());
            EXPECT_TRUE(tags->tabs.empty());

            // The server answers (after a Cancel the action asked for B again): B is shown.
            ASSERT_EQ(::kill(pid, SIGCONT), 0);
            idle();
            ASSERT_EQ(page().ShownRecord(), QString::number(b));
            if (edit) {
                EXPECT_EQ(page().LaE_DB_Main_TopInfo_Title->text(), "Heat Two");
                EXPECT_EQ(page().LaE_DB_Main_TopInfo_Notes->text(), "notes of B");
                page().LaE_DB_Main_TopInfo_Notes->setText("B edited");
                dialogs.answers = {mrOk};
                page().CommitUploadEdit();
                idle();
                EXPECT_EQ(StatusText(), LangDialogText(179)) << dialogs.shown.join('|').toStdString();
                page().CloseInfoPanel(true);
            } else {
                page().DownloadChapters();
                idle();
                const QString file = folder + "/Heat Two.xml";
                TMkChapters downloaded;
                ASSERT_TRUE(LoadChaptersXmlText(downloaded, QString::fromUtf8(testsupport::readFile(file)), error))
                    << error.toStdString();
                EXPECT_EQ(chapterNames(downloaded), (QStringList{"Vault", "Escape", "Harbour"}));
            }
        }
        // The server's rows: A as it was, B with its own title and only the edit made on B.
        EXPECT_EQ(value(QString("SELECT CONCAT(m_title,'|',m_notes) FROM movies WHERE m_id=%1").arg(a).toLatin1()).toString(),
                  "Heat|old notes");
        EXPECT_EQ(value(QString("SELECT CONCAT(m_title,'|',m_notes) FROM movies WHERE m_id=%1").arg(b).toLatin1()).toString(),
                  "Heat Two|B edited");
        page().Logout();
        idle();
    }
}

// Editing the account: a new password whose repetition differs is said (also with a new e-mail
// beside it, and a repetition typed without the password) and nothing of the change is stored or
// called a success.
TEST_F(ChapterDBPageTest, AnAccountEditWhosePasswordsDifferIsSaidAndStoresNothing)
{
    struct TRow
    {
        const char *name;
        const char *email;
        const char *password;
    };
    const TRow rows[] = {{"the password alone", "", "new-pw"},
                         {"with a new e-mail", "new@example.org", "new-pw"},
                         {"a repetition without the password", "new@example.org", ""}};
    for (const TRow &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(logIn(kAlice));
        page().StartEditAccount();
        page().LaE_DB_Acc_Email->setText(QString::fromLatin1(row.email));
        page().LaE_DB_Acc_Pass->setText(QString::fromLatin1(row.password));
        page().LaE_DB_Acc_PassRepeat->setText("new-pq");
        SetStatusText(StatusColorDefault, QString());
        page().SaveAccount();
        idle();
        EXPECT_EQ(StatusText(), LangDialogText(163));
        EXPECT_EQ(StatusColor(), StatusColorError);
        EXPECT_EQ(value("SELECT CONCAT(u_email,'|',u_pass) FROM users WHERE u_id=4").toString(),
                  "alice@example.org|" + TChapterDataBase::PasswordDigest("alice-pw"));
        page().ExitAccount();
        page().Logout();
        idle();
    }
}

// Escape cancels the busy row in the English and in the German window (the German caption, set
// after the shortcut, used to take it).
TEST_F(ChapterDBPageTest, EscapeCancelsTheWaitInBothLanguages)
{
    addMovie(kAlice.id, "Heat", 1);
    ASSERT_TRUE(logIn(kAlice));
    window->show();
    // A shortcut works on a button the user sees: the database page shows.
    window->ShowAreaPage(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const pid_t pid = pid_t(db->server.pid());
    ASSERT_GT(pid, 0);
    struct TResume
    {
        pid_t Pid;
        ~TResume() { ::kill(Pid, SIGCONT); }
    } resume{pid};
    for (const char *language : {"eng_def", "ger_def", "eng_def"}) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        ASSERT_TRUE(testsupport::waitUntilStopped(pid));
        page().LaE_DB_Main_TopSearch_Title->setText("Heat");
        QTest::keyClick(page().LaE_DB_Main_TopSearch_Title, Qt::Key_Return);
        ASSERT_TRUE(page().Busy());
        QWidget *row = window->findChild<QWidget *>("DB_BusyRow");
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([row] { return row->isVisible(); }, 30000));
        SetStatusText(StatusColorDefault, QString());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Escape);
        // A button's shortcut shows the button pressed for a moment before it clicks; a server
        // that gives up at last says something else.
        EXPECT_TRUE(QTest::qWaitFor([] { return !StatusText().isEmpty(); }, 30000));
        EXPECT_EQ(StatusText(), OwnText("The request to the chapter database server was cancelled."));
        EXPECT_FALSE(page().Busy());
        EXPECT_FALSE(row->isVisible());
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
        idle();
    }
    SetLanguage("eng_def");
}

// A server killed while an upload waits inside its transaction: the page says in words that
// the connection went, that connecting again failed and that nothing was stored (the commit never
// began, and the server drops an open transaction with its connection), with the client's text
// below.
TEST_F(ChapterDBPageTest, ServerKilledMidUploadSaysInWordsThatNothingWasStored)
{
    testsupport::ChapterDbServer own;
    ASSERT_TRUE(own.start()) << own.server.error().toStdString() << own.server.lastAdminError().toStdString();
    const auto ownAdmin = [&own](const QString &sql, const QVariantList &values = {}) {
        const bool ok = own.server.adminExec(sql, values);
        if (!ok)
            ADD_FAILURE() << sql.toStdString() << ": " << own.server.lastAdminError().toStdString();
        return ok;
    };
    ASSERT_TRUE(ownAdmin("INSERT INTO " + own.database + ".users (u_id,u_name,u_pass,u_email,u_level,u_uploads,"
                         "u_downloads) VALUES (?,?,?,?,?,?,0)",
                         {kAlice.id, QString::fromLatin1(kAlice.name),
                          TChapterDataBase::PasswordDigest(QString::fromLatin1(kAlice.password)),
                          QStringLiteral("alice@example.org"), kAlice.level, kAlice.uploads}));
    // The upload's wait for the lock below lasts until the kill, however slow the machine.
    ASSERT_TRUE(ownAdmin("SET GLOBAL innodb_lock_wait_timeout=3600"));
    SetChapterDBServerPort(own.server.port());
    SetChapterDBServerDatabase(own.database);
    SetChapterDBServerUser(own.user);
    SetChapterDBServerPassword(own.password);
    ASSERT_TRUE(logIn(kAlice));
    mk->NewEmptyMatroskaTab();
    QString error;
    ASSERT_TRUE(LoadChaptersXmlText(*mk->tabs[0], kChapters, error));
    page().StartUpload();
    page().LaE_DB_Main_TopInfo_Title->setText("Heat");
    page().CoB_DB_Main_TopInfo_FPS->setEditText("25");

    // The uploader's row locked: the upload waits inside its transaction, at its first statement
    // (the check of the uploader's account).
    ASSERT_TRUE(ownAdmin("BEGIN"));
    ASSERT_TRUE(ownAdmin("SELECT u_uploads FROM " + own.database + ".users WHERE u_id=? FOR UPDATE", {kAlice.id}));
    dialogs.shown.clear();
    dialogs.answers = {mrOk};
    page().CommitUploadEdit();
    // The statement running, and so waiting for that lock, which nothing releases before the
    // kill. (Its text alone also shows while it is being prepared, and goes again until it runs.)
    QDeadlineTimer deadline(60000);
    const QString running = QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE COMMAND='Execute' "
                                           "AND STATE='Updating' AND INFO LIKE 'UPDATE users SET u_%'");
    int waiting = 0;
    while ((waiting = own.server.adminValue(running).toInt()) == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(waiting, 1) << own.server.lastAdminError().toStdString();
    ASSERT_TRUE(page().Busy());
    ASSERT_EQ(::kill(pid_t(own.server.pid()), SIGKILL), 0);
    idle();

    // The question before the upload, then the error.
    ASSERT_EQ(dialogs.shown.size(), 2) << dialogs.shown.join('|').toStdString();
    const QString shown = dialogs.shown.last();
    EXPECT_TRUE(shown.contains(OwnText("The connection to the chapter database server was lost.") + " "
                               + OwnText("Connecting again failed: the server cannot be reached.") + " "
                               + OwnText("The chapters and movie information were not stored.")))
        << shown.toStdString();
    EXPECT_NE(StatusText(), LangDialogText(175));
}

// A chapter tab of fewer than three chapters chosen as a record's new chapters: nothing is
// stored, and the page says why (dialog text 173), on upload and on edit alike.
TEST_F(ChapterDBPageTest, TooFewChaptersAreRefusedWithTheirMessage)
{
    addMovie(kAlice.id, "Heat", 0);
    ASSERT_TRUE(logIn(kAlice));
    ASSERT_TRUE(openTwoChapterTab());
    const QByteArray chapsBefore = value("SELECT m_chaps FROM movies").toByteArray();
    page().StartEdit();
    ASSERT_EQ(page().DBTask(), dbtEdit);
    page().SearchAll();
    idle();
    ASSERT_EQ(page().MoviesModel().rowCount(), 1);
    select(0);
    idle();
    page().CoB_DB_Main_TopInfo_ChapsTabs->setCurrentIndex(1);
    idle();
    SetStatusText(StatusColorIdle, QString());
    dialogs.answers = {mrOk};
    page().CommitUploadEdit();
    idle();
    EXPECT_EQ(StatusText(), LangDialogText(173)) << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(value("SELECT m_chaps FROM movies").toByteArray(), chapsBefore);
    EXPECT_EQ(value("SELECT COUNT(*) FROM logs").toInt(), 0);

    page().CloseInfoPanel(true);
    page().StartUpload();
    ASSERT_EQ(page().DBTask(), dbtUp);
    page().LaE_DB_Main_TopInfo_Title->setText("Short");
    page().CoB_DB_Main_TopInfo_FPS->setEditText("25");
    SetStatusText(StatusColorIdle, QString());
    dialogs.answers = {mrOk};
    page().CommitUploadEdit();
    idle();
    EXPECT_EQ(StatusText(), LangDialogText(173)) << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM movies").toInt(), 1);
}

// The same refusal as the user meets it: the edit mode started from the window's menu, the
// record chosen, a tab of two chapters as its new chapters, the save button clicked and the real
// question answered. The message stays in the status line when the question has closed and the
// button has the focus and the mouse again; the record keeps its chapters.
TEST_F(ChapterDBPageTest, TooFewChaptersMessageOutlivesTheClosedQuestion)
{
    addMovie(kAlice.id, "Heat", 0);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(logIn(kAlice));
    ASSERT_TRUE(openTwoChapterTab());
    const QByteArray chapsBefore = value("SELECT m_chaps FROM movies").toByteArray();
    window->Controls().Mit_mrv_DB_ChapEdit->trigger();
    ASSERT_EQ(page().DBTask(), dbtEdit);
    QTest::mouseClick(page().BiB_DB_MoviesEdit_SearchAll, Qt::LeftButton);
    idle();
    ASSERT_EQ(page().MoviesModel().rowCount(), 1);
    select(0);
    page().CoB_DB_Main_TopInfo_ChapsTabs->setCurrentIndex(1);
    idle();

    TDialogsUi real(window.get());
    SetDialogs(&real);
    // The question is answered as the user does: its save button clicked.
    bool answered = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (QWidget *box = QApplication::activeModalWidget())
            for (QPushButton *b : box->findChildren<QPushButton *>())
                if (b->text() == LangComponentText(620)) {
                    answered = true;
                    answer.stop();
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
    });
    answer.start(20);
    QPushButton *save = page().BiB_DB_Main_TopInfo_UpEdit;
    QTest::mouseMove(save);
    QTest::mouseClick(save, Qt::LeftButton);
    SetDialogs(&dialogs);
    EXPECT_TRUE(answered);
    // The window takes its focus back and the button its mouse, as when the question closes
    // under the pointer: the message stays.
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    QFocusEvent focusBack(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(save, &focusBack);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), save->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(save, &enter);
    EXPECT_EQ(StatusText(), LangDialogText(173));
    EXPECT_EQ(StatusColor(), StatusColorError);
    EXPECT_EQ(value("SELECT m_chaps FROM movies").toByteArray(), chapsBefore);
    EXPECT_EQ(value("SELECT COUNT(*) FROM logs").toInt(), 0);

    // The next control the user moves the pointer onto shows its help again.
    QTest::mouseMove(page().BiB_DB_Main_TopInfo_Exit);
    QEnterEvent other(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(page().BiB_DB_Main_TopInfo_Exit, &other);
    EXPECT_NE(StatusText(), LangDialogText(173));
}

// The edit mode in German: the first items of the chapter and tags lists ("Aktuelle Kapitel
// behalten", "Aktuelle Tags behalten") show whole in the window at its first size.
TEST_F(ChapterDBPageTest, EditModeListsShowTheirFirstItemWholeInGerman)
{
    addMovie(kAlice.id, "Heat", 0);
    SetLanguage("ger_def");
    ASSERT_TRUE(logIn(kAlice));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    page().StartEdit();
    ASSERT_EQ(page().DBTask(), dbtEdit);
    page().SearchAll();
    idle();
    select(0);
    // The window's area shows the database page (no side bar in this window).
    TPageControl *area = window->Pages().Area.PgC_mrv;
    for (int i = 0; i < area->count(); ++i)
        if (area->widget(i)->isAncestorOf(page().PgC_DataBase))
            area->setCurrentIndex(i);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (QComboBox *c : {page().CoB_DB_Main_TopInfo_ChapsTabs, page().CoB_DB_Main_TopInfo_TagsTabs}) {
        ASSERT_TRUE(c->isVisible()) << c->objectName().toStdString();
        ASSERT_GT(c->count(), 0);
        EXPECT_EQ(c->currentIndex(), 0);
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        const QSize text(c->fontMetrics().horizontalAdvance(c->itemText(0)), c->fontMetrics().height());
        EXPECT_GE(c->width(), c->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, c).width())
            << c->itemText(0).toStdString();
    }
    EXPECT_EQ(page().CoB_DB_Main_TopInfo_ChapsTabs->itemText(0), QString::fromUtf8("Aktuelle Kapitel behalten"));
    SetLanguage("eng_def");
}

namespace {
// The shared server stands still (SIGSTOP) until Resume, and runs again whatever the test does.
struct TStall
{
    pid_t Pid;
    explicit TStall(pid_t pid) : Pid(pid)
    {
        EXPECT_EQ(::kill(Pid, SIGSTOP), 0);
        EXPECT_TRUE(testsupport::waitUntilStopped(Pid));
    }
    ~TStall() { Resume(); }
    void Resume() { ::kill(Pid, SIGCONT); }
};
} // namespace

// Edit: "Tagged Movie" shown and its notes changed; before the server takes the edit, the list
// changes under it ("All", or a letter typed into the edit search while the server stands still).
// The edit stores on the record the user saw, never on the record at its row of the new list.
TEST_F(ChapterDBPageTest, AnEditStoresOnTheShownRecordWhateverTheListBecameMeanwhile)
{
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"All", [&] { page().SearchAll(); }},
        {"a letter typed into the edit search", [&] { page().LaE_DB_MoviesEdit_SearchTitle->setText("P"); }},
    };
    for (const auto &[what, change] : changes) {
        SCOPED_TRACE(what);
        admin("DELETE FROM movies");
        admin("DELETE FROM logs");
        addMovie(kAlice.id, "A_B Test");
        addMovie(kAlice.id, "Plain Movie");
        const int tagged = addMovie(kAlice.id, "Tagged Movie");
        ASSERT_TRUE(logIn(kAlice));
        page().StartEdit();
        page().LaE_DB_MoviesEdit_SearchTitle->clear();
        page().LaE_DB_MoviesEdit_SearchTitle->setText("Tagged");
        idle();
        ASSERT_EQ(resultTitles(), QStringList{"Tagged Movie"});
        select(0);
        ASSERT_EQ(page().ShownRecord(), QString::number(tagged));
        page().LaE_DB_Main_TopInfo_Notes->setText("EDITED NOTES");
        {
            TStall stall(pid_t(db->server.pid()));
            change();
            ASSERT_TRUE(page().Busy());
            dialogs.answers = {mrOk};
            page().CommitUploadEdit();
        }
        idle();
        EXPECT_EQ(StatusText(), LangDialogText(179)) << dialogs.shown.join('|').toStdString();
        EXPECT_EQ(value("SELECT GROUP_CONCAT(CONCAT(m_title,'|',m_notes) ORDER BY m_title SEPARATOR ';') FROM movies")
                      .toString(),
                  "A_B Test|old notes;Plain Movie|old notes;Tagged Movie|EDITED NOTES");
        EXPECT_EQ(value("SELECT GROUP_CONCAT(l_mid) FROM logs WHERE l_action='edit'").toInt(), tagged);
        page().Logout();
        idle();
    }
}

// alice searches "Bob" on the search page while the server stands still and opens the edit page
// before the answer: the answer fills neither list, the edit list holds her own records only, and
// nothing of the other user's record can be edited.
TEST_F(ChapterDBPageTest, ASearchAnswerFillsOnlyThePageThatAskedForIt)
{
    const int bobs = addMovie(kNewbie.id, "Bob Movie");
    addMovie(kAlice.id, "Alice Movie");
    ASSERT_TRUE(logIn(kAlice));
    {
        TStall stall(pid_t(db->server.pid()));
        page().LaE_DB_Main_TopSearch_Title->setText("Bob");
        QTest::keyClick(page().LaE_DB_Main_TopSearch_Title, Qt::Key_Return);
        ASSERT_TRUE(page().Busy());
        page().StartEdit();
        ASSERT_EQ(page().DBTask(), dbtEdit);
    }
    idle();
    EXPECT_EQ(resultTitles(), QStringList());
    dialogs.answers = {mrOk};
    page().LaE_DB_Main_TopInfo_Notes->setText("alice was here");
    page().CommitUploadEdit();
    idle();
    EXPECT_EQ(StatusText(), LangDialogText(178));
    page().SearchAll();
    idle();
    EXPECT_EQ(resultTitles(), QStringList{"Alice Movie"});
    EXPECT_EQ(value(QString("SELECT CONCAT(m_uid,'|',m_notes) FROM movies WHERE m_id=%1").arg(bobs).toLatin1()).toString(),
              QString("%1|old notes").arg(kNewbie.id));
    EXPECT_EQ(value("SELECT COUNT(*) FROM logs WHERE l_action='edit'").toInt(), 0);
}

// Notes of 40,003 characters (the column takes 65,535 bytes): the form holds them whole, an edit
// of the title alone writes the title alone (also the disc code and the empty language the form
// cannot show stay) and an upload stores the notes whole; notes pasted over the column's size (in
// characters, or in bytes of UTF-8) are refused in words before anything is sent.
TEST_F(ChapterDBPageTest, NotesAreNeverCutAndTooLongOnesAreRefusedInWords)
{
    const QString longNotes(40003, QLatin1Char('n'));
    const int id = addMovie(kAlice.id, "Long Notes");
    admin("UPDATE movies SET m_notes=?, m_disc=9, m_langietf='' WHERE m_id=?", {longNotes, id});
    mk->NewEmptyMatroskaTab();
    QString error;
    ASSERT_TRUE(LoadChaptersXmlText(*mk->tabs[0], kChapters, error));
    ASSERT_TRUE(logIn(kAlice));
    const auto stored = [&](int record) {
        return value(QString("SELECT CONCAT_WS('|',m_title,CHAR_LENGTH(m_notes),m_disc,m_langietf) FROM movies WHERE m_id=%1")
                         .arg(record)
                         .toLatin1())
            .toString();
    };
    const QString refused = LangComponentText(605) + ": "
                            + OwnText("longer than the database takes (at most %1 %2).").arg(65535).arg(OwnText("bytes"));
    const struct
    {
        const char *what;
        QString title;
        QString notes; // null: as shown
        const char *stored;
    } rows[] = {
        {"the title alone changed", "Long Notes Edited", QString(), "Long Notes Edited|40003|9|"},
        {"70,000 characters pasted", "Long Notes Edited", QString(70000, QLatin1Char('x')), "Long Notes Edited|40003|9|"},
        {"40,000 two-byte characters pasted", "Long Notes Edited", QString(40000, QChar(0xE4)),
         "Long Notes Edited|40003|9|"},
    };
    page().StartEdit();
    page().SearchAll();
    idle();
    select(0);
    ASSERT_EQ(page().LaE_DB_Main_TopInfo_Notes->text(), longNotes);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        page().LaE_DB_Main_TopInfo_Notes->setText(longNotes);
        page().LaE_DB_Main_TopInfo_Title->setText(row.title);
        if (!row.notes.isNull()) {
            page().LaE_DB_Main_TopInfo_Notes->setText(row.notes);
            EXPECT_EQ(page().LaE_DB_Main_TopInfo_Notes->text(), row.notes);
        }
        dialogs.answers = {mrOk};
        SetStatusText(StatusColorDefault, QString());
        page().CommitUploadEdit();
        idle();
        EXPECT_EQ(StatusText(), row.notes.isNull() ? LangDialogText(179) : refused);
        EXPECT_EQ(stored(id), row.stored);
    }
    // Only the title went to the server.
    EXPECT_EQ(value("SELECT GROUP_CONCAT(l_log) FROM logs WHERE l_action='edit'").toString(), "");

    page().StartUpload();
    page().LaE_DB_Main_TopInfo_Title->setText("Uploaded Notes");
    page().CoB_DB_Main_TopInfo_FPS->setEditText("25");
    page().LaE_DB_Main_TopInfo_Notes->setText(longNotes);
    dialogs.answers = {mrOk};
    page().CommitUploadEdit();
    idle();
    EXPECT_EQ(StatusText(), LangDialogText(175));
    EXPECT_EQ(value("SELECT CHAR_LENGTH(m_notes) FROM movies WHERE m_title='Uploaded Notes'").toInt(), 40003);
}

// Cancel while an upload, an edit or an account's new password waits for the server: while the
// commit was not sent nothing is stored and the word says so; once it was (its answer held by a
// proxy), the server stores it and the word says that whether it did is not known. An edit that
// waits behind another request is dropped unsent, and said so.
TEST_F(ChapterDBPageTest, ACancelSaysWhetherTheWriteWasStored)
{
    testsupport::HoldingProxy proxy(quint16(db->server.port()));
    SetChapterDBServerPort(proxy.port());
    mk->NewEmptyMatroskaTab();
    QString error;
    ASSERT_TRUE(LoadChaptersXmlText(*mk->tabs[0], kChapters, error));
    const int edited = addMovie(kAlice.id, "Held Edit");
    const struct
    {
        const char *what;
        TDbWrite write;
        std::function<void()> start;
        const char *stored; // the server's row once stored
        const char *sql;
    } writes[] = {
        {"upload", dwUpload,
         [&] {
             page().StartUpload();
             page().LaE_DB_Main_TopInfo_Title->setText("Held Upload");
             page().CoB_DB_Main_TopInfo_FPS->setEditText("25");
             dialogs.answers = {mrOk};
             page().CommitUploadEdit();
         },
         "1", "SELECT COUNT(*) FROM movies WHERE m_title='Held Upload'"},
        {"edit", dwEdit,
         [&] {
             page().StartEdit();
             page().SearchAll();
             idle();
             select(0);
             page().LaE_DB_Main_TopInfo_Notes->setText("held notes");
             dialogs.answers = {mrOk};
             page().CommitUploadEdit();
         },
         "held notes", "SELECT m_notes FROM movies WHERE m_title='Held Edit'"},
        {"account", dwAccount,
         [&] {
             page().StartEditAccount();
             page().LaE_DB_Acc_Pass->setText("held-pw");
             page().LaE_DB_Acc_PassRepeat->setText("held-pw");
             page().SaveAccount();
         },
         "1", "SELECT u_pass=MD5('held-pw') FROM users WHERE u_id=4"},
    };
    for (const auto &w : writes) {
        for (const bool commitSent : {false, true}) {
            SCOPED_TRACE(std::string(w.what) + (commitSent ? ", commit sent" : ", before the commit"));
            const QString before = value(w.sql).toString();
            ASSERT_TRUE(logIn(kAlice));
            proxy.HoldAnswerTo(commitSent ? "COMMIT" : "INSERT INTO logs");
            w.start();
            ASSERT_TRUE(QTest::qWaitFor([&] { return proxy.Holding(); }, 30000));
            ASSERT_TRUE(page().Busy());
            dialogs.shown.clear();
            page().CancelRequest();
            EXPECT_EQ(StatusText(), CancelledRequestText(w.write, commitSent));
            // Not known: a box says it as well.
            EXPECT_EQ(dialogs.shown.size(), commitSent ? 1 : 0);
            if (commitSent)
                EXPECT_TRUE(dialogs.shown.value(0).endsWith(CancelledRequestText(w.write, true)));
            const QString stored = QString::fromLatin1(w.stored);
            if (commitSent)
                EXPECT_TRUE(QTest::qWaitFor([&] { return value(w.sql).toString() == stored; }, 30000)) << value(w.sql).toString().toStdString();
            else
                EXPECT_EQ(value(w.sql).toString(), before);
            proxy.Release();
            page().ExitAccount();
            page().Logout();
            idle();
            // Each row from the state before it.
            admin("DELETE FROM movies WHERE m_title='Held Upload'");
            admin("UPDATE movies SET m_notes='old notes' WHERE m_id=?", {edited});
            admin("UPDATE users SET u_pass=MD5('alice-pw') WHERE u_id=4");
        }
    }
    // An edit that waits behind a search whose answer is held: dropped unsent, and said so.
    ASSERT_TRUE(logIn(kAlice));
    page().StartEdit();
    page().SearchAll();
    idle();
    select(0);
    page().LaE_DB_Main_TopInfo_Notes->setText("waiting notes");
    proxy.HoldAnswerTo("SELECT M.m_id");
    page().SearchAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return proxy.Holding(); }, 30000));
    dialogs.answers = {mrOk};
    page().CommitUploadEdit();
    page().CancelRequest();
    EXPECT_EQ(StatusText(), CancelledRequestText(dwEdit, false));
    proxy.Release();
    idle();
    EXPECT_EQ(value("SELECT m_notes FROM movies WHERE m_title='Held Edit'").toString(), "old notes");
}

// What the record actions say where they used to say nothing or a false success: the names of a
// record whose chapters the reader refuses, tags of a record without, the same search again (the
// shown record stays marked and acts), a download whose count the server did not take (it went
// away), an account whose password repetition came without the password (in its own test).
TEST_F(ChapterDBPageTest, RecordActionsSayWhatHappened)
{
    testsupport::HoldingProxy proxy(quint16(db->server.port()));
    SetChapterDBServerPort(proxy.port());
    const int refused = addMovie(kAlice.id, "Cut Short", QString(), "25", 0,
                                 TChapterDataBase::PackBlob("<?xml version=\"1.0\"?><Chapters><EditionEntry>"));
    const int plain = addMovie(kAlice.id, "No Tags", QString(), "25", 0, TChapterDataBase::PackBlob(kChapters));
    mk->NewEmptyMatroskaTab();
    QString error;
    ASSERT_TRUE(LoadChaptersXmlText(*mk->tabs[0], kOtherChapters, error));
    const QStringList mine = chapterNames(*mk->tabs[0]);
    ASSERT_TRUE(logIn(kAlice));
    page().FillTabLists();
    page().CoB_DB_Main_Chaps_LoadTabs->setCurrentIndex(0);
    ChapterDBPageSettings().AutoSelTabs_Chaps = false;
    ChapterDBPageSettings().AutoSelTabs_Names = false;
    const auto downloads = [&](int id) {
        return value(QString("SELECT m_downloads FROM movies WHERE m_id=%1").arg(id).toLatin1()).toInt();
    };
    searchFor("%");
    ASSERT_EQ(resultTitles(), (QStringList{"Cut Short", "No Tags"}));

    // The refused chapters: said when shown, and by "Use chapter names only", which takes nothing.
    dialogs.shown.clear();
    select(0);
    EXPECT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join('|').toStdString();
    SetStatusText(StatusColorDefault, QString());
    page().TransferChapterNames();
    idle();
    EXPECT_EQ(StatusText(), OwnText("The chapters of the record \"%1\" cannot be read: nothing was taken from it.").arg("Cut Short"));
    EXPECT_EQ(chapterNames(*mk->tabs[0]), mine);
    EXPECT_EQ(downloads(refused), 0);

    // No tags: said.
    select(1);
    SetStatusText(StatusColorDefault, QString());
    page().DownloadTags();
    EXPECT_EQ(StatusText(), OwnText("The record \"%1\" has no tags.").arg("No Tags"));
    EXPECT_TRUE(tags->tabs.empty());

    // The same search again (the record renamed on the server meanwhile): the record stays marked
    // and shown as the new list has it, and the download takes it.
    admin("UPDATE movies SET m_title='No Tags Renamed' WHERE m_id=?", {plain});
    searchFor("%");
    EXPECT_EQ(page().SelectedRecord(), 1);
    EXPECT_EQ(page().VST_DB_Main_Movies->currentIndex().row(), 1);
    EXPECT_EQ(page().ShownRecord(), QString::number(plain));
    EXPECT_GT(page().ChapsModel().rowCount(), 0);
    page().DownloadChapters();
    idle();
    ASSERT_EQ(mk->tabs.size(), 2u);
    EXPECT_EQ(mk->captions.value(1), "No Tags Renamed");
    EXPECT_EQ(StatusText(), LangDialogText(167));
    EXPECT_EQ(downloads(plain), 1);

    // The server gone: the download is made, and its count that did not come about is said.
    proxy.Cut();
    page().DownloadChapters();
    idle();
    EXPECT_EQ(mk->tabs.size(), 3u);
    EXPECT_TRUE(StatusText().startsWith(OwnText("The download was made, but the chapter database server did not count it: %1").arg("")))
        << StatusText().toStdString();
    EXPECT_EQ(downloads(plain), 1);
}

// A record whose chapters were cut in half on the server: choosing it names the record and says
// the cause in the user's language; its owner's edit with chapters from a tab replaces them
// without needing the broken ones. Damaged tags leave the chapters to be taken.
TEST_F(ChapterDBPageTest, ADamagedRecordIsNamedAndCanBeMendedByItsOwner)
{
    const QByteArray whole = TChapterDataBase::PackBlob(kChapters).toByteArray();
    const int cut = addMovie(kAlice.id, "Broken Movie", QString(), "25", 0, whole.left(whole.size() / 2));
    const int badTags = addMovie(kAlice.id, "Broken Tags", QString(), "25", 0, whole, QByteArray::fromHex("789c0102030405"));
    mk->NewEmptyMatroskaTab();
    QString error;
    ASSERT_TRUE(LoadChaptersXmlText(*mk->tabs[0], kOtherChapters, error));
    ASSERT_TRUE(logIn(kAlice));
    const QString broken = OwnText("The chapters of the record \"%1\" (ID %2) cannot be read: %3.")
                               .arg("Broken Movie", QString::number(cut), OwnText("the stored data end before they are whole"));
    searchFor("Broken");
    ASSERT_EQ(resultTitles(), (QStringList{"Broken Movie", "Broken Tags"}));
    dialogs.shown.clear();
    select(0);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].endsWith(broken)) << dialogs.shown[0].toStdString();
    EXPECT_FALSE(dialogs.shown[0].contains("TMemoryDataPacker"));
    SetStatusText(StatusColorDefault, QString());
    page().DownloadChapters();
    EXPECT_EQ(StatusText(), OwnText("The chapters of the record \"%1\" cannot be read: nothing was taken from it.").arg("Broken Movie"));

    dialogs.shown.clear();
    select(1);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].endsWith(OwnText("The tags of the record \"%1\" (ID %2) cannot be read: %3.")
                                              .arg("Broken Tags", QString::number(badTags), OwnText("the stored data are corrupt"))))
        << dialogs.shown[0].toStdString();
    EXPECT_GT(page().ChapsModel().rowCount(), 0);

    // The owner mends it: the edit's chapters from the tab, the question answered, no other word.
    page().StartEdit();
    page().SearchAll();
    idle();
    dialogs.shown.clear();
    select(int(resultTitles().indexOf("Broken Movie")));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].endsWith(broken + "\n\n" + OwnText("An edit with chapters from a tab replaces them.")))
        << dialogs.shown[0].toStdString();
    EXPECT_EQ(page().LaE_DB_Main_TopInfo_Title->text(), "Broken Movie");
    page().CoB_DB_Main_TopInfo_ChapsTabs->setCurrentIndex(1);
    dialogs.shown.clear();
    dialogs.answers = {mrOk};
    page().CommitUploadEdit();
    idle();
    EXPECT_EQ(StatusText(), LangDialogText(179));
    EXPECT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join('|').toStdString(); // the question alone
    // The server holds the tab's chapters now.
    TChapterDataBase reader;
    TMovieBlobs blobs;
    ASSERT_TRUE(reader.ConnectDataBase(dbhBuiltInServer, QString()));
    ASSERT_TRUE(reader.LoadMovieBlobs(QString::number(cut), blobs)) << reader.ErrorText.toStdString();
    EXPECT_TRUE(blobs.ChapsDamage.isEmpty());
    TMkChapters mended;
    ASSERT_TRUE(LoadChaptersXmlText(mended, blobs.Chaps, error)) << error.toStdString();
    EXPECT_EQ(chapterNames(mended), (QStringList{"Vault", "Escape", "Harbour"}));
}

// The remembered log-in password while the secret service answers late, one row each: the answer
// to an older "remember" keeps the password remembered later in the run; the service's stored
// older password does not win over a newer one of the run; "has not answered yet" is not said of a
// service that answered; a password the service delivers late leaves what the user has typed
// into the password field meanwhile.
TEST_F(ChapterDBPageTest, TheSecretServicesLateAnswersLeaveTheNewerPassword)
{
    const QString notYet = OwnText(
        "The secret service has not answered yet: the password is remembered for this run only until it takes it.");
    SetSecretServicePatience(50);
    const std::pair<const char *, std::function<void(MemorySecrets &)>> rows[] = {
        {"a late answer to an older remember",
         [&](MemorySecrets &store) {
             RememberDBUserPassword("older");
             RememberDBUserPassword("newer");
             store.AnswerFirst();
             store.hold = false; // the service has "older" only
             QString got;
             AskRememberedDBUserPassword(nullptr, [&got](const QString &p) { got = p; });
             EXPECT_EQ(got, "newer");
         }},
        {"the stored older password",
         [&](MemorySecrets &store) {
             store.secrets.insert("Chapter_Database.User_Pass", "older");
             QString got = "none yet";
             AskRememberedDBUserPassword(nullptr, [&got](const QString &p) { got = p; });
             RememberDBUserPassword("newer");
             store.AnswerFirst(); // the read: the service's "older"
             EXPECT_EQ(got, "newer");
         }},
        {"an answer before the patience ran out",
         [&](MemorySecrets &store) {
             page().ShowDataBasePage();
             typeLogin(kAlice);
             if (!page().ChB_DB_Login_Remember->isChecked())
                 page().ChB_DB_Login_Remember->click();
             QTest::mouseClick(page().BiB_DB_Login, Qt::LeftButton);
             idle();
             ASSERT_TRUE(page().LoggedIn());
             store.AnswerHeld();
             EXPECT_EQ(store.secrets.value("Chapter_Database.User_Pass"), kAlice.password);
             // A timer of the same length started now fires after the page's.
             bool over = false;
             QTimer::singleShot(SecretServicePatience(), [&over] { over = true; });
             ASSERT_TRUE(QTest::qWaitFor([&] { return over; }, 30000));
             EXPECT_NE(StatusText(), notYet);
             page().Logout();
             idle();
         }},
        {"a password typed while the service is asked",
         [&](MemorySecrets &store) {
             store.secrets.insert("Chapter_Database.User_Pass", kAlice.password);
             ChapterDBPageSettings().RememberUserData = true;
             ChapterDBPageSettings().UserName = kAlice.name;
             page().ShowDataBasePage();
             ASSERT_FALSE(store.held.isEmpty());
             page().LaE_DB_Login_UserPass->setText("typed");
             store.AnswerHeld();
             EXPECT_EQ(page().LaE_DB_Login_UserPass->text(), "typed");
             EXPECT_EQ(page().Password(), "typed");
         }},
    };
    for (const auto &[what, row] : rows) {
        SCOPED_TRACE(what);
        auto owned = std::make_unique<MemorySecrets>();
        MemorySecrets *store = owned.get();
        store->hold = true;
        SetSecretStore(std::move(owned));
        ForgetDBUserPassword();
        store->held.clear();
        ChapterDBPageSettings() = TChapterDBPageSettings();
        row(*store);
        ForgetDBUserPassword();
    }
    SetSecretServicePatience(3000);
    SetSecretStore(nullptr);
}

// The window's dump for the tests writes a password field as it shows, masked.
TEST_F(ChapterDBPageTest, TheGeometryDumpMasksPasswords)
{
    QLineEdit field;
    field.setObjectName("PasswordField");
    field.setEchoMode(QLineEdit::Password);
    field.setText(kAlice.password);
    field.show();
    QString shown;
    bool masked = false;
    for (const QJsonValue w : GeometryDumpOf(&field).value("widgets").toArray())
        if (w.toObject().value("name").toString() == "PasswordField") {
            shown = w.toObject().value("text").toString();
            masked = w.toObject().value("masked").toBool();
        }
    EXPECT_TRUE(masked);
    EXPECT_EQ(shown, field.displayText());
    EXPECT_FALSE(shown.contains(kAlice.password));
    EXPECT_EQ(shown.size(), QString(kAlice.password).size());
}

namespace {
// other.mkv's chapters: one edition of three.
const char *const kTabTwoChapters =
    "<?xml version=\"1.0\"?><Chapters><EditionEntry>"
    "<ChapterAtom><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>"
    "<ChapterDisplay><ChapterString>Other A</ChapterString></ChapterDisplay></ChapterAtom>"
    "<ChapterAtom><ChapterTimeStart>00:05:00.000000000</ChapterTimeStart>"
    "<ChapterDisplay><ChapterString>Other B</ChapterString></ChapterDisplay></ChapterAtom>"
    "<ChapterAtom><ChapterTimeStart>00:09:00.000000000</ChapterTimeStart>"
    "<ChapterDisplay><ChapterString>Other C</ChapterString></ChapterDisplay></ChapterAtom>"
    "</EditionEntry></Chapters>";
} // namespace

// "Download to folder" on, the user's own "Plain Movie.xml" in that folder, "Plain Movie" shown;
// a new search runs while the server stands still; the download asks about the file, and the
// search answers while the question shows (the record leaves the list); "Overwrite": the file
// holds the chapters of the record the user saw at the click, and that record's download counts.
TEST_F(ChapterDBPageTest, ADownloadWritesTheRecordSeenAtTheClickWhateverTheSearchAnswersMeanwhile)
{
    const int plain = addMovie(kAlice.id, "Plain Movie");
    addMovie(kAlice.id, "Other Movie");
    ASSERT_TRUE(logIn(kAlice));
    searchFor("Plain");
    ASSERT_EQ(resultTitles(), QStringList{"Plain Movie"});
    select(0);
    ASSERT_EQ(page().ShownRecord(), QString::number(plain));
    const QString folder = testsupport::makeTempDir("dbpage-download-late");
    testsupport::writeFile(folder + "/Plain Movie.xml", "the user's own file");
    ChapterDBPageSettings().DownloadToFolder = true;
    ChapterDBPageSettings().DownloadFolder = folder;
    ChapterDBPageSettings().AutoLoadTags = false;
    WarningOverrideFile = true;
    auto stall = std::make_unique<TStall>(pid_t(db->server.pid()));
    page().LaE_DB_Main_TopSearch_Title->setText("Other");
    QTest::keyClick(page().LaE_DB_Main_TopSearch_Title, Qt::Key_Return);
    ASSERT_TRUE(page().Busy());
    dialogs.shown.clear();
    dialogs.answers = {mrOk};
    dialogs.whileShown = [&] {
        stall.reset();
        idle();
        EXPECT_EQ(resultTitles(), QStringList{"Other Movie"});
        EXPECT_EQ(page().PageChapters().Count(), 0);
    };
    page().DownloadChapters();
    idle();
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(StatusText(), LangDialogText(167));
    TMkChapters written;
    QString error;
    ASSERT_TRUE(LoadChaptersXmlText(written, QString::fromUtf8(testsupport::readFile(folder + "/Plain Movie.xml")), error))
        << error.toStdString();
    ASSERT_EQ(written.Count(), 2);
    EXPECT_EQ(written.GetEdition(0)->Atoms.Count(), 3);
    EXPECT_EQ(value(QString("SELECT m_downloads FROM movies WHERE m_id=%1").arg(plain).toLatin1()).toInt(), 1);
}

// Upload confirmed with "Tab 2" (other.mkv) and "Other Upload"; while the server's answer is held
// the user leaves the form (its Cancel, or "Edit chapters") or changes the source tab and the
// notes. Stored is what was confirmed, never another tab's chapters; an upload stopped before it
// was sent stores nothing, one under way goes on; each is said.
TEST_F(ChapterDBPageTest, AnUploadSendsWhatTheUserConfirmed)
{
    testsupport::HoldingProxy proxy(quint16(db->server.port()));
    SetChapterDBServerPort(proxy.port());
    QString error;
    mk->NewEmptyMatroskaTab();
    ASSERT_TRUE(LoadChaptersXmlText(*mk->tabs[0], kChapters, error)); // two editions, four chapters on top
    mk->NewEmptyMatroskaTab();
    ASSERT_TRUE(LoadChaptersXmlText(*mk->tabs[1], kTabTwoChapters, error)); // one edition of three
    const QString stopped = OwnText("The upload of \"%1\" was stopped before anything was sent: nothing was stored.")
                                .arg("Other Upload");
    const QString goesOn = OwnText("The upload of \"%1\" was sent already: it goes on, and its answer says whether it "
                                   "was stored.")
                               .arg("Other Upload");
    const QString check = "SELECT m_id FROM movies WHERE m_uid";
    const struct
    {
        const char *what;
        int tab;
        QString held; // the statement whose answer is held
        std::function<void()> meanwhile;
        QString word;       // said at once; null: not looked at
        const char *stored; // editions|chapters|notes of "Other Upload"; empty: none
        QString last;       // the status line at the end
    } rows[] = {
        {"Tab 2, the form's Cancel while the check waits", 1, check, [&] { page().CloseInfoPanel(true); }, stopped, "",
         stopped},
        {"Tab 1, the form's Cancel while the check waits", 0, check, [&] { page().CloseInfoPanel(true); }, stopped, "",
         stopped},
        {"Tab 2, Edit chapters opened while the check waits", 1, check, [&] { page().StartEdit(); }, stopped, "", stopped},
        {"Tab 2, the busy row's Cancel while the check waits", 1, check, [&] { page().CancelRequest(); },
         CancelledRequestText(dwUpload, false), "", CancelledRequestText(dwUpload, false)},
        {"Tab 2, source and notes changed while the check waits", 1, check,
         [&] {
             page().CoB_DB_Main_TopInfo_ChapsTabs->setCurrentIndex(0);
             page().LaE_DB_Main_TopInfo_Notes->setText("changed later");
         },
         QString(), "1|3|confirmed notes", LangDialogText(175)},
        {"Tab 2, the form's Cancel while the upload is under way", 1, "INSERT INTO logs",
         [&] { page().CloseInfoPanel(true); }, goesOn, "1|3|confirmed notes", LangDialogText(175)},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        admin("DELETE FROM movies");
        ASSERT_TRUE(logIn(kAlice));
        page().StartUpload();
        ASSERT_EQ(page().DBTask(), dbtUp);
        page().CoB_DB_Main_TopInfo_ChapsTabs->setCurrentIndex(r.tab);
        page().LaE_DB_Main_TopInfo_Title->setText("Other Upload");
        page().CoB_DB_Main_TopInfo_FPS->setEditText("25");
        page().LaE_DB_Main_TopInfo_Notes->setText("confirmed notes");
        proxy.HoldAnswerTo(r.held.toLatin1());
        dialogs.answers = {mrOk};
        page().CommitUploadEdit();
        ASSERT_TRUE(QTest::qWaitFor([&] { return proxy.Holding(); }, 30000));
        SetStatusText(StatusColorDefault, QString());
        r.meanwhile();
        if (!r.word.isNull())
            EXPECT_EQ(StatusText(), r.word);
        proxy.Release();
        idle();
        EXPECT_EQ(StatusText(), r.last) << dialogs.shown.join('|').toStdString();
        EXPECT_EQ(value("SELECT CONCAT_WS('|',m_editions,m_chapters,m_notes) FROM movies WHERE m_title='Other Upload'")
                      .toString(),
                  QString::fromLatin1(r.stored));
        EXPECT_EQ(value("SELECT COUNT(*) FROM movies").toInt(), *r.stored ? 1 : 0);
        page().Logout();
        idle();
    }
}

// alice logs in; before the slow answer the name field becomes "bob": the words, the session and
// the remembered name are alice's. An account made and then logged in with is remembered by its
// own name.
TEST_F(ChapterDBPageTest, ALogInCarriesTheNameItSent)
{
    page().ShowDataBasePage();
    ChapterDBPageSettings().RememberUserData = true;
    typeLogin(kAlice);
    {
        TStall stall(pid_t(db->server.pid()));
        QTest::mouseClick(page().BiB_DB_Login, Qt::LeftButton);
        ASSERT_TRUE(page().Busy());
        page().LaE_DB_Login_UserName->setText("bob");
    }
    idle();
    ASSERT_TRUE(page().LoggedIn());
    EXPECT_EQ(StatusText(), "alice" + LangDialogText(161));
    EXPECT_EQ(page().DataBase().UserName, "alice");
    EXPECT_EQ(page().UserName(), "alice");
    EXPECT_EQ(ChapterDBPageSettings().UserName, "alice");

    page().Logout();
    idle();
    page().StartNewAccount();
    page().LaE_DB_Acc_Name->setText("dora");
    page().LaE_DB_Acc_Email->setText("dora@example.org");
    page().LaE_DB_Acc_Pass->setText("dora-pw");
    page().LaE_DB_Acc_PassRepeat->setText("dora-pw");
    page().SaveAccount();
    idle();
    ASSERT_EQ(StatusText(), LangDialogText(165));
    QTest::mouseClick(page().BiB_DB_Login, Qt::LeftButton);
    idle();
    ASSERT_TRUE(page().LoggedIn());
    EXPECT_EQ(StatusText(), "dora" + LangDialogText(161));
    EXPECT_EQ(ChapterDBPageSettings().UserName, "dora");
    EXPECT_EQ(page().Password(), "dora-pw");
}

// Typing into the edit page's search while the form holds unsaved changes keeps them (and says
// so); saving stores them on their record. The edit page's "with ID" tick does not reach the
// search page, which searches titles.
TEST_F(ChapterDBPageTest, TheFormKeepsUnsavedChangesAndEachPageSearchesWithItsOwnOptions)
{
    const int heat = addMovie(kAdmin.id, "Heat");
    const int other = addMovie(kAdmin.id, "Other");
    ASSERT_TRUE(logIn(kAdmin));
    page().StartEdit();
    page().SearchAll();
    idle();
    ASSERT_EQ(resultTitles(), (QStringList{"Heat", "Other"}));
    select(0);
    ASSERT_EQ(page().ShownRecord(), QString::number(heat));
    page().LaE_DB_Main_TopInfo_Title->setText("Heat edited");
    page().LaE_DB_Main_TopInfo_Notes->setText("typed notes");
    page().LaE_DB_MoviesEdit_SearchTitle->setText("O");
    idle();
    EXPECT_EQ(resultTitles(), QStringList{"Other"});
    EXPECT_EQ(page().LaE_DB_Main_TopInfo_Title->text(), "Heat edited");
    EXPECT_EQ(page().LaE_DB_Main_TopInfo_Notes->text(), "typed notes");
    EXPECT_EQ(StatusText(), OwnText("The form keeps your unsaved changes of \"%1\": save them, or choose another record "
                                    "to drop them.")
                                .arg("Heat"));
    dialogs.answers = {mrOk};
    page().CommitUploadEdit();
    idle();
    EXPECT_EQ(StatusText(), LangDialogText(179)) << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(value(QString("SELECT CONCAT(m_title,'|',m_notes) FROM movies WHERE m_id=%1").arg(heat).toLatin1()).toString(),
              "Heat edited|typed notes");

    page().ChB_DB_MoviesEdit_IDSearch->setCheckState(Qt::PartiallyChecked);
    idle();
    page().CloseInfoPanel(true);
    idle();
    searchFor("Heat");
    EXPECT_EQ(resultTitles(), QStringList{"Heat edited"});
    searchFor(QString::number(other));
    EXPECT_EQ(resultTitles(), QStringList());
}

// The administrator blocks alice during her session: her edit and her upload are refused, say
// why, and change nothing; lowered from level 2, an edit of another user's record is refused.
TEST_F(ChapterDBPageTest, WritesAreRefusedByTheAccountAsTheServerHoldsItNow)
{
    const int alices = addMovie(kAlice.id, "Alice Movie");
    const int newbies = addMovie(kNewbie.id, "Newbie Movie");
    mk->NewEmptyMatroskaTab();
    QString error;
    ASSERT_TRUE(LoadChaptersXmlText(*mk->tabs[0], kChapters, error));
    const QString blocked = OwnText("The chapter database server refused the change: your account may no longer write "
                                    "to it (the account was blocked). Nothing was stored.");
    const QString lowered = OwnText("The chapter database server refused the change: your account may no longer "
                                    "change other users' records. Nothing was stored.");
    const auto said = [&](const QString &word) {
        return std::any_of(dialogs.shown.cbegin(), dialogs.shown.cend(), [&](const QString &s) { return s.contains(word); });
    };
    const QString rows = "SELECT GROUP_CONCAT(CONCAT_WS('|',m_title,m_notes) ORDER BY m_id SEPARATOR ';') FROM movies";
    const QString before = value(rows.toLatin1()).toString();

    ASSERT_TRUE(logIn(kAlice));
    admin("UPDATE users SET u_level=255 WHERE u_id=?", {kAlice.id});
    page().StartEdit();
    page().SearchAll();
    idle();
    select(0);
    ASSERT_EQ(page().ShownRecord(), QString::number(alices));
    page().LaE_DB_Main_TopInfo_Notes->setText("blocked edit");
    dialogs.shown.clear();
    dialogs.answers = {mrOk, mrOk};
    page().CommitUploadEdit();
    idle();
    EXPECT_TRUE(said(blocked)) << dialogs.shown.join('|').toStdString();
    page().StartUpload();
    page().LaE_DB_Main_TopInfo_Title->setText("Blocked Upload");
    page().CoB_DB_Main_TopInfo_FPS->setEditText("25");
    dialogs.shown.clear();
    dialogs.answers = {mrOk, mrOk};
    page().CommitUploadEdit();
    idle();
    EXPECT_TRUE(said(blocked)) << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(value(rows.toLatin1()).toString(), before);
    page().Logout();
    idle();

    // The administrator at log-in, lowered to level 7 meanwhile: the other user's record stays.
    admin("UPDATE users SET u_level=2 WHERE u_id=?", {kAlice.id});
    ASSERT_TRUE(logIn(kAlice));
    admin("UPDATE users SET u_level=7 WHERE u_id=?", {kAlice.id});
    page().StartEdit();
    page().ChB_DB_MoviesEdit_IDSearch->setCheckState(Qt::PartiallyChecked);
    page().LaE_DB_MoviesEdit_SearchTitle->setText(QString::number(newbies));
    idle();
    ASSERT_EQ(resultTitles(), QStringList{"Newbie Movie"});
    select(0);
    page().LaE_DB_Main_TopInfo_Notes->setText("lowered edit");
    dialogs.shown.clear();
    dialogs.answers = {mrOk, mrOk};
    page().CommitUploadEdit();
    idle();
    EXPECT_TRUE(said(lowered)) << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(value(rows.toLatin1()).toString(), before);
    EXPECT_EQ(value("SELECT COUNT(*) FROM logs WHERE l_action IN ('edit','up')").toInt(), 0);
}

// Small things: Log out while an upload's commit runs says what is known; a new password alone
// writes no e-mail; an account name or e-mail longer than the table takes is refused in words
// before anything is sent; "All" without a chosen user says so and keeps the list; the upload
// form starts without the record the edit form showed, and its chapters view stays the tab's when
// a record's load answers late.
TEST_F(ChapterDBPageTest, SmallThingsSayWhatHappensAndKeepWhatTheUserHas)
{
    testsupport::HoldingProxy proxy(quint16(db->server.port()));
    SetChapterDBServerPort(proxy.port());
    mk->NewEmptyMatroskaTab();
    QString error;
    ASSERT_TRUE(LoadChaptersXmlText(*mk->tabs[0], kTabTwoChapters, error));
    addMovie(kAlice.id, "Heat");

    // Log out while the upload's commit is under way.
    ASSERT_TRUE(logIn(kAlice));
    page().StartUpload();
    page().LaE_DB_Main_TopInfo_Title->setText("Logout Upload");
    page().CoB_DB_Main_TopInfo_FPS->setEditText("25");
    proxy.HoldAnswerTo("COMMIT");
    dialogs.answers = {mrOk};
    page().CommitUploadEdit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return proxy.Holding(); }, 30000));
    page().Logout();
    EXPECT_EQ(StatusText(), CancelledRequestText(dwUpload, true));
    proxy.Release();
    idle();

    // A new password alone.
    ASSERT_TRUE(logIn(kAlice));
    page().StartEditAccount();
    page().LaE_DB_Acc_Pass->setText("new-pw");
    page().LaE_DB_Acc_PassRepeat->setText("new-pw");
    page().SaveAccount();
    idle();
    EXPECT_EQ(StatusText(), LangDialogText(166));
    EXPECT_EQ(value("SELECT l_log FROM logs WHERE l_action='edit' ORDER BY l_id DESC LIMIT 1").toString(), "pass");
    admin("UPDATE users SET u_pass=MD5('alice-pw') WHERE u_id=4");

    // Too long for the users table: said, nothing sent.
    page().LaE_DB_Acc_Email->setText(QString(250, 'e') + "@x.org");
    page().SaveAccount();
    idle();
    EXPECT_EQ(StatusText(), page().LaE_DB_Acc_Email->placeholderText() + ": "
                                + OwnText("longer than the database takes (at most %1 %2).").arg(255).arg(OwnText("characters")));
    EXPECT_EQ(value("SELECT u_email FROM users WHERE u_id=4").toString(), "alice@example.org");
    page().ExitAccount();
    page().Logout();
    idle();
    const qint64 users = value("SELECT COUNT(*) FROM users").toLongLong();
    page().StartNewAccount();
    page().LaE_DB_Acc_Name->setText(QString(101, QChar(0x00E9)));
    page().LaE_DB_Acc_Email->setText("long@example.org");
    page().LaE_DB_Acc_Pass->setText("pw");
    page().LaE_DB_Acc_PassRepeat->setText("pw");
    page().SaveAccount();
    idle();
    EXPECT_EQ(StatusText(), page().LaE_DB_Acc_Name->placeholderText() + ": "
                                + OwnText("longer than the database takes (at most %1 %2).").arg(100).arg(OwnText("characters")));
    EXPECT_EQ(value("SELECT COUNT(*) FROM users").toLongLong(), users);
    page().ExitAccount();

    // "All" with the user list on its "All" entry.
    ASSERT_TRUE(logIn(kAlice));
    searchFor("Heat");
    ASSERT_EQ(resultTitles(), QStringList{"Heat"});
    page().SearchAll();
    idle();
    EXPECT_EQ(StatusText(), OwnText("Choose a user first: \"All\" lists all records of the chosen user."));
    EXPECT_EQ(resultTitles(), QStringList{"Heat"});

    // The edit form showed "Heat": the upload form starts without it; a record's load answered
    // late leaves the upload's chapters view to its source tab.
    page().StartEdit();
    page().SearchAll();
    idle();
    select(0);
    ASSERT_EQ(page().LaE_DB_Main_TopInfo_Title->text(), "Heat");
    page().CloseInfoPanel(true);
    idle();
    searchFor("Nothing");
    searchFor("Heat");
    ASSERT_EQ(page().ShownRecord(), "");
    proxy.HoldAnswerTo("SELECT m_chaps,m_tags");
    page().VST_DB_Main_Movies->setCurrentIndex(page().MoviesModel().index(0, 0)); // its load is held
    ASSERT_TRUE(QTest::qWaitFor([&] { return proxy.Holding(); }, 30000));
    page().StartUpload();
    EXPECT_EQ(page().LaE_DB_Main_TopInfo_Title->text(), "");
    EXPECT_EQ(page().LaE_DB_Main_TopInfo_Notes->text(), "");
    proxy.Release();
    idle();
    EXPECT_EQ(page().PageChapters().Count(), 1);
    ASSERT_EQ(page().ChapsModel().rowCount(), 1);
    EXPECT_EQ(page().ChapsModel().item(0)->rowCount(), 3);
    EXPECT_EQ(page().ChapsModel().item(0)->child(0, 1)->text(), "Other A");
}

// Two editors of one record: alice's notes were changed by another editor after her list showed
// them. Her edit stores nothing, says that the record was changed meanwhile and what the server
// holds now; the list shows the server's value, her form keeps hers, and saving again stores them.
TEST_F(ChapterDBPageTest, AnEditOfARecordChangedMeanwhileSaysSoAndShowsTheServersValues)
{
    const int id = addMovie(kAlice.id, "Heat");
    ASSERT_TRUE(logIn(kAlice));
    page().StartEdit();
    page().SearchAll();
    idle();
    select(0);
    ASSERT_EQ(page().ShownRecord(), QString::number(id));
    admin("UPDATE movies SET m_notes='the other editor''s notes' WHERE m_id=?", {id});
    page().LaE_DB_Main_TopInfo_Notes->setText("alice's notes");
    dialogs.shown.clear();
    dialogs.answers = {mrOk, mrOk};
    page().CommitUploadEdit();
    idle();
    ASSERT_EQ(dialogs.shown.size(), 2);
    const QString word = dialogs.shown.last();
    EXPECT_TRUE(word.contains(OwnText("The record \"%1\" (ID %2) was changed meanwhile, by another editor or window: "
                                      "nothing was stored.")
                                  .arg("Heat")
                                  .arg(id)))
        << word.toStdString();
    EXPECT_TRUE(word.endsWith(OwnText("The server holds now:") + "\n" + LangComponentText(605)
                              + ": the other editor's notes"))
        << word.toStdString();
    EXPECT_EQ(value("SELECT m_notes FROM movies").toString(), "the other editor's notes");
    const int notesColumn = 9;
    EXPECT_EQ(page().MoviesModel().index(0, notesColumn).data().toString(), "the other editor's notes");
    EXPECT_EQ(page().LaE_DB_Main_TopInfo_Notes->text(), "alice's notes");

    dialogs.answers = {mrOk};
    page().CommitUploadEdit();
    idle();
    EXPECT_EQ(StatusText(), LangDialogText(179));
    EXPECT_EQ(value("SELECT m_notes FROM movies").toString(), "alice's notes");
}
