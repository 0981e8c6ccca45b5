#pragma once
// The multi-MKV page: a Matroska file's chapters become segments, the user assembles editions
// from them (create mode) or picks the editions of a multi-MKV file to cut out (split mode),
// and a folder of Matroska files can be joined. The long mkvmerge runs go to TMT_MultiMKVThread.
#include "mktools/MkToolsInterface.h"
#include "mktools/ui/EditionTreeModel.h"
#include "mktools/MultiMkvWorker.h"

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTreeView>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class TPanel;
class TComponentRegistry;
class TImageList;

// The job's editions with their segments as children; in split mode an edition has a check.
class TMultiMkvEditionsModel : public TJobEditionsModel<TMultiMKV, TMultiEdition>
{
    Q_OBJECT
public:
    explicit TMultiMkvEditionsModel(QObject *parent);
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    bool SplitMode = false;
    int DefaultEdition = -1;
};

class TMT_MultiMKV : public QObject, public IMT_MultiMKV, public IMultiMKVWorkerPage
{
    Q_OBJECT
public:
    // multi: Pan_MT_MultiMKV with its control bar; the page's own controls are added to it and
    // registered by name.
    TMT_MultiMKV(TPanel *multi, TComponentRegistry &registry, TImageList *images16, QObject *parent = nullptr);
    ~TMT_MultiMKV() override;

    // ---- IMT_MultiMKV --------------------------------------------------------------------------
    void SelectTool() override;
    void Start() override;
    void PlaySource() override;
    void AddEdition() override;
    void AddPart() override;
    void Reset() override;
    void JoinFiles() override;
    void RestoreOriginalChapsTags(bool leftButton) override;
    void AddFiles(const QString &file) override;
    void ShowHelp(QObject *control) override;

    // ---- the page's own --------------------------------------------------------------------------
    void ApplySettings();
    void SetSourcePath(const QString &text);
    void OpenSource(bool split);
    void SetSplitMode(bool split);
    void SetEndTime(const QString &text);
    void SetChapOption(int item);
    void SetChapterFile(const QString &text);
    void OpenChapterFile();
    void SetEditionName(const QString &text);
    void OpenEditionNameFavorites();
    void SetDefaultEdition();
    void DeleteElement();
    void ClearEditions();
    void SetSplitOption(int item);
    void CreateFiles();
    // Folder join of the given folder (JoinFiles asks for it).
    void JoinFolder(const QString &folder);
    bool WorkerRunning() const { return !m_worker.isNull(); }
    TMT_MultiMKVThread *Worker() const { return m_worker.data(); }
    bool JoinRunning() const { return m_joinRunning; }
    // Create's or Undo's mkvpropedit runs.
    bool Writing() const { return m_writing; }
    // Start's read of the file (and its backups) runs.
    bool Reading() const { return m_reading; }
    TMultiMKV *Job() const { return m_job.get(); }
    QStringList OutputText() const { return m_output; }
    // Focuses an edition (part -1) or one of its segments in the editions tree.
    void FocusEditionNode(int edition, int part);
    bool DropOnEditions(const QMimeData *data, int row, const QModelIndex &parent, bool test);
    // A folder chooser for JoinFiles; defaults to the window's folder dialog.
    std::function<QString()> AskJoinFolder;

    QLineEdit *PathEdit = nullptr;
    QToolButton *PathButton = nullptr;
    QCheckBox *SplitCheck = nullptr;
    QLineEdit *EndTimeEdit = nullptr;
    QComboBox *ChapOptions = nullptr;
    QLabel *ChapOptionsLabel = nullptr;
    QLineEdit *ChapterXmlEdit = nullptr;
    QToolButton *ChapterXmlButton = nullptr;
    QTreeView *PartsTree = nullptr;
    TPanel *EditionsPanel = nullptr;
    QTreeView *EditionsTree = nullptr;
    QLineEdit *EditionNameEdit = nullptr;
    QToolButton *FavsButton = nullptr;
    QToolButton *DefaultButton = nullptr;
    QToolButton *DeleteButton = nullptr;
    QToolButton *ClearButton = nullptr;
    QToolButton *CreateButton = nullptr;
    QWidget *SplitPanel = nullptr;
    QComboBox *SplitOptions = nullptr;
    QPlainTextEdit *Log = nullptr;
    QToolButton *StartButton = nullptr;
    QToolButton *ResetButton = nullptr;
    QToolButton *UndoButton = nullptr;
    QToolButton *JoinButton = nullptr;
    QToolButton *AddEditionButton = nullptr;
    QToolButton *AddPartButton = nullptr;
    QToolButton *PlayButton = nullptr;

    // ---- IMultiMKVWorkerPage ---------------------------------------------------------------------
    void AddLogLine(const QString &line) override;
    void ReplaceLastLogLine(const QString &line) override;
    void ShowOutput(const QString &chunk, bool splitTask) override;
    void JoinFinished(int exitCode, const QString &why) override;
    void SplitFinished(const QString &failure) override;
    bool ConfirmUnguarded(const QString &file, const QString &why) override;

private:
    void build(TPanel *multi, TComponentRegistry &registry, TImageList *images16);
    void applyIdle();
    void applyStarted();
    void applyWorkerLock();
    // While Start's read runs: nothing may start, reset, restore or join.
    void applyReadingLock();
    // The rest of Start on the window's thread, once the run has read job.
    void applyRead(const std::shared_ptr<TMultiMKV> &job);
    void editionFocusChanged();
    void updateDefaultImage();
    void afterWrite(TMultiMKV &job);
    // Starts worker as one of the window's tool runs on files; false (the worker gone, the
    // refusal said) when a run holds one of them.
    bool startWorker(TMT_MultiMKVThread *worker, const QStringList &files);
    // Create's write (restore: Undo's) through the tool runner.
    void startWrite(bool restore, bool restart);
    QStringList writeFiles(bool restore) const;
    void applyRunEnded();
    void stopJoin();
    QList<int> selectedParts() const;
    void setLogEnabled(bool on);

    std::shared_ptr<TMultiMKV> m_job;
    TJobListModel<TMultiMKV> *m_parts = nullptr;
    TMultiMkvEditionsModel *m_editions = nullptr;
    bool m_updating = false;
    bool m_splitMode = false;
    bool m_started = false;
    QString m_sourcePath;
    QString m_chapterFile;
    int m_currentEdition = -1;
    int m_currentPart = -1;
    QStringList m_output;
    QPointer<TMT_MultiMKVThread> m_worker;
    bool m_joinRunning = false;
    bool m_writing = false;
    bool m_reading = false;
    // The running join was stopped by the user.
    bool m_joinStopped = false;
    // The join button went down while a join ran: its click is the Stop's, not a new join's.
    bool m_stopPressed = false;
    QLabel *m_xmlLabel = nullptr;
    QIcon m_joinIcon;
};

// The page for the window (Frm_mrv); none without a window.
IMT_MultiMKV *MakeMultiMkvPage();
