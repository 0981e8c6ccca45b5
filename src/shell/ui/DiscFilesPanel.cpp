/*
 * Builds a panel with a Blu-ray page and a DVD page over one global DiscFiles object, which holds
 * the scan results, the filter settings and the counts. A showing call scans the given files and
 * refills a list. The automatic-load option then decides whether the window opens or entries are
 * loaded first. Filter controls write into DiscFiles and refill the lists; loads pass entries to
 * the active editor and end in finishLoad, which refills the page, reports and may close the
 * window. DiscKind in the window tells which page is current, so it must be set before captions,
 * focus or loads are asked for.
 */
#include "DiscFilesPanel.h"
#include "shell/ui/ControlServicesUi.h"

#include "SideWindow.h"

#include "base/Texts.h"
#include "editors/EditorsInterface.h"
#include "shell/FeatureServices.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/ui/ColorsUi.h"
#include "shell/ui/PageBuilder.h"
#include "sources/DiscFilesModels.h"
#include "sources/SourceFps.h"
#include "EventHooks.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSortFilterProxyModel>

namespace {
// The widget is owned by its parent and registered under its name. The control set is bound from
// the same registry later, so a name given here has to match the one in DISC_FILES_CONTROLS.
template <class T> T *makeDiscFiles(TComponentRegistry &r, const QString &name, TComponentKind kind, QWidget *parent)
{
    auto *w = new T(parent);
    r.Register(w, name, kind);
    return w;
}

// The values are only suggestions: the box is editable, and NoInsert keeps typed numbers out of
// the drop-down list. Adding the first item already changes the current text, which does no harm
// because the change handlers are connected later in the constructor.
QComboBox *numberBox(TComponentRegistry &r, const QString &name, const QList<int> &values, QWidget *parent)
{
    auto *box = makeDiscFiles<QComboBox>(r, name, TComponentKind::ComboBox, parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (int v : values)
        box->addItem(QString::number(v));
    box->setMaximumWidth(70);
    return box;
}

// Both ends are included: range(1, 3) gives 1, 2, 3. When from is greater than to, the list is
// empty.
QList<int> range(int from, int to)
{
    QList<int> out;
    for (int i = from; i <= to; ++i)
        out << i;
    return out;
}

// An editable combo box draws its text in a line edit of its own, so the palette is set on both;
// the line edit exists only while the box is editable.
void setBoxColor(QComboBox *box, bool ok)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, ok ? QColor(Qt::white) : ToQColor(TimeErrorColor()));
    box->setPalette(p);
    if (box->lineEdit())
        box->lineEdit()->setPalette(p);
}

QTreeView *listView(TComponentRegistry &r, const QString &name, QWidget *parent)
{
    auto *view = makeDiscFiles<QTreeView>(r, name, TComponentKind::VirtualStringTree, parent);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setUniformRowHeights(true);
    view->setSortingEnabled(true);
    view->setAlternatingRowColors(true);
    return view;
}
} // namespace

// The order matters: the controls are made and registered first, then bound into m_c, then given
// models and connected. From the binding on, the code reaches the controls only through m_c.
TDiscFilesPanel::TDiscFilesPanel(TFrm_DFF &window, TPageBuilder &b, TPanel *panel) : QObject(&window), m_window(window)
{
    TComponentRegistry &r = b.Registry();
    QBoxLayout *box = TPageBuilder::VBox(panel);
    box->setSpacing(6);

    TPageControl *pages = b.PageControl(panel, QStringLiteral("PgC_DiskFiles"));
    // The pages are made in this order, so Blu-ray is tab 0 and DVD is tab 1; the currentChanged
    // handler below relies on these positions.
    for (const auto &[pageName, tree, list, all, hide, show, caption, listCaption, image] :
         {std::tuple{"TaS_DF_Bluray", "VST_DF_Bluray", "Lbl_DF_Bluray_mpls", "Lbl_DF_Bluray_mplsAll",
                     "Lbl_DF_Bluray_mplsHide", "Lbl_DF_Bluray_mplsShow", "Blu-ray - mpls", 214, 51},
          std::tuple{"TaS_DF_DVD", "VST_DF_DVD", "Lbl_DF_DVD_ifo", "Lbl_DF_DVD_ifoAll", "Lbl_DF_DVD_ifoHide",
                     "Lbl_DF_DVD_ifoShow", "DVD - IFO", 238, 40}}) {
        TTabSheet *page = b.Page(pages, QString::fromLatin1(pageName), QString::fromLatin1(caption));
        pages->setTabIcon(pages->indexOf(page), window.Images(16).Icon(image));
        auto *grid = new QGridLayout(page);
        grid->setContentsMargins(6, 6, 6, 6);
        auto *title = makeDiscFiles<QLabel>(r, QString::fromLatin1(list), TComponentKind::Label, page);
        SetLanguageText(title, TLanguageTextSlot::Caption, TLangText::Component(listCaption));
        grid->addWidget(title, 0, 0);
        // The title takes column 0 and the three counts columns 1 to 3, right-aligned; the list
        // below spans all four. The stretch on column 0 keeps the counts together at the right
        // edge.
        int col = 1;
        for (const char *count : {all, hide, show}) {
            auto *label = makeDiscFiles<QLabel>(r, QString::fromLatin1(count), TComponentKind::Label, page);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(label, 0, col++);
        }
        grid->setColumnStretch(0, 1);
        grid->addWidget(listView(r, QString::fromLatin1(tree), page), 1, 0, 1, 4);
    }

    // Filters below the lists, shared by both pages.
    auto *filters = new QWidget(panel);
    box->addWidget(filters);
    auto *grid = new QGridLayout(filters);
    grid->setContentsMargins(0, 0, 0, 0);
    // In the order of making: bold headings over two columns (no text: the caption pass gives
    // it), switches with the number box beside them where they have one.
    struct TFilterCell
    {
        const char *Name;
        int Text;
        int Row, Column;
        // The box is placed in the column right of its switch, so a switch in column 3 has its box
        // in column 4.
        const char *Box = nullptr; // the switch's number box; a heading has none
        QList<int> Values = {};
        bool Heading = false;
    };
    const TFilterCell cells[] = {
        {"Lbl_DF_Hide", 0, 0, 0, nullptr, {}, true},
        {"ChB_DF_HideLessMin", 219, 1, 0, "CoB_DF_HideLessMin", range(1, 20)},
        {"ChB_DF_HideLessChaps", 220, 2, 0, "CoB_DF_HideLessChaps", range(1, 10)},
        {"ChB_DF_HideMoreChaps", 221, 3, 0, "CoB_DF_HideMoreChaps", {50, 100, 200, 500}},
        {"ChB_DF_HideIFO", 222, 4, 0},
        {"Lbl_DF_LastChap", 223, 0, 3, nullptr, {}, true},
        {"ChB_DF_LastChap", 224, 1, 3, "CoB_DF_LastChap", range(1, 10)},
        {"Lbl_DF_m2tsIgnore", 649, 2, 3, nullptr, {}, true},
        {"ChB_DF_m2tsIgnoreFirst", 650, 3, 3, "CoB_DF_m2tsIgnoreFirst", range(1, 10)},
        {"ChB_DF_m2tsIgnoreLast", 651, 4, 3, "CoB_DF_m2tsIgnoreLast", range(1, 10)},
    };
    for (const TFilterCell &cell : cells) {
        const QString name = QString::fromLatin1(cell.Name);
        if (cell.Heading) {
            auto *heading = makeDiscFiles<QLabel>(r, name, TComponentKind::Label, filters);
            // Text 0 leaves the heading empty here: Lbl_DF_Hide reads differently on each page,
            // and updateCaptions sets it.
            if (cell.Text > 0)
                SetLanguageText(heading, TLanguageTextSlot::Caption, TLangText::Component(cell.Text));
            QFont bold = heading->font();
            bold.setBold(true);
            heading->setFont(bold);
            grid->addWidget(heading, cell.Row, cell.Column, 1, 2);
            continue;
        }
        auto *c = makeDiscFiles<QCheckBox>(r, name, TComponentKind::CheckBox, filters);
        SetLanguageText(c, TLanguageTextSlot::Caption, TLangText::Component(cell.Text));
        grid->addWidget(c, cell.Row, cell.Column);
        if (cell.Box)
            grid->addWidget(numberBox(r, QString::fromLatin1(cell.Box), cell.Values, filters), cell.Row, cell.Column + 1);
    }
    // No cell uses column 2. It takes the spare width and so keeps the left group (columns 0 and
    // 1) apart from the right group (columns 3 and 4).
    grid->setColumnStretch(2, 1);

    const QList<TBarButton> buttons = {
        {QStringLiteral("SpB_DF_LoadSelected"), 20, QString()}, {QStringLiteral("SpB_DF_LoadVisible"), 21, QString()},
        {QStringLiteral("SpB_DF_LoadAll"), 19, QString()},      {QStringLiteral("SpB_DF_AutoLoad"), 6, QString()},
        {QStringLiteral("SpB_DF_DelFiles"), 7, QString()},      {QStringLiteral("SpB_DF_AutoExit"), 7, QString()},
        {QStringLiteral("SpB_DF_Exit"), 22, QString()},
    };
    b.ButtonRow(panel, QStringLiteral("Pan_DF_XBar"), buttons, &window.Images(24), 34);

    // This has to follow the last registration and come before the first use of m_c below.
    m_c = BoundControls<TDiscFilesControls>(r);
    m_window.SetUpBar(m_c.Pan_DF_XBar, {{m_c.SpB_DF_DelFiles, 189}, {m_c.SpB_DF_AutoExit, 190}, {m_c.SpB_DF_Exit, 44}});

    m_bluray = new TBlurayListModel(::DiscFiles, this);
    m_dvd = new TDVDTreeModel(::DiscFiles, this);
    // Each view sees its model through a sorting proxy, so a header click reorders the view and
    // leaves the model's rows alone. The price is that view indexes must be mapped back with
    // mapToSource before they are used on the data.
    for (auto [proxy, model, view] : {std::tuple{&m_blurayView, static_cast<QAbstractItemModel *>(m_bluray), m_c.VST_DF_Bluray},
                                      std::tuple{&m_dvdView, static_cast<QAbstractItemModel *>(m_dvd), m_c.VST_DF_DVD}}) {
        *proxy = new QSortFilterProxyModel(this);
        (*proxy)->setSourceModel(model);
        (*proxy)->setSortRole(DiscSortRole);
        view->setModel(*proxy);
        // Column -1 means no sorting: the rows start in the model's own order until a header is
        // clicked.
        view->sortByColumn(-1, Qt::AscendingOrder);
        view->header()->setStretchLastSection(false);
        // Resize modes are set per column, so the model must already be in the view: a header
        // without one has no sections to set them on.
        view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        view->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        view->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
        // The right mouse button loads the entry under the mouse.
        FilterEvent(view->viewport(), QEvent::MouseButtonRelease, this, [this, tree = view](QEvent *event) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() != Qt::RightButton)
                return false;
            const QModelIndex at = tree->indexAt(me->position().toPoint());
            if (!at.isValid())
                return false;
            // LoadSelected takes the current entry of the page, not the mouse position, so the
            // entry that was hit has to become current first. The handler returns true only after
            // such a hit.
            tree->setCurrentIndex(at);
            LoadSelected();
            return true;
        });
    }
    m_c.VST_DF_Bluray->setRootIsDecorated(false);

    // Reached when the user changes the tab. SelectDiscPage sets the tab itself with the signals
    // blocked, so it does not come back here.
    connect(m_c.PgC_DiskFiles, &QTabWidget::currentChanged, this, [this](int page) {
        SetStatusText(StatusColorDefault, QString());
        SelectDiscPage(page == 1 ? dtDVD : dtBluray);
    });
    for (QCheckBox *c : {m_c.ChB_DF_HideLessMin, m_c.ChB_DF_HideLessChaps, m_c.ChB_DF_HideMoreChaps, m_c.ChB_DF_LastChap,
                         m_c.ChB_DF_HideIFO, m_c.ChB_DF_m2tsIgnoreFirst, m_c.ChB_DF_m2tsIgnoreLast})
        connect(c, &QCheckBox::toggled, this, [this] { switchChanged(); });
    // Keeps a pointer to member instead of a reference to the number, so the DiscFiles object is
    // looked up at each change and a missing one is skipped. The clip flag marks the two m2ts
    // boxes, which comboChanged treats differently.
    auto onText = [this](QComboBox *combo, qint32 TDisc_Files::*value, QCheckBox *check, bool clip) {
        connect(combo, &QComboBox::currentTextChanged, this, [this, combo, value, check, clip] {
            if (TDisc_Files *f = files())
                comboChanged(combo, f->*value, check, clip);
        });
    };
    onText(m_c.CoB_DF_HideLessMin, &TDisc_Files::LessMin, m_c.ChB_DF_HideLessMin, false);
    onText(m_c.CoB_DF_HideLessChaps, &TDisc_Files::LessChaps, m_c.ChB_DF_HideLessChaps, false);
    onText(m_c.CoB_DF_HideMoreChaps, &TDisc_Files::MoreChaps, m_c.ChB_DF_HideMoreChaps, false);
    onText(m_c.CoB_DF_LastChap, &TDisc_Files::LastChapSeconds, m_c.ChB_DF_LastChap, false);
    onText(m_c.CoB_DF_m2tsIgnoreFirst, &TDisc_Files::IgnoreFirstSeconds, m_c.ChB_DF_m2tsIgnoreFirst, true);
    onText(m_c.CoB_DF_m2tsIgnoreLast, &TDisc_Files::IgnoreLastSeconds, m_c.ChB_DF_m2tsIgnoreLast, true);

    connect(m_c.SpB_DF_LoadSelected, &QToolButton::clicked, this, [this] { LoadSelected(); });
    connect(m_c.SpB_DF_LoadVisible, &QToolButton::clicked, this, [this] { LoadVisible(); });
    connect(m_c.SpB_DF_LoadAll, &QToolButton::clicked, this, [this] { LoadAll(); });
    connect(m_c.SpB_DF_AutoLoad, &QToolButton::clicked, this, [this] { CycleAutoLoad(); });
    connect(m_c.SpB_DF_DelFiles, &QToolButton::clicked, this, [this] { ToggleDelFiles(); });
    connect(m_c.SpB_DF_AutoExit, &QToolButton::clicked, this, [this] { ToggleAutoExit(); });
    connect(m_c.SpB_DF_Exit, &QToolButton::clicked, this, [this] { m_window.CloseWindow(); });
    connect(m_c.VST_DF_Bluray, &QTreeView::doubleClicked, this, [this] { LoadSelected(); });
    connect(m_c.VST_DF_DVD, &QTreeView::doubleClicked, this, [this] { LoadSelected(); });
    updateCaptions();
}

// The views forget their models through the models' destroyed signal.
TDiscFilesPanel::~TDiscFilesPanel() = default;

// Reads the global each time and can give null. The public operations test for that; afterScan and
// finishLoad do not, as their callers have done so already.
TDisc_Files *TDiscFilesPanel::files() const
{
    return ::DiscFiles;
}

void TDiscFilesPanel::setGlyph(TSpeedButton *button, int image)
{
    button->setIcon(m_window.Images(24).Icon(image));
}

// The first showing: glyphs from the switches, the stored values into the controls.
void TDiscFilesPanel::prepare()
{
    // The stored values go into the controls once. After that the controls are the source, and
    // their handlers keep the settings up to date.
    if (m_prepared)
        return;
    m_prepared = true;
    putSwitches();
}

void TDiscFilesPanel::putSwitches()
{
    TDisc_Files *f = files();
    if (!f)
        return;
    // The setters below fire the change handlers, which return at once while Updating is set.
    // Without it, the first box to change would make switchChanged copy all the boxes back: with
    // HideLessMin and HideIFO both stored as true, ticking the first would store HideIFO as false
    // before its own box was filled.
    f->Updating = true;
    m_c.ChB_DF_HideLessMin->setChecked(f->HideLessMin);
    m_c.ChB_DF_HideLessChaps->setChecked(f->HideLessChaps);
    m_c.ChB_DF_HideMoreChaps->setChecked(f->HideMoreChaps);
    m_c.ChB_DF_HideIFO->setChecked(f->HideIFO);
    m_c.ChB_DF_LastChap->setChecked(f->RemoveLastChap);
    m_c.ChB_DF_m2tsIgnoreFirst->setChecked(f->IgnoreFirstM2ts);
    m_c.ChB_DF_m2tsIgnoreLast->setChecked(f->IgnoreLastM2ts);
    m_c.CoB_DF_HideLessMin->setCurrentText(QString::number(f->LessMin));
    m_c.CoB_DF_HideLessChaps->setCurrentText(QString::number(f->LessChaps));
    m_c.CoB_DF_HideMoreChaps->setCurrentText(QString::number(f->MoreChaps));
    m_c.CoB_DF_LastChap->setCurrentText(QString::number(f->LastChapSeconds));
    m_c.CoB_DF_m2tsIgnoreFirst->setCurrentText(QString::number(f->IgnoreFirstSeconds));
    m_c.CoB_DF_m2tsIgnoreLast->setCurrentText(QString::number(f->IgnoreLastSeconds));
    f->Updating = false;
    setGlyph(m_c.SpB_DF_AutoLoad, AutoLoadGlyph(f->AutoLoad));
    setSwitchGlyph(m_c.SpB_DF_DelFiles, f->DelFiles);
    setSwitchGlyph(m_c.SpB_DF_AutoExit, f->AutoExit);
    updateCaptions();
}

// Must run after a change of page, automatic-load option or counts. A kind that is not DVD, dtNone
// included, gets the Blu-ray texts; without a DiscFiles object the option counts as aloFiltered
// and the counts are default ones.
void TDiscFilesPanel::updateCaptions()
{
    const bool dvd = m_window.DiscKind == dtDVD;
    SetLanguageText(m_c.Lbl_DF_Hide, TLanguageTextSlot::Caption, TLangText::Component(dvd ? 231 : 218));
    SetLanguageText(m_c.SpB_DF_LoadSelected, TLanguageTextSlot::Hint, 'c', dvd ? 232 : 225);
    SetLanguageText(m_c.SpB_DF_LoadVisible, TLanguageTextSlot::Hint, 'c', dvd ? 233 : 226);
    SetLanguageText(m_c.SpB_DF_LoadAll, TLanguageTextSlot::Hint, 'c', dvd ? 234 : 227);
    const TAutoLoadOption option = files() ? files()->AutoLoad : aloFiltered;
    SetLanguageText(m_c.SpB_DF_AutoLoad, TLanguageTextSlot::Hint, TLangText::Component(AutoLoadCaptionId(dvd ? dtDVD : dtBluray, option)));
    // Counts: "Total: n" and so on.
    const auto counts = [](QLabel *all, QLabel *hide, QLabel *show, const TDiscCounts &c) {
        SetLanguageText(all, TLanguageTextSlot::Caption, TLangText::Component(215) + QStringLiteral(": ") + QString::number(c.Total));
        SetLanguageText(hide, TLanguageTextSlot::Caption, TLangText::Component(93) + QStringLiteral(": ") + QString::number(c.Hidden));
        SetLanguageText(show, TLanguageTextSlot::Caption, TLangText::Component(216) + QStringLiteral(": ") + QString::number(c.Shown));
    };
    const TDiscCounts none;
    counts(m_c.Lbl_DF_Bluray_mplsAll, m_c.Lbl_DF_Bluray_mplsHide, m_c.Lbl_DF_Bluray_mplsShow,
           files() ? files()->BlurayCounts : none);
    counts(m_c.Lbl_DF_DVD_ifoAll, m_c.Lbl_DF_DVD_ifoHide, m_c.Lbl_DF_DVD_ifoShow, files() ? files()->DVDCounts : none);
}

// DiscKind is set first because updateCaptions and FocusTree, called at the end, read it.
void TDiscFilesPanel::SelectDiscPage(TDiscType kind)
{
    m_window.DiscKind = kind;
    const bool dvd = kind == dtDVD;
    {
        // Without the blocker, setting the tab would fire currentChanged, whose handler calls this
        // method again and also clears the status text.
        const QSignalBlocker block(m_c.PgC_DiskFiles);
        m_c.PgC_DiskFiles->setCurrentWidget(dvd ? m_c.TaS_DF_DVD : m_c.TaS_DF_Bluray);
    }
    m_window.SetPanelIcon(dvd ? 40 : 51);
    m_window.SetCaption(dvd ? QStringLiteral("DVD - IFO") : QStringLiteral("Blu-ray - mpls"));
    // The m2ts controls belong to the Blu-ray page and HideIFO to the DVD page; the other filters
    // stay visible on both. Hiding a control does not change its setting.
    for (QWidget *w : {static_cast<QWidget *>(m_c.Lbl_DF_m2tsIgnore), static_cast<QWidget *>(m_c.ChB_DF_m2tsIgnoreFirst),
                       static_cast<QWidget *>(m_c.CoB_DF_m2tsIgnoreFirst), static_cast<QWidget *>(m_c.ChB_DF_m2tsIgnoreLast),
                       static_cast<QWidget *>(m_c.CoB_DF_m2tsIgnoreLast)})
        w->setVisible(!dvd);
    m_c.ChB_DF_HideIFO->setVisible(dvd);
    updateCaptions();
    FocusTree();
}

void TDiscFilesPanel::FocusTree()
{
    QTreeView *tree = m_window.DiscKind == dtDVD ? m_c.VST_DF_DVD : m_c.VST_DF_Bluray;
    QAbstractItemModel *model = tree->model();
    // Picks the first row only when there is no current one, so a choice already made is kept. Row
    // 0 is counted in the view's order, after sorting.
    if (model && model->rowCount() > 0 && !tree->currentIndex().isValid()) {
        const QModelIndex first = model->index(0, 0);
        tree->setCurrentIndex(first);
        tree->selectionModel()->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    if (tree->isVisible())
        tree->setFocus();
}

// The rows are built first, then the model is refreshed from them, then the captions take the new
// counts. The focus moves only if this page is the current one, so a refill in the background does
// not pull it away.
void TDiscFilesPanel::FillBlurayList()
{
    if (TDisc_Files *f = files())
        f->BuildBlurayList();
    m_bluray->Refresh(files());
    updateCaptions();
    if (m_window.DiscKind != dtDVD)
        FocusTree();
}

void TDiscFilesPanel::FillDVDTree()
{
    if (TDisc_Files *f = files())
        f->BuildDVDTreeData();
    m_dvd->Refresh(files());
    // Comes after the refresh so that the new nodes are opened too.
    m_c.VST_DF_DVD->expandAll();
    updateCaptions();
    if (m_window.DiscKind == dtDVD)
        FocusTree();
}

// ---- showing ------------------------------------------------------------------------------------

void TDiscFilesPanel::ShowBlurayFiles(const QStringList &list, bool onlyShow)
{
    showFiles(dtBluray, list, onlyShow, false);
}

void TDiscFilesPanel::ShowDVDFiles(const QStringList &list, bool onlyShow, bool keepPage)
{
    showFiles(dtDVD, list, onlyShow, keepPage);
}

// With onlyShow the list is not scanned: the panel opens with what DiscFiles holds already. With
// keepPage the DVD files are scanned and their tree filled, but neither the panel nor the page is
// switched.
void TDiscFilesPanel::showFiles(TDiscType kind, const QStringList &list, bool onlyShow, bool keepPage)
{
    const bool dvd = kind == dtDVD;
    SetStatusText(StatusColorDefault, QString());
    if (onlyShow) {
        prepare();
        m_window.ShowPanel(spDiscFiles);
        // Showing the Blu-ray files again keeps a DVD page that is up.
        SelectDiscPage(dvd || m_window.DiscKind == dtDVD ? dtDVD : dtBluray);
        m_window.ShowModal();
        return;
    }
    TDisc_Files *f = files();
    if (!f)
        return;
    prepare();
    if (!keepPage) {
        m_window.ShowPanel(spDiscFiles);
        if (m_window.DiscKind != kind)
            SelectDiscPage(kind);
    }
    if (dvd) {
        f->ScanDVD(list);
        FillDVDTree();
        // A DVD scan without any IFO, or one that keeps the page, ends here: no automatic load and
        // no window. The Blu-ray branch has no such early end.
        if (f->IFOs.empty() || keepPage)
            return;
    } else {
        f->ScanBluray(list);
        FillBlurayList();
    }
    afterScan(kind);
}

// By the automatic-load option: show, or load the shown or all entries first.
void TDiscFilesPanel::afterScan(TDiscType kind)
{
    TDisc_Files *f = files();
    const bool dvd = kind == dtDVD;
    const int shown = dvd ? f->DVDCounts.Shown : f->BlurayCounts.Shown;
    // With aloFiltered and no shown entry there is nothing to load, so the window opens instead: 5
    // playlists that are all filtered out give shown 0 and lead here.
    if (f->AutoLoad == aloNo || (f->AutoLoad == aloFiltered && shown == 0)) {
        m_window.ShowModal();
        return;
    }
    if (f->AutoLoad == aloFiltered)
        LoadVisible();
    else
        LoadAll();
    // Read again after the load, because finishLoad has rebuilt the list and its counts. Total is
    // used, so filtered entries count as well: with 3 shown of 5 and none gone after the load,
    // left is 5 and the window opens unless AutoExit is on.
    const int left = dvd ? f->DVDCounts.Total : f->BlurayCounts.Total;
    if (!f->AutoExit && left > 0)
        m_window.ShowModal();
}

// ---- loading --------------------------------------------------------------------------------------

TDiscLoadTarget TDiscFilesPanel::target() const
{
    // Made anew for each load, so the editor and the converter's direct-save state are those of
    // that moment. Without a converter, ConverterDirectSave keeps its default.
    TDiscLoadTarget t;
    t.Editor = ActiveEditor;
    if (IConverter *c = Features().Converter)
        t.ConverterDirectSave = c->DirectSave();
    // The list comes by reference to its owner: without a loader it is left untouched with the
    // caller. The lambda captures nothing, so it does not depend on the panel.
    t.HandOver = [](std::unique_ptr<TSimpleChaps> &list, bool append) {
        if (ILoadSystem *loader = Features().LoadSystem)
            loader->HandOverList(list, append);
    };
    return t;
}

// Common end of all loads. The page is refilled before the outcome is looked at, so the list and
// the counts are fresh on each way out, also after a failure.
void TDiscFilesPanel::finishLoad(const TDiscLoadResult &result, bool selected)
{
    TDisc_Files *f = files();
    const bool dvd = m_window.DiscKind == dtDVD;
    if (dvd)
        FillDVDTree();
    else
        FillBlurayList();
    // A failed single load shows its first error and closes the window whatever AutoExit says.
    // Loads of a whole list pass selected as false and report through Collected below.
    if (selected && result.AnyFailed) {
        ShowErrorMessage(result.FirstError);
        m_window.CloseWindow();
        return;
    }
    // An empty selection of entries ends silently and leaves the window open, even with AutoExit
    // on.
    if (result.Attempted == 0)
        return;
    if (result.Collected.isEmpty()) {
        const bool direct = ActiveEditor == mvConverter && Features().Converter && Features().Converter->DirectSave();
        // The text depends on one or several entries and on whether the converter saves directly:
        // 3 attempts with direct saving give 58, a single one without it gives 49.
        const int text = result.Attempted == 1 ? (direct ? 57 : 49) : (direct ? 58 : 48);
        SetStatusText(StatusColorOK, LangDialogText(text), true);
    } else {
        ShowErrorMessage(result.Collected);
    }
    // Shown decides here, not Total as in afterScan: when the remaining entries are all filtered
    // out, the window closes. Collected errors do not prevent that.
    const int left = dvd ? f->DVDCounts.Shown : f->BlurayCounts.Shown;
    if (f->AutoExit || left == 0)
        m_window.CloseWindow();
}

void TDiscFilesPanel::LoadSelected()
{
    TDisc_Files *f = files();
    if (!f || m_window.DiscKind == dtNone)
        return;
    if (m_window.DiscKind == dtBluray) {
        // The sorted view's row is mapped to the model's row, which is the position in BlurayRows.
        // If the top line of the view is model row 4, the entry is BlurayRows[4], and its Index,
        // not the 4, goes to LoadPlaylists.
        const QModelIndex current = m_blurayView->mapToSource(m_c.VST_DF_Bluray->currentIndex());
        if (!current.isValid() || current.row() >= f->BlurayRows.size())
            return;
        finishLoad(f->LoadPlaylists({f->BlurayRows.at(current.row()).Index}, target()), true);
        return;
    }
    // IfoOf and TitleOf belong to the tree model, so they need the mapped index and not the
    // proxy's. TitlesOfNode then turns the node into the list of titles to load.
    const QModelIndex current = m_dvdView->mapToSource(m_c.VST_DF_DVD->currentIndex());
    if (!current.isValid())
        return;
    finishLoad(f->LoadTitles(f->TitlesOfNode(TDVDTreeModel::IfoOf(current), TDVDTreeModel::TitleOf(current)), target()),
               true);
}

void TDiscFilesPanel::LoadVisible() { loadList(false); }

void TDiscFilesPanel::LoadAll() { loadList(true); }

// The entries come from DiscFiles and not from the view, so sorting by a header has no influence
// on what is loaded or in which order it is passed.
void TDiscFilesPanel::loadList(bool all)
{
    TDisc_Files *f = files();
    if (!f || m_window.DiscKind == dtNone)
        return;
    if (m_window.DiscKind == dtBluray)
        finishLoad(f->LoadPlaylists(all ? f->AllPlaylists() : f->VisiblePlaylists(), target()), false);
    else
        finishLoad(f->LoadTitles(all ? f->AllTitles() : f->VisibleTitles(), target()), false);
}

// ---- switches ------------------------------------------------------------------------------------

void TDiscFilesPanel::CycleAutoLoad()
{
    if (TDisc_Files *f = files()) {
        f->AutoLoad = NextAutoLoadOption(f->AutoLoad);
        setGlyph(m_c.SpB_DF_AutoLoad, AutoLoadGlyph(f->AutoLoad));
        updateCaptions();
    }
}

void TDiscFilesPanel::ToggleDelFiles() { toggleSwitch(&TDisc_Files::DelFiles, m_c.SpB_DF_DelFiles); }

void TDiscFilesPanel::ToggleAutoExit() { toggleSwitch(&TDisc_Files::AutoExit, m_c.SpB_DF_AutoExit); }

// Flips the option and its glyph only. No list is refilled, unlike with the filter switches.
void TDiscFilesPanel::toggleSwitch(bool TDisc_Files::*option, TSpeedButton *button)
{
    if (TDisc_Files *f = files()) {
        f->*option = !(f->*option);
        setSwitchGlyph(button, f->*option);
    }
}

void TDiscFilesPanel::setSwitchGlyph(TSpeedButton *button, bool on) { setGlyph(button, on ? 5 : 7); }

// One handler serves all seven check boxes. It finds out what changed by comparing the boxes with
// the stored settings.
void TDiscFilesPanel::switchChanged()
{
    TDisc_Files *f = files();
    if (!f || f->Updating)
        return;
    // Both comparisons have to be made before the copying below, after which boxes and settings
    // are equal.
    const bool clipsBefore = f->IgnoreFirstM2ts != m_c.ChB_DF_m2tsIgnoreFirst->isChecked()
                             || f->IgnoreLastM2ts != m_c.ChB_DF_m2tsIgnoreLast->isChecked();
    const bool ifoOnly = f->HideIFO != m_c.ChB_DF_HideIFO->isChecked();
    f->HideLessMin = m_c.ChB_DF_HideLessMin->isChecked();
    f->HideLessChaps = m_c.ChB_DF_HideLessChaps->isChecked();
    f->HideMoreChaps = m_c.ChB_DF_HideMoreChaps->isChecked();
    f->RemoveLastChap = m_c.ChB_DF_LastChap->isChecked();
    f->HideIFO = m_c.ChB_DF_HideIFO->isChecked();
    f->IgnoreFirstM2ts = m_c.ChB_DF_m2tsIgnoreFirst->isChecked();
    f->IgnoreLastM2ts = m_c.ChB_DF_m2tsIgnoreLast->isChecked();
    // A changed m2ts switch needs its rule applied to the playlists before the list is rebuilt.
    // The DVD tree is left as it is.
    if (clipsBefore) {
        f->ApplyM2tsIgnore();
        FillBlurayList();
        return;
    }
    // HideIFO concerns the DVD tree alone, so the Blu-ray list is not rebuilt for it; the other
    // filters refill both.
    if (!ifoOnly)
        FillBlurayList();
    FillDVDTree();
}

// Runs at each change of the text, so typing 15 passes through 1 and then 15. The reference value
// is a field of the same DiscFiles object, and it keeps its last valid number while the text is
// invalid.
void TDiscFilesPanel::comboChanged(QComboBox *combo, qint32 &value, QCheckBox *check, bool clip)
{
    TDisc_Files *f = files();
    if (!f || f->Updating)
        return;
    bool ok = false;
    const int n = combo->currentText().trimmed().toInt(&ok);
    if (clip) {
        // Clip seconds: anything but a positive number is ignored.
        if (!ok || n <= 0)
            return;
        // Stored even with the switch off, so that the number is there when the switch is turned
        // on; only the rebuild waits for it.
        value = n;
        if (check->isChecked()) {
            f->ApplyM2tsIgnore();
            FillBlurayList();
        }
        return;
    }
    // A text such as "12x", an empty one or 0 colours the box and leaves the setting alone; " 15 "
    // is trimmed and accepted. The next valid number turns the box white again.
    if (!ok || n < 1) {
        setBoxColor(combo, false);
        return;
    }
    setBoxColor(combo, true);
    value = n;
    if (check->isChecked()) {
        FillBlurayList();
        FillDVDTree();
    }
}

// The names must match exactly, including case. True means only that the name was known: a load
// without a current entry also returns true.
bool TDiscFilesPanel::KeyAction(const QString &action)
{
    if (action == QLatin1String("Remove Files After Loading"))
        ToggleDelFiles();
    else if (action == QLatin1String("Load Visible Files"))
        LoadVisible();
    else if (action == QLatin1String("Load Selected File"))
        LoadSelected();
    else if (action == QLatin1String("Load Files Immediately"))
        CycleAutoLoad();
    else if (action == QLatin1String("Load All Files"))
        LoadAll();
    else if (action == QLatin1String("Exit After Loading"))
        ToggleAutoExit();
    else
        return false;
    return true;
}

