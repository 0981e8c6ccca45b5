#pragma once
// The chapter database page: log-in, accounts, search over the result list, the chapters view
// of the selected record, downloads into the editors or files, upload and edit of records, logs.
// Its controls are made inside the window's empty database page and registered by name; the
// window's handlers reach it by name (EventHandlers), the trees and a few events it binds itself.
#include "base/Texts.h"
#include "database/ChapterDBPageLogic.h"
#include "database/ChapterDBWorker.h"
#include "database/ChapterDataBase.h"
#include "database/DatabaseInterface.h"
#include "shell/ui/TitledTableModel.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QObject>
#include <QPointer>

#include <QList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTreeView;
class QTreeView;
class QWidget;
class IMatroska;
class TFrm_mrv;
class TMkChapters;
class TPageControl;
class TPanel;
class TTabSheet;
struct TEventArgs;

enum TAccountTask { atNone, atNew, atEdit };
enum TDBTask { dbtDown, dbtUp, dbtEdit };

// The result list: one row per search result, read straight from the database object's list.
class TMoviesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TMoviesModel(TChapterDataBase &db, QObject *parent = nullptr) : QAbstractTableModel(parent), m_db(db) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // After the list changed under the model.
    void Reload();
    void Repaint();
    QIcon NamesIcon;
    QIcon NoNamesIcon;

private:
    TChapterDataBase &m_db;
    int m_rows = 0;
};

// The logs list: the rows of the last logs query as the database gave them.
class TLogsModel : public TTitledTableModel
{
public:
    using TTitledTableModel::TTitledTableModel;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    void SetRows(QList<QStringList> rows);

private:
    QList<QStringList> m_rows;
};

class TChapterDB : public QObject, public IChapterDB
{
    Q_OBJECT
public:
    explicit TChapterDB(TFrm_mrv &window);
    ~TChapterDB() override;

    // ---- what the shell calls -----------------------------------------------------------------
    void ShowDataBasePage() override;
    void ShowHelp(QObject *control) override { CompsEnter(control); }
    void UploadChapters() override { StartUpload(); }
    void EditChapters() override { StartEdit(); }
    void EditAccount() override { StartEditAccount(); }
    void ShowLogs() override { ShowLogsPage(); }
    void LogOut() override { Logout(); }

    // ---- log-in and accounts ------------------------------------------------------------------
    void InitPage();
    void Login();
    void Logout();
    void LoginFieldsChange(QObject *sender);
    void LoginOptionsChange(QObject *sender);
    void StartNewAccount();
    void StartEditAccount();
    void SaveAccount();
    void ExitAccount();

    // ---- search ---------------------------------------------------------------------------------
    void Search(bool ownRecords, bool showAll, TOrderByOption order);
    void SearchTitleChange();
    void SearchTitleKeyDown(int qtKey, Qt::KeyboardModifiers modifiers);
    void SearchDirectChange();
    void NamesOnlyChange();
    void SearchLanguageChange();
    void SearchLanguageMouseUp(Qt::MouseButton button);
    void SearchDiscChange();
    void SearchFPSChange();
    void SearchUserChange();
    void MoviesHeaderClick(int column, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void MoviesFocusChanged();
    void ShowMovie(int index);
    void FillChapsTree();

    // ---- downloads ------------------------------------------------------------------------------
    void FillTabLists();
    void TargetTabChange();
    void DownloadToFolderChange();
    void DownloadChapters();
    void DownloadToMatroskaTab();
    void DownloadToFiles();
    void DownloadToOGG();
    void TransferChapterNames();
    void AppendChapters();
    void DownloadTags();

    // ---- upload and edit ------------------------------------------------------------------------
    void StartUpload();
    void StartEdit();
    void CloseInfoPanel(bool restore);
    void InfoChapsTabChange();
    void InfoLanguageMouseUp(Qt::MouseButton button);
    void CommitUploadEdit();
    void EditSearchTitleChange();
    void IDSearchChange();
    void EditSearchUserChange();
    void SearchAll();

    // ---- logs and help --------------------------------------------------------------------------
    void ShowLogsPage();
    void ShowLogsList();
    void CloseLogsPage();
    void CompsEnter(QObject *control);

    // ---- the database thread ------------------------------------------------------------------
    // Whether a request to the server is under way (the page shows it and offers Cancel).
    // The server (or the secret service, for the server's password) is being waited for.
    bool Busy() const { return m_worker->Busy() || m_secretWait != 0; }
    // Stops waiting for the server: the request under way and those waiting behind it are dropped.
    void CancelRequest();
    TChapterDBWorker &Worker() { return *m_worker; }

    // State, for the window and tests.
    bool LoggedIn() const { return m_loggedIn; }
    TAccountTask AccountTask() const { return m_accountTask; }
    TDBTask DBTask() const { return m_dbTask; }
    int SelectedRecord() const { return m_selected; }
    // The id of the record the form shows (empty: none).
    QString ShownRecord() const { return m_shown.m_id; }
    int TargetTab() const { return m_targetTab; }
    TChapterDataBase &DataBase() { return m_db; }
    const TMkChapters &PageChapters() const { return *m_chapters; }
    TMoviesModel &MoviesModel() { return *m_movies; }
    QStandardItemModel &ChapsModel() { return *m_chaps; }
    QString UserName() const { return m_userName; }
    QString Password() const { return m_password; }
    // The language dialog (tag in, confirmed tag out, empty after Cancel); tests replace it.
    std::function<QString(const QString &tag)> AskLanguageTag;

private:
    void build();
    void setHandlers();
    void showPanel(QWidget *page);
    void clearChapters();
    // The failed request's message, a request that stores nothing: what became of the
    // connection, with the client's own words below.
    void showMysqlError();
    void fitChapsNumberColumn();
    void searchDefault() { Search(false, false, oboDef); }
    void showMatroskaEditor();
    int currentTagsPos() const;
    void setLoggedInControls(bool on);
    void fillLanguageInfo(const TMovieData &m);
    // The disc lists of the search (with its "all" entry) and of the info panel, fresh.
    void fillDiscLists();
    // After a change of language: the column titles of the chapters, and the entries of the tab
    // and disc lists that are made of texts and data.
    void setChapterColumns();
    void refillTabAndDiscLists();
    // The chapters of the Matroska tab the selected record goes to; none without both.
    TMkChapters *targetTabChapters(IMatroska *mk) const;
    void editLanguageList(QComboBox *combo, Qt::MouseButton button, bool hasAllEntry);

    // Runs job on the database thread, connected to the server of the settings, with the page's
    // state; then done on this thread with the user and results the job left. A request made while
    // another runs waits for it; a later one with the same key replaces it (a search typed on).
    // `write` names what the request stores, for the word of a cancel.
    using TDbJob = std::function<bool(TChapterDataBase &db)>;
    void runDb(const QString &key, TDbJob job, std::function<void(bool ok)> done, TDbWrite write = dwNone);
    void startDb(TDbJob job, std::function<void(bool ok)> done, TDbWrite write);
    // True when it logs in (AutoLogin).
    bool rememberedPasswordCame(int asked, const QString &password);
    // Remembers a password that logged in; the status line says what the secret service answered
    // when that is news (refused, or late).
    void rememberPassword(const QString &password);
    void startNextRequest();
    // Drops the request under way and those waiting; the word says so, and for a write whether
    // it was stored. Without sayAlways only a write is said.
    void cancelRequests(bool sayAlways);
    void showBusy(bool busy);
    void buildBusyRow();
    // What an upload or edit sends, taken when the user confirmed it.
    struct TConfirmedRecord
    {
        TMovieData Record; // as it is sent
        TMovieData Shown;  // an edit: the record the user saw
        TUploadInput Form; // the form's values
    };
    // False (and said) when the form's values cannot make a record.
    bool confirmedRecord(const QString &title, TConfirmedRecord &r);
    void sendRecord(const TConfirmedRecord &r, bool edit);
    // Leaving the upload form after a confirmation: an upload not sent yet is stopped, one sent
    // goes on; either is said.
    void leaveUpload();
    void sayTooLong(const QString &caption, int limit, bool bytes);
    // An edit refused because the record changed meanwhile: the list and the shown record take
    // the server's values; the words name them.
    QString changedMeanwhile(const TMovieData &sent, const TMovieData &shown, const TMovieData &current);
    void loggedIn(bool ok, const QString &name, const QString &password, bool uploadersLoaded, const QStringList &ids,
                  const QStringList &names);
    // Shows the record at index, with what its load found damaged.
    void showLoadedMovie(int index, const TMovieBlobs *damage = nullptr);
    // The row of the record with this id in the list, -1 when it is not there.
    int rowOfRecord(const QString &id) const;
    // After the list changed: the record the form shows is marked again where it is now, or,
    // when the list does not hold it, the form and the chapters pane are emptied.
    void markShownRecord();
    // The info panel's values as they stand.
    TUploadInput formValues() const;
    // Whether the edit form holds changes of the shown record that were not saved.
    bool formChanged() const;
    // Whether the shown record's chapters can be taken; else says so.
    bool shownChaptersReadable();
    // Empties the chapters pane and, when editing, the record's details: nothing of another
    // record stays while the chosen one loads, or after its load failed or was cancelled.
    void clearRecordForm();
    // Whether the form shows the record the list marks; else says so (and loads it again when
    // nothing else is under way).
    bool selectedRecordShown();
    // Counts a download of the record with this id; a count the server did not take is said.
    void countDownload(const QString &id, bool namesOnly, bool withTags, bool tagsOnly);

    TFrm_mrv &m_window;
    // The page's copy of the shared state; statements run on m_worker's own database object.
    TChapterDataBase m_db;
    std::unique_ptr<TChapterDBWorker> m_worker;
    struct TRequest
    {
        QString Key;
        std::function<void()> Start;
        TDbWrite Write = dwNone;
    };
    QList<TRequest> m_waiting;
    TDbWrite m_runningWrite = dwNone; // what the request under way stores
    int m_secretWait = 0;       // a request waits for the server's password: its number
    int m_secretRequests = 0;
    int m_passwordAsks = 0;     // the remembered password asked for the log-in fields
    QWidget *m_busyRow = nullptr;
    QProgressBar *m_busyBar = nullptr;
    QPushButton *m_busyCancel = nullptr;
    bool m_busyCursor = false;
    std::unique_ptr<TMkChapters> m_chapters;
    TMoviesModel *m_movies = nullptr;
    QStandardItemModel *m_chaps = nullptr;

    bool m_updating = false;
    bool m_firstShown = false;
    bool m_loggedIn = false;
    QString m_userName;
    QString m_password;
    TAccountTask m_accountTask = atNone;
    TDBTask m_dbTask = dbtDown;
    int m_selected = -1;
    // The record whose details the form and the chapters pane hold, as it was shown (empty id:
    // none); the form's values as they were then; why its tags could not be read.
    TMovieData m_shown;
    TUploadInput m_shownForm;
    QString m_shownTagsDamage;
    // Counts the lists the page emptied or switched: a search answers only the list it was asked for.
    int m_listGeneration = 0;
    // The confirmed upload: counted, so that one stopped goes no further; where it stands.
    enum TUploadPhase { upNone, upChecking, upSending };
    int m_uploadRun = 0;
    TUploadPhase m_uploadPhase = upNone;
    QString m_uploadTitle;
    // The info form holds the details of a record (filled by the edit), which an upload drops.
    bool m_formHoldsRecord = false;
    // The status line said that the form keeps unsaved changes of a record the list left out.
    bool m_keptChangesSaid = false;
    int m_targetTab = -1;
    QWidget *m_accountFrom = nullptr;

public:
    // The page's controls (all registered by name in the window).
    TPageControl *PgC_DataBase = nullptr;
    TTabSheet *TaS_DB_Login = nullptr, *TaS_DB_Account = nullptr, *TaS_DB_Main = nullptr, *TaS_DB_Logs = nullptr;
    TPageControl *PgC_DB_Main_Top = nullptr;
    TTabSheet *TaS_DB_Main_TopSearch = nullptr, *TaS_DB_Main_TopInfo = nullptr;
    QLineEdit *LaE_DB_Login_UserName = nullptr, *LaE_DB_Login_UserPass = nullptr;
    QCheckBox *ChB_DB_Login_Remember = nullptr, *ChB_DB_Login_AutoLogin = nullptr;
    QPushButton *BiB_DB_Login = nullptr, *BiB_DB_Login_NewAccount = nullptr;
    QLineEdit *LaE_DB_Acc_Name = nullptr, *LaE_DB_Acc_Email = nullptr, *LaE_DB_Acc_Pass = nullptr,
              *LaE_DB_Acc_PassRepeat = nullptr;
    QPushButton *BiB_DB_Acc_Edit = nullptr, *BiB_DB_Acc_Exit = nullptr;
    QLineEdit *LaE_DB_Main_TopSearch_Title = nullptr;
    QCheckBox *ChB_DB_Main_TopSearch_Direct = nullptr, *ChB_DB_Main_TopSearch_WithNamesOnly = nullptr;
    QLabel *Lbl_DB_Main_TopSearch_Language = nullptr;
    QComboBox *CBE_DB_Main_TopSearch_LangIETF = nullptr, *CBE_DB_Main_TopSearch_Disc = nullptr,
              *CoB_DB_Main_TopSearch_FPS = nullptr, *CoB_DB_Main_TopSearch_User = nullptr;
    QPushButton *BiB_DB_Main_TopSearch_UserAll = nullptr;
    TPanel *Pan_DB_Main_Movies = nullptr, *Pan_DB_MoviesEdit_Search = nullptr, *Pan_DB_Main_Chaps = nullptr,
           *Pan_DB_Main_Chaps_Load = nullptr;
    QTreeView *VST_DB_Main_Movies = nullptr, *VST_DB_Main_Chaps = nullptr;
    QLineEdit *LaE_DB_MoviesEdit_SearchTitle = nullptr;
    QComboBox *CoB_DB_MoviesEdit_SearchUser = nullptr;
    QLabel *Lbl_DB_MoviesEdit_SearchUser = nullptr;
    QCheckBox *ChB_DB_MoviesEdit_IDSearch = nullptr;
    QPushButton *BiB_DB_MoviesEdit_SearchAll = nullptr;
    QPushButton *BiB_DB_Main_Chaps_LoadDown = nullptr, *BiB_DB_Main_Chaps_LoadNames = nullptr,
                *BiB_DB_Main_Chaps_LoadAppend = nullptr, *BiB_DB_Main_Chaps_LoadTags = nullptr,
                *BiB_DB_Main_Chaps_LoadDownOGG = nullptr;
    QComboBox *CoB_DB_Main_Chaps_LoadTabs = nullptr;
    QCheckBox *ChB_DB_Main_Chaps_LoadDownToFolder = nullptr;
    QLineEdit *LaE_DB_Main_TopInfo_Title = nullptr, *LaE_DB_Main_TopInfo_Episode = nullptr,
              *LaE_DB_Main_TopInfo_Notes = nullptr, *LaE_DB_Main_TopInfo_Duration = nullptr;
    QLabel *Lbl_DB_Main_TopInfo_Language = nullptr;
    QComboBox *CBE_DB_Main_TopInfo_LangIETF = nullptr, *CBE_DB_Main_TopInfo_Disc = nullptr,
              *CoB_DB_Main_TopInfo_FPS = nullptr, *CoB_DB_Main_TopInfo_ChapsTabs = nullptr,
              *CoB_DB_Main_TopInfo_TagsTabs = nullptr;
    QCheckBox *ChB_DB_Main_TopInfo_ChapNames = nullptr;
    QPushButton *BiB_DB_Main_TopInfo_UpEdit = nullptr, *BiB_DB_Main_TopInfo_Exit = nullptr;
    QDateEdit *DaE_DB_Logs_from = nullptr, *DaE_DB_Logs_to = nullptr;
    QPushButton *BiB_DB_Logs_Show = nullptr, *BiB_DB_Logs_Exit = nullptr;
    QTreeView *LiV_DB_Logs = nullptr;
    TLogsModel *m_logs = nullptr;
};

// Installs the page as the window's database feature (composition root).
void RegisterChapterDBPage();
