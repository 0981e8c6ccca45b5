#pragma once
// The split side panel of the Matroska, OGG/OGM and multiAVCHD editors: its values, the split
// list, splitting the current tab or every tab, loading the parts as new tabs and the result
// messages. It reaches the editor and its own widgets only through the two interfaces below.
#include "SplitChapters.h"

#include "base/SharedEnums.h"
#include "model/IntegerLists.h"

#include <QAbstractTableModel>
#include <QString>

#include <memory>

class TMkChapters;
class TSimpleChaps;

// What the panel needs of the editor whose tabs it splits.
class ISplitEditor
{
public:
    virtual ~ISplitEditor() = default;
    // mvMatroska, mvOGG or mvAVCHD.
    virtual TMorvanes Kind() const = 0;
    virtual int TabCount() const = 0;
    // -1 without a current tab.
    virtual int CurrentTabIndex() const = 0;
    // Whether the tab belongs to a file on disk, and that file (for a tab without one, the
    // name the failed-tabs list shows for it).
    virtual bool TabHasFile(int tab) const = 0;
    virtual QString TabFileName(int tab) const = 0;
    // Matroska: the tab's chapter tree.
    virtual const TMkChapters *TabChapters(int tab) const = 0;
    // OGG/OGM and multiAVCHD: the tab's chapters as a flat list (its FileName the tab's file).
    virtual std::unique_ptr<TSimpleChaps> TabSimpleChaps(int tab) const = 0;
    // A new tab with a part: the tree is the tab's from now on.
    virtual void AddMatroskaTab(std::unique_ptr<TMkChapters> chapters, const QString &fileName) = 0;
    // A new tab filled from a part list (not appended, no target tab); the list stays the caller's.
    virtual void AddFlatTab(const TSimpleChaps &list) = 0;
    virtual void FocusCurrentTree() = 0;
};

// What the panel needs of its own controls.
class ISplitPanelView
{
public:
    virtual ~ISplitPanelView() = default;
    // Shows the controls of a mode (see TSplit_Chaps::ModeChange).
    virtual void ShowModeControls(TSplitMode mode) = 0;
    virtual void SetLoadChecked(bool checked) = 0;
    virtual void SetSaveChecked(bool checked) = 0;
    // Focuses and selects a row of the split list (none for -1) and gives it the focus.
    virtual void FocusSplitListRow(int row) = 0;
    // Shows the panel for an editor: caption, edition spin (Matroska only), tab sheet.
    virtual void ShowPanel(const QString &caption, bool editionControls) = 0;
    // Hides the panel's tab and shows the editor's own settings tab again.
    virtual void HidePanel(TMorvanes editor) = 0;
};

// The split list over the panel's two value lists; column 1 is used for ranges only.
class TSplitListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    TSplitListModel(const IntegerList &firsts, const IntegerList &seconds, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The lists changed under the model.
    void Refresh();

private:
    const IntegerList &m_firsts;
    const IntegerList &m_seconds;
};

class TSplit_Chaps
{
public:
    explicit TSplit_Chaps(ISplitPanelView *view = nullptr);
    ~TSplit_Chaps();

    QString FailedTabs;
    bool AllTabs = false;
    bool Load = true;
    bool Save = false;
    TSplitMode Mode = smXChaps;
    int XChaps = 5;
    int EditionNumber = 1;
    IntegerList Firsts;  // split points, or range starts
    IntegerList Seconds; // copies of the split points, or range ends
    TSplitListModel *Model() { return m_model.get(); }

    void SetView(ISplitPanelView *view) { m_view = view; }

    // Control handlers.
    void SetAllTabs(bool on) { AllTabs = on; }
    void SetLoad(bool on);
    void SetSave(bool on);
    void ModeChange(int item);
    void SetX(int x) { XChaps = x; }
    void SetEditionNumber(int n) { EditionNumber = n; }
    // The start and end spins keep end >= start while end is above 0; each answers the value
    // the other spin takes (unchanged when nothing needs to change).
    static int EndAfterStartChange(int start, int end);
    static int StartAfterEndChange(int start, int end);
    // The list buttons; false when the values were refused. The focused row is -1 for none.
    bool AddEntry(int start, int end);
    bool EditEntry(int focusedRow, int start, int end);
    void DeleteEntry(int focusedRow, bool rightButton);

    // Opening and closing through the feature bar: opens for an editor with a current tab,
    // closes when the panel is open.
    void Toggle(ISplitEditor &editor);
    void Apply(ISplitEditor &editor, const QString &newName, bool exitAfter);
    void ClosePanel(ISplitEditor &editor);
    void ShowSplitResult(bool success, bool tooFew, const QStringList &notes = {});

private:
    bool splitTab(ISplitEditor &editor, TSplitChapters &splitter, int tab);
    void loadParts(ISplitEditor &editor, TSplitChapters &splitter);
    // Shows the parts that could not be written; true when there were any.
    bool reportWriteFailures(const TSplitChapters &splitter);

    ISplitPanelView *m_view;
    std::unique_ptr<TSplitListModel> m_model;
};
