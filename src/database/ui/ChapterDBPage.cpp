
/*
 * Drives the chapter database page: it builds the controls, keeps what is searched, shown and
 * edited, and hands server work to a worker thread. Handlers pass jobs to runDb, which runs one at
 * a time and queues the rest; a job fills objects held by shared pointers, and its done callback
 * brings them into the controls. m_dbTask (search, upload or edit) decides how lists, form and
 * chapter view are read. As answers come late, they are checked against counters such as
 * m_listGeneration and m_uploadRun, or looked up by record id, before they touch the page.
 */
#include "ChapterDBPage.h"
#include "base/TextFiles.h"
#include "base/Texts.h"
#include "database/ChapterDBPageLogic.h"
#include "database/ChapterDBQuestions.h"
#include "database/DatabasePassword.h"
#include "editors/EditorsInterface.h"
#include "langtags/LanguageLists.h"
#include "langtags/LanguageListsInterface.h"
#include "langtags/ui/LanguageCombos.h"
#include "mktools/MkToolsInterface.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"
#include "model/SimpleChapters.h"
#include "model/TimesEx.h"
#include "settings/SettingsInterface.h"
#include "settings/SettingsKeysInterface.h"
#include "shell/Bars.h"
#include "shell/Colors.h"
#include "shell/EditorDispatch.h"
#include "shell/EventHandlers.h"
#include "shell/FeatureServices.h"
#include "shell/FileDialogs.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/ui/ColorsUi.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/pages/Pages.h"
#include "sources/LoadSystem.h"
#include "shell/ui/Icons.h"
#include "shell/ui/EventHooks.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeView>

#include <array>
#include <functional>
#include <limits>

namespace {

// The first width of the chapter list's number column.
constexpr int kChapsNumberWidth = 90;

// The three tables count separately, so a number means nothing without its function: CT(126) is
// the first entry of the upload's tag list, HT(126) the help for the button that lists all
// records.
QString CT(int id) { return LangComponentText(id); }
QString DT(int id) { return LangDialogText(id); }
QString HT(int id) { return LangHelpText(id); }

// The reader's message under the record it is about.
QString unreadableChaptersText(const TMovieData &m, QString error)
{
    // The sentence below ends with its own full stop, so the reader's are cut off first: "no root
    // element." goes in as "no root element".
    while (error.endsWith(QLatin1Char('.')))
        error.chop(1);
    // One arg call with three texts fills the places in a single pass. Chained calls would search
    // the result again, and a title that holds "%2" would take the ID.
    return OwnText(QStringLiteral("The chapters of the record \"%1\" (ID %2) cannot be read: %3."))
        .arg(RecordTitleText(m), m.m_id, error.trimmed());
}
void statusError(int text) { SetStatusText(StatusColorError, DT(text), true); }
void statusOK(const QString &text, bool beep = true) { SetStatusText(StatusColorOK, text, beep); }

// Marks a stretch in which the page itself changes its controls; handlers that test m_updating
// return at once, so filling a form starts no search and writes no setting. The old value is put
// back rather than false, so guards nest: clearRecordForm's own guard inside Logout's leaves the
// flag true until Logout's block ends.
struct TUpdating
{
    explicit TUpdating(bool &flag) : f(flag), old(flag) { f = true; }
    ~TUpdating() { f = old; }
    bool &f;
    bool old;
};

// Tabs count from 0 inside and from 1 for the user: i = 0 with the caption "Film" gives the word
// of CT(611) followed by " 1: Film". FillTabLists and refillTabAndDiscLists both use it, so a
// language change yields the same entries as a fresh fill.
QString tabEntry(int i, const QString &caption)
{
    return CT(611) + QLatin1Char(' ') + QString::number(i + 1) + QStringLiteral(": ") + caption;
}

} // namespace

// ---- result list model -----------------------------------------------------------------------

QVariant TLogsModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || index.row() >= m_rows.size())
        return {};
    const QStringList &row = m_rows.at(index.row());
    // A row may have fewer texts than the header has columns; the missing cells show empty.
    return index.column() < row.size() ? row.at(index.column()) : QString();
}

// The rows are exchanged between begin and end of a reset, as the views must not ask for cells
// while the count changes. An empty list clears the view, which ShowLogsList uses before it asks
// the server.
void TLogsModel::SetRows(QList<QStringList> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// The count is the one taken at the last Reload, not the present size of SearchResults: the page
// replaces that list first and tells the model afterwards, and a view must not see its row count
// change outside a reset. A valid parent has no children, which makes the tree view a flat list.
int TMoviesModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }
int TMoviesModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : MovieColumnCount; }

QVariant TMoviesModel::data(const QModelIndex &index, int role) const
{
    // Checked against the list itself, not m_rows: between a new SearchResults and its Reload the
    // view may still ask for a row that the shorter list no longer has.
    if (!index.isValid() || index.row() >= m_db.SearchResults.size())
        return {};
    const TMovieData &m = m_db.SearchResults.at(index.row());
    if (role == Qt::DisplayRole)
        return MovieCellText(m, index.column());
    if (role == Qt::DecorationRole && index.column() == 2)
        return m.m_chapnaming ? NamesIcon : NoNamesIcon;
    // The notes column is narrow, so the whole text comes as its tool tip; a record without notes
    // shows none.
    if (role == Qt::ToolTipRole && index.column() == 9 && !m.m_notes.isEmpty())
        return m.m_notes;
    return {};
}

QVariant TMoviesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return MovieColumnCaption(section);
    return {};
}

// To be called after each exchange of SearchResults, with m_updating set and m_selected put to -1,
// as its callers do: a reset makes the view forget its current row, and the page's own mark has to
// go with it.
void TMoviesModel::Reload()
{
    beginResetModel();
    m_rows = int(m_db.SearchResults.size());
    endResetModel();
}

// For values changed inside existing rows, such as a raised download count. Unlike Reload it keeps
// the current row and the scroll position. An empty list has no valid first and last index to
// report, hence the test.
void TMoviesModel::Repaint()
{
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, MovieColumnCount - 1));
}

// ---- the page ----------------------------------------------------------------------------------

TChapterDB::TChapterDB(TFrm_mrv &window)
    : m_window(window), m_worker(std::make_unique<TChapterDBWorker>()), m_chapters(std::make_unique<TMkChapters>())
{
    // The order matters: buildBusyRow places its row beside PgC_DataBase, and setHandlers connects
    // check boxes and buttons, all of which build sets or makes first.
    build();
    buildBusyRow();
    setHandlers();
    connect(m_worker.get(), &TChapterDBWorker::BusyChanged, this, &TChapterDB::showBusy);
    // Most captions are bound to their text numbers and follow the language by themselves. Header
    // labels and entries put together from a text and data are plain strings, so they are made
    // again here.
    OnLanguageChange(this, [this] {
        setChapterColumns();
        refillTabAndDiscLists();
        // A button's new caption takes its mnemonic as the shortcut: Escape is set again.
        m_busyCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    });
}

TChapterDB::~TChapterDB()
{
    // Requests that have not started are dropped first, so that nothing is left to start while the
    // page goes away.
    m_waiting.clear();
    // Ends the database thread (a statement under way is aborted) before the page goes.
    disconnect(m_worker.get(), nullptr, this, nullptr);
    // Ended here by hand, while the controls and members that the answers write to still exist.
    m_worker.reset();
    // The worker's signal is disconnected by now, so showBusy will not take back the busy cursor.
    // Override cursors are a stack of the whole application: one left behind would stay over the
    // other windows.
    if (m_busyCursor)
        QGuiApplication::restoreOverrideCursor();
}

void TChapterDB::setChapterColumns()
{
    m_chaps->setHorizontalHeaderLabels({CT(23), CT(24), CT(909), CT(412), CT(76)});
}

// Entries are renamed in place with their signals blocked, so the choice stays and no search
// starts. A list is touched only when its count fits the layout expected for the present task; one
// filled for another state is left alone until FillTabLists makes it new.
void TChapterDB::refillTabAndDiscLists()
{
    auto setItem = [](QComboBox *c, int i, const QString &text) {
        if (c && i >= 0 && i < c->count()) {
            const QSignalBlocker block(c);
            c->setItemText(i, text);
        }
    };
    // The lists' own first and last items are bound to their texts; the entries of data between
    // them are made of texts and data.
    const QStringList discs = DiscListEntries();
    for (int i = 0; i < discs.size(); ++i) {
        // The search list begins with an entry that sets no disc filter, so disc i stands at i + 1
        // and the count is one higher; the info list has the discs alone, at their own positions.
        if (CBE_DB_Main_TopSearch_Disc->count() == discs.size() + 1)
            setItem(CBE_DB_Main_TopSearch_Disc, i + 1, discs[i]);
        if (CBE_DB_Main_TopInfo_Disc->count() == discs.size())
            setItem(CBE_DB_Main_TopInfo_Disc, i, discs[i]);
    }
    // The tab lists: "Tab n: caption" between the page's own first and last items.
    IMatroska *mk = Features().Matroska;
    // Without the editor the count is 0 and the loops below do nothing, so the null pointers are
    // not followed.
    IMT_Tags *tags = Features().MT_Tags;
    const int mkCount = mk ? mk->EditorTabCount() : 0;
    const bool edit = m_dbTask == dbtEdit;
    if (CoB_DB_Main_Chaps_LoadTabs->count() == mkCount)
        for (int i = 0; i < mkCount; ++i)
            setItem(CoB_DB_Main_Chaps_LoadTabs, i, tabEntry(i, mk->EditorTabCaption(i)));
    if (CoB_DB_Main_TopInfo_ChapsTabs->count() == mkCount + (edit ? 1 : 0)) {
        for (int i = 0; i < mkCount; ++i)
            setItem(CoB_DB_Main_TopInfo_ChapsTabs, i + (edit ? 1 : 0), tabEntry(i, mk->EditorTabCaption(i)));
    }
    const int tagCount = tags ? tags->EditorTabCount() : 0;
    // An edit's tag list has an entry before the tabs (keep the tags) and one after them (delete
    // them), an upload's only the one before. Three tags tabs therefore make 5 entries in an edit
    // and 4 in an upload; the tabs start at 1 in both.
    if (CoB_DB_Main_TopInfo_TagsTabs->count() == tagCount + (edit ? 2 : 1))
        for (int i = 0; i < tagCount; ++i)
            setItem(CoB_DB_Main_TopInfo_TagsTabs, i + 1, tabEntry(i, tags->EditorTabCaption(i)));
}

// ---- the database thread ------------------------------------------------------------------------

void TChapterDB::buildBusyRow()
{
    m_busyRow = new QWidget;
    m_busyRow->setObjectName(QStringLiteral("DB_BusyRow"));
    auto *row = new QHBoxLayout(m_busyRow);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel;
    SetLanguageText(label, TLanguageTextSlot::Caption, QStringLiteral("Waiting for the chapter database server"));
    m_busyBar = new QProgressBar;
    // A range from 0 to 0 makes Qt show a bar that moves without a percentage, as nobody knows how
    // long the server takes.
    m_busyBar->setRange(0, 0);
    m_busyBar->setTextVisible(false);
    m_busyCancel = new QPushButton(QIcon::fromTheme(QStringLiteral("process-stop")), QString());
    m_busyCancel->setObjectName(QStringLiteral("DB_BusyCancel"));
    SetLanguageText(m_busyCancel, TLanguageTextSlot::Caption, 'c', 28);
    SetLanguageText(m_busyCancel, TLanguageTextSlot::Hint, QStringLiteral("Stop waiting for the server; the request is dropped (Esc)"));
    // Set after the caption, since a button's new text replaces its shortcut by the text's
    // mnemonic. A hidden button takes no shortcuts, so Escape cancels only while the row is in
    // view and is free for others at other times.
    m_busyCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(m_busyCancel, &QPushButton::clicked, this, &TChapterDB::CancelRequest);
    row->addWidget(label);
    row->addWidget(m_busyBar, 1);
    row->addWidget(m_busyCancel);
    m_busyRow->setVisible(false);
    // Below the page's panels, so that it stays in view whichever panel shows.
    QWidget *page = PgC_DataBase->parentWidget();
    // Adding the row to the layout also gives it its parent. Without a box layout it is only given
    // the parent, so that it is still deleted with the page.
    if (auto *box = page ? qobject_cast<QBoxLayout *>(page->layout()) : nullptr)
        box->addWidget(m_busyRow);
    else
        m_busyRow->setParent(page);
}

void TChapterDB::showBusy(bool busy)
{
    // The state may be reported twice, by the worker and by a wait for the password. The cursor is
    // pushed and popped only on a real change, so that each push has exactly one pop.
    if (busy != m_busyCursor) {
        if (busy)
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        else
            QGuiApplication::restoreOverrideCursor();
        m_busyCursor = busy;
    }
    if (!busy) {
        m_busyRow->setVisible(false);
        return;
    }
    // A quick answer shows no row: it would only flicker.
    QTimer::singleShot(300, m_busyRow, [this] {
        // Asked again when the 300 ms are over: a request that ended meanwhile leaves the row
        // hidden. If another one has begun since, the row shows for that one, perhaps sooner than
        // 300 ms after its own start.
        if (Busy())
            m_busyRow->setVisible(true);
    });
}

void TChapterDB::CancelRequest()
{
    // The user pressed Cancel and gets a word even when only a search or a load was dropped;
    // Logout passes false and speaks only of writes.
    cancelRequests(true);
}

void TChapterDB::cancelRequests(bool sayAlways)
{
    // Takes back everything not yet answered in one go: the queue, a confirmed upload, a wait for
    // the password and the worker's statement. What is told at the end is the kind of write among
    // them, if there was one, and whether its commit had been sent.
    if (!Busy())
        return;
    // A write that waited behind the request under way is dropped too, unsent.
    TDbWrite write = std::exchange(m_runningWrite, dwNone);
    // The exchange empties m_waiting before the loop reads the old queue. The kind of write
    // reported is that of the running request, else the first write found waiting.
    for (const TRequest &waiting : std::exchange(m_waiting, {}))
        if (write == dwNone)
            write = waiting.Write;
    // A confirmed upload whose check was under way goes no further.
    ++m_uploadRun;
    m_uploadPhase = upNone;
    // With m_secretWait at 0 a password that arrives later finds another number than its own in
    // runDb and starts nothing. That wait had been shown by runDb itself, not by the worker's
    // signal, so the busy state is taken back here too.
    if (std::exchange(m_secretWait, 0) != 0)
        showBusy(false);
    // Once its commit was sent, the server may have stored a write: the word says so, in a box
    // too, as the user has to look.
    const bool commitSent = m_worker->Cancel();
    // A log-out that drops only reads has nothing to tell, as nothing can have been stored.
    if (!sayAlways && write == dwNone)
        return;
    const QString word = CancelledRequestText(write, commitSent);
    if (commitSent && write != dwNone)
        ExternalToolError(QStringLiteral("mysql"), word);
    SetStatusText(StatusColorWarning, word);
}

void TChapterDB::runDb(const QString &key, TDbJob job, std::function<void(bool)> done, TDbWrite write)
{
    // One request runs at a time. While busy, the whole call is packed into a closure that calls
    // runDb again with the same arguments, so a queued request later goes through the same steps,
    // the password question included. key names requests of which only the newest matters; an
    // empty key keeps each of them.
    if (Busy()) {
        TRequest request{key,
                         [this, key, job = std::move(job), done = std::move(done), write] { runDb(key, job, done, write); },
                         write};
        // A newer request takes the place of the waiting one with the same key and keeps its turn
        // in the queue. Three letters typed while a search runs thus leave one waiting search, not
        // three. The request already running is not touched.
        for (TRequest &waiting : m_waiting)
            if (!key.isEmpty() && waiting.Key == key) {
                waiting = std::move(request);
                return;
            }
        m_waiting << std::move(request);
        return;
    }
    // The server's password may have to come from the secret service first, which is waited for
    // like the server: the busy row shows, Cancel drops the request.
    const int wait = ++m_secretRequests;
    // The number belongs to this one wait. The answer goes on only while m_secretWait still holds
    // it; a cancel puts 0 there and a later request a higher number, so an old answer cannot start
    // a job.
    m_secretWait = wait;
    // Set before the server is even asked, so that a cancel during the wait for the password can
    // already say which write was dropped.
    m_runningWrite = write;
    AskChapterDBServerPassword(this, [this, wait, write, job = std::move(job), done = std::move(done)]() mutable {
        if (m_secretWait != wait)
            return; // cancelled
        m_secretWait = 0;
        startDb(std::move(job), std::move(done), write);
    });
    // The answer may come inside the call above. Then m_secretWait is 0 by now, the job has
    // started, and the worker's own signal handles the busy row.
    if (m_secretWait == wait)
        showBusy(true);
}

void TChapterDB::startDb(TDbJob job, std::function<void(bool ok)> done, TDbWrite write)
{
    // Server data and folder are read here, on the page's thread, and travel into the job as
    // copies; the database thread does not read the settings while the user may change them.
    const TChapterDBServer server = ChapterDBServer();
    const QString folder = DataFolderMySQL;
    m_runningWrite = write;
    m_worker->Run(
        m_db,
        [server, folder, job = std::move(job)](TChapterDataBase &db) {
            // The job runs only on a connection that stands. If connecting fails, the whole
            // request counts as failed and done gets false with the connection's error, so jobs
            // need no check of their own.
            return db.ConnectDataBase(dbhBuiltInServer, folder, server) && job(db);
        },
        [this, done = std::move(done)](const TChapterDBWorker::TOutcome &o) {
            // Jobs change the user; the filters and the list are the page's own (a search hands
            // its list to the page that asked for it, other jobs name records by id).
            const TChapterDBState &s = o.State;
            m_db.UserID = s.UserID;
            m_db.UserName = s.UserName;
            m_db.UserPass = s.UserPass;
            m_db.UserLevel = s.UserLevel;
            m_db.UserEmail = s.UserEmail;
            m_db.UserUploads = s.UserUploads;
            // Cleared before done runs, not after it: done may start another request, whose kind
            // of write runDb enters here and which must not be wiped out. The error fields below
            // are set first for the same reason, as the callbacks read them from m_db.
            m_runningWrite = dwNone;
            m_db.ErrorKind = o.ErrorKind;
            m_db.ErrorText = o.ErrorText;
            m_db.Loss = o.Loss;
            if (done)
                done(o.Ok);
            // After the job's own word, which would hide it.
            SayPasswordsNotKeptAtFirstUse();
            // Last, so that a follow-up started by done goes before the queue: sendRecord after
            // the upload check, for example, runs before a search that was already waiting.
            startNextRequest();
        });
}

void TChapterDB::startNextRequest()
{
    // When done has started a request of its own the queue stays as it is; the end of that request
    // comes back here.
    if (Busy() || m_waiting.isEmpty())
        return;
    // Taken out of the queue as a copy before it starts, because Start calls runDb, which may
    // change the queue while the closure is still running.
    const TRequest next = m_waiting.takeFirst();
    next.Start();
}

void TChapterDB::build()
{
    // Makes the controls inside the panels the main window provides. Each is registered under a
    // fixed name, and those names tie it to its handlers: a button "BiB_DB_Login" is served by
    // "BiB_DB_LoginClick" in setHandlers, so a name changed here has to change there and in the
    // binding table at the end as well.
    TComponentRegistry &r = m_window.Components();
    const TDatabasePageControls &p = m_window.Pages().Database;
    PgC_DataBase = p.PgC_DataBase;
    TaS_DB_Login = p.TaS_DB_Login;
    TaS_DB_Account = p.TaS_DB_Account;
    TaS_DB_Main = p.TaS_DB_Main;
    TaS_DB_Logs = p.TaS_DB_Logs;
    PgC_DB_Main_Top = p.PgC_DB_Main_Top;
    TaS_DB_Main_TopSearch = p.TaS_DB_Main_TopSearch;
    TaS_DB_Main_TopInfo = p.TaS_DB_Main_TopInfo;
    using K = TComponentKind;
    auto reg = [&r](auto *w, const char *name, K kind) {
        r.Register(w, QString::fromLatin1(name), kind);
        return w;
    };
    // The placeholder is more than a hint: SaveAccount takes it as the field's name when a text is
    // too long, so a field checked there needs one.
    auto edit = [&](const char *name, const TLangText &placeholder) {
        auto *e = reg(WithLanguageText(new QLineEdit, TLanguageTextSlot::Placeholder, placeholder), name, K::LabelledEdit);
        e->setClearButtonEnabled(true);
        return e;
    };
    auto button = [&](const char *name, const TLangText &caption, const char *icon) {
        auto *b = reg(WithLanguageText(new QPushButton, TLanguageTextSlot::Caption, caption), name, K::BitButton);
        if (icon)
            b->setIcon(ThemeIcon(QString::fromLatin1(icon)));
        return b;
    };
    auto check = [&](const char *name, const TLangText &caption) {
        return reg(WithLanguageText(new QCheckBox, TLanguageTextSlot::Caption, caption), name, K::CheckBox);
    };
    auto label = [&](const char *name, const TLangText &caption) {
        return reg(WithLanguageText(new QLabel, TLanguageTextSlot::Caption, caption), name, K::Label);
    };
    auto combo = [&](const char *name, bool ext) {
        auto *c = reg(new QComboBox, name, ext ? K::ExtComboBox : K::ComboBox);
        // The boxes ask for eight characters of width whatever they hold; sized to their contents,
        // one long tab caption or user name would push the panel apart.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(8);
        return c;
    };
    // Language, disc and frame rate of a movie, one row: the search asks for them, the info shows them.
    // names: the language label, its combo, the disc label, its combo, the frame rate combo.
    auto movieKind = [&](QGridLayout *g, int row, const std::array<const char *, 5> &names, QLabel *&language,
                         QComboBox *&langIETF, QComboBox *&disc, QComboBox *&fps) {
        // The label acts as a button, its mouse-up adding, changing or removing languages
        // (editLanguageList), and the hand cursor is the sign of it. The controls go back through
        // the reference parameters, as the same row is made once for the search and once for the
        // info panel.
        language = label(names[0], TLangText::Component(128));
        language->setCursor(Qt::PointingHandCursor);
        langIETF = combo(names[1], true);
        disc = combo(names[3], true);
        fps = combo(names[4], false);
        // Rates outside the list may be typed. NoInsert keeps a typed text from becoming an entry
        // when Enter is pressed, so half-typed or wrong rates do not collect in the list.
        fps->setEditable(true);
        fps->setInsertPolicy(QComboBox::NoInsert);
        g->addWidget(language, row, 0);
        g->addWidget(langIETF, row, 1);
        g->addWidget(label(names[2], TLangText::Component(601)), row, 2);
        g->addWidget(disc, row, 3);
        g->addWidget(new QLabel(QStringLiteral("FPS")), row, 4);
        g->addWidget(fps, row, 5);
    };
    // Both panels line up their six columns: label, wide field, label, field, label, field.
    auto panelGrid = [](QWidget *panel) {
        auto *g = new QGridLayout(panel);
        g->setContentsMargins(4, 4, 4, 4);
        g->setColumnStretch(1, 2);
        g->setColumnStretch(3, 1);
        g->setColumnStretch(5, 1);
        return g;
    };

    // ---- log-in ----
    {
        auto *outer = new QVBoxLayout(TaS_DB_Login);
        auto *box = new QWidget;
        auto *form = new QFormLayout(box);
        LaE_DB_Login_UserName = edit("LaE_DB_Login_UserName", TLangText::Component(586));
        LaE_DB_Login_UserPass = edit("LaE_DB_Login_UserPass", TLangText::Component(587));
        LaE_DB_Login_UserPass->setEchoMode(QLineEdit::Password);
        form->addRow(CT(586), LaE_DB_Login_UserName);
        form->addRow(CT(587), LaE_DB_Login_UserPass);
        ChB_DB_Login_Remember = check("ChB_DB_Login_Remember", TLangText::Component(588));
        ChB_DB_Login_AutoLogin = check("ChB_DB_Login_AutoLogin", TLangText::Component(589));
        // Boxes and button start disabled because both fields are empty; LoginFieldsChange and
        // rememberedPasswordCame enable them once name and password are there.
        ChB_DB_Login_Remember->setEnabled(false);
        ChB_DB_Login_AutoLogin->setEnabled(false);
        form->addRow(QString(), ChB_DB_Login_Remember);
        form->addRow(QString(), ChB_DB_Login_AutoLogin);
        BiB_DB_Login = button("BiB_DB_Login", TLangText::Component(591), "network-connect");
        BiB_DB_Login->setEnabled(false);
        BiB_DB_Login->setDefault(true);
        BiB_DB_Login_NewAccount = button("BiB_DB_Login_NewAccount", TLangText::Component(592), "contact-new");
        auto *row = new QHBoxLayout;
        row->addWidget(BiB_DB_Login);
        row->addWidget(BiB_DB_Login_NewAccount);
        form->addRow(QString(), row);
        box->setMaximumWidth(520);
        outer->addStretch(1);
        outer->addWidget(box, 0, Qt::AlignHCenter);
        outer->addStretch(2);
        // Enter in the password field presses the button. With the name still empty the button is
        // disabled, and click() on a disabled button does nothing.
        connect(LaE_DB_Login_UserPass, &QLineEdit::returnPressed, BiB_DB_Login, &QPushButton::click);
    }
    // ---- account ----
    {
        auto *outer = new QVBoxLayout(TaS_DB_Account);
        auto *box = new QWidget;
        auto *form = new QFormLayout(box);
        LaE_DB_Acc_Name = edit("LaE_DB_Acc_Name", TLangText::Component(586));
        LaE_DB_Acc_Email = edit("LaE_DB_Acc_Email", TLangText::Data(QStringLiteral("E-mail")));
        LaE_DB_Acc_Pass = edit("LaE_DB_Acc_Pass", TLangText::Component(587));
        LaE_DB_Acc_PassRepeat = edit("LaE_DB_Acc_PassRepeat", TLangText::Component(590));
        LaE_DB_Acc_Pass->setEchoMode(QLineEdit::Password);
        LaE_DB_Acc_PassRepeat->setEchoMode(QLineEdit::Password);
        form->addRow(CT(586), LaE_DB_Acc_Name);
        form->addRow(QStringLiteral("E-mail"), LaE_DB_Acc_Email);
        form->addRow(CT(587), LaE_DB_Acc_Pass);
        form->addRow(CT(590), LaE_DB_Acc_PassRepeat);
        BiB_DB_Acc_Edit = button("BiB_DB_Acc_Edit", TLangText::Component(584), "document-save");
        // Components text 415 is also the Backspace key's name: the buttons have their own.
        BiB_DB_Acc_Exit = button("BiB_DB_Acc_Exit", TLangText::Own(QStringLiteral("Back")), "go-previous");
        auto *row = new QHBoxLayout;
        row->addWidget(BiB_DB_Acc_Edit);
        row->addWidget(BiB_DB_Acc_Exit);
        form->addRow(QString(), row);
        box->setMaximumWidth(520);
        outer->addStretch(1);
        outer->addWidget(box, 0, Qt::AlignHCenter);
        outer->addStretch(2);
    }
    // ---- search panel ----
    {
        auto *g = panelGrid(TaS_DB_Main_TopSearch);
        label("Lbl_DB_Main_TopSearch", TLangText::Component(599));
        LaE_DB_Main_TopSearch_Title = edit("LaE_DB_Main_TopSearch_Title", TLangText::Component(598));
        ChB_DB_Main_TopSearch_Direct = check("ChB_DB_Main_TopSearch_Direct", TLangText::Component(888));
        ChB_DB_Main_TopSearch_WithNamesOnly = check("ChB_DB_Main_TopSearch_WithNamesOnly", TLangText::Component(600));
        auto *userLabel = label("Lbl_DB_Main_TopSearch_User", TLangText::Component(602));
        CoB_DB_Main_TopSearch_User = combo("CoB_DB_Main_TopSearch_User", false);
        BiB_DB_Main_TopSearch_UserAll = button("BiB_DB_Main_TopSearch_UserAll", TLangText(), "view-list-details");
        SetLanguageText(BiB_DB_Main_TopSearch_UserAll, TLanguageTextSlot::Caption, 'c', 595);
        SetHelpHint(BiB_DB_Main_TopSearch_UserAll, 127);
        auto *title = r.Find(QStringLiteral("Lbl_DB_Main_TopSearch"));
        g->addWidget(qobject_cast<QWidget *>(title), 0, 0);
        g->addWidget(LaE_DB_Main_TopSearch_Title, 0, 1, 1, 5);
        g->addWidget(ChB_DB_Main_TopSearch_Direct, 0, 6);
        movieKind(g, 1,
                  {"Lbl_DB_Main_TopSearch_Language", "CBE_DB_Main_TopSearch_LangIETF", "Lbl_DB_Main_TopSearch_Disc",
                   "CBE_DB_Main_TopSearch_Disc", "CoB_DB_Main_TopSearch_FPS"},
                  Lbl_DB_Main_TopSearch_Language, CBE_DB_Main_TopSearch_LangIETF, CBE_DB_Main_TopSearch_Disc,
                  CoB_DB_Main_TopSearch_FPS);
        g->addWidget(ChB_DB_Main_TopSearch_WithNamesOnly, 1, 6);
        g->addWidget(userLabel, 2, 0);
        auto *userRow = new QHBoxLayout;
        userRow->addWidget(CoB_DB_Main_TopSearch_User, 1);
        userRow->addWidget(BiB_DB_Main_TopSearch_UserAll);
        g->addLayout(userRow, 2, 1, 1, 3);
        g->setRowStretch(3, 1);
    }
    // ---- info panel ----
    {
        auto *g = panelGrid(TaS_DB_Main_TopInfo);
        QLabel *heading = label("Lbl_DB_Main_TopInfo", TLangText::Component(623));
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        LaE_DB_Main_TopInfo_Title = edit("LaE_DB_Main_TopInfo_Title", TLangText::Component(240));
        LaE_DB_Main_TopInfo_Episode = edit("LaE_DB_Main_TopInfo_Episode", TLangText::Component(604));
        LaE_DB_Main_TopInfo_Notes = edit("LaE_DB_Main_TopInfo_Notes", TLangText::Component(605));
        // The notes column holds 65,535 bytes: the field's own limit of 32,767 characters would cut
        // a record's notes on any edit, and a longer pasted text would be cut, not refused.
        LaE_DB_Main_TopInfo_Notes->setMaxLength(std::numeric_limits<int>::max());
        LaE_DB_Main_TopInfo_Duration = edit("LaE_DB_Main_TopInfo_Duration", TLangText::Component(35));
        auto *chapsLabel = label("Lbl_DB_Main_TopInfo_ChapsTabs", TLangText::Component(609));
        CoB_DB_Main_TopInfo_ChapsTabs = combo("CoB_DB_Main_TopInfo_ChapsTabs", false);
        auto *tagsLabel = label("Lbl_DB_Main_TopInfo_TagsTabs", TLangText::Component(621));
        CoB_DB_Main_TopInfo_TagsTabs = combo("CoB_DB_Main_TopInfo_TagsTabs", false);
        ChB_DB_Main_TopInfo_ChapNames = check("ChB_DB_Main_TopInfo_ChapNames", TLangText::Component(622));
        BiB_DB_Main_TopInfo_UpEdit = button("BiB_DB_Main_TopInfo_UpEdit", TLangText(), "go-up");
        SetLanguageText(BiB_DB_Main_TopInfo_UpEdit, TLanguageTextSlot::Caption, 'c', 620);
        BiB_DB_Main_TopInfo_Exit = button("BiB_DB_Main_TopInfo_Exit", TLangText(), "dialog-cancel");
        SetLanguageText(BiB_DB_Main_TopInfo_Exit, TLanguageTextSlot::Caption, 'c', 28);
        auto textLabel = [](int id) {
            auto *l = new QLabel;
            SetLanguageText(l, TLanguageTextSlot::Caption, 'c', id);
            return l;
        };
        g->addWidget(heading, 0, 0, 1, 6);
        g->addWidget(textLabel(240), 1, 0);
        g->addWidget(LaE_DB_Main_TopInfo_Title, 1, 1, 1, 3);
        g->addWidget(textLabel(604), 1, 4);
        g->addWidget(LaE_DB_Main_TopInfo_Episode, 1, 5);
        movieKind(g, 2,
                  {"Lbl_DB_Main_TopInfo_Language", "CBE_DB_Main_TopInfo_LangIETF", "Lbl_DB_Main_TopInfo_Disc",
                   "CBE_DB_Main_TopInfo_Disc", "CoB_DB_Main_TopInfo_FPS"},
                  Lbl_DB_Main_TopInfo_Language, CBE_DB_Main_TopInfo_LangIETF, CBE_DB_Main_TopInfo_Disc,
                  CoB_DB_Main_TopInfo_FPS);
        g->addWidget(textLabel(35), 3, 0);
        g->addWidget(LaE_DB_Main_TopInfo_Duration, 3, 1);
        g->addWidget(chapsLabel, 3, 2);
        g->addWidget(CoB_DB_Main_TopInfo_ChapsTabs, 3, 3);
        g->addWidget(tagsLabel, 3, 4);
        g->addWidget(CoB_DB_Main_TopInfo_TagsTabs, 3, 5);
        g->addWidget(textLabel(605), 4, 0);
        g->addWidget(LaE_DB_Main_TopInfo_Notes, 4, 1, 1, 3);
        g->addWidget(ChB_DB_Main_TopInfo_ChapNames, 4, 4, 1, 2);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(BiB_DB_Main_TopInfo_UpEdit);
        buttons->addWidget(BiB_DB_Main_TopInfo_Exit);
        g->addLayout(buttons, 5, 0, 1, 6);
    }
    // ---- results, edit search and chapters (below the top page control in the splitter) ----
    auto *split = m_window.Pages().Database.Spl_DB_Main;
    // The filters keep their height; the lists take what the window gives.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    PgC_DB_Main_Top->setMaximumHeight(200);
    QWidget *results = split->widget(1);
    {
        auto *v = new QVBoxLayout(results);
        v->setContentsMargins(0, 0, 0, 0);
        auto *inner = new QSplitter(Qt::Vertical);
        v->addWidget(inner);
        Pan_DB_Main_Movies = reg(new TPanel, "Pan_DB_Main_Movies", K::Panel);
        auto *mv = new QVBoxLayout(Pan_DB_Main_Movies);
        mv->setContentsMargins(0, 0, 0, 0);
        mv->addWidget(label("Lbl_DB_Main_Movies", TLangText::Component(603)));
        Pan_DB_MoviesEdit_Search = reg(new TPanel, "Pan_DB_MoviesEdit_Search", K::Panel);
        auto *es = new QHBoxLayout(Pan_DB_MoviesEdit_Search);
        es->setContentsMargins(0, 0, 0, 0);
        es->addWidget(label("Lbl_DB_MoviesEdit_Search", TLangText::Component(599)));
        ChB_DB_MoviesEdit_IDSearch = check("ChB_DB_MoviesEdit_IDSearch", TLangText::Component(628));
        // The three states stand for three ways to search: unchecked by title, checked and grey by
        // two kinds of id (IDSearchChange).
        ChB_DB_MoviesEdit_IDSearch->setTristate(true);
        LaE_DB_MoviesEdit_SearchTitle = edit("LaE_DB_MoviesEdit_SearchTitle", TLangText::Component(598));
        Lbl_DB_MoviesEdit_SearchUser = label("Lbl_DB_MoviesEdit_SearchUser", TLangText::Component(602));
        CoB_DB_MoviesEdit_SearchUser = combo("CoB_DB_MoviesEdit_SearchUser", false);
        BiB_DB_MoviesEdit_SearchAll = button("BiB_DB_MoviesEdit_SearchAll", TLangText(), "view-list-details");
        SetLanguageText(BiB_DB_MoviesEdit_SearchAll, TLanguageTextSlot::Caption, 'c', 595);
        SetLanguageText(BiB_DB_MoviesEdit_SearchAll, TLanguageTextSlot::Hint, 'h', 126);
        es->addWidget(ChB_DB_MoviesEdit_IDSearch);
        es->addWidget(LaE_DB_MoviesEdit_SearchTitle, 1);
        es->addWidget(Lbl_DB_MoviesEdit_SearchUser);
        es->addWidget(CoB_DB_MoviesEdit_SearchUser);
        es->addWidget(BiB_DB_MoviesEdit_SearchAll);
        Pan_DB_MoviesEdit_Search->hide();
        mv->addWidget(Pan_DB_MoviesEdit_Search);
        VST_DB_Main_Movies = reg(new QTreeView, "VST_DB_Main_Movies", K::VirtualStringTree);
        m_movies = new TMoviesModel(m_db, this);
        if (const TImageList *images = m_window.Controls().ImL_16) {
            m_movies->NamesIcon = images->Icon(46);
            m_movies->NoNamesIcon = QIcon();
        }
        VST_DB_Main_Movies->setModel(m_movies);
        VST_DB_Main_Movies->setRootIsDecorated(false);
        VST_DB_Main_Movies->setUniformRowHeights(true);
        VST_DB_Main_Movies->setAlternatingRowColors(true);
        VST_DB_Main_Movies->setSelectionBehavior(QAbstractItemView::SelectRows);
        VST_DB_Main_Movies->setEditTriggers(QAbstractItemView::NoEditTriggers);
        VST_DB_Main_Movies->header()->setSectionsMovable(false);
        VST_DB_Main_Movies->header()->setStretchLastSection(false);
        // One width for each column, in the order of the column numbers used by the model. More
        // numbers than MovieColumnCount would not compile; fewer would leave the last columns at
        // width 0. Column 1 takes the remaining room, so its 300 is only a start.
        const int widths[MovieColumnCount] = {80, 300, 28, 60, 130, 60, 60, 70, 110, 200, 50, 70, 0};
        for (int c = 0; c < MovieColumnCount; ++c)
            VST_DB_Main_Movies->setColumnWidth(c, widths[c]);
        VST_DB_Main_Movies->header()->setSectionResizeMode(1, QHeaderView::Stretch);
        VST_DB_Main_Movies->setColumnHidden(12, true);
        // The release is read from the header's viewport because the header's own click signal
        // tells neither the mouse button nor the modifier keys, and MoviesHeaderClick needs both
        // to choose the order.
        OnEvent(VST_DB_Main_Movies->header()->viewport(), QEvent::MouseButtonRelease, this, [this](QEvent *event) {
            if (!VST_DB_Main_Movies)
                return;
            auto *m = static_cast<QMouseEvent *>(event);
            // A release to the right of the last column gives -1 and is ignored.
            const int column = VST_DB_Main_Movies->header()->logicalIndexAt(m->position().toPoint());
            if (column >= 0)
                MoviesHeaderClick(column, m->button(), m->modifiers());
        });
        mv->addWidget(VST_DB_Main_Movies, 1);
        inner->addWidget(Pan_DB_Main_Movies);

        Pan_DB_Main_Chaps = reg(new TPanel, "Pan_DB_Main_Chaps", K::Panel);
        auto *ch = new QHBoxLayout(Pan_DB_Main_Chaps);
        ch->setContentsMargins(0, 0, 0, 0);
        auto *left = new QVBoxLayout;
        left->addWidget(label("Lbl_DB_Main_Chaps", TLangText::Component(18)));
        VST_DB_Main_Chaps = reg(new QTreeView, "VST_DB_Main_Chaps", K::VirtualStringTree);
        // Five columns, matching the five labels of setChapterColumns and the five items that
        // FillChapsTree and addAtoms put into each row; a new column has to be added in all of
        // them.
        m_chaps = new QStandardItemModel(0, 5, this);
        setChapterColumns();
        VST_DB_Main_Chaps->setModel(m_chaps);
        VST_DB_Main_Chaps->setEditTriggers(QAbstractItemView::NoEditTriggers);
        VST_DB_Main_Chaps->setUniformRowHeights(true);
        VST_DB_Main_Chaps->setColumnWidth(0, kChapsNumberWidth);
        VST_DB_Main_Chaps->setColumnWidth(1, 260);
        VST_DB_Main_Chaps->setColumnWidth(2, 130);
        VST_DB_Main_Chaps->setColumnWidth(3, 130);
        left->addWidget(VST_DB_Main_Chaps, 1);
        ch->addLayout(left, 1);

        Pan_DB_Main_Chaps_Load = reg(new TPanel, "Pan_DB_Main_Chaps_Load", K::Panel);
        auto *ld = new QVBoxLayout(Pan_DB_Main_Chaps_Load);
        ChB_DB_Main_Chaps_LoadDownToFolder = check("ChB_DB_Main_Chaps_LoadDownToFolder", TLangText::Component(893));
        BiB_DB_Main_Chaps_LoadDown = button("BiB_DB_Main_Chaps_LoadDown", TLangText::Component(607), "document-save");
        auto *tabsLabel = label("Lbl_DB_Main_Chaps_LoadTabs", TLangText::Component(609));
        CoB_DB_Main_Chaps_LoadTabs = combo("CoB_DB_Main_Chaps_LoadTabs", false);
        BiB_DB_Main_Chaps_LoadNames = button("BiB_DB_Main_Chaps_LoadNames", TLangText::Component(610), "format-text-bold");
        BiB_DB_Main_Chaps_LoadAppend = button("BiB_DB_Main_Chaps_LoadAppend", TLangText::Component(31), "list-add");
        BiB_DB_Main_Chaps_LoadTags = button("BiB_DB_Main_Chaps_LoadTags", TLangText::Component(608), "tag");
        BiB_DB_Main_Chaps_LoadDownOGG = button("BiB_DB_Main_Chaps_LoadDownOGG", TLangText::Component(13), "document-save");
        // The list's type is written out because the controls have different pointer types, from
        // which the compiler could not find a common one. The order here is the order on the
        // screen.
        for (QWidget *w : std::initializer_list<QWidget *>{ChB_DB_Main_Chaps_LoadDownToFolder, BiB_DB_Main_Chaps_LoadDown,
                                                           BiB_DB_Main_Chaps_LoadDownOGG, BiB_DB_Main_Chaps_LoadTags,
                                                           tabsLabel, CoB_DB_Main_Chaps_LoadTabs,
                                                           BiB_DB_Main_Chaps_LoadNames, BiB_DB_Main_Chaps_LoadAppend})
            ld->addWidget(w);
        ld->addStretch(1);
        Pan_DB_Main_Chaps_Load->setFixedWidth(240);
        ch->addWidget(Pan_DB_Main_Chaps_Load);
        inner->addWidget(Pan_DB_Main_Chaps);
        inner->setStretchFactor(0, 3);
        inner->setStretchFactor(1, 2);
    }
    // ---- logs ----
    {
        auto *v = new QVBoxLayout(TaS_DB_Logs);
        auto *row = new QHBoxLayout;
        row->addWidget(label("Lbl_DB_Logs", TLangText::Component(629)));
        row->addWidget(label("Lbl_DB_Logs_from", TLangText::Component(630)));
        DaE_DB_Logs_from = reg(new QDateEdit, "DaE_DB_Logs_from", K::DateEdit);
        DaE_DB_Logs_to = reg(new QDateEdit, "DaE_DB_Logs_to", K::DateEdit);
        for (QDateEdit *d : {DaE_DB_Logs_from, DaE_DB_Logs_to}) {
            d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
            d->setCalendarPopup(true);
            // A date field cannot be empty. Qt shows this text while the date is the minimum, so
            // the minimum date stands for "not chosen yet"; ShowLogsPage tests for it and puts in
            // real dates.
            d->setSpecialValueText(QStringLiteral(" "));
            d->setMinimumDate(QDate(2000, 1, 1));
            d->setDate(d->minimumDate());
        }
        row->addWidget(DaE_DB_Logs_from);
        row->addWidget(label("Lbl_DB_Logs_to", TLangText::Component(631)));
        row->addWidget(DaE_DB_Logs_to);
        BiB_DB_Logs_Show = button("BiB_DB_Logs_Show", TLangText::Component(632), "view-refresh");
        BiB_DB_Logs_Exit = button("BiB_DB_Logs_Exit", TLangText(), "go-previous");
        SetLanguageText(BiB_DB_Logs_Exit, TLanguageTextSlot::Caption, QStringLiteral("Back"));
        row->addWidget(BiB_DB_Logs_Show);
        row->addStretch(1);
        row->addWidget(BiB_DB_Logs_Exit);
        v->addLayout(row);
        LiV_DB_Logs = reg(new QTreeView, "LiV_DB_Logs", K::ListView);
        m_logs = new TLogsModel({CT(602), CT(633), CT(602) + QStringLiteral(" ID"), CT(206), CT(634), CT(635), CT(636)}, this);
        LiV_DB_Logs->setModel(m_logs);
        LiV_DB_Logs->setRootIsDecorated(false);
        LiV_DB_Logs->setUniformRowHeights(true);
        v->addWidget(LiV_DB_Logs, 1);
    }

    PgC_DataBase->setCurrentWidget(TaS_DB_Login);
    PgC_DB_Main_Top->setCurrentWidget(TaS_DB_Main_TopSearch);
    OnEvent(LaE_DB_Main_TopSearch_Title, QEvent::KeyPress, this, [this](QEvent *event) {
        auto *k = static_cast<QKeyEvent *>(event);
        SearchTitleKeyDown(k->key(), k->modifiers());
    });
    // Connected after setModel, since a view gets a new selection model with each model; a
    // connection made earlier would hang on the one that was replaced.
    connect(VST_DB_Main_Movies->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { MoviesFocusChanged(); });
    // Fresh lists until the settings load runs InitPage.
    fillDiscLists();

    // Group handlers: which controls they serve.
    TBindingTable &t = EventBindings();
    using E = TEventKind;
    // Both fields share one handler, which tells them apart by the sender. The table connects by
    // registered names, so it needs no pointers.
    t.Add(QStringLiteral("LaE_DB_Login_UserName_PassChange"), QStringLiteral("LaE_DB_Login_UserName"), E::Change);
    t.Add(QStringLiteral("LaE_DB_Login_UserName_PassChange"), QStringLiteral("LaE_DB_Login_UserPass"), E::Change);
    t.Add(QStringLiteral("ChB_DB_Login_Remember_AutoLoginChange"), QStringLiteral("ChB_DB_Login_Remember"), E::Change);
    t.Add(QStringLiteral("ChB_DB_Login_Remember_AutoLoginChange"), QStringLiteral("ChB_DB_Login_AutoLogin"), E::Change);
    for (const char *c : {"ChB_DB_Main_TopSearch_Direct", "Lbl_DB_Main_TopSearch_Language", "Lbl_DB_Main_TopInfo_Language",
                          "BiB_DB_Main_Chaps_LoadNames", "ChB_DB_Main_Chaps_LoadDownToFolder",
                          "BiB_DB_Main_Chaps_LoadDownOGG", "BiB_DB_Main_Chaps_LoadAppend", "BiB_DB_Main_TopInfo_Exit",
                          "BiB_DB_Main_TopInfo_UpEdit", "ChB_DB_Main_TopInfo_ChapNames",
                          "BiB_DB_Main_TopSearch_UserAll", "BiB_DB_MoviesEdit_SearchAll"}) {
        // Mouse and keyboard focus both count as entering, so that the help line also follows
        // someone who moves with Tab.
        t.Add(QStringLiteral("DataBase_CompsEnter"), QString::fromLatin1(c), E::MouseEnter);
        t.Add(QStringLiteral("DataBase_CompsEnter"), QString::fromLatin1(c), E::FocusEnter);
    }
    // These two have no window handler of their own.
    connect(CoB_DB_Main_TopInfo_TagsTabs, &QComboBox::currentIndexChanged, this, [] {});
    connect(ChB_DB_Main_TopInfo_ChapNames, &QCheckBox::toggled, this, [] {});
}

void TChapterDB::setHandlers()
{
    // The handler table belongs to the application and may outlive the page, so each entry holds a
    // guarded pointer and does nothing once the page is gone.
    auto set = [this](const char *name, std::function<void()> f) {
        QPointer<TChapterDB> self(this);
        EventHandlers().Set(QString::fromLatin1(name), [self, f](TEventArgs &) {
            if (self)
                f();
        });
    };
    set("BiB_DB_LoginClick", [this] { Login(); });
    set("BiB_DB_Login_NewAccountClick", [this] { StartNewAccount(); });
    // The handlers from here on need the event's own data, the sender or the mouse button, which
    // set() drops.
    QPointer<TChapterDB> self(this);
    EventHandlers().Set(QStringLiteral("LaE_DB_Login_UserName_PassChange"), [self](TEventArgs &a) {
        if (self)
            self->LoginFieldsChange(a.Sender);
    });
    EventHandlers().Set(QStringLiteral("ChB_DB_Login_Remember_AutoLoginChange"), [self](TEventArgs &a) {
        if (self)
            self->LoginOptionsChange(a.Sender);
    });
    auto mouseUp = [self](bool info) {
        return [self, info](TEventArgs &a) {
            if (!self)
                return;
            // A button that is neither right nor middle counts as left, which asks for a new
            // language.
            const Qt::MouseButton b = a.Button == mbRight ? Qt::RightButton : a.Button == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
            if (info)
                self->InfoLanguageMouseUp(b);
            else
                self->SearchLanguageMouseUp(b);
        };
    };
    EventHandlers().Set(QStringLiteral("Lbl_DB_Main_TopSearch_LanguageMouseUp"), mouseUp(false));
    EventHandlers().Set(QStringLiteral("Lbl_DB_Main_TopInfo_LanguageMouseUp"), mouseUp(true));
    set("BiB_DB_Acc_EditClick", [this] { SaveAccount(); });
    set("BiB_DB_Acc_ExitClick", [this] { ExitAccount(); });
    set("LaE_DB_Main_TopSearch_TitleChange", [this] { SearchTitleChange(); });
    set("ChB_DB_Main_TopSearch_DirectChange", [this] { SearchDirectChange(); });
    set("ChB_DB_Main_TopSearch_WithNamesOnlyChange", [this] { NamesOnlyChange(); });
    set("CBE_DB_Main_TopSearch_LangIETFChange", [this] { SearchLanguageChange(); });
    set("CBE_DB_Main_TopSearch_DiscChange", [this] { SearchDiscChange(); });
    set("CoB_DB_Main_TopSearch_FPSChange", [this] { SearchFPSChange(); });
    set("CoB_DB_Main_TopSearch_UserChange", [this] { SearchUserChange(); });
    set("BiB_DB_MoviesEdit_SearchAllClick", [this] { SearchAll(); });
    set("TaS_DB_MainResize", [] {});
    set("BiB_DB_Main_Chaps_LoadDownClick", [this] { DownloadChapters(); });
    set("CoB_DB_Main_Chaps_LoadTabsChange", [this] { TargetTabChange(); });
    set("BiB_DB_Main_Chaps_LoadNamesClick", [this] { TransferChapterNames(); });
    set("BiB_DB_Main_Chaps_LoadAppendClick", [this] { AppendChapters(); });
    set("BiB_DB_Main_Chaps_LoadTagsClick", [this] { DownloadTags(); });
    set("BiB_DB_Main_Chaps_LoadDownOGGClick", [this] { DownloadToOGG(); });
    set("ChB_DB_Main_Chaps_LoadDownToFolderChange", [this] { DownloadToFolderChange(); });
    set("CoB_DB_Main_TopInfo_ChapsTabsChange", [this] { InfoChapsTabChange(); });
    set("BiB_DB_Main_TopInfo_UpEditClick", [this] { CommitUploadEdit(); });
    set("BiB_DB_Main_TopInfo_ExitClick", [this] { CloseInfoPanel(true); });
    set("LaE_DB_MoviesEdit_SearchTitleChange", [this] { EditSearchTitleChange(); });
    set("CoB_DB_MoviesEdit_SearchUserChange", [this] { EditSearchUserChange(); });
    set("BiB_DB_Logs_ShowClick", [this] { ShowLogsList(); });
    set("BiB_DB_Logs_ExitClick", [this] { CloseLogsPage(); });
    // A three-state box: its toggle misses grey to checked (both count as checked).
    connect(ChB_DB_MoviesEdit_IDSearch, &QCheckBox::stateChanged, this, [this] { IDSearchChange(); });
    // The user-all button of the search panel has no handler of its own in the window's list.
    connect(BiB_DB_Main_TopSearch_UserAll, &QPushButton::clicked, this, [this] { SearchAll(); });
}

void TChapterDB::showPanel(QWidget *page)
{
    PgC_DataBase->setCurrentWidget(page);
}

// ---- showing, log-in and accounts -----------------------------------------------------------------

void TChapterDB::fillDiscLists()
{
    // Signals are blocked because clearing and filling changes the current entry, and each change
    // would start a search.
    for (QComboBox *c : {CBE_DB_Main_TopSearch_Disc, CBE_DB_Main_TopInfo_Disc}) {
        const QSignalBlocker block(c);
        c->clear();
        // This one entry shifts the search list against the info list: entry 3 there is disc
        // position 2, which is why SearchDiscChange takes 1 off.
        if (c == CBE_DB_Main_TopSearch_Disc)
            AddLanguageItems(c, {TLangText::Component(595)});
        c->addItems(DiscListEntries());
        c->setCurrentIndex(0);
    }
}

void TChapterDB::InitPage()
{
    // Runs when the settings are loaded, after build has already shown the page with fresh lists,
    // and brings the stored choices into boxes and filters.
    const TChapterDBPageSettings &s = ChapterDBPageSettings();
    m_db.MoviesWithChapNames = s.MoviesWithChapNames;
    {
        // Without the guard the tick would run NamesOnlyChange through to a search before anybody
        // has logged in. The column is set by hand as well, because a box that already has the
        // wanted state sends no change.
        TUpdating u(m_updating);
        ChB_DB_Main_TopSearch_WithNamesOnly->setChecked(s.MoviesWithChapNames);
        VST_DB_Main_Movies->setColumnHidden(2, s.MoviesWithChapNames);
    }
    ChB_DB_Main_TopSearch_Direct->setChecked(s.SearchDirect);
    fillDiscLists();
    TUpdating u(m_updating);
    ChB_DB_Main_Chaps_LoadDownToFolder->setChecked(s.DownloadToFolder);
}

void TChapterDB::ShowDataBasePage()
{
    TChapterDBPageSettings &s = ChapterDBPageSettings();
    if (ActiveEditor != mvDatabase)
        SetActiveEditor(mvDatabase);
    // The two boxes are filled from the settings at the first showing alone; from then on they
    // write to the settings themselves, and a second fill could change nothing.
    if (!m_firstShown) {
        m_firstShown = true;
        TUpdating u(m_updating);
        ChB_DB_Login_Remember->setChecked(s.RememberUserData);
        ChB_DB_Login_AutoLogin->setChecked(s.AutoLogin);
        ChB_DB_Login_AutoLogin->setEnabled(s.RememberUserData);
    }
    if (m_loggedIn) {
        // Tabs may have been opened, closed or renamed in the editors since the page was last in
        // view. The lists are filled under the guard, so an upload has to take its source chapters
        // again by the call below.
        FillTabLists();
        if (m_dbTask == dbtUp)
            InfoChapsTabChange();
    } else {
        if (s.RememberUserData) {
            m_userName = s.UserName;
            {
                TUpdating u(m_updating);
                LaE_DB_Login_UserName->setText(m_userName);
            }
            // The password comes when the secret service answers; the log-in panel shows meanwhile.
            auto loggingIn = std::make_shared<bool>(false);
            // The answer may come inside this call or much later. loggingIn is shared so that it
            // can be set in both cases, though only an answer during the call is read below. The
            // raised m_passwordAsks is this question's number, by which rememberedPasswordCame
            // sees whether it is still wanted.
            AskRememberedDBUserPassword(this, [this, loggingIn, asked = ++m_passwordAsks](const QString &password) {
                *loggingIn = rememberedPasswordCame(asked, password);
            });
            if (*loggingIn)
                return; // it came at once, and AutoLogin logs in
        }
        showPanel(TaS_DB_Login);
    }
    SetStatusText(StatusColorDefault, QString());
}

bool TChapterDB::rememberedPasswordCame(int asked, const QString &password)
{
    // Only into the page it was asked for: not after a log-in meanwhile, not over what the user
    // typed since (a change of the log-in fields asks anew).
    const TChapterDBPageSettings &s = ChapterDBPageSettings();
    // Returns true only when it started a log-in. A stale answer, or one that merely filled the
    // field, gives false, and ShowDataBasePage then shows the log-in panel.
    if (asked != m_passwordAsks || m_loggedIn || !s.RememberUserData)
        return false;
    m_password = password;
    {
        TUpdating u(m_updating);
        LaE_DB_Login_UserPass->setText(m_password);
    }
    const bool both = !m_userName.isEmpty() && !m_password.isEmpty();
    ChB_DB_Login_Remember->setEnabled(both);
    BiB_DB_Login->setEnabled(both);
    // Without AutoLogin, or with no password stored, the fields are left ready and the user
    // presses the button.
    if (!s.AutoLogin || !both)
        return false;
    FillTabLists();
    Login();
    return true;
}

void TChapterDB::LoginFieldsChange(QObject *sender)
{
    if (m_updating)
        return;
    ++m_passwordAsks; // a remembered password that comes later leaves the user's typing alone
    if (sender == LaE_DB_Login_UserName)
        m_userName = LaE_DB_Login_UserName->text();
    else if (sender == LaE_DB_Login_UserPass)
        m_password = LaE_DB_Login_UserPass->text();
    ChapterDBPageSettings().UserName = m_userName;
    const bool both = !m_userName.isEmpty() && !m_password.isEmpty();
    if (!both) {
        // Done without the m_updating guard on purpose: unticking Remember runs
        // LoginOptionsChange, which also clears the setting and has the stored password forgotten.
        ChB_DB_Login_Remember->setChecked(false);
        ChB_DB_Login_AutoLogin->setChecked(false);
    }
    ChB_DB_Login_Remember->setEnabled(both);
    BiB_DB_Login->setEnabled(both);
}

void TChapterDB::LoginOptionsChange(QObject *sender)
{
    if (m_updating)
        return;
    TChapterDBPageSettings &s = ChapterDBPageSettings();
    if (sender == ChB_DB_Login_Remember) {
        s.RememberUserData = ChB_DB_Login_Remember->isChecked();
        ChB_DB_Login_AutoLogin->setEnabled(s.RememberUserData);
        // The password goes only into the desktop's secret service; without one only the
        // user name is remembered, and the user is told so.
        if (s.RememberUserData)
            AskDBPasswordCanBeRemembered(this, [this](bool can) {
                // Asked of the settings again, because the user may have unticked the box before
                // the secret service answered; the warning would then speak of something no longer
                // wanted.
                if (!can && ChapterDBPageSettings().RememberUserData)
                    SetStatusText(StatusColorWarning,
                                  OwnText(QStringLiteral("No secret service runs: the password is not remembered, only the user name.")),
                                  true);
            });
        if (!s.RememberUserData) {
            // Logging in by itself needs a remembered pair, so it goes together with Remember. The
            // setting is written as well, since a box that was not ticked sends no change.
            ChB_DB_Login_AutoLogin->setChecked(false);
            s.AutoLogin = false;
            ForgetDBUserPassword();
        }
    } else if (sender == ChB_DB_Login_AutoLogin) {
        s.AutoLogin = ChB_DB_Login_AutoLogin->isChecked();
    }
}

void TChapterDB::rememberPassword(const QString &password)
{
    // 0 waiting, 1 the status line said that the service has not answered, 2 answered.
    auto late = std::make_shared<int>(0);
    RememberDBUserPassword(password, this, [late](const TSecretAnswer &a) {
        // The state goes to 2 whatever came before, which silences the timer below. saidNotYet is
        // true only if the timer had spoken first (1).
        const bool saidNotYet = std::exchange(*late, 2) == 1;
        switch (a.Outcome) {
        case TSecretOutcome::Done:
        case TSecretOutcome::NotFound:
            // A good answer in time needs no word. It is told only when the status line had
            // claimed that the service was silent, as that would otherwise stand as the last word.
            if (saidNotYet)
                SetStatusText(StatusColorOK, OwnText(QStringLiteral("The secret service has now stored the password.")));
            break;
        case TSecretOutcome::Refused:
            SetStatusText(StatusColorWarning,
                          OwnText(QStringLiteral("The secret service did not take the password: it is remembered for this run only.")),
                          true);
            break;
        case TSecretOutcome::NoService:
            // Ticking the box said it already when no service ran then.
            if (saidNotYet)
                SetStatusText(StatusColorWarning,
                              OwnText(QStringLiteral("No secret service answered: the password is remembered for this run only.")),
                              true);
            break;
        }
    });
    // When the answer came inside the call above, late is already 2 and no timer is needed.
    // Otherwise the timer speaks once if late is still 0 after the patience, and an answer in
    // between keeps it quiet.
    if (*late == 0)
        QTimer::singleShot(SecretServicePatience(), this, [late] {
            if (*late != 0)
                return;
            *late = 1;
            SetStatusText(StatusColorWarning,
                          OwnText(QStringLiteral("The secret service has not answered yet: the password is remembered for "
                                                 "this run only until it takes it.")),
                          true);
        });
}

void TChapterDB::setLoggedInControls(bool on)
{
    const TMainWindowControls &c = m_window.Controls();
    for (QAction *a : {c.Mit_mrv_DB_ChapUpload, c.Mit_mrv_DB_ChapEdit, c.Mit_mrv_DB_Acc, c.Mit_mrv_DB_LogOut})
        if (a)
            a->setEnabled(on);
    // Lower levels have more rights: up to 3 may read the logs, up to 2 may search by id and by
    // user (loggedIn), above 3 needs uploads of one's own to edit (StartEdit), and 255 is turned
    // away at the log-in.
    const bool logs = on && m_db.UserLevel <= 3;
    if (c.Mit_mrv_DB_Logs) {
        c.Mit_mrv_DB_Logs->setVisible(logs);
        c.Mit_mrv_DB_Logs->setEnabled(logs);
    }
}

void TChapterDB::Login()
{
    struct TUploaders
    {
        bool Loaded = false;
        QStringList Ids, Names;
    };
    auto uploaders = std::make_shared<TUploaders>();
    // The pair is copied at the click and used for the request and its answer alike, so typing in
    // the fields during the wait does not change who is logged in or what is remembered.
    const QString name = m_userName, password = m_password;
    runDb(
        QString(),
        [name, password, uploaders](TChapterDataBase &db) {
            if (!db.LoginUser(name, password))
                return false;
            // Reported as a success, since the server did answer; loggedIn recognises the refusal
            // by the level and words it differently from a wrong password.
            if (db.UserLevel == 255) {
                db.LogoutUser();
                return true;
            }
            // A missing uploader list does not undo the log-in: Loaded stays false and loggedIn
            // leaves the user boxes as they are. The rows are copied into plain lists here,
            // because the query can be read on the database thread only.
            if (db.LoadUploaders()) {
                uploaders->Loaded = true;
                for (; !db.Eof(); db.Next()) {
                    uploaders->Ids << db.FieldAsString(QStringLiteral("u_id"));
                    uploaders->Names << db.FieldAsString(QStringLiteral("u_name"));
                }
            }
            return true;
        },
        [this, name, password, uploaders](bool ok) {
            loggedIn(ok, name, password, uploaders->Loaded, uploaders->Ids, uploaders->Names);
        });
}

void TChapterDB::loggedIn(bool ok, const QString &name, const QString &password, bool uploadersLoaded,
                          const QStringList &ids, const QStringList &names)
{
    if (!ok) {
        m_loggedIn = false;
        // ok is false in two cases: with an error text the database failed, without one the server
        // answered and did not accept the pair.
        if (!m_db.ErrorText.isEmpty())
            showMysqlError();
        else
            ExternalToolError(QStringLiteral("db"), DT(162));
        return;
    }
    // Tested before anything is taken over, so a refused account leaves no name in the settings
    // and no password in the secret service.
    if (m_db.UserLevel == 255) {
        statusError(181);
        return;
    }
    // The pair that was sent is the one that logged in, whatever the fields hold now: the words,
    // the session and what is remembered are those. Only a password that logged in is remembered.
    m_userName = name;
    m_password = password;
    {
        TUpdating u(m_updating);
        LaE_DB_Login_UserName->setText(name);
        LaE_DB_Login_UserPass->setText(password);
    }
    ChapterDBPageSettings().UserName = name;
    if (ChapterDBPageSettings().RememberUserData)
        rememberPassword(password);
    if (uploadersLoaded) {
        // Blocked, because clearing and filling the boxes would otherwise start searches for users
        // who merely pass through the first entry.
        const QSignalBlocker b1(CoB_DB_Main_TopSearch_User);
        const QSignalBlocker b2(CoB_DB_MoviesEdit_SearchUser);
        CoB_DB_Main_TopSearch_User->clear();
        AddLanguageItems(CoB_DB_Main_TopSearch_User, {TLangText::Component(595)});
        CoB_DB_Main_TopSearch_User->addItems(names);
        // The empty id in front stands for the box's first entry, so that the box index is also
        // the index into the ids: with the ids 7 and 9 the list is "", 7, 9, and the third entry
        // gives 9, the first no filter.
        m_db.UploaderIDs = QStringList{QString()} + ids;
        CoB_DB_MoviesEdit_SearchUser->clear();
        AddLanguageItems(CoB_DB_MoviesEdit_SearchUser, {TLangText::Component(627)});
        m_db.EditSearchUserIDs = {m_db.UserID};
        // The user's own id already stands first under a text of its own, so it is skipped here
        // rather than listed twice. Names and ids are appended in step, as EditSearchUserChange
        // reads the id by the box index.
        for (int i = 0; i < ids.size(); ++i)
            if (ids[i] != m_db.UserID) {
                CoB_DB_MoviesEdit_SearchUser->addItem(names[i]);
                m_db.EditSearchUserIDs << ids[i];
            }
        // The fixed last entry goes into both lists too, or the index of the box and that of
        // EditSearchUserIDs would differ by one.
        CoB_DB_MoviesEdit_SearchUser->addItem(QStringLiteral("Chapter Grabber"));
        m_db.EditSearchUserIDs << QStringLiteral("2");
        CoB_DB_Main_TopSearch_User->setCurrentIndex(0);
        CoB_DB_MoviesEdit_SearchUser->setCurrentIndex(0);
        // The boxes were set to their first entries with signals blocked, so the filters are set
        // by hand to match: no user for the search page, the user's own records for the edit list.
        m_db.SearchUser.clear();
        m_db.EditSearchUserID = m_db.UserID;
    }
    setLoggedInControls(true);
    PgC_DB_Main_Top->setCurrentWidget(TaS_DB_Main_TopSearch);
    showPanel(TaS_DB_Main);
    const bool idSearch = m_db.UserLevel <= 2;
    if (!idSearch) {
        // An id search of an earlier log-in would search every user's records.
        TUpdating u(m_updating);
        ChB_DB_MoviesEdit_IDSearch->setCheckState(Qt::Unchecked);
        m_db.IDSearchType = istNone;
    }
    ChB_DB_MoviesEdit_IDSearch->setVisible(idSearch);
    CoB_DB_MoviesEdit_SearchUser->setVisible(idSearch);
    Lbl_DB_MoviesEdit_SearchUser->setVisible(idSearch);
    m_loggedIn = true;
    FillTabLists();
    statusOK(name + DT(161), false);
}

void TChapterDB::Logout()
{
    // A request under way is no longer wanted; a write among them says what became of it.
    cancelRequests(false);
    // Done while the list still exists, because leaving the form returns to the search page and
    // shows the marked record again.
    if (m_dbTask != dbtDown)
        CloseInfoPanel(true);
    m_accountTask = atNone;
    showPanel(TaS_DB_Login);
    setLoggedInControls(false);
    {
        // Clearing the title would run a direct search for the empty text; the guard prevents it.
        // The raised m_listGeneration makes an answer to an earlier search find its list gone.
        TUpdating u(m_updating);
        LaE_DB_Main_TopSearch_Title->clear();
        m_db.SearchTitle.clear();
        m_selected = -1;
        ++m_listGeneration;
        m_db.SearchResults.clear();
        m_movies->Reload();
        clearRecordForm();
    }
    // The connection closes on the database thread.
    m_waiting.clear();
    // A second cancel, as CloseInfoPanel above may have started loading the marked record after
    // the first one.
    m_worker->Cancel();
    m_runningWrite = dwNone;
    // The page's copy of the user is cleared at once and the one on the database thread by the job
    // below. The job goes straight to the worker, not through runDb: logging out has no need to
    // ask for the server's password or to connect first.
    m_db.LogoutUser();
    m_worker->Run(m_db, [](TChapterDataBase &db) {
        db.LogoutUser();
        return true;
    }, nullptr);
    m_loggedIn = false;
}

void TChapterDB::StartNewAccount()
{
    m_accountTask = atNew;
    // The name can be entered only here; StartEditAccount hides the field, as an account keeps its
    // name and EditUserAccount takes just e-mail and password.
    LaE_DB_Acc_Name->setVisible(true);
    BiB_DB_Acc_Edit->setText(CT(584));
    showPanel(TaS_DB_Account);
    LaE_DB_Acc_Name->setFocus();
}

void TChapterDB::StartEditAccount()
{
    if (!m_loggedIn)
        return;
    m_accountTask = atEdit;
    LaE_DB_Acc_Name->setVisible(false);
    LaE_DB_Acc_Email->setText(m_db.UserEmail);
    // Empty password fields mean "leave the password as it is" in SaveAccount, so nothing from an
    // earlier visit may stay in them.
    LaE_DB_Acc_Pass->clear();
    LaE_DB_Acc_PassRepeat->clear();
    BiB_DB_Acc_Edit->setText(CT(585));
    showPanel(TaS_DB_Account);
}

void TChapterDB::SaveAccount()
{
    const QString name = LaE_DB_Acc_Name->text().trimmed();
    const QString email = LaE_DB_Acc_Email->text().trimmed();
    // Unlike name and e-mail the password is not trimmed, because blanks at its ends belong to it.
    const QString pass = LaE_DB_Acc_Pass->text();
    const QString repeat = LaE_DB_Acc_PassRepeat->text();
    // What the users table cannot take is refused in words before anything is sent.
    const struct
    {
        QLineEdit *Edit;
        QString Text;
        int Limit;
    } limited[] = {{LaE_DB_Acc_Name, m_accountTask == atNew ? name : QString(), AccountNameLimit},
                   {LaE_DB_Acc_Email, email, AccountEmailLimit}};
    // Lengths are counted in whole characters: a QString holds an emoji as two units, but it
    // counts once here. For an existing account the name goes in as an empty text, so the hidden
    // field cannot stop the change.
    for (const auto &l : limited)
        if (l.Text.toUcs4().size() > l.Limit) {
            sayTooLong(l.Edit->placeholderText(), l.Limit, false);
            l.Edit->setFocus();
            return;
        }
    if (m_accountTask == atNew) {
        // The cursor goes to the first empty field without a message. A field of blanks counts as
        // empty, the password included.
        for (QLineEdit *e : {LaE_DB_Acc_Name, LaE_DB_Acc_Email, LaE_DB_Acc_Pass, LaE_DB_Acc_PassRepeat})
            if (e->text().trimmed().isEmpty()) {
                e->setFocus();
                return;
            }
        if (pass != repeat) {
            LaE_DB_Acc_PassRepeat->setFocus();
            statusError(163);
            return;
        }
        // Both a taken name and a failed query end the job with false. taken tells them apart, and
        // done looks at it first.
        auto taken = std::make_shared<bool>(false);
        runDb(
            QString(),
            [name, pass, email, taken](TChapterDataBase &db) {
                if (db.UserNameExists(name)) {
                    *taken = true;
                    return false;
                }
                // "Not found" is also what a failed query may look like. With an error text
                // present no account is made, and the error is reported instead.
                return db.ErrorText.isEmpty() && db.CreateUserAccount(name, pass, email);
            },
            [this, name, pass, taken](bool ok) {
                if (*taken) {
                    ExternalToolError(QStringLiteral("db"), DT(164));
                    return;
                }
                if (ok) {
                    statusOK(DT(165));
                    {
                        // The guard keeps LoginFieldsChange from running, so what it would do, the
                        // two members and the enabled controls, is done by hand below.
                        TUpdating u(m_updating);
                        LaE_DB_Login_UserName->setText(name);
                        LaE_DB_Login_UserPass->setText(pass);
                    }
                    m_userName = name;
                    m_password = pass;
                    ChB_DB_Login_Remember->setEnabled(true);
                    BiB_DB_Login->setEnabled(true);
                    m_accountTask = atNone;
                    showPanel(TaS_DB_Login);
                } else if (!m_db.ErrorText.isEmpty()) {
                    // Two clients racing for one name: the server's unique key refuses the second.
                    if (m_db.ErrorText.contains(QLatin1String("Duplicate entry"), Qt::CaseInsensitive))
                        ExternalToolError(QStringLiteral("db"), DT(164));
                    else
                        ExternalToolError(QStringLiteral("mysql"), DatabaseFailureMessage(m_db.ErrorText, m_db.Loss, dwAccount));
                }
            },
            dwAccount);
    } else if (m_accountTask == atEdit) {
        // An emptied e-mail field counts as no change: the address can be replaced here but not
        // removed.
        const bool emailChanged = !email.isEmpty() && email != m_db.UserEmail;
        // A new password whose repetition differs is said, and nothing of the change is made:
        // the user meant the two together. So is a repetition typed without the password.
        if (pass != repeat) {
            LaE_DB_Acc_PassRepeat->setFocus();
            statusError(163);
            return;
        }
        const bool passChanged = !pass.isEmpty();
        // Nothing differs from what is stored, so nothing is sent and the page stays as it is.
        if (!emailChanged && !passChanged)
            return;
        const QString newPass = passChanged ? pass : QString();
        // Only what changed is written: a new password alone leaves the e-mail to the server.
        const QString newEmail = emailChanged ? email : QString();
        runDb(
            QString(), [newEmail, newPass](TChapterDataBase &db) { return db.EditUserAccount(newEmail, newPass); },
            [this, newPass](bool ok) {
                if (ok) {
                    statusOK(DT(166));
                    if (!newPass.isEmpty()) {
                        // The log-in fields hold the pair that logs in.
                        m_password = newPass;
                        TUpdating u(m_updating);
                        LaE_DB_Login_UserPass->setText(newPass);
                        if (ChapterDBPageSettings().RememberUserData)
                            rememberPassword(newPass);
                    }
                    BiB_DB_Acc_Exit->setFocus();
                } else if (!m_db.ErrorText.isEmpty()) {
                    ExternalToolError(QStringLiteral("mysql"), DatabaseFailureMessage(m_db.ErrorText, m_db.Loss, dwAccount));
                }
            },
            dwAccount);
    }
}

void TChapterDB::ExitAccount()
{
    // The task is read before it is reset: an edit was opened from the main page and goes back
    // there, a new account from the log-in.
    showPanel(m_accountTask == atEdit ? TaS_DB_Main : TaS_DB_Login);
    m_accountTask = atNone;
}

// ---- search ---------------------------------------------------------------------------------

void TChapterDB::Search(bool ownRecords, bool showAll, TOrderByOption order)
{
    // One search waits at most: typing on replaces it.
    auto results = std::make_shared<QList<TMovieData>>();
    // The number of the list this search is for. Logout and StartEdit raise m_listGeneration, so
    // an answer that comes after them is dropped instead of filling the wrong list.
    const int list = m_listGeneration;
    runDb(
        QStringLiteral("search"),
        [ownRecords, showAll, order, results](TChapterDataBase &db) {
            // The id search is the edit page's box: the search page, which has none, searches titles.
            if (!ownRecords)
                db.IDSearchType = istNone;
            const bool ok = db.SearchMovies(ownRecords, showAll, order);
            *results = db.SearchResults;
            return ok;
        },
        [this, results, list, ownRecords](bool ok) {
            // Only into the list it was asked for: the edit list takes the user's own records
            // only, the search page none of the edit page's.
            if (list != m_listGeneration || ownRecords != (m_dbTask == dbtEdit))
                return;
            {
                // The guard covers the model's reset, in which the view loses its current row:
                // without it MoviesFocusChanged could clear the record form before markShownRecord
                // has looked for the record in the new list.
                TUpdating u(m_updating);
                m_selected = -1;
                m_db.SearchResults = std::move(*results);
                m_movies->Reload();
            }
            // After the reload, because it marks a row of the new list.
            markShownRecord();
            if (!ok && !m_db.ErrorText.isEmpty())
                showMysqlError();
        });
}

void TChapterDB::SearchTitleChange()
{
    if (m_updating)
        return;
    m_db.SearchTitle = LaE_DB_Main_TopSearch_Title->text();
    // With direct search each change of the text asks the server, and the "search" key in runDb
    // drops all but the newest waiting one. Otherwise the text is only kept, and
    // SearchTitleKeyDown starts the search on Enter.
    if (ChapterDBPageSettings().SearchDirect)
        searchDefault();
}

void TChapterDB::SearchTitleKeyDown(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (m_updating || ChapterDBPageSettings().SearchDirect)
        return;
    // The Enter key of the number pad carries the keypad modifier, so that one is masked out; with
    // Shift, Ctrl or Alt held nothing is searched.
    if ((qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) && (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier)
        searchDefault();
}

void TChapterDB::SearchDirectChange()
{
    if (m_updating)
        return;
    ChapterDBPageSettings().SearchDirect = ChB_DB_Main_TopSearch_Direct->isChecked();
}

void TChapterDB::NamesOnlyChange()
{
    // The column follows the box even while m_updating is set; only filter, setting and search are
    // left out then. With the filter on the column would repeat the same mark in row after row, so
    // it is hidden.
    const bool on = ChB_DB_Main_TopSearch_WithNamesOnly->isChecked();
    VST_DB_Main_Movies->setColumnHidden(2, on);
    if (m_updating)
        return;
    m_db.MoviesWithChapNames = on;
    ChapterDBPageSettings().MoviesWithChapNames = on;
    searchDefault();
}

void TChapterDB::SearchLanguageChange()
{
    if (m_updating)
        return;
    const int i = CBE_DB_Main_TopSearch_LangIETF->currentIndex();
    m_db.SearchLangIETF = i > 0 ? LanguageComboTag(CBE_DB_Main_TopSearch_LangIETF, i) : QString();
    searchDefault();
}

void TChapterDB::editLanguageList(QComboBox *combo, Qt::MouseButton button, bool hasAllEntry)
{
    // Entry 0 of the search list is not a language and must be neither removed nor edited, so the
    // languages start at 1 there and at 0 in the info list. The middle button removes the chosen
    // language unless it is a favourite, the right one edits it, the left one asks for a new one.
    const int first = hasAllEntry ? 1 : 0;
    const int sel = combo->currentIndex();
    if (button == Qt::MiddleButton) {
        if (sel < first)
            return;
        if (IsLanguageIETFFavorite(LanguageComboTag(combo, sel)))
            return;
        {
            const QSignalBlocker block(combo);
            combo->removeItem(sel);
            // The entry that moved into the gap becomes the current one, or the last one if the
            // end was removed: of four entries, taking away index 3 leaves three and selects 2.
            combo->setCurrentIndex(sel < combo->count() ? sel : combo->count() - 1);
        }
        return;
    }
    QString tag;
    if (button == Qt::RightButton && sel >= first)
        tag = LanguageComboTag(combo, sel);
    // A function set in AskLanguageTag goes first, then the owner of the language lists. With
    // neither the answer is empty, which counts like a cancelled question.
    const QString chosen = AskLanguageTag ? AskLanguageTag(tag)
                                          : (LanguageListsOwner ? LanguageListsOwner->EditLanguageTag(tag) : QString());
    if (chosen.isEmpty())
        return;
    const QSignalBlocker block(combo);
    AddLanguageToCombo(combo, chosen, true);
}

void TChapterDB::SearchLanguageMouseUp(Qt::MouseButton button)
{
    // editLanguageList blocks the box's signals, so the change has to be found by comparison. The
    // index alone is not enough: removing entry 2 of five leaves index 2 on another language, and
    // only the count, now four, shows it.
    const int before = CBE_DB_Main_TopSearch_LangIETF->currentIndex();
    const int count = CBE_DB_Main_TopSearch_LangIETF->count();
    editLanguageList(CBE_DB_Main_TopSearch_LangIETF, button, true);
    if (before != CBE_DB_Main_TopSearch_LangIETF->currentIndex() || count != CBE_DB_Main_TopSearch_LangIETF->count())
        SearchLanguageChange();
}

void TChapterDB::SearchDiscChange()
{
    if (m_updating)
        return;
    const int i = CBE_DB_Main_TopSearch_Disc->currentIndex();
    m_db.SearchDisc = i > 0 ? DiscCodeOfInfoPos(i - 1) : QString();
    searchDefault();
}

void TChapterDB::SearchFPSChange()
{
    if (m_updating)
        return;
    QComboBox *c = CoB_DB_Main_TopSearch_FPS;
    const QString text = c->currentText().trimmed();
    const int listed = c->findText(text);
    // The first entry means any rate and clears the filter. Another entry, or a typed text that is
    // recognised as a rate, becomes the filter. Anything else only colours the field and leaves
    // filter and list alone, so half-typed numbers start no search.
    if (listed == 0) {
        m_db.SearchFPS.clear();
    } else if (listed > 0 || DetectFPSFormat(text) != fpsUnknown) {
        m_db.SearchFPS = text;
    } else {
        QPalette pal = c->palette();
        pal.setColor(QPalette::Base, ToQColor(TimeErrorColor()));
        c->setPalette(pal);
        return;
    }
    c->setPalette(QPalette());
    searchDefault();
}

void TChapterDB::SearchUserChange()
{
    if (m_updating)
        return;
    // value() gives an empty id for an index outside the list, such as -1 with nothing chosen, and
    // an empty id means no user filter.
    m_db.SearchUser = m_db.UploaderIDs.value(CoB_DB_Main_TopSearch_User->currentIndex());
    searchDefault();
}

void TChapterDB::MoviesHeaderClick(int column, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // Sorting belongs to the search page: the call below passes false for own records, which would
    // fill the edit list with a search of the other kind.
    if (m_dbTask != dbtDown)
        return;
    TOrderByOption order;
    const bool plain = button == Qt::LeftButton && (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (HeaderClickOrder(column, plain, order))
        Search(false, false, order);
}

void TChapterDB::MoviesFocusChanged()
{
    if (m_updating)
        return;
    const QModelIndex current = VST_DB_Main_Movies->currentIndex();
    // With no current row the index is -1, for which ShowMovie empties the form and the chapter
    // view.
    m_selected = current.isValid() ? current.row() : -1;
    ShowMovie(m_selected);
}

void TChapterDB::clearChapters()
{
    // The tree is replaced by an empty one, not by a null pointer, since other methods ask
    // m_chapters for its count without a test. A count of 0 also tells shownChaptersReadable that
    // there is nothing to take.
    m_chapters = std::make_unique<TMkChapters>();
    m_chaps->removeRows(0, m_chaps->rowCount());
}

void TChapterDB::clearRecordForm()
{
    // The upload form's chapters are the source tab's, not a record's.
    if (m_dbTask != dbtUp)
        clearChapters();
    // An empty m_shown has an empty id, which is the page's sign for "no record shown";
    // selectedRecordShown and rowOfRecord rely on it.
    m_shown = TMovieData();
    m_shownForm = TUploadInput();
    m_shownTagsDamage.clear();
    // In an upload the fields hold what the user typed for a new record, and on the search page
    // they are out of sight; only the edit form belongs to the record that goes.
    if (m_dbTask != dbtEdit)
        return;
    TUpdating u(m_updating);
    for (QLineEdit *e : {LaE_DB_Main_TopInfo_Title, LaE_DB_Main_TopInfo_Episode, LaE_DB_Main_TopInfo_Notes,
                         LaE_DB_Main_TopInfo_Duration})
        e->clear();
}

// Row numbers change with each search while ids stay, so answers that come late find their row
// here. An empty id matches no row, and a record no longer listed gives -1, which callers take as
// nothing to update.
int TChapterDB::rowOfRecord(const QString &id) const
{
    if (!id.isEmpty())
        for (int i = 0; i < m_db.SearchResults.size(); ++i)
            if (m_db.SearchResults[i].m_id == id)
                return i;
    return -1;
}

void TChapterDB::markShownRecord()
{
    // Called after each new list to find the shown record again. If it is there, its row is marked
    // without loading it anew; if not, the form is emptied unless it holds unsaved changes of an
    // edit.
    const int row = rowOfRecord(m_shown.m_id);
    if (row < 0) {
        // Changes the user made in the edit form and has not saved stay, with the record they
        // belong to; else nothing stays of a record the list no longer shows.
        if (m_dbTask == dbtEdit && !m_shown.m_id.isEmpty() && formChanged()) {
            // Said once, not after each search: with direct typing in the edit search the same
            // warning would come with each letter. Finding the record in a list again resets it.
            if (!m_keptChangesSaid) {
                m_keptChangesSaid = true;
                SetStatusText(StatusColorWarning,
                              OwnText(QStringLiteral("The form keeps your unsaved changes of \"%1\": save them, or "
                                                     "choose another record to drop them."))
                                  .arg(RecordTitleText(m_shown)),
                              true);
            }
            return;
        }
        clearRecordForm();
        return;
    }
    m_keptChangesSaid = false;
    // The new list's row of it keeps what was loaded of it; the search page shows the record as
    // the new list has it (an edit keeps what its form was filled with, which it compares to).
    TMovieData &m = m_db.SearchResults[row];
    // Rows from a search come without chapters, and an empty text makes ShowMovie load them.
    // Handing over what was loaded saves that request. A record with damaged tags is left out, so
    // that choosing it again reads it again and repeats the message.
    if (m.m_chaps.isEmpty() && m_shownTagsDamage.isEmpty()) {
        m.m_chaps = m_shown.m_chaps;
        m.m_tags = m_shown.m_tags;
    }
    if (m_dbTask != dbtEdit) {
        const TMovieData loaded = m_shown;
        m_shown = m;
        m_shown.m_chaps = loaded.m_chaps;
        m_shown.m_tags = loaded.m_tags;
    }
    // Marking the row would run MoviesFocusChanged and show the record a second time, in an edit
    // over the user's changes. Under the guard only the mark moves, and m_selected is set by hand.
    TUpdating u(m_updating);
    m_selected = row;
    VST_DB_Main_Movies->setCurrentIndex(m_movies->index(row, 0));
}

bool TChapterDB::shownChaptersReadable()
{
    // A record whose chapters were refused is shown with an empty tree (showLoadedMovie), so a
    // count of 0 is the sign of it. The methods that take chapters ask this first and leave the
    // target as it was.
    if (m_chapters->Count() > 0)
        return true;
    SetStatusText(StatusColorError,
                  OwnText(QStringLiteral("The chapters of the record \"%1\" cannot be read: nothing was taken from it."))
                      .arg(RecordTitleText(m_shown)),
                  true);
    return false;
}

bool TChapterDB::selectedRecordShown()
{
    if (m_selected < 0 || m_selected >= m_db.SearchResults.size()) {
        SetStatusText(StatusColorWarning, OwnText(QStringLiteral("No record is marked in the list: choose one first.")), true);
        return false;
    }
    // The mark moves at once, the record follows when its data is loaded. Until then m_shown is
    // empty, and a download at that moment would take nothing or something else than the marked
    // row.
    if (!m_shown.m_id.isEmpty() && m_db.SearchResults[m_selected].m_id == m_shown.m_id)
        return true;
    SetStatusText(StatusColorWarning,
                  OwnText(QStringLiteral("The record marked in the list is not shown yet: wait until it is loaded.")), true);
    // A load that failed or was cancelled is asked again.
    if (!Busy())
        ShowMovie(m_selected);
    return false;
}

void TChapterDB::ShowMovie(int index)
{
    if (index < 0 || index >= m_db.SearchResults.size()) {
        clearRecordForm();
        return;
    }
    // Empty chapters mean "not loaded yet", as a search does not fill them. A row that has them is
    // shown at once without asking the server.
    if (m_db.SearchResults[index].m_chaps.isEmpty()) {
        // Nothing of the record shown before stays while this one loads.
        clearRecordForm();
        // The id is carried along instead of the index, which may point to another record by the
        // time the answer comes.
        const QString id = m_db.SearchResults[index].m_id;
        auto blobs = std::make_shared<TMovieBlobs>();
        // The "show" key leaves one waiting load at most: moving quickly down the list loads the
        // record under way and the last one marked, not those in between.
        runDb(
            QStringLiteral("show"), [id, blobs](TChapterDataBase &db) { return db.LoadMovieBlobs(id, *blobs); },
            [this, id, blobs](bool ok) {
                if (!ok) {
                    if (!m_db.ErrorText.isEmpty())
                        showMysqlError();
                    // Only while no other record came in meanwhile.
                    if (m_shown.m_id.isEmpty())
                        clearRecordForm();
                    return;
                }
                // Into the record's row wherever the list has it now; a damaged record is read
                // again when it is chosen again, and says so again.
                const int row = rowOfRecord(id);
                if (row < 0)
                    return;
                // Damaged data is not kept in the list. The row stays empty, so choosing the
                // record again asks the server again, while this showing gets the data passed
                // along directly.
                const bool damaged = !blobs->ChapsDamage.isEmpty() || !blobs->TagsDamage.isEmpty();
                if (!damaged) {
                    m_db.SearchResults[row].m_chaps = blobs->Chaps;
                    m_db.SearchResults[row].m_tags = blobs->Tags;
                }
                // Only while that record is still the chosen one, and never into the upload form,
                // whose chapters are its source tab's.
                if (m_selected == row && m_dbTask != dbtUp)
                    showLoadedMovie(row, blobs.get());
            });
        return;
    }
    showLoadedMovie(index);
}

void TChapterDB::showLoadedMovie(int index, const TMovieBlobs *loaded)
{
    // A copy, because the message at the end lets other events run, and a search answered then
    // replaces the list this row is in.
    TMovieData m = m_db.SearchResults[index];
    // Given only right after a load, and then used instead of the row, which holds nothing for a
    // damaged record.
    if (loaded) {
        m.m_chaps = loaded->Chaps;
        m.m_tags = loaded->Tags;
    }
    const QString chapsDamage = loaded ? loaded->ChapsDamage : QString();
    const QString tagsDamage = loaded ? loaded->TagsDamage : QString();
    // The record's details whatever its chapters are, so that a tab's chapters can take the place
    // of unreadable ones; set before a message, whose wait may bring new search results.
    auto showDetails = [&] {
        // The form is filled first and read back last: m_shownForm has to be what the fields show
        // for this record, as formChanged compares the fields with it later.
        if (m_dbTask == dbtEdit)
            fillLanguageInfo(m);
        m_shown = m;
        m_shownTagsDamage = tagsDamage;
        m_shownForm = formValues();
    };
    QStringList words;
    if (!chapsDamage.isEmpty())
        words << OwnText(QStringLiteral("The chapters of the record \"%1\" (ID %2) cannot be read: %3."))
                     .arg(RecordTitleText(m), m.m_id, chapsDamage);
    if (!tagsDamage.isEmpty())
        words << OwnText(QStringLiteral("The tags of the record \"%1\" (ID %2) cannot be read: %3."))
                     .arg(RecordTitleText(m), m.m_id, tagsDamage);
    if (!chapsDamage.isEmpty() && m_dbTask == dbtEdit)
        words << OwnText(QStringLiteral("An edit with chapters from a tab replaces them."));
    bool readable = chapsDamage.isEmpty();
    if (readable) {
        auto chapters = std::make_unique<TMkChapters>();
        QString error;
        // Read into a new tree that replaces the shown one only when it worked. A reader that
        // returns true but leaves an error text counts as failed too, so half-read chapters are
        // not offered for download.
        if (!LoadChaptersXmlText(*chapters, m.m_chaps, error, false, MatroskaChapterOptions()) || !error.isEmpty()) {
            readable = false;
            words.prepend(unreadableChaptersText(m, error));
        } else {
            m_chapters = std::move(chapters);
        }
    }
    if (readable)
        FillChapsTree();
    else
        clearChapters();
    // Before the message box and after the chapters: the page is complete by the time other events
    // can run again.
    showDetails();
    if (!words.isEmpty())
        ShowErrorMessage(words.join(QStringLiteral("\n\n")));
}

namespace {
void addAtoms(QStandardItem *parent, const TOwningList<TChapterAtom> &atoms, const QString &prefix, const QIcon &icon)
{
    for (int i = 0; i < atoms.Count(); ++i) {
        const TChapterAtom *a = atoms.At(i);
        // Numbers grow along the nesting: with an empty prefix the second chapter is "2", and its
        // third child gets the prefix "2." and becomes "2.3". The row joins the tree before its
        // children are added to its first item, and the tree then owns the items.
        const QString path = prefix + QString::number(i + 1);
        QList<QStandardItem *> row{new QStandardItem(icon, path), new QStandardItem(ChapterNamesText(*a)),
                                   new QStandardItem(a->StartText), new QStandardItem(a->EndText),
                                   new QStandardItem(ChapterFlagsText(*a))};
        parent->appendRow(row);
        addAtoms(row.first(), a->Atoms, path + QLatin1Char('.'), icon);
    }
}
} // namespace

void TChapterDB::FillChapsTree()
{
    // Painting is off while the rows go in, are expanded and measured, so a long list does not
    // flicker or redraw for each step.
    VST_DB_Main_Chaps->setUpdatesEnabled(false);
    m_chaps->removeRows(0, m_chaps->rowCount());
    const TImageList *images = m_window.Controls().ImL_16;
    const QIcon editionIcon = images ? images->Icon(40) : QIcon();
    const QIcon chapterIcon = images ? images->Icon(41) : QIcon();
    for (int e = 0; e < m_chapters->Count(); ++e) {
        const TEditionEntry *edition = m_chapters->GetEdition(e);
        // An edition without a name shows the general word instead, as an empty cell would look
        // like a missing one. The two time columns stay empty, as an edition has no times of its
        // own here.
        QList<QStandardItem *> row{new QStandardItem(editionIcon, QString::number(e + 1)),
                                   new QStandardItem(editionIcon, edition->Name.isEmpty() ? CT(193) : edition->Name),
                                   new QStandardItem, new QStandardItem, new QStandardItem(EditionFlagsText(*edition))};
        m_chaps->appendRow(row);
        addAtoms(row.first(), edition->Atoms, QString(), chapterIcon);
    }
    VST_DB_Main_Chaps->expandAll();
    fitChapsNumberColumn();
    VST_DB_Main_Chaps->setUpdatesEnabled(true);
}

void TChapterDB::showMysqlError()
{
    // dwNone says that the failed request was a read, so the message need not speak of a write
    // that may or may not have been stored.
    ExternalToolError(QStringLiteral("mysql"), DatabaseFailureMessage(m_db.ErrorText, m_db.Loss, dwNone));
}

void TChapterDB::fitChapsNumberColumn()
{
    // The number column grows to its deepest number ("1.1.1" sits three indentations in), in
    // every mode and language; it never shrinks below its first width.
    QTreeView *tree = VST_DB_Main_Chaps;
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.font = tree->font();
    option.fontMetrics = tree->fontMetrics();
    option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    // Without an icon size of its own the tree would hand an invalid size to the delegate; 16 by
    // 16 stands in, so that the measured width has room for the icon.
    option.decorationSize = tree->iconSize().isValid() ? tree->iconSize() : QSize(16, 16);
    int width = qMax(kChapsNumberWidth, tree->header()->sectionSizeHint(0));
    std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent, int depth) {
        for (int r = 0; r < m_chaps->rowCount(parent); ++r) {
            const QModelIndex index = m_chaps->index(r, 0, parent);
            // Example with an indentation of 20: "1.1.1" lies at depth 3, the expander of the top
            // rows adds one step, so its text starts at 80. With 50 for icon and text it needs
            // 130, and the column grows from 90 to 130.
            const int indent = (depth + (tree->rootIsDecorated() ? 1 : 0)) * tree->indentation();
            width = qMax(width, indent + tree->itemDelegateForIndex(index)->sizeHint(option, index).width());
            walk(index, depth + 1);
        }
    };
    walk({}, 0);
    tree->setColumnWidth(0, width);
}

void TChapterDB::fillLanguageInfo(const TMovieData &m)
{
    // Setting the tab box would otherwise run InfoChapsTabChange, which would load the chapters a
    // second time and overwrite the duration.
    TUpdating u(m_updating);
    // Tells StartUpload that the fields hold a stored record, which it then empties so that
    // nothing of it goes into a new upload.
    m_formHoldsRecord = true;
    // The first entry of both boxes means "keep what the record has", so showing another record
    // takes back a tab chosen for the one before.
    CoB_DB_Main_TopInfo_ChapsTabs->setCurrentIndex(CoB_DB_Main_TopInfo_ChapsTabs->count() > 0 ? 0 : -1);
    CoB_DB_Main_TopInfo_TagsTabs->setCurrentIndex(CoB_DB_Main_TopInfo_TagsTabs->count() > 0 ? 0 : -1);
    LaE_DB_Main_TopInfo_Title->setText(m.m_title);
    LaE_DB_Main_TopInfo_Episode->setText(m.m_episode);
    LaE_DB_Main_TopInfo_Notes->setText(m.m_notes);
    const int sel = CBE_DB_Main_TopInfo_LangIETF->currentIndex();
    // No language of another record stays for one without.
    if (m.m_langietf.isEmpty())
        CBE_DB_Main_TopInfo_LangIETF->setCurrentIndex(-1);
    else if (sel < 0 || LanguageComboTag(CBE_DB_Main_TopInfo_LangIETF, sel) != m.m_langietf)
        AddLanguageToCombo(CBE_DB_Main_TopInfo_LangIETF, m.m_langietf, true);
    CBE_DB_Main_TopInfo_Disc->setCurrentIndex(InfoPosOfDiscCode(m.m_disc));
    // The text is set first, so that a rate missing from the list shows as well; a listed one then
    // also gets its index, which keeps text and entry together.
    CoB_DB_Main_TopInfo_FPS->setEditText(m.m_fps);
    const int fps = CoB_DB_Main_TopInfo_FPS->findText(m.m_fps);
    if (fps >= 0)
        CoB_DB_Main_TopInfo_FPS->setCurrentIndex(fps);
    LaE_DB_Main_TopInfo_Duration->setText(m.m_duration);
    ChB_DB_Main_TopInfo_ChapNames->setChecked(m.m_chapnaming);
}

// ---- downloads ------------------------------------------------------------------------------

void TChapterDB::FillTabLists()
{
    // The target list of the search page is filled in each case. The two lists of the info panel
    // are filled only in an upload or edit, as their extra entries depend on which of the two it
    // is.
    const bool info = m_dbTask != dbtDown;
    IMatroska *mk = Features().Matroska;
    IMT_Tags *tags = Features().MT_Tags;
    const int mkCount = mk ? mk->EditorTabCount() : 0;
    TUpdating u(m_updating);
    CoB_DB_Main_Chaps_LoadTabs->clear();
    if (info)
        CoB_DB_Main_TopInfo_ChapsTabs->clear();
    for (int i = 0; i < mkCount; ++i) {
        const QString entry = tabEntry(i, mk->EditorTabCaption(i));
        CoB_DB_Main_Chaps_LoadTabs->addItem(entry);
        if (info)
            CoB_DB_Main_TopInfo_ChapsTabs->addItem(entry);
    }
    FitComboDropDownWidth(CoB_DB_Main_Chaps_LoadTabs);
    CoB_DB_Main_Chaps_LoadTabs->setCurrentIndex(CoB_DB_Main_Chaps_LoadTabs->count() > 0 ? 0 : -1);
    m_targetTab = CoB_DB_Main_Chaps_LoadTabs->currentIndex();
    if (!info)
        return;
    // In an edit entry 0 keeps the record's chapters and tab i stands at i + 1; an upload has no
    // such entry and the tab stands at i. InfoChapsTabChange, confirmedRecord and
    // refillTabAndDiscLists count in the same way.
    if (m_dbTask == dbtEdit)
        InsertLanguageItem(CoB_DB_Main_TopInfo_ChapsTabs, 0, TLangText::Component(618));
    CoB_DB_Main_TopInfo_ChapsTabs->setCurrentIndex(CoB_DB_Main_TopInfo_ChapsTabs->count() > 0 ? 0 : -1);
    CoB_DB_Main_TopInfo_TagsTabs->clear();
    const int tagCount = tags ? tags->EditorTabCount() : 0;
    for (int i = 0; i < tagCount; ++i)
        CoB_DB_Main_TopInfo_TagsTabs->addItem(tabEntry(i, tags->EditorTabCaption(i)));
    FitComboDropDownWidth(CoB_DB_Main_TopInfo_TagsTabs);
    // With two tags tabs an edit has 0 keep, 1 and 2 the tabs, 3 delete; an upload has 0 without
    // tags, then 1 and 2. confirmedRecord takes the last entry of an edit as the order to delete,
    // so nothing may be added behind it.
    if (m_dbTask == dbtEdit) {
        InsertLanguageItem(CoB_DB_Main_TopInfo_TagsTabs, 0, TLangText::Component(619));
        AddLanguageItems(CoB_DB_Main_TopInfo_TagsTabs, {TLangText::Component(626)});
    } else {
        InsertLanguageItem(CoB_DB_Main_TopInfo_TagsTabs, 0, TLangText::Component(126));
    }
    CoB_DB_Main_TopInfo_TagsTabs->setCurrentIndex(0);
    // The boxes stay narrow for long tab captions, but their own first item shows whole.
    for (QComboBox *c : {CoB_DB_Main_TopInfo_ChapsTabs, CoB_DB_Main_TopInfo_TagsTabs}) {
        if (c->count() == 0)
            continue;
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        const QSize text(c->fontMetrics().horizontalAdvance(c->itemText(0)), c->fontMetrics().height());
        c->setMinimumWidth(c->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, c).width());
    }
}

void TChapterDB::TargetTabChange() { m_targetTab = CoB_DB_Main_Chaps_LoadTabs->currentIndex(); }

void TChapterDB::DownloadToFolderChange()
{
    if (m_updating)
        return;
    ChapterDBPageSettings().DownloadToFolder = ChB_DB_Main_Chaps_LoadDownToFolder->isChecked();
}

void TChapterDB::DownloadChapters()
{
    // Each check gives its own message, and the second runs only when the first has passed, so the
    // user gets one reason at a time.
    if (!selectedRecordShown() || !shownChaptersReadable())
        return;
    if (ChapterDBPageSettings().DownloadToFolder)
        DownloadToFiles();
    else
        DownloadToMatroskaTab();
}

void TChapterDB::showMatroskaEditor()
{
    ShowEditorByName(QStringLiteral("mvMatroska"));
    // If asking by name did not bring the editor up, it is activated directly.
    if (ActiveEditor != mvMatroska)
        if (IMatroska *mk = Features().Matroska)
            mk->ActivateEditor();
}

namespace {
// A new tags tab read from the text; false (and the tab closed again) on a reader error.
bool addTagsTab(const QString &xml, const QString &caption)
{
    IMT_Tags *tags = Features().MT_Tags;
    if (!tags)
        return false;
    // Adding a tab gives no result back, so success is seen by the count.
    const int before = tags->EditorTabCount();
    tags->AddTagsTab(false);
    // No tags editor in this build: the chapters come alone.
    if (tags->EditorTabCount() <= before)
        return false;
    // The new tab is the current one (its place follows the new-tab setting).
    const int current = tags->CurrentEditorTab();
    const int index = current >= 0 ? current : tags->EditorTabCount() - 1;
    TMkTags *tree = tags->TagsTabTags(index);
    if (!tree)
        return false;
    QString error;
    // The text is read into a tab that already exists, so when the reader refuses it the tab has
    // to be closed again, or an empty one would remain.
    if (!LoadTagsXmlText(tree, xml, error)) {
        tags->CloseTagsTab(index, tags->EditorTabCount());
        ShowErrorMessage(error.isEmpty() ? QStringLiteral("tags") : error);
        return false;
    }
    tags->FillTagsTreeOfTab(index);
    // A download has no file of its own.
    tags->BindTabToFile(index, QString(), caption);
    // The tab has no file, so it is marked as changed: its contents are not saved anywhere on this
    // computer yet.
    tags->MarkEditorTabChanged(index);
    return true;
}
} // namespace

void TChapterDB::countDownload(const QString &id, bool namesOnly, bool withTags, bool tagsOnly)
{
    // The record by its id: a search may have changed the list before this runs.
    if (id.isEmpty())
        return;
    runDb(
        QString(), [id, namesOnly, withTags, tagsOnly](TChapterDataBase &db) { return db.CountDownload(id, namesOnly, withTags, tagsOnly); },
        [this, id](bool ok) {
            if (!ok) {
                // What was taken stays; the server's count of it did not come about.
                SetStatusText(StatusColorWarning,
                              OwnText(QStringLiteral("The download was made, but the chapter database server did not "
                                                     "count it: %1"))
                                  .arg(DatabaseFailureCause(m_db.ErrorText, m_db.Loss)),
                              true);
                return;
            }
            const int row = rowOfRecord(id);
            if (row >= 0) {
                // The list is brought up to date by counting here instead of searching again: "12"
                // becomes "13", and a text that is no number counts as 0 and becomes "1". Another
                // user's downloads since the search do not show.
                TMovieData &m = m_db.SearchResults[row];
                m.m_downloads = QString::number(m.m_downloads.toLongLong() + 1);
            }
            m_movies->Repaint();
        });
}

void TChapterDB::DownloadToMatroskaTab()
{
    IMatroska *mk = Features().Matroska;
    if (!mk)
        return;
    // A copy, since a message box and the switch to the editor below let other events run, in
    // which m_shown may change.
    const TMovieData m = m_shown;
    const int index = mk->NewEmptyMatroskaTab();
    TMkChapters *tree = index >= 0 ? mk->MatroskaTabChapters(index) : nullptr;
    if (!tree)
        return;
    // The record's own text gives the same tree as the page's copy of it; a text the reader
    // refuses leaves no tab and no download behind.
    QString error;
    if (!LoadChaptersXmlText(*tree, m.m_chaps, error, false, MatroskaChapterOptions())) {
        mk->CloseTab(index, mk->EditorTabCount());
        ShowErrorMessage(unreadableChaptersText(m, error));
        return;
    }
    mk->BindTabToFile(index, QString(), RecordTitleText(m));
    mk->RefreshMatroskaTab(index);
    mk->MarkEditorTabChanged(index);
    bool withTags = false;
    // A failed tags tab does not undo the chapters. withTags then stays false, so both the
    // server's count and the closing word speak of chapters alone.
    if (ChapterDBPageSettings().AutoLoadTags && !m.m_tags.isEmpty())
        withTags = addTagsTab(m.m_tags, m.m_title);
    countDownload(m.m_id, false, withTags, false);
    // When the page stays in view its lists have to learn of the new tab at once. When the editor
    // comes up instead, ShowDataBasePage fills them at the next visit.
    if (ChapterDBPageSettings().AutoSelTabs_Chaps)
        showMatroskaEditor();
    else
        FillTabLists();
    statusOK(DT(withTags ? 169 : 167));
}

void TChapterDB::DownloadToFiles()
{
    const TChapterDBPageSettings &s = ChapterDBPageSettings();
    // A folder that was set but has since gone is treated like none: the user is asked and may go
    // to the settings, and nothing is downloaded this time.
    if (s.DownloadFolder.isEmpty() || !QFileInfo(s.DownloadFolder).isDir()) {
        if (AskEditMissingDownloadFolder())
            if (ISettings *settings = Features().Settings)
                settings->OpenSettingsPage(0);
        return;
    }
    // The record and its chapters as the user saw them at the click: the question waits for him,
    // and a search answered meanwhile changes the page, never what is written.
    const TMovieData m = m_shown;
    const std::unique_ptr<TMkChapters> chapters = m_chapters->Clone();
    if (m.m_id.isEmpty() || chapters->Count() == 0) {
        shownChaptersReadable();
        return;
    }
    // Both files share this base: "Film" gives Film.xml for the chapters and Film_Tags.xml for the
    // tags.
    const QString base = QDir(s.DownloadFolder).filePath(DownloadFileName(RecordTitleText(m)));
    const QString chapsFile = base + QStringLiteral(".xml");
    if (!MayOverwriteFile(chapsFile))
        return;
    QString error;
    SaveChaptersXml(*chapters, error, chapsFile, true);
    // Success is told by the empty error text. On failure no tags are written and no download is
    // counted.
    if (!error.isEmpty()) {
        ShowErrorMessage(error);
        return;
    }
    bool withTags = false;
    if (s.AutoLoadTags && !m.m_tags.isEmpty()) {
        // The same question as for the chapters file; refused, the tags file stays as it is.
        const QString tagsFile = base + QStringLiteral("_Tags.xml");
        // Asked only when warnings are switched on and the file exists. A refusal is the user's
        // choice and brings no error, unlike a failed save, and the chapters file stays written in
        // both cases.
        const bool write = !WarningOverrideFile || !QFileInfo::exists(tagsFile) || AskOverwriteFile({tagsFile});
        if (write && SaveTextFile(tagsFile, m.m_tags, error))
            withTags = true;
        else if (write)
            ShowErrorMessage(error);
    }
    countDownload(m.m_id, false, withTags, false);
    statusOK(DT(withTags ? 169 : 167));
}

void TChapterDB::DownloadToOGG()
{
    IOGG *ogg = Features().OGG;
    if (!ogg || !selectedRecordShown() || !shownChaptersReadable())
        return;
    const TMovieData m = m_shown;
    // Without the load settings the export takes nested chapters and leaves out hidden and
    // disabled ones.
    const bool hidden = ::LoadSystem ? ::LoadSystem->UseHiddenChaps : false;
    const bool disabled = ::LoadSystem ? ::LoadSystem->UseDisabledChaps : false;
    const bool nested = ::LoadSystem ? ::LoadSystem->UseNestedChaps : true;
    const int editions = m_chapters->Count();
    // A simple chapter list has no editions, so each edition goes into a tab of its own.
    for (int e = 0; e < editions; ++e) {
        TSimpleChaps list;
        ExportToSimpleChaps(*m_chapters->GetEdition(e), list, hidden, disabled, nested);
        // Not appending: the editor makes a new tab without a first chapter for the list.
        ogg->FillOGGTabFromSimpleChaps(&list, false, nullptr);
        // One edition bears the record's title alone; with several, the second of "Film" is named
        // "Film - 2. " followed by the word for an edition.
        const QString caption = editions == 1 ? RecordTitleText(m)
                                              : RecordTitleText(m) + QStringLiteral(" - ") + QString::number(e + 1)
                                                    + QStringLiteral(". ") + CT(193);
        ogg->SetEditorTabCaption(-1, caption);
        ogg->MarkEditorTabChanged(-1);
    }
    // Counted once for the record, however many tabs its editions filled.
    countDownload(m.m_id, false, false, false);
    if (ChapterDBPageSettings().AutoSelTabs_Chaps) {
        ShowEditorByName(QStringLiteral("mvOGG"));
        if (ActiveEditor != mvOGG)
            ogg->ActivateEditor();
    }
    statusOK(DT(167));
}

TMkChapters *TChapterDB::targetTabChapters(IMatroska *mk) const
{
    // Null when there is no editor, no marked record or no target tab. The callers test for that
    // first and return without a message.
    return mk && m_selected >= 0 && m_targetTab >= 0 ? mk->MatroskaTabChapters(m_targetTab) : nullptr;
}

void TChapterDB::TransferChapterNames()
{
    IMatroska *mk = Features().Matroska;
    TMkChapters *target = targetTabChapters(mk);
    if (!target || !selectedRecordShown() || !shownChaptersReadable())
        return;
    // The names go straight into the chapters of the open tab, so its view has to be refreshed
    // afterwards.
    target->TakeNamesFrom(m_chapters.get());
    mk->RefreshMatroskaTab(m_targetTab);
    countDownload(m_shown.m_id, true, false, false);
    if (ChapterDBPageSettings().AutoSelTabs_Names)
        showMatroskaEditor();
    statusOK(DT(171));
}

void TChapterDB::AppendChapters()
{
    IMatroska *mk = Features().Matroska;
    TMkChapters *target = targetTabChapters(mk);
    if (!target || !selectedRecordShown() || !shownChaptersReadable())
        return;
    QString error;
    // The fourth argument is true here alone: the chapters are added behind those of the tab,
    // where the other calls replace the contents. The text is read anew into the target, so the
    // page's own tree is not shared with it.
    if (!LoadChaptersXmlText(*target, m_shown.m_chaps, error, true,
                             MatroskaChapterOptions())) {
        ShowErrorMessage(unreadableChaptersText(m_shown, error)); // the tab keeps what it had
        return;
    }
    mk->RefreshMatroskaTab(m_targetTab);
    countDownload(m_shown.m_id, false, false, false);
    if (ChapterDBPageSettings().AutoSelTabs_Append)
        showMatroskaEditor();
    statusOK(DT(167));
}

void TChapterDB::DownloadTags()
{
    // The chapters are not asked about here: the tags of a record can be taken even if its
    // chapters cannot be read.
    if (!selectedRecordShown())
        return;
    const TMovieData m = m_shown;
    // Empty tags have two causes, which the message tells apart: the record has none, or what it
    // has could not be read.
    if (m.m_tags.isEmpty()) {
        SetStatusText(StatusColorWarning,
                      m_shownTagsDamage.isEmpty()
                          ? OwnText(QStringLiteral("The record \"%1\" has no tags.")).arg(RecordTitleText(m))
                          : OwnText(QStringLiteral("The tags of the record \"%1\" (ID %2) cannot be read: %3."))
                                .arg(RecordTitleText(m), m.m_id, m_shownTagsDamage),
                      true);
        return;
    }
    if (!addTagsTab(m.m_tags, m.m_title))
        return;
    countDownload(m.m_id, false, true, true);
    if (ChapterDBPageSettings().AutoSelTabs_Tags) {
        ShowEditorByName(QStringLiteral("mvMTTags"));
        if (ActiveEditor != mvMTTags)
            if (IMT_Tags *tags = Features().MT_Tags)
                tags->ShowTagsEditor();
    }
    statusOK(DT(168));
}

// ---- upload and edit --------------------------------------------------------------------------------

void TChapterDB::StartUpload()
{
    // Already in the upload form there is nothing to do. With an account task open the account
    // panel lies over it, so the rest runs and brings the form back.
    if (!m_loggedIn || (m_accountTask == atNone && m_dbTask == dbtUp))
        return;
    IMatroska *mk = Features().Matroska;
    const int count = mk ? mk->EditorTabCount() : 0;
    const TMkChapters *first = count > 0 ? mk->MatroskaTabChapters(0) : nullptr;
    // A single tab without chapters cannot be uploaded. With several tabs the form opens even if
    // the first is empty, as another may be chosen there.
    if (count == 0 || (count == 1 && (!first || first->Count() == 0))) {
        statusError(182);
        return;
    }
    // The edit's columns and search row are put back, but not the search page, as the lines below
    // set up the panels themselves.
    if (m_dbTask == dbtEdit)
        CloseInfoPanel(false);
    if (std::exchange(m_formHoldsRecord, false)) {
        // An upload is a new record: nothing of one the edit form showed is taken into it.
        TUpdating u(m_updating);
        for (QLineEdit *e : {LaE_DB_Main_TopInfo_Title, LaE_DB_Main_TopInfo_Episode, LaE_DB_Main_TopInfo_Notes,
                             LaE_DB_Main_TopInfo_Duration})
            e->clear();
    }
    m_accountTask = atNone;
    showPanel(TaS_DB_Main);
    PgC_DB_Main_Top->setCurrentWidget(TaS_DB_Main_TopInfo);
    Pan_DB_Main_Movies->hide();
    Pan_DB_Main_Chaps_Load->hide();
    SetLanguageText(BiB_DB_Main_TopInfo_UpEdit, TLanguageTextSlot::Caption, 'c', 620);
    BiB_DB_Main_TopInfo_UpEdit->setIcon(QIcon::fromTheme(QStringLiteral("go-up")));
    // Set before the lists are filled, since FillTabLists takes the extra entries from it. The
    // lists are filled under the guard, so the first tab's chapters are fetched by the call after
    // it.
    m_dbTask = dbtUp;
    FillTabLists();
    InfoChapsTabChange();
}

void TChapterDB::StartEdit()
{
    if (!m_loggedIn || (m_accountTask == atNone && m_dbTask == dbtEdit))
        return;
    // Users above level 3 may edit only what they uploaded, so without uploads there is nothing to
    // open the form for.
    if (m_db.UserLevel > 3 && m_db.UserUploads < 1) {
        SetStatusText(StatusColorWarning, DT(177), true);
        return;
    }
    {
        // The edit list is another list: a search of the search page answered later leaves it alone.
        TUpdating u(m_updating);
        ++m_listGeneration;
        LaE_DB_Main_TopSearch_Title->clear();
        m_db.SearchTitle.clear();
        m_db.SearchResults.clear();
        m_selected = -1;
        m_movies->Reload();
        clearRecordForm();
    }
    if (m_dbTask == dbtUp)
        CloseInfoPanel(false);
    {
        // Nothing of an earlier upload shows before a record is chosen.
        TUpdating u(m_updating);
        for (QLineEdit *e : {LaE_DB_Main_TopInfo_Title, LaE_DB_Main_TopInfo_Episode, LaE_DB_Main_TopInfo_Notes,
                             LaE_DB_Main_TopInfo_Duration})
            e->clear();
    }
    m_accountTask = atNone;
    showPanel(TaS_DB_Main);
    Pan_DB_MoviesEdit_Search->show();
    Pan_DB_Main_Movies->show();
    // The edit list shows the names mark whatever the filter says, and leaves out column 8.
    // CloseInfoPanel turns both back, so a change here needs its counterpart there.
    VST_DB_Main_Movies->setColumnHidden(2, false);
    VST_DB_Main_Movies->setColumnHidden(8, true);
    PgC_DB_Main_Top->setCurrentWidget(TaS_DB_Main_TopInfo);
    Pan_DB_Main_Chaps_Load->hide();
    SetLanguageText(BiB_DB_Main_TopInfo_UpEdit, TLanguageTextSlot::Caption, 'c', 594);
    BiB_DB_Main_TopInfo_UpEdit->setIcon(QIcon::fromTheme(QStringLiteral("document-save")));
    m_dbTask = dbtEdit;
    FillTabLists();
}

void TChapterDB::CloseInfoPanel(bool restore)
{
    if (m_dbTask == dbtUp)
        leaveUpload();
    Pan_DB_Main_Movies->show();
    if (m_dbTask == dbtEdit) {
        Pan_DB_MoviesEdit_Search->hide();
        VST_DB_Main_Movies->setColumnHidden(2, m_db.MoviesWithChapNames);
        VST_DB_Main_Movies->setColumnHidden(8, false);
    }
    // Without restore the caller is changing from one form to the other and arranges panels and
    // task itself; only what belongs to the old form is cleared away.
    if (!restore)
        return;
    Pan_DB_Main_Chaps_Load->show();
    PgC_DB_Main_Top->setCurrentWidget(TaS_DB_Main_TopSearch);
    // Set before the record is shown again, because clearRecordForm and showLoadedMovie act by the
    // task. The chapter view may still hold an upload's source tab or a tab chosen in an edit,
    // which the marked record or an empty view now replaces.
    m_dbTask = dbtDown;
    if (m_selected < 0)
        clearRecordForm();
    else
        ShowMovie(m_selected);
}

void TChapterDB::InfoChapsTabChange()
{
    if (m_updating)
        return;
    IMatroska *mk = Features().Matroska;
    const int p = CoB_DB_Main_TopInfo_ChapsTabs->currentIndex();
    if (m_dbTask == dbtUp) {
        const TMkChapters *src = mk && p >= 0 ? mk->MatroskaTabChapters(p) : nullptr;
        if (!src || src->Count() == 0) {
            // No tab has chapters any more, so the upload form closes. With other tabs left an
            // empty choice is passed over, and the view keeps the chapters shown before.
            if (!mk || mk->EditorTabCount() == 0
                || (mk->EditorTabCount() == 1 && (!src || src->Count() == 0)))
                CloseInfoPanel(true);
            return;
        }
        // The page shows a copy, so closing or changing the tab cannot pull the tree from under
        // the view. What is sent is read from the tab itself when the user confirms
        // (confirmedRecord).
        m_chapters = src->Clone();
        FillChapsTree();
        LaE_DB_Main_TopInfo_Duration->setText(m_chapters->GetEdition(0)->DurationText);
    } else if (m_dbTask == dbtEdit) {
        if (p > 0) {
            const TMkChapters *src = mk ? mk->MatroskaTabChapters(p - 1) : nullptr;
            m_chapters = src ? src->Clone() : std::make_unique<TMkChapters>();
            // A source without a duration leaves the record's stored one (never an empty
            // field that the edit would store as zero).
            if (m_chapters->Count() > 0 && !m_chapters->GetEdition(0)->DurationText.isEmpty())
                LaE_DB_Main_TopInfo_Duration->setText(m_chapters->GetEdition(0)->DurationText);
            else if (!m_shown.m_id.isEmpty())
                LaE_DB_Main_TopInfo_Duration->setText(m_shown.m_duration);
        } else if (!m_shown.m_id.isEmpty()) {
            // Entry 0 was chosen again: the record's own duration and chapters come back, read
            // from the text kept in m_shown without asking the server.
            const TMovieData &m = m_shown;
            LaE_DB_Main_TopInfo_Duration->setText(m.m_duration);
            m_chapters = std::make_unique<TMkChapters>();
            // A text the reader refuses leaves the view empty, and says why, as when it is shown.
            QString error;
            if (!m.m_chaps.isEmpty() && !LoadChaptersXmlText(*m_chapters, m.m_chaps, error, false, MatroskaChapterOptions())) {
                clearChapters();
                ShowErrorMessage(unreadableChaptersText(m, error));
                return;
            }
        } else {
            m_chapters = std::make_unique<TMkChapters>();
        }
        FillChapsTree();
    }
}

void TChapterDB::InfoLanguageMouseUp(Qt::MouseButton button)
{
    editLanguageList(CBE_DB_Main_TopInfo_LangIETF, button, false);
}

void TChapterDB::CommitUploadEdit()
{
    // First checks and freezes what is to be stored, then sends it. An edit goes out directly; an
    // upload first asks the server whether title and episode exist already, and sendRecord runs
    // from that answer.
    if (m_updating || m_dbTask == dbtDown)
        return;
    const bool edit = m_dbTask == dbtEdit;
    // An edit stores on the record the form shows: the one the list marks, or the one whose
    // unsaved changes the form kept while a search left it out of the list.
    if (edit && m_selected < 0 && m_shown.m_id.isEmpty()) {
        statusError(178);
        return;
    }
    if (edit && m_selected >= 0 && !selectedRecordShown())
        return;
    SetStatusText(StatusColorDefault, QString());
    if (!AskUploadDetailsCorrect())
        return;
    // The focus returns to the save button when the question closes, which counts as entering it.
    // This flag lets CompsEnter pass over that, so that the message set below stays readable.
    KeepStatusText = true;
    const QString title = LaE_DB_Main_TopInfo_Title->text().trimmed();
    if (title.isEmpty()) {
        statusError(172);
        LaE_DB_Main_TopInfo_Title->setFocus();
        return;
    }
    // Everything is taken at the confirmation: the form and the tabs may change while the server
    // is waited for, and what is sent is what the user confirmed.
    TConfirmedRecord r;
    if (!confirmedRecord(title, r))
        return;
    if (edit) {
        sendRecord(r, true);
        return;
    }
    // The number of this confirmed upload. Cancelling or leaving the form raises m_uploadRun, and
    // the check's answer then finds another number and sends nothing.
    const int run = ++m_uploadRun;
    m_uploadPhase = upChecking;
    m_uploadTitle = RecordTitleText(r.Record);
    auto uploaded = std::make_shared<bool>(false);
    runDb(
        QString(),
        [title = r.Record.m_title, episode = r.Record.m_episode, uploaded](TChapterDataBase &db) {
            *uploaded = db.MovieAlreadyUploaded(title, episode);
            // The outcome lies in uploaded alone, and done ignores its own argument. If the
            // connection could not be made, uploaded stays false and the upload is tried; its
            // answer then names the error.
            return true;
        },
        [this, run, r, uploaded](bool) {
            // The form was left (and said so) or the request cancelled meanwhile.
            if (run != m_uploadRun)
                return;
            if (*uploaded) {
                const TAlreadyUploadedAnswer a = AskAlreadyUploaded();
                // Compared a second time, because the question box waits for the user, and the
                // upload may have been cancelled or left behind it.
                if (run != m_uploadRun)
                    return;
                // Reset before StartEdit below, which leaves the upload form: leaveUpload would
                // otherwise report an upload stopped that the user has just given up himself.
                if (a != TAlreadyUploadedAnswer::UploadAnyway)
                    m_uploadPhase = upNone;
                if (a == TAlreadyUploadedAnswer::EditUploaded) {
                    m_chaps->removeRows(0, m_chaps->rowCount());
                    StartEdit();
                    SearchAll();
                    return;
                }
                if (a != TAlreadyUploadedAnswer::UploadAnyway)
                    return;
            }
            sendRecord(r, false);
        },
        dwUpload); // a cancel of the check stops the confirmed upload, and says so
}

void TChapterDB::leaveUpload()
{
    // What leaving the form means depends on how far the upload got: nothing under way, still
    // being checked, or handed to runDb. Only in the last case can it be too late to stop.
    switch (m_uploadPhase) {
    case upNone: return;
    case upChecking: break;
    case upSending:
        // Sent already: it goes on, and its answer says what became of it.
        if (std::none_of(m_waiting.cbegin(), m_waiting.cend(), [](const TRequest &w) { return w.Key == QLatin1String("upload"); })) {
            SetStatusText(StatusColorWarning,
                          OwnText(QStringLiteral("The upload of \"%1\" was sent already: it goes on, and its answer "
                                                 "says whether it was stored."))
                              .arg(m_uploadTitle),
                          true);
            return;
        }
        // Still in the queue, so nothing has gone to the server: the request is taken out, and the
        // end of the function says that nothing was stored.
        m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(),
                                       [](const TRequest &w) { return w.Key == QLatin1String("upload"); }),
                        m_waiting.end());
        break;
    }
    ++m_uploadRun;
    m_uploadPhase = upNone;
    SetStatusText(StatusColorWarning,
                  OwnText(QStringLiteral("The upload of \"%1\" was stopped before anything was sent: nothing was stored."))
                      .arg(m_uploadTitle),
                  true);
}

TUploadInput TChapterDB::formValues() const
{
    // The texts are taken as they stand, blanks included: m_shownForm comes from here too, and a
    // comparison of both is fair only if neither is tidied.
    TUploadInput in;
    in.Title = LaE_DB_Main_TopInfo_Title->text();
    in.Episode = LaE_DB_Main_TopInfo_Episode->text();
    in.FPS = CoB_DB_Main_TopInfo_FPS->currentText();
    in.Duration = LaE_DB_Main_TopInfo_Duration->text();
    in.Notes = LaE_DB_Main_TopInfo_Notes->text();
    const int lang = CBE_DB_Main_TopInfo_LangIETF->currentIndex();
    in.LangIETF = lang >= 0 ? LanguageComboTag(CBE_DB_Main_TopInfo_LangIETF, lang) : QString();
    in.DiscCode = DiscCodeOfInfoPos(CBE_DB_Main_TopInfo_Disc->currentIndex());
    in.ChapNaming = ChB_DB_Main_TopInfo_ChapNames->isChecked();
    return in;
}

bool TChapterDB::formChanged() const
{
    // Compared with what the form held when it was filled, not with the record, since a field may
    // show a stored value in another form. A field added to formValues needs its line here, or a
    // change of it would be dropped by the next search without a word.
    const TUploadInput now = formValues();
    const TUploadInput &was = m_shownForm;
    return now.Title != was.Title || now.Episode != was.Episode || now.FPS != was.FPS || now.Duration != was.Duration
           || now.Notes != was.Notes || now.LangIETF != was.LangIETF || now.DiscCode != was.DiscCode
           || now.ChapNaming != was.ChapNaming;
}

bool TChapterDB::confirmedRecord(const QString &title, TConfirmedRecord &r)
{
    IMatroska *mk = Features().Matroska;
    IMT_Tags *tags = Features().MT_Tags;
    r.Form = formValues();
    TUploadInput in = r.Form;
    // Only the copy gets the trimmed title. r.Form keeps the fields as they were, because
    // sendRecord makes it the new m_shownForm after a stored edit, and that is compared with the
    // untrimmed fields.
    if (in.Title.trimmed() != title)
        in.Title = title;
    // The record the user saw when he clicked, by its id and owner: a list that changes before
    // the server takes the request cannot send it to another record.
    r.Shown = m_shown;
    if (m_dbTask == dbtEdit) {
        // in holds bare pointers, to r.Shown and to the page's own m_shownForm. They are needed
        // only until BuildUploadRecord below has made the record; the job later gets copies.
        in.Record = &r.Shown;
        in.Shown = &m_shownForm;
    }
    // In an edit entry 0 leaves in.Chapters null, which stands for keeping the record's chapters;
    // tab i is entry i + 1 there and entry i in an upload.
    const int p = CoB_DB_Main_TopInfo_ChapsTabs->currentIndex();
    if (mk) {
        if (m_dbTask == dbtUp)
            in.Chapters = mk->MatroskaTabChapters(p);
        else if (p > 0)
            in.Chapters = mk->MatroskaTabChapters(p - 1);
    }
    const int t = CoB_DB_Main_TopInfo_TagsTabs->currentIndex();
    // The last entry deletes the tags, in an edit only. With two tabs that is entry 3; entries 1
    // and 2 are tabs 0 and 1, and 0 sends neither tags nor an order to delete. t > 0 keeps a list
    // of one entry from reading "keep" as "delete".
    if (m_dbTask == dbtEdit && t == CoB_DB_Main_TopInfo_TagsTabs->count() - 1 && t > 0)
        in.DeleteTags = true;
    else if (t > 0 && tags)
        in.Tags = tags->TagsTabTags(t - 1);
    QString error;
    TUploadText tooLong = utTitle;
    // Each refusal gives its own message, where a field is to blame the cursor goes into it, and
    // false keeps the record from being sent.
    switch (BuildUploadRecord(in, r.Record, error, &tooLong)) {
    case ufNone: break;
    case ufTooLong: {
        struct TField { QString caption; QWidget *control; };
        // tooLong is used as the index, so the order has to be that of the TUploadText values; a
        // new value there needs its field at the same place here.
        const TField fields[] = {{CT(240), LaE_DB_Main_TopInfo_Title}, {CT(604), LaE_DB_Main_TopInfo_Episode},
                                 {QStringLiteral("FPS"), CoB_DB_Main_TopInfo_FPS},
                                 {CT(35), LaE_DB_Main_TopInfo_Duration}, {CT(128), CBE_DB_Main_TopInfo_LangIETF},
                                 {CT(605), LaE_DB_Main_TopInfo_Notes}};
        const TField &f = fields[tooLong];
        // The notes are limited in bytes, the other texts in characters, so the message has to
        // name the right unit.
        sayTooLong(f.caption, UploadTextLimit(tooLong), tooLong == utNotes);
        f.control->setFocus();
        return false;
    }
    case ufTitle: statusError(172); LaE_DB_Main_TopInfo_Title->setFocus(); return false;
    case ufFPS: statusError(180); CoB_DB_Main_TopInfo_FPS->setFocus(); return false;
    case ufDuration: ShowTimeFormatHelp(); LaE_DB_Main_TopInfo_Duration->setFocus(); return false;
    case ufChapters: statusError(173); return false;
    case ufSimpleTags: statusError(174); return false;
    case ufWriter: ShowErrorMessage(error); return false;
    }
    // An edit may go without chapters, as it then keeps the stored ones; an upload needs a source
    // tab.
    return m_dbTask != dbtUp || in.Chapters;
}

void TChapterDB::sayTooLong(const QString &caption, int limit, bool bytes)
{
    SetStatusText(StatusColorError,
                  caption + QStringLiteral(": ")
                      + OwnText(QStringLiteral("longer than the database takes (at most %1 %2)."))
                            .arg(limit)
                            .arg(bytes ? OwnText(QStringLiteral("bytes")) : OwnText(QStringLiteral("characters"))),
                  true);
}

void TChapterDB::sendRecord(const TConfirmedRecord &r, bool edit)
{
    // The number as it is when the record is sent, so that the answer can tell whether the upload
    // phase is still its own.
    const int run = m_uploadRun;
    if (!edit)
        m_uploadPhase = upSending;
    auto current = std::make_shared<TMovieData>();
    // The "upload" key is how leaveUpload finds the request while it waits. Edits have no key, so
    // a second edit does not push a waiting one out of the queue.
    runDb(
        edit ? QString() : QStringLiteral("upload"),
        [edit, shown = r.Shown, record = r.Record, current](TChapterDataBase &db) {
            return edit ? db.EditMovie(record, shown, current.get()) : db.UploadMovie(record);
        },
        [this, edit, run, shown = r.Shown, record = r.Record, form = r.Form, current](bool ok) {
            // If the form was left or a newer upload begun meanwhile, the phase belongs to that
            // one and is left alone.
            if (!edit && run == m_uploadRun)
                m_uploadPhase = upNone;
            TUpdating u(m_updating);
            if (ok) {
                if (edit) {
                    // The record as the server now holds it, wherever the list has it.
                    if (const int row = rowOfRecord(shown.m_id); row >= 0)
                        ApplyMovieEdit(m_db.SearchResults[row], record);
                    if (m_shown.m_id == shown.m_id) {
                        // The form as it was sent becomes the new measure for unsaved changes.
                        // What the user typed after the click differs from it and so still counts
                        // as unsaved.
                        ApplyMovieEdit(m_shown, record);
                        m_shownForm = form;
                    }
                }
                statusOK(DT(edit ? 179 : 175));
            } else if (!m_db.ErrorText.isEmpty()) {
                // The kind of write goes along, so that after a lost connection the message can
                // say whether the record may have been stored.
                QString word = DatabaseFailureMessage(m_db.ErrorText, m_db.Loss, edit ? dwEdit : dwUpload);
                if (edit && !current->m_id.isEmpty())
                    word += QStringLiteral("\n\n") + changedMeanwhile(record, shown, *current);
                ShowErrorMessage(word);
            } else if (edit) {
                SetStatusText(StatusColorWarning,
                              OwnText(QStringLiteral("The form holds no change of the record: nothing was sent.")), true);
            }
            m_movies->Repaint();
        },
        edit ? dwEdit : dwUpload);
}

QString TChapterDB::changedMeanwhile(const TMovieData &sent, const TMovieData &shown, const TMovieData &current)
{
    // The list and the record shown take the server's values; the form keeps the user's, so that
    // saving again stores them over what he now has seen.
    const auto take = [&current](TMovieData &m) {
        // The uploader's name, chapters and tags with their counts are kept from the old entry,
        // and everything else is the server's. m_shownForm is left as it was, so the user's values
        // in the form still count as changes and can be saved again.
        const TMovieData loaded = m;
        m = current;
        m.u_name = loaded.u_name;
        m.m_chaps = loaded.m_chaps;
        m.m_tags = loaded.m_tags;
        m.m_chapters = loaded.m_chapters;
        m.m_editions = loaded.m_editions;
    };
    if (const int row = rowOfRecord(shown.m_id); row >= 0)
        take(m_db.SearchResults[row]);
    if (m_shown.m_id == shown.m_id)
        take(m_shown);
    return ChangedMeanwhileText(sent, shown, current);
}

void TChapterDB::EditSearchTitleChange()
{
    if (m_updating)
        return;
    m_db.EditSearchTitle = LaE_DB_MoviesEdit_SearchTitle->text();
    Search(true, false, oboDef);
}

void TChapterDB::IDSearchChange()
{
    if (m_updating)
        return;
    TIDSearchType type = istNone;
    // Grey is a choice of its own here, not "undecided": each of the three states selects its own
    // kind of search.
    switch (ChB_DB_MoviesEdit_IDSearch->checkState()) {
    case Qt::Unchecked: type = istNone; break;
    case Qt::Checked: type = istCG; break;
    case Qt::PartiallyChecked: type = istmV; break;
    }
    // A state that brings no new kind of search does not ask the server again.
    if (type == m_db.IDSearchType)
        return;
    m_db.IDSearchType = type;
    Search(true, false, oboDef);
}

void TChapterDB::EditSearchUserChange()
{
    if (m_updating)
        return;
    m_db.EditSearchUserID = m_db.EditSearchUserIDs.value(CoB_DB_MoviesEdit_SearchUser->currentIndex());
    Search(true, false, oboDef);
}

void TChapterDB::SearchAll()
{
    if (!m_loggedIn)
        return;
    // "All" of the search page lists one uploader's records: with none chosen there is nothing
    // to list, and the list stays as it is.
    if (m_dbTask != dbtEdit && m_db.SearchUser.isEmpty()) {
        SetStatusText(StatusColorWarning,
                      OwnText(QStringLiteral("Choose a user first: \"All\" lists all records of the chosen user.")), true);
        return;
    }
    // The same method serves both "all" buttons and the way from a refused upload into the edit
    // list; the task decides whether own records or those of the chosen uploader are listed.
    Search(m_dbTask == dbtEdit, true, oboDef);
}

// ---- logs and help --------------------------------------------------------------------------------

void TChapterDB::ShowLogsPage()
{
    if (!m_loggedIn || m_db.UserLevel > 3)
        return;
    const QDate today = QDate::currentDate();
    // The minimum date stands for "not chosen yet". Only then are the last 14 days put in; dates
    // the user has picked stay when he comes back to the page.
    if (DaE_DB_Logs_from->date() == DaE_DB_Logs_from->minimumDate())
        DaE_DB_Logs_from->setDate(today.addDays(-14));
    if (DaE_DB_Logs_to->date() == DaE_DB_Logs_to->minimumDate())
        DaE_DB_Logs_to->setDate(today);
    showPanel(TaS_DB_Logs);
}

void TChapterDB::ShowLogsList()
{
    // Emptied before the request, so that rows of the old period do not stand under the new dates
    // while the server is waited for.
    m_logs->SetRows({});
    // The date is written in one fixed pattern, whatever the desktop's own, because ConvertDate
    // recognises it by the dots at its third and sixth place and turns it round into yyyy-mm-dd.
    const QString from = TSQL_DB::ConvertDate(DaE_DB_Logs_from->date().toString(QStringLiteral("dd.MM.yyyy")));
    const QString to = TSQL_DB::ConvertDate(DaE_DB_Logs_to->date().toString(QStringLiteral("dd.MM.yyyy")));
    auto rows = std::make_shared<QList<QStringList>>();
    runDb(
        QStringLiteral("logs"),
        [from, to, rows](TChapterDataBase &db) {
            if (!db.LoadLogs(from, to))
                return false;
            // The rows become plain texts here, because the query's current row can be read on the
            // database thread only. The query already stands on its first row, so the end is
            // tested before the first step.
            for (; !db.Eof(); db.Next())
                *rows << LogRowTexts(db);
            return true;
        },
        [this, rows](bool ok) {
            if (ok)
                m_logs->SetRows(std::move(*rows));
        });
}

void TChapterDB::CloseLogsPage() { showPanel(TaS_DB_Main); }

void TChapterDB::CompsEnter(QObject *control)
{
    // The focus and the mouse coming back to the save button when its question closes are no
    // new entry: the answer in the status line stays until the user enters another control.
    if (KeepStatusText && control && control == BiB_DB_Main_TopInfo_UpEdit)
        return;
    KeepStatusText = false;
    if (!control)
        return;
    // The control's name chooses the text. A name without a branch leaves 0 and the help as it is,
    // as do the save and exit buttons outside an upload or edit.
    const QString n = control->objectName();
    int text = 0;
    bool force = false;
    if (n == QLatin1String("ChB_DB_Main_TopSearch_Direct")) {
        text = 245;
        force = true;
    } else if (n == QLatin1String("Lbl_DB_Main_TopSearch_Language") || n == QLatin1String("Lbl_DB_Main_TopInfo_Language")) {
        text = 266;
        force = true;
    } else if (n == QLatin1String("BiB_DB_Main_Chaps_LoadNames")) text = 119;
    else if (n == QLatin1String("ChB_DB_Main_Chaps_LoadDownToFolder")) text = 248;
    else if (n == QLatin1String("BiB_DB_Main_Chaps_LoadDownOGG")) text = 247;
    else if (n == QLatin1String("BiB_DB_Main_Chaps_LoadAppend")) text = 120;
    else if (n == QLatin1String("BiB_DB_Main_TopInfo_Exit")) text = m_dbTask == dbtUp ? 121 : m_dbTask == dbtEdit ? 122 : 0;
    else if (n == QLatin1String("BiB_DB_Main_TopInfo_UpEdit")) text = m_dbTask == dbtUp ? 123 : m_dbTask == dbtEdit ? 124 : 0;
    else if (n == QLatin1String("ChB_DB_Main_TopInfo_ChapNames")) text = 125;
    else if (n == QLatin1String("BiB_DB_Main_TopSearch_UserAll")) text = 127;
    else if (n == QLatin1String("BiB_DB_MoviesEdit_SearchAll")) text = 126;
    if (text > 0)
        ShowHelpText(HT(text), force);
}

// ---- installation ------------------------------------------------------------------------------

void RegisterChapterDBPage()
{
    // Without a main window the plain interface object is given instead of the page, so callers
    // get an object to call in both cases.
    FeatureFactories().ChapterDB = []() -> IChapterDB * {
        if (!Frm_mrv)
            return new IChapterDB;
        return new TChapterDB(*Frm_mrv);
    };
    // The cast gives null for the plain object as well as for a missing one, so settings can be
    // loaded before or without the page.
    RegisterChapterDBPageSettings(SettingsRegistry(), [] {
        if (auto *page = dynamic_cast<TChapterDB *>(Features().ChapterDB))
            page->InitPage();
    });
}
