/*
 * Builds the controls for a Matroska edition or chapter and keeps them in step with the focused
 * node of the current tab. Fill() copies the model into the widgets while m_filling stops the
 * change handlers from writing back. A change in a checked edit runs FieldChanged(), which stores
 * accepted values at once and keeps a state per field. Leaving the edit runs FieldLeft(), which
 * settles refused or conflicting values with dialogs, while CommitPending() settles refused ones
 * silently. Values read from files are put into the edits as if typed, so they meet the same
 * checks.
 */
#include "MatroskaFieldsPanel.h"

#include "MatroskaEditor.h"
#include "MatroskaListsPanel.h"
#include "MatroskaPanelHelpers.h"
#include "RowDragDrop.h"
#include "MatroskaTreeView.h"

#include "base/Texts.h"
#include "editors/MatroskaEditorSettings.h"
#include "editors/MatroskaTreeModel.h"
#include "langtags/LanguageLists.h"
#include "langtags/ui/LanguageCombos.h"
#include "model/MatroskaChapters.h"
#include "model/TimesEx.h"
#include "settings/SettingsInterface.h"
#include "shell/EditorDispatch.h"
#include "shell/FeatureServices.h"
#include "shell/FileDialogs.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/MkvToolNixResult.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/ui/EventHooks.h"
#include "shell/ui/ColorsUi.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/Controls.h"
#include "sources/LoadSystem.h"
#include "sources/MatroskaReader.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/ToolRun.h"
#include "shell/ui/Icons.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

namespace {
// Start time used when a chapter is to cover a whole linked segment. It is put into the Start edit
// as text and goes through FieldChanged() like a typed time.
const QString NineDigitZero = QStringLiteral("00:00:00.000000000");

// isVisible() is also false when a parent is hidden, so an edit on a panel or page that is not
// showing counts as unable to take the focus. Null is accepted.
bool canFocus(QWidget *w) { return w && w->isVisible() && w->isEnabled(); }

// Does nothing for a missing, hidden or disabled widget, so FieldLeft() can ask for the focus back
// without knowing whether its panel is still showing.
void refocus(QWidget *w)
{
    if (canFocus(w))
        w->setFocus();
}

} // namespace

// ---- displays model ------------------------------------------------------------------------------

namespace {

// Rows = the displays of one chapter atom; column 0 the name, 1 the languages.
const TAtomColumns DisplayColumns = {
    [](const TChapterAtom &atom) { return atom.Displays.Count(); },
    [](const TChapterAtom &atom, int row, int column) -> QVariant {
        const TChapterDisplay *d = atom.GetDisplay(row);
        if (!d)
            return {};
        if (column == 0)
            return ListedText(d->ChapterString);
        // An empty list is shown as "eng", the language Matroska assumes when none is given; the
        // display itself stays without a language. Two tags read as "de-AT,en".
        return d->LanguagesIETF.isEmpty() ? QStringLiteral("eng") : d->LanguagesIETF.join(QLatin1Char(','));
    },
    [](int section) { return LangComponentText(section == 0 ? 24 : 129); },
    {11, 27},
};

} // namespace

// ---- building --------------------------------------------------------------------------------------

TMatroskaFieldsPanel::TMatroskaFieldsPanel(TMatroska &editor, const TMatroskaEditorWidgets &widgets)
    : QObject(&editor), m_editor(editor), m_image(widgets.Image16), m_chapterPages(widgets.ChapterPages),
      m_settings(widgets.SettingsSheet)
{
    // build() comes first: the header menu hangs on Names, the registration hands over the
    // finished pointers, and Fill() writes into the edits.
    build();
    buildNamesHeaderMenu(widgets.NamesHeaderMenu);
    // The lists panel takes pages 1 and 2, so it is made only when there are at least three pages.
    // The other methods test Lists before they use it.
    if (auto *pages = qobject_cast<QTabWidget *>(m_chapterPages); pages && pages->count() > 2)
        Lists = new TMatroskaListsPanel(editor, pages->widget(1), pages->widget(2), m_image, widgets.ProcsHeaderMenu);
    if (widgets.Registry) {
        // Passes on the pointer a member holds at this moment, so a control has to be created
        // before its line here is reached.
        auto reg = [&](QObject *o, const char *name, TComponentKind kind) {
            widgets.Registry->Register(o, QString::fromLatin1(name), kind);
        };
        reg(EditionPanel, "Pan_ChapSet_Matroska_Edition", TComponentKind::Panel);
        reg(EditionDivider, "DvB_mV_XML_Edition", TComponentKind::Divider);
        reg(EditionFlagsLabel, "Lbl_mV_XML_Edition_Flags", TComponentKind::Label);
        reg(ChapterFlagsLabel, "Lbl_ChapSet_Matroska_Chapter_Flags", TComponentKind::Label);
        reg(NamesDivider, "DvB_ChapSet_Matroska_ChapterNames", TComponentKind::Divider);
        reg(NamesBar, "Pan_ChapSet_Matroska_ChapterNames", TComponentKind::Panel);
        reg(NameLabel, "Lbl_ChapSet_Matroska_ChapterNamesName", TComponentKind::Label);
        reg(NameFavs, "SpB_ChapSet_Matroska_ChapterNamesNameFavs", TComponentKind::SpeedButton);
        reg(EditionDefault, "ChB_mV_XML_Edition_default", TComponentKind::CheckBox);
        reg(EditionHidden, "ChB_mV_XML_Edition_hidden", TComponentKind::CheckBox);
        reg(EditionOrdered, "ChB_mV_XML_Edition_ordered", TComponentKind::CheckBox);
        reg(EditionUID, "LaE_mV_XML_Edition_UID", TComponentKind::LabelledEdit);
        reg(EditionDuration, "LaE_mV_XML_Edition_Duration", TComponentKind::LabelledEdit);
        reg(EditionComment, "LaE_mV_XML_Edition_Comment", TComponentKind::LabelledEdit);
        reg(EditionDurationButton, "SpB_mV_XML_Edition_Duration", TComponentKind::SpeedButton);
        reg(DelChapEndTimes, "SpB_mV_XML_Edition_DelChapEndTimes", TComponentKind::SpeedButton);
        reg(DelChapsByDupTimes, "SpB_mV_XML_Edition_DelChapsByDupTimes", TComponentKind::SpeedButton);
        reg(Start, "LaE_ChapSet_Matroska_Chapter_Start", TComponentKind::LabelledEdit);
        reg(End, "LaE_ChapSet_Matroska_Chapter_End", TComponentKind::LabelledEdit);
        reg(Enabled, "ChB_ChapSet_Matroska_Chapter_Enabled", TComponentKind::CheckBox);
        reg(Hidden, "ChB_ChapSet_Matroska_Chapter_Hidden", TComponentKind::CheckBox);
        reg(ChapterUID, "LaE_ChapSet_Matroska_Chapter_UID", TComponentKind::LabelledEdit);
        reg(StringUID, "LaE_ChapSet_Matroska_Chapter_UIDString", TComponentKind::LabelledEdit);
        reg(Comment, "LaE_ChapSet_Matroska_Chapter_Comment", TComponentKind::LabelledEdit);
        reg(SegmentUID, "LaE_ChapSet_Matroska_Chapter_SegmentUID", TComponentKind::LabelledEdit);
        reg(SegmentEditionUID, "LaE_ChapSet_Matroska_Chapter_SegmentEditionUID", TComponentKind::LabelledEdit);
        reg(SegmentUIDLoad, "SpB_ChapSet_Matroska_Chapter_SegmentUIDLoad", TComponentKind::SpeedButton);
        reg(SegmentLinkingOpen, "SpB_ChapSet_Matroska_Chapter_SegmentLinkingOpen", TComponentKind::SpeedButton);
        reg(PhysicalEquiv, "CoB_ChapSet_Matroska_Chapter_PhysicalEquiv", TComponentKind::ComboBox);
        reg(Names, "VST_ChapSet_Matroska_ChapterNames", TComponentKind::VirtualStringTree);
        reg(Name, "Edt_ChapSet_Matroska_ChapterNamesName", TComponentKind::Edit);
        reg(NameAdd, "SpB_ChapSet_Matroska_ChapterNamesAddLast", TComponentKind::SpeedButton);
        reg(NameDelete, "SpB_ChapSet_Matroska_ChapterNamesDelete", TComponentKind::SpeedButton);
        reg(LanguageLabel, "Lbl_ChapSet_Matroska_ChapterNamesLanguage", TComponentKind::Label);
        reg(Language, "CBE_ChapSet_Matroska_ChapterNamesLangIETF", TComponentKind::ExtComboBox);
        reg(NamesResetItem, "Mit_Matroska_NamesVSTHeader_ResetCols", TComponentKind::MenuItem);
        reg(NamesLanguageItem, "Mit_Matroska_NamesVSTHeader_ShowColLanguage", TComponentKind::MenuItem);
        if (Lists) {
            reg(Lists->Tracks, "VST_ChapSet_Matroska_ChapterTrackUIDs", TComponentKind::VirtualStringTree);
            reg(Lists->TrackUID, "LaE_ChapSet_Matroska_ChapterTrackUID", TComponentKind::LabelledEdit);
            reg(Lists->TrackComment, "LaE_ChapSet_Matroska_ChapterTrackComment", TComponentKind::LabelledEdit);
            reg(Lists->TrackAdd, "SpB_ChapSet_Matroska_ChapterTrackUIDsAddLast", TComponentKind::SpeedButton);
            reg(Lists->TrackDelete, "SpB_ChapSet_Matroska_ChapterTrackUIDsDelete", TComponentKind::SpeedButton);
            reg(Lists->TrackLoad, "SpB_ChapSet_Matroska_ChapterTrackUIDsLoad", TComponentKind::SpeedButton);
            reg(Lists->TracksBar, "Pan_ChapSet_Matroska_ChapterTrackUIDs", TComponentKind::Panel);
            reg(Lists->ProcessBar, "Pan_ChapSet_Matroska_ChapterProcess", TComponentKind::Panel);
            reg(Lists->Processes, "VST_ChapSet_Matroska_ChapterProcess", TComponentKind::VirtualStringTree);
            reg(Lists->CodecTime, "CBE_ChapSet_Matroska_ChapterProcessCodecID_Time", TComponentKind::ExtComboBox);
            reg(Lists->Data, "LaE_ChapSet_Matroska_ChapterProcessPrivate_Data", TComponentKind::LabelledEdit);
            reg(Lists->ProcessComment, "LaE_ChapSet_Matroska_ChapterProcessCommandComment", TComponentKind::LabelledEdit);
            reg(Lists->ProcessAdd, "SpB_ChapSet_Matroska_ChapterProcessAddLast", TComponentKind::SpeedButton);
            reg(Lists->CommandAdd, "SpB_ChapSet_Matroska_ChapterProcessAddLastCMD", TComponentKind::SpeedButton);
            reg(Lists->ProcessDelete, "SpB_ChapSet_Matroska_ChapterProcessDelete", TComponentKind::SpeedButton);
            reg(Lists->Commands, "SpB_ChapSet_Matroska_Commands", TComponentKind::SpeedButton);
            reg(Lists->ProcsResetItem, "Mit_Matroska_ProcsVSTHeader_ResetCols", TComponentKind::MenuItem);
            reg(Lists->ProcsCommentItem, "Mit_Matroska_ProcsVSTHeader_ShowColComment", TComponentKind::MenuItem);
        }
    }
    if (widgets.Image16)
        if (auto *ex = qobject_cast<TComboBoxEx *>(Language))
            ex->SetImages(widgets.Image16);
    // The combo is filled before its list is measured, because sizeHintForColumn(0) takes its
    // width from the items present. The scroll bar's width and 8 pixels are added to that.
    FillIETFLanguageCombo(Language);
    // The open list shows its entries whole ("German (de-AT)"), wider than the box if need be.
    Language->view()->setMinimumWidth(Language->view()->sizeHintForColumn(0)
                                      + Language->view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
    // Puts the panel into its empty state: with no tab, both the edition panel and the chapter
    // pages are hidden until Fill() gets a focused node.
    Fill(nullptr);
}

namespace {
// Puts the caption at the given cell and the edit one column to the right. The "mvLabel" property
// leads from the edit back to its caption, which fillEdition() uses to hide both together.
QLineEdit *labeledEdit(QGridLayout *grid, int row, int column, const QString &caption, QLabel **label = nullptr,
                       int span = 1)
{
    auto *l = new QLabel(caption);
    auto *e = new QLineEdit;
    l->setBuddy(e);
    grid->addWidget(l, row, column);
    grid->addWidget(e, row, column + 1, 1, span);
    e->setProperty("mvLabel", QVariant::fromValue<QObject *>(l));
    if (label)
        *label = l;
    return e;
}

} // namespace

// Creates the widgets first and connects them at the end. Filling the PhysicalEquiv list therefore
// raises no call to PhysicalEquivChange(), and each handler finds the widgets it works on.
void TMatroskaFieldsPanel::build()
{
    // Edition panel above the chapter pages; one of the two shows at a time.
    EditionPanel = new TPanel;
    auto *eg = new QGridLayout(EditionPanel);
    eg->setContentsMargins(4, 4, 4, 4);
    EditionDivider = new TDivider;
    SetLanguageText(EditionDivider, TLanguageTextSlot::Caption, TLangText::Component(79));
    eg->addWidget(EditionDivider, 0, 0, 1, 3);
    EditionDefault = WithLanguageText(new QCheckBox(), TLanguageTextSlot::Caption, TLangText::Component(88));
    EditionHidden = WithLanguageText(new QCheckBox(), TLanguageTextSlot::Caption, TLangText::Component(94));
    EditionOrdered = WithLanguageText(new QCheckBox(), TLanguageTextSlot::Caption, TLangText::Component(90));
    EditionFlagsLabel = WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(76));
    auto *flags = new QHBoxLayout;
    flags->addWidget(EditionDefault);
    flags->addWidget(EditionHidden);
    flags->addWidget(EditionOrdered);
    flags->addStretch(1);
    eg->addWidget(EditionFlagsLabel, 1, 0);
    eg->addLayout(flags, 1, 1, 1, 2);
    EditionUID = labeledEdit(eg, 2, 0, QStringLiteral("EditionUID"));
    EditionDuration = labeledEdit(eg, 3, 0, LangComponentText(35));
    EditionDurationButton = mkvpanels::button(QStringLiteral("document-open"), 97);
    eg->addWidget(EditionDurationButton, 3, 2);
    EditionComment = labeledEdit(eg, 4, 0, LangComponentText(80));
    DelChapEndTimes = mkvpanels::button(QStringLiteral("edit-clear"), TLangText::Component(777));
    // Its release reaches the editor through the window's event binding (the button matters).
    DelChapsByDupTimes = mkvpanels::button(QStringLiteral("edit-delete"), TLangText::Component(916));
    // A theme without "edit-delete" gives a null icon, and the style's trash can takes its place.
    if (DelChapsByDupTimes->icon().isNull())
        DelChapsByDupTimes->setIcon(DelChapsByDupTimes->style()->standardIcon(QStyle::SP_TrashIcon));
    auto *tools = new QHBoxLayout;
    tools->addStretch(1);
    tools->addWidget(DelChapsByDupTimes);
    tools->addWidget(DelChapEndTimes);
    eg->addLayout(tools, 5, 0, 1, 3);
    // The empty row 6 takes the spare height, so rows 0 to 5 stay together at the top.
    eg->setRowStretch(6, 1);
    eg->setColumnStretch(1, 1);
    EditionPanel->hide();
    if (m_settings) {
        // Index 0 puts the panel above whatever the sheet's layout already holds. A sheet without
        // a box layout merely becomes the parent, and this code then gives the panel no position
        // or size.
        if (auto *box = qobject_cast<QBoxLayout *>(m_settings->layout()))
            box->insertWidget(0, EditionPanel, 1);
        else
            EditionPanel->setParent(m_settings);
    }

    // Chapter main page.
    auto *pages = qobject_cast<QTabWidget *>(m_chapterPages);
    // Without a tab widget, plain widgets stand in for the main and comments pages, so the rest of
    // the method can fill them in the same way.
    QWidget *main = pages ? pages->widget(0) : new QWidget;
    QWidget *comments = pages && pages->count() > 3 ? pages->widget(3) : new QWidget;
    if (pages) {
        // The window hides tab rows without captions; these pages are switched by their tabs.
        if (auto *pc = qobject_cast<TPageControl *>(pages))
            pc->SetTabsVisible(true);
        SetLanguageText(pages->widget(0), TLanguageTextSlot::TabCaption, TLangText::Component(17));
        SetLanguageText(pages->widget(1), TLanguageTextSlot::TabCaption, TLangText::Component(134));
        SetLanguageText(pages->widget(2), TLanguageTextSlot::TabCaption, TLangText::Component(135));
        SetLanguageText(pages->widget(3), TLanguageTextSlot::TabCaption, TLangText::Component(80));
    }
    auto *mv = new QVBoxLayout(main);
    mv->setContentsMargins(4, 4, 4, 4);
    auto *g = new QGridLayout;
    mv->addLayout(g);
    // One column of labels, one of fields: a row holds more than one field only where the
    // two fit beside each other at the window's first size.
    auto pair = [&](int row, QLineEdit *first, const QString &secondCaption, QLineEdit **second) {
        // The first edit comes from field(), so its caption already stands in column 0. Row 0 thus
        // reads: Start caption, then in column 1 the Start edit, the End caption and the End edit,
        // with equal stretch for the two edits.
        auto *h = new QHBoxLayout;
        h->addWidget(first, 1);
        auto *label = new QLabel(secondCaption);
        *second = new QLineEdit;
        label->setBuddy(*second);
        (*second)->setProperty("mvLabel", QVariant::fromValue<QObject *>(label));
        h->addWidget(label);
        h->addWidget(*second, 1);
        g->addLayout(h, row, 1);
    };
    // Places the caption but not the edit, which the caller still has to put into column 1:
    // through pair() for Start and ChapterUID, through a box with buttons for SegmentUID, and
    // directly for SegmentEditionUID.
    auto field = [&](int row, const QString &caption) {
        auto *label = new QLabel(caption);
        auto *e = new QLineEdit;
        label->setBuddy(e);
        e->setProperty("mvLabel", QVariant::fromValue<QObject *>(label));
        g->addWidget(label, row, 0);
        return e;
    };
    Start = field(0, LangComponentText(909));
    pair(0, Start, LangComponentText(412), &End);
    Enabled = WithLanguageText(new QCheckBox(), TLanguageTextSlot::Caption, TLangText::Component(91));
    Hidden = WithLanguageText(new QCheckBox(), TLanguageTextSlot::Caption, TLangText::Component(94));
    ChapterFlagsLabel = WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(76));
    auto *cf = new QHBoxLayout;
    cf->addWidget(Enabled);
    cf->addWidget(Hidden);
    cf->addStretch(1);
    g->addWidget(ChapterFlagsLabel, 1, 0);
    g->addLayout(cf, 1, 1);
    ChapterUID = field(2, QStringLiteral("ChapterUID"));
    pair(2, ChapterUID, QStringLiteral("StringUID"), &StringUID);
    SegmentUID = field(3, QStringLiteral("SegmentUID"));
    auto *seg = new QHBoxLayout;
    SegmentUIDLoad = mkvpanels::button(QStringLiteral("document-open"), 68);
    SegmentLinkingOpen = mkvpanels::button(QStringLiteral("insert-link"), 69);
    // Disabled until segmentUIDRead() has shown the side window for a file and that window reports
    // linked chapters.
    SegmentLinkingOpen->setEnabled(false);
    seg->addWidget(SegmentUID, 1);
    seg->addWidget(SegmentUIDLoad);
    seg->addWidget(SegmentLinkingOpen);
    g->addLayout(seg, 3, 1);
    SegmentEditionUID = field(4, QStringLiteral("SegmentEditionUID"));
    g->addWidget(SegmentEditionUID, 4, 1);
    auto *peLabel = PhysicalEquivLabel = new QLabel(QStringLiteral("PhysicalEquiv"));
    PhysicalEquiv = new QComboBox;
    PhysicalEquiv->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Item 0 stands for "no value": fillChapter() selects it for an empty or unlisted text, and
    // PhysicalEquivChange() stores an empty text for it. It has to stay the first item.
    AddLanguageItems(PhysicalEquiv, {TLangText::Component(126)});
    for (const char *v : {"70", "60", "50", "40", "30", "20", "10"})
        PhysicalEquiv->addItem(QString::fromLatin1(v));
    peLabel->setBuddy(PhysicalEquiv);
    auto *pe = new QHBoxLayout;
    pe->addWidget(PhysicalEquiv);
    pe->addStretch(1);
    g->addWidget(peLabel, 5, 0);
    g->addLayout(pe, 5, 1);
    g->setColumnStretch(1, 1);
    // A time shows all its digits ("00:00:00.000000000"), a UID its twenty.
    const QFontMetrics fm(Start->font());
    for (QLineEdit *e : {Start, End})
        e->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("00:00:00.000000000")) + 12);
    // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit number, so no UID of that size
    // needs more room.
    for (QLineEdit *e : {ChapterUID, SegmentEditionUID})
        e->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("18446744073709551615")) + 12);

    // Names.
    auto *divider = new TDivider;
    SetLanguageText(divider, TLanguageTextSlot::Caption, TLangText::Component(622));
    NamesDivider = divider;
    mv->addWidget(divider);
    auto *nb = new QHBoxLayout;
    NameAdd = mkvpanels::button(QStringLiteral("list-add"), 81);
    NameDelete = mkvpanels::button(QStringLiteral("list-remove"), 80);
    // The names bar: its colour is the bars' panel colour.
    auto *bar = new TPanel;
    auto *barBox = new QHBoxLayout(bar);
    barBox->setContentsMargins(0, 0, 0, 0);
    barBox->setSpacing(0);
    barBox->addWidget(NameAdd);
    barBox->addWidget(NameDelete);
    NamesBar = bar;
    Name = new QLineEdit;
    NameLabel = WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(24));
    NameLabel->setBuddy(Name);
    auto *fav = NameFavs = mkvpanels::button(QStringLiteral("bookmarks"), 110);
    // As the other favourites buttons: the style's icon where the theme has no "bookmarks".
    fav->setIcon(ThemeIconOr(QStringLiteral("bookmarks"), QStyle::SP_FileDialogContentsView));
    LanguageLabel = WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(128) + QStringLiteral(":"));
    SetHelpHint(LanguageLabel, 266);
    Language = new TComboBoxEx;
    Language->setMinimumWidth(120);
    Name->setMinimumWidth(100);
    nb->addWidget(bar);
    nb->addWidget(NameLabel);
    nb->addWidget(Name, 1);
    nb->addWidget(fav);
    nb->addWidget(LanguageLabel);
    nb->addWidget(Language);
    mv->addLayout(nb);
    Names = new QTreeView;
    Names->setRootIsDecorated(false);
    Names->setSelectionMode(QAbstractItemView::SingleSelection);
    // A table over one chapter atom: DisplayColumns supplies the row count, the cell texts and the
    // captions, and SetAtom() decides whose displays are shown.
    NamesModel = new TAtomTableModel(DisplayColumns, this);
    NamesModel->Image = m_image;
    Names->setModel(NamesModel);
    // The model is set before this call, since a header has no sections until its view has a model
    // with columns.
    WatchMatroskaListColumns(Names, mlNames);
    mv->addWidget(Names, 1);
    EnableRowDragDrop(Names, [this](int from, int to) {
        TChapterAtom *a = NamesModel->Atom();
        if (!a)
            return;
        a->MoveDisplay(from, to);
        NamesModel->AllChanged();
        // Display 0 supplies the chapter's name, so the tree needs repainting only when that place
        // gets another display: a move from 2 to 1 leaves it alone, a move from 2 to 0 does not.
        if (from == 0 || to == 0)
            repaintTree();
    });

    auto *cv = new QVBoxLayout(comments);
    auto *cg = new QGridLayout;
    cv->addLayout(cg);
    Comment = labeledEdit(cg, 0, 0, LangComponentText(80));
    cv->addStretch(1);

    // Wiring: change and leave of the checked edits.
    for (int f = 0; f < mfFieldCount; ++f) {
        // textChanged also fires for text set by code. The methods that read files rely on this to
        // have their values checked and stored; the setText() helper blocks the signal where only
        // the shown text is to change.
        QLineEdit *e = FieldEdit(TMatroskaField(f));
        connect(e, &QLineEdit::textChanged, this, [this, f] { FieldChanged(TMatroskaField(f)); });
        OnEvent(e, QEvent::FocusOut, this, [this, f](QEvent *) { FieldLeft(TMatroskaField(f)); });
    }
    // This edit and the next two, Comment and StringUID, take any text as it is typed. They have
    // no field state and go past FieldChanged() and FieldLeft(). While m_filling is set, their
    // handlers see no edition or atom and store nothing.
    connect(EditionComment, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (TEditionEntry *ed = m_filling ? nullptr : focusedEdition())
            ed->Comment = t, repaintTree();
    });
    connect(Comment, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (TChapterAtom *a = m_filling ? nullptr : focusedAtom()) {
            a->Comment = t;
            // Unlike an edition's comment, a chapter's comment calls for a repaint only when the
            // tree's comment column is shown.
            if (MatroskaSettings.ColumnShown(mcComment))
                repaintTree();
        }
    });
    connect(StringUID, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (TChapterAtom *a = m_filling ? nullptr : focusedAtom())
            a->ChapterStringUID = t;
    });
    for (QCheckBox *b : {EditionDefault, EditionHidden, EditionOrdered})
        connect(b, &QCheckBox::toggled, this, [this, b] { EditionFlagsChange(b); });
    for (QCheckBox *b : {Enabled, Hidden})
        connect(b, &QCheckBox::toggled, this, [this, b] { ChapterFlagsChange(b); });
    connect(PhysicalEquiv, &QComboBox::currentIndexChanged, this, [this] { PhysicalEquivChange(); });
    connect(EditionDurationButton, &QToolButton::clicked, this, [this] { ExtractFileDuration(); });
    connect(SegmentUIDLoad, &QToolButton::clicked, this, [this] { SelectSegmentUIDFile(); });
    // Their buttons: left 0, right 1, middle 2.
    auto buttonOf = [](QEvent *event) {
        // Any button other than right and middle also counts as 0.
        const Qt::MouseButton b = static_cast<QMouseEvent *>(event)->button();
        return b == Qt::RightButton ? 1 : b == Qt::MiddleButton ? 2 : 0;
    };
    // A release goes to the widget that took the press, even when the pointer has left it by then.
    // This test lets the user cancel a click by dragging off the button.
    auto inside = [](QWidget *w, QEvent *event) {
        return w->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint());
    };
    // The release event is used because clicked() comes only for the left button, while here the
    // right button has its own meaning: it clears the end times of all editions instead of the
    // focused one.
    OnEvent(DelChapEndTimes, QEvent::MouseButtonRelease, this, [this, buttonOf, inside](QEvent *event) {
        if (inside(DelChapEndTimes, event))
            DeleteChapterEndTimes(buttonOf(event) == 1);
    });
    OnEvent(SegmentLinkingOpen, QEvent::MouseButtonRelease, this, [this, buttonOf, inside](QEvent *event) {
        // The enabled state is tested by hand, as this route does not pass through clicked(),
        // which a disabled button does not emit.
        if (SegmentLinkingOpen->isEnabled() && inside(SegmentLinkingOpen, event))
            OpenSegmentLinking(buttonOf(event));
    });
    // The label works as a button with three actions, told apart by the mouse button in
    // SelectDisplayLanguage(). NamesFocusChanged() enables it only while the chapter has displays.
    OnEvent(LanguageLabel, QEvent::MouseButtonRelease, this, [this, buttonOf](QEvent *event) {
        if (LanguageLabel->isEnabled())
            SelectDisplayLanguage(buttonOf(event));
    });
    connect(NameAdd, &QToolButton::clicked, this, [this] { AddChapterDisplay(); });
    connect(NameDelete, &QToolButton::clicked, this, [this] { DeleteChapterDisplay(); });
    connect(fav, &QToolButton::clicked, this, [this] { OpenNameFavorites(); });
    connect(Name, &QLineEdit::textChanged, this, [this] { ChapterDisplayNameChange(); });
    connect(Names->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { NamesFocusChanged(); });
    // The language list stays open while ticks are set: a click on an item's tick area toggles
    // it and is not passed on, so the popup does not close.
    FilterEvent(Language->view()->viewport(), QEvent::MouseButtonRelease, this, [this](QEvent *event) {
        auto *me = static_cast<QMouseEvent *>(event);
        const QModelIndex i = Language->view()->indexAt(me->position().toPoint());
        if (!i.isValid() || me->position().x() >= 22)
            return false;
        {
            // DisplayLanguageChange() works on the combo's current item, so the clicked row has to
            // become current first. The blocker keeps that selection from being announced as a
            // choice by the user.
            const QSignalBlocker block(Language);
            Language->setCurrentIndex(i.row());
        }
        DisplayLanguageChange();
        Language->view()->viewport()->update();
        return true; // the list stays open for the next tick
    });
    // A right press on the closed box toggles the current language instead of opening the list;
    // other buttons keep their normal effect.
    FilterEvent(Language, QEvent::MouseButtonPress, this, [this](QEvent *event) {
        if (static_cast<QMouseEvent *>(event)->button() != Qt::RightButton)
            return false;
        DisplayLanguageChange();
        return true;
    });
    // Without modifiers these keys toggle the current language, and returning true keeps the combo
    // box from acting on them as well. Other keys pass through, so the list can still be walked
    // with the arrows.
    FilterEvent(Language, QEvent::KeyPress, this, [this](QEvent *event) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if ((ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter && ke->key() != Qt::Key_Space) ||
            ke->modifiers() != Qt::NoModifier)
            return false;
        DisplayLanguageChange();
        return true;
    });
    // No atom is set yet, so this leaves the name edit, the language controls and the delete
    // button empty and disabled.
    NamesFocusChanged();
}

// Adds its two items to the window's menu if one is given, otherwise to a new menu owned by Names.
// Names must already exist, so build() has to run before.
void TMatroskaFieldsPanel::buildNamesHeaderMenu(QMenu *menu)
{
    NamesHeaderMenu = menu ? menu : new QMenu(Names);
    NamesResetItem = WithLanguageText(NamesHeaderMenu->addAction(QString()), TLanguageTextSlot::Caption, TLangText::Component(22));
    NamesResetItem->setObjectName(QStringLiteral("Mit_Matroska_NamesVSTHeader_ResetCols"));
    NamesLanguageItem = WithLanguageText(NamesHeaderMenu->addAction(QString()), TLanguageTextSlot::Caption, TLangText::Component(129));
    NamesLanguageItem->setObjectName(QStringLiteral("Mit_Matroska_NamesVSTHeader_ShowColLanguage"));
    if (m_image) {
        NamesResetItem->setIcon(m_image(8));
        // Icon 5 marks the language column as shown, icon 7 as hidden. The icon is chosen here
        // once, so whatever changes the setting later must set it again, as the two methods below
        // do.
        NamesLanguageItem->setIcon(m_image(MatroskaSettings.NamesColShowLanguage ? 5 : 7));
    }
    connect(NamesResetItem, &QAction::triggered, this, [this] { ResetNamesColumns(); });
    connect(NamesLanguageItem, &QAction::triggered, this, [this] { ToggleNamesColumn(); });
    Names->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Names->header(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint &p) {
        NamesHeaderMenu->popup(Names->header()->mapToGlobal(p));
    });
}

void TMatroskaFieldsPanel::ResetNamesColumns()
{
    MatroskaSettings.ResetNamesColumns();
    ApplyMatroskaListColumns(Names, mlNames);
    // Icon 5 is set without asking, on the understanding that the reset leaves the language column
    // shown.
    if (m_image)
        NamesLanguageItem->setIcon(m_image(5));
}

void TMatroskaFieldsPanel::ToggleNamesColumn()
{
    // The setting is flipped first, because ApplyMatroskaListColumns() is not told the new state
    // and gets only the view and the list's id.
    MatroskaSettings.NamesColShowLanguage = !MatroskaSettings.NamesColShowLanguage;
    ApplyMatroskaListColumns(Names, mlNames);
    if (m_image)
        NamesLanguageItem->setIcon(m_image(MatroskaSettings.NamesColShowLanguage ? 5 : 7));
}

// Must return an edit for every value below mfFieldCount: build(), setState() and CommitPending()
// loop over that range or use the result without testing it for null. A new checked field
// therefore needs a case here.
QLineEdit *TMatroskaFieldsPanel::FieldEdit(TMatroskaField field) const
{
    switch (field) {
    case mfEditionUID: return EditionUID;
    case mfEditionDuration: return EditionDuration;
    case mfStart: return Start;
    case mfEnd: return End;
    case mfChapterUID: return ChapterUID;
    case mfSegmentUID: return SegmentUID;
    case mfSegmentEditionUID: return SegmentEditionUID;
    default: return nullptr;
    }
}

// ---- state ---------------------------------------------------------------------------------------

TMatroskaTab *TMatroskaFieldsPanel::tab() const { return m_editor.CurrentTab(); }

// Null without a current tab or with no edition focused, so callers have to test it. The same goes
// for focusedAtom().
TEditionEntry *TMatroskaFieldsPanel::focusedEdition() const
{
    TMatroskaTab *t = tab();
    return t ? t->FocusedEdition : nullptr;
}

TChapterAtom *TMatroskaFieldsPanel::focusedAtom() const
{
    TMatroskaTab *t = tab();
    return t ? t->FocusedAtom : nullptr;
}

// Tells whether the edition that holds the focused chapter is ordered, which the checks of Start
// and End need to know. Without a tab, a focused chapter or an edition the answer is false.
bool TMatroskaFieldsPanel::atomOrdered() const
{
    TMatroskaTab *t = tab();
    if (!t || !t->FocusedAtom)
        return false;
    const TXMLIndex path = t->FocusedPath();
    // The first number of a path is the edition's place: for a chapter at {1, 0, 2} this fetches
    // the node at {1}.
    TChapterNode *node = path.isEmpty() ? nullptr : t->Chapters->GetItemAtPath({path.first()});
    TEditionEntry *ed = node ? node->AsEdition() : nullptr;
    return ed && ed->FlagOrdered;
}

void TMatroskaFieldsPanel::setState(TMatroskaField field, TFieldState state)
{
    // The state and the colour are set together here. FieldLeft() and CommitPending() later read
    // m_state to decide whether the text in the edit needs settling.
    m_state[field] = state;
    QLineEdit *e = FieldEdit(field);
    QPalette p = e->palette();
    const TColor c = state == fsError ? TimeErrorColor() : state == fsWarning ? TimeWarningColor() : TColor(0xFFFFFF);
    p.setColor(QPalette::Base, ToQColor(c));
    // The text is fixed to black because the background is fixed too: white for an accepted value,
    // not the theme's own colour, which may be dark.
    p.setColor(QPalette::Text, Qt::black);
    e->setPalette(p);
    e->setProperty("mvFieldState", int(state));
}

// Changes the shown text without raising textChanged, so neither FieldChanged() nor the name and
// comment handlers run. The model and the field's state stay as they are, and callers that need
// them changed do so themselves.
void TMatroskaFieldsPanel::setText(QLineEdit *edit, const QString &text)
{
    const QSignalBlocker block(edit);
    edit->setText(text);
}

// Reports only the focused node as changed. A change that may reach other nodes needs
// Model->AllChanged(), as in EditionFlagsChange().
void TMatroskaFieldsPanel::repaintTree()
{
    if (TMatroskaTab *t = tab()) {
        t->Model->ElementChanged(t->FocusedPath());
        t->Tree->viewport()->update();
    }
}

// ---- filling ---------------------------------------------------------------------------------------

void TMatroskaFieldsPanel::Fill(TMatroskaTab *t)
{
    // Shows the focused chapter if there is one, otherwise the focused edition, otherwise nothing;
    // a null tab is allowed. The field states are reset first, so a warning or error from the node
    // shown before does not carry over to this one.
    m_filling = true;
    for (int f = 0; f < mfFieldCount; ++f)
        setState(TMatroskaField(f), fsAccepted);
    TChapterAtom *atom = t ? t->FocusedAtom : nullptr;
    TEditionEntry *edition = t ? t->FocusedEdition : nullptr;
    if (atom) {
        EditionPanel->hide();
        fillChapter(atom, nullptr);
        if (m_chapterPages)
            m_chapterPages->show();
    } else {
        if (m_chapterPages)
            m_chapterPages->hide();
        // The names and the lists let go of the chapter shown before, so they keep no pointer to
        // an atom that is no longer focused.
        NamesModel->SetAtom(nullptr);
        if (Lists)
            Lists->Fill(nullptr);
        if (edition) {
            fillEdition(edition);
            EditionPanel->show();
        } else {
            EditionPanel->hide();
        }
    }
    m_filling = false;
    // Called directly because a currentChanged signal is not certain to come, for example when
    // there is no chapter. It brings the name, the languages and the enabled states up to date in
    // that case too.
    NamesFocusChanged();
}

void TMatroskaFieldsPanel::fillEdition(TEditionEntry *ed)
{
    for (auto [box, on] : {std::pair{EditionDefault, ed->FlagDefault}, std::pair{EditionHidden, ed->FlagHidden},
                           std::pair{EditionOrdered, ed->FlagOrdered}}) {
        // Without the blocker, setting the box would emit toggled() just as a click does. The
        // blocker covers one pass of the loop.
        const QSignalBlocker block(box);
        box->setChecked(on);
    }
    setText(EditionUID, ed->EditionUID);
    // The UID to fall back on. FieldChanged() may overwrite the edition's UID while the user
    // types, so the value from before the typing is kept apart for leaveUID() and CommitPending().
    m_editionUIDBefore = ed->EditionUID;
    setText(EditionDuration, ed->DurationText);
    setText(EditionComment, ed->Comment);
    // The caption is found through the "mvLabel" property that labeledEdit() left on the edit, and
    // is shown or hidden with it.
    EditionComment->setVisible(MatroskaSettings.useComments);
    if (auto *l = qobject_cast<QWidget *>(EditionComment->property("mvLabel").value<QObject *>()))
        l->setVisible(MatroskaSettings.useComments);
}

void TMatroskaFieldsPanel::fillChapter(TChapterAtom *a, TEditionEntry *)
{
    setText(Start, a->StartText);
    setText(End, a->EndText);
    for (auto [box, on] : {std::pair{Enabled, a->FlagEnabled}, std::pair{Hidden, a->FlagHidden}}) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    }
    setText(ChapterUID, a->ChapterUID);
    // Kept for the same purpose as m_editionUIDBefore: typing may already have changed the atom's
    // UID when a return to the former one is wanted.
    m_chapterUIDBefore = a->ChapterUID;
    setText(StringUID, a->ChapterStringUID);
    setText(SegmentUID, a->SegmentUID);
    setText(SegmentEditionUID, a->SegmentEditionUID);
    setText(Comment, a->Comment);
    {
        const QSignalBlocker block(PhysicalEquiv);
        // "50" is found at index 3. A text that is not in the list, such as "55", gives -1 and
        // shows item 0, but the atom keeps "55" until the user picks another item, as the blocker
        // holds back PhysicalEquivChange().
        const int i = PhysicalEquiv->findText(a->PhysicalEquiv);
        PhysicalEquiv->setCurrentIndex(a->PhysicalEquiv.isEmpty() || i < 0 ? 0 : i);
    }
    // Page 3 holds the comment edit. Its whole tab goes when comments are switched off, while the
    // text stays in the atom.
    if (auto *pages = qobject_cast<QTabWidget *>(m_chapterPages); pages && pages->count() > 3)
        pages->setTabVisible(3, MatroskaSettings.useComments);
    if (Lists)
        Lists->Fill(a);
    NamesModel->SetAtom(a);
    // Makes the first display current, so that Name and Language have something to edit. A chapter
    // without displays skips this, and NamesFocusChanged() disables the controls.
    if (NamesModel->rowCount() > 0)
        Names->setCurrentIndex(NamesModel->index(0, 0));
}

void TMatroskaFieldsPanel::SetCommentsVisible(bool visible)
{
    MatroskaSettings.useComments = visible;
    if (Lists)
        Lists->ApplyColumns(); // also with no chapter focused
    // fillEdition() and fillChapter() read the setting, so a new Fill() shows or hides the comment
    // controls. It also puts the model's values back into edits whose text had been refused.
    Fill(tab());
}

// ---- typing and leaving ---------------------------------------------------------------------------

void TMatroskaFieldsPanel::FieldChanged(TMatroskaField field)
{
    // The check function gives two separate answers: Store says what goes into the model, State
    // says which colour the edit gets. Text that may not be stored stays in the edit as typed, so
    // the user can finish it, while the model keeps its last value.
    if (m_filling)
        return;
    const QString text = FieldEdit(field)->text();
    TEditionEntry *ed = focusedEdition();
    TChapterAtom *atom = focusedAtom();
    const bool editionField = field == mfEditionUID || field == mfEditionDuration;
    // An edition field needs a focused edition, any other field a focused chapter. After this test
    // the cases below may use ed or atom, whichever belongs to the field, without testing it
    // again.
    if (editionField ? !ed : !atom)
        return;
    TFieldCheck c;
    switch (field) {
    case mfEditionUID:
        c = CheckEditionUID(text);
        // For any other Store value the edition keeps the UID it had.
        if (c.Store == fstText || c.Store == fstClear)
            ed->EditionUID = c.Text;
        break;
    case mfEditionDuration:
        c = CheckEditionDuration(text);
        // With fstRestoreEdit the change itself is undone: the edit gets the stored text back
        // through setText(), which raises no textChanged, so this method is not entered a second
        // time.
        if (c.Store == fstClear)
            ed->SetDurationText(QString());
        else if (c.Store == fstText)
            ed->SetDurationText(c.Text);
        else if (c.Store == fstTime)
            ed->SetDuration(c.Ns);
        else if (c.Store == fstRestoreEdit)
            setText(EditionDuration, ed->DurationText);
        repaintTree();
        break;
    case mfStart:
        // Start is checked against the stored End, and End below against the stored Start. Code
        // that sets both edits therefore has to mind the order; segmentUIDRead() shows both cases.
        c = CheckChapterStart(text, atomOrdered(), atom->End);
        if (c.Store == fstTime)
            atom->SetStart(c.Ns);
        repaintTree();
        break;
    case mfEnd:
        c = CheckChapterEnd(text, atomOrdered(), atom->Start);
        if (c.Store == fstClear)
            atom->SetEndText(QString());
        else if (c.Store == fstText)
            atom->SetEndText(c.Text);
        else if (c.Store == fstTime)
            atom->SetEnd(c.Ns);
        repaintTree();
        break;
    case mfChapterUID:
        c = CheckChapterUID(text);
        // Unlike the edition's UID, fstClear is not stored here, so an emptied edit leaves the
        // atom's UID in place until FieldLeft() settles it.
        if (c.Store == fstText)
            atom->ChapterUID = c.Text;
        break;
    case mfSegmentUID:
        c = CheckSegmentUID(text);
        if (c.Store == fstText || c.Store == fstClear)
            atom->SegmentUID = c.Text;
        else if (c.Store == fstRestoreEdit)
            setText(SegmentUID, atom->SegmentUID);
        break;
    case mfSegmentEditionUID:
        c = CheckSegmentEditionUID(text);
        if (c.Store == fstText || c.Store == fstClear)
            atom->SegmentEditionUID = c.Text;
        break;
    default:
        return;
    }
    setState(field, c.State);
}

// Settles a UID when its edit is left. Unless the text may stay, the user is asked whether to
// generate a new UID, with a different question for a duplicate. LeftUID() then decides between
// the typed text, the former UID and the generated one, which is empty if the user declined.
void TMatroskaFieldsPanel::leaveUID(TMatroskaField field, const QString &typed, TUIDLeave leave)
{
    // A reference to the member, so the assignment further down also moves the fallback on to the
    // UID just settled.
    QString &before = field == mfChapterUID ? m_chapterUIDBefore : m_editionUIDBefore;
    QString asked;
    if (leave != ulKeep && AskNewUID(leave == ulDuplicate))
        asked = GenerateChapterUID(MatroskaSettings.ChapterOptions);
    const QString uid = LeftUID(leave, typed, before, asked);
    before = uid;
    // If the typed text stands, edit and model are left alone and the focus may move on. Otherwise
    // both get the settled UID, and the edit takes the focus back to show it.
    if (uid == typed)
        return;
    setText(FieldEdit(field), uid);
    if (field == mfChapterUID) {
        if (TChapterAtom *a = focusedAtom())
            a->ChapterUID = uid;
    } else if (TEditionEntry *ed = focusedEdition()) {
        ed->EditionUID = uid;
    }
    refocus(FieldEdit(field));
}

void TMatroskaFieldsPanel::FieldLeft(TMatroskaField field)
{
    // The dialogs opened below take the focus and can bring another FocusOut while this call is
    // still running; m_leaving stops that nested call.
    if (m_filling || m_leaving)
        return;
    TMatroskaTab *t = tab();
    TEditionEntry *ed = focusedEdition();
    TChapterAtom *atom = focusedAtom();
    const bool editionField = field == mfEditionUID || field == mfEditionDuration;
    if (!t || (editionField ? !ed : !atom))
        return;
    // Both flags stay set for the whole switch, so no case may return early: the two resets at the
    // end have to be reached, or the panel would ignore further typing and leaving.
    m_leaving = true;
    m_filling = true;
    QLineEdit *edit = FieldEdit(field);
    const QString text = edit->text();
    switch (field) {
    case mfEditionUID:
    case mfChapterUID: {
        // Only a text that is a valid UID is looked up among the chapters. The edition and the
        // chapter then each apply their own rule to the text and the result.
        const bool dup = IsValidUIDText(text) && t->Chapters->IsUIDDuplicate(text);
        leaveUID(field, text, field == mfEditionUID ? LeaveEditionUID(text, dup) : LeaveChapterUID(text, dup));
        setState(field, fsAccepted);
        break;
    }
    case mfEditionDuration:
        // The refused text is replaced by the edition's stored duration. The focus is not taken
        // back here, unlike after a refused Start, End or segment UID.
        if (m_state[field] == fsError) {
            ShowTimeFormatHelp(true);
            setText(edit, ed->DurationText);
            setState(field, fsAccepted);
            if (ed->Duration > 0)
                SetStatusText(StatusColorHelp, LangDialogText(60), true);
        }
        break;
    case mfStart:
        if (m_state[field] == fsError) {
            ShowTimeFormatHelp(true);
            setState(field, fsAccepted);
            setText(edit, atom->StartText);
            refocus(edit);
        } else if (m_state[field] == fsWarning) {
            ShowChapterTimesError(true);
            // Start wins when it was the field being left: with Start at 120 s and End at 90 s,
            // End is moved to 120 s. The End field's state is cleared too, as its value now fits.
            atom->SetEnd(atom->Start);
            setText(End, atom->EndText);
            setState(mfEnd, fsAccepted);
            setState(field, fsAccepted);
            repaintTree();
            refocus(edit);
        }
        break;
    case mfEnd:
        if (m_state[field] == fsError) {
            ShowTimeFormatHelp(true);
            setState(field, fsAccepted);
            // A refused End does not return to its former text as Start does. The edit and the
            // atom both take over Start's text, so End equals Start.
            setText(edit, atom->StartText);
            atom->SetEndText(atom->StartText);
            repaintTree();
            refocus(edit);
        } else if (m_state[field] == fsWarning) {
            ShowChapterTimesError(false);
            // The mirror of the Start case: End was the field being left, so Start moves to it.
            // With Start at 120 s and End at 90 s, both become 90 s.
            atom->SetStart(atom->End);
            setText(Start, atom->StartText);
            setState(mfStart, fsAccepted);
            setState(field, fsAccepted);
            repaintTree();
            refocus(edit);
        }
        break;
    case mfSegmentUID:
        if (m_state[field] == fsError) {
            ShowHexDataError(false);
            setText(edit, atom->SegmentUID);
            setState(field, fsAccepted);
            refocus(edit);
        }
        break;
    case mfSegmentEditionUID:
        if (m_state[field] == fsError) {
            ShowUIDError(false);
            setText(edit, atom->SegmentEditionUID);
            setState(field, fsAccepted);
            refocus(edit);
        }
        break;
    default:
        break;
    }
    m_filling = false;
    m_leaving = false;
}

// Settles fields in error without dialogs, whereas FieldLeft() explains them to the user first.
// Fields with a warning are left as they are, and the result is true on every path.
bool TMatroskaFieldsPanel::CommitPending()
{
    // The model holds the last accepted value of every field; a refused text is dropped.
    TEditionEntry *ed = focusedEdition();
    TChapterAtom *atom = focusedAtom();
    for (int f = 0; f < mfFieldCount; ++f) {
        if (m_state[f] != fsError)
            continue;
        // Stays empty when no edition or chapter of the right kind is focused, so the edit is then
        // cleared.
        QString value;
        switch (TMatroskaField(f)) {
        // A UID typed wrong goes back to the one the edit had before the typing.
        case mfEditionUID: value = ed ? (ed->EditionUID = m_editionUIDBefore) : QString(); break;
        case mfEditionDuration: value = ed ? ed->DurationText : QString(); break;
        case mfStart: value = atom ? atom->StartText : QString(); break;
        case mfEnd: value = atom ? atom->EndText : QString(); break;
        case mfChapterUID: value = atom ? (atom->ChapterUID = m_chapterUIDBefore) : QString(); break;
        case mfSegmentUID: value = atom ? atom->SegmentUID : QString(); break;
        case mfSegmentEditionUID: value = atom ? atom->SegmentEditionUID : QString(); break;
        default: break;
        }
        setText(FieldEdit(TMatroskaField(f)), value);
        setState(TMatroskaField(f), fsAccepted);
    }
    return true;
}

// ---- flags and buttons -------------------------------------------------------------------------------

void TMatroskaFieldsPanel::EditionFlagsChange(QCheckBox *box)
{
    TMatroskaTab *t = tab();
    TEditionEntry *ed = focusedEdition();
    if (m_filling || !t || !ed)
        return;
    // The first number of the path is the edition's place among the editions; -1 stands for an
    // empty path.
    const int index = t->FocusedPath().value(0, -1);
    // The default and ordered flags go through the chapters object together with their options, as
    // they can touch more than this one flag. That is why the whole model is reported as changed
    // afterwards.
    if (box == EditionDefault)
        t->Chapters->SetEditionDefault(index, box->isChecked(),
                                       MatroskaSettings.ChapterOptions.DefaultEdition_Only1);
    else if (box == EditionOrdered)
        t->Chapters->SetEditionOrdered(index, box->isChecked(),
                                       MatroskaSettings.ChapterOptions.CalcOrderedEndTimes);
    else
        ed->FlagHidden = box->isChecked();
    t->Model->AllChanged();
}

void TMatroskaFieldsPanel::ChapterFlagsChange(QCheckBox *box)
{
    TChapterAtom *a = focusedAtom();
    if (m_filling || !a)
        return;
    // Both flags belong to this chapter alone, so repainting the focused node is enough.
    if (box == Enabled)
        a->FlagEnabled = box->isChecked();
    else
        a->FlagHidden = box->isChecked();
    repaintTree();
}

// Removes the ordering, either from every edition or from the one that holds the focused node. A
// focused chapter will do for the second, since the first number of its path leads to the edition.
void TMatroskaFieldsPanel::DeleteChapterEndTimes(bool allEditions)
{
    TMatroskaTab *t = tab();
    if (!t)
        return;
    if (allEditions) {
        if (t->Chapters->Editions.Count() == 0)
            return;
        t->Chapters->RemoveOrdering();
    } else {
        const TXMLIndex path = t->FocusedPath();
        TChapterNode *node = path.isEmpty() ? nullptr : t->Chapters->GetItemAtPath({path.first()});
        if (!node || !node->AsEdition())
            return;
        node->AsEdition()->RemoveOrdering();
    }
    // RemoveOrdering() changes the model without going through the edits, so the focused node is
    // refreshed before the tree is told to show everything anew.
    m_editor.RefreshFocusedNode();
    t->Model->AllChanged();
    refocus(t->Tree);
}

void TMatroskaFieldsPanel::PhysicalEquivChange()
{
    // Index 0, and -1 for no item at all, store an empty text. Other items store their own
    // caption, so picking "50" stores "50".
    if (TChapterAtom *a = m_filling ? nullptr : focusedAtom())
        a->PhysicalEquiv = PhysicalEquiv->currentIndex() <= 0 ? QString() : PhysicalEquiv->currentText();
}

// ---- durations and segment UIDs from files ---------------------------------------------------------

void TMatroskaFieldsPanel::ExtractFileDuration()
{
    SetStatusText(StatusColorDefault, QString(), false);
    ExecuteOpenDialog(odPlayTime, MatroskaSettings.LastDir);
    TFileDialog *d = ShellDialogs().OpD_mrv;
    if (d && d->Execute() && !d->FileName.isEmpty())
        LoadEditionDurationFromFile(d->FileName);
}

void TMatroskaFieldsPanel::LoadEditionDurationFromFile(const QString &file)
{
    // A file with an unsuitable extension is passed over without a message.
    if (!TLoadSystem::CheckFileExt(TLoadSystem::LowerExtension(file), fecPlayTime))
        return;
    TLoadSystem own;
    TLoadSystem &loader = ::LoadSystem ? *::LoadSystem : own;
    // mkvmerge reads the file off the window's thread; the time goes to the edition that was
    // focused, while it still is.
    loader.GetPlayTimeThen(file, this, [this, tool = !loader.UseMatroskaParser, edition = focusedEdition()](const TFileData &data) {
        // The captured pointer is compared but not followed, since that edition may be gone by
        // now. The tool flag was captured when the reading began, so the result is judged by the
        // route really taken, even if the setting has changed since.
        if (focusedEdition() != edition) {
            SetStatusText(StatusColorWarning, mkvpanels::notAppliedText(), true);
            return;
        }
        editionDurationRead(data, tool);
    });
}

// The special codes for a stopped run and a missing program are handled before the time is looked
// at. Of the remaining results, those from the tool and those from the parser are judged by
// different rules.
void TMatroskaFieldsPanel::editionDurationRead(const TFileData &data, bool tool)
{
    const QString text = NsToTimeText(data.PlayTime, tfHHMMSSNS);
    if (data.ResultCode == PlayTimeStopped) {
        ShowStoppedToolRun(data.ErrorText);
        return;
    }
    if (tool) {
        if (data.ResultCode == PlayTimeNeedsProgram) {
            ShowSettingsPage(9);
            return;
        }
        // Without a usable time, code 1 brings the tool's own text in a message, and any other
        // code brings a general status line.
        if (data.PlayTime <= 0) {
            if (data.ResultCode == 1)
                ShowErrorMessage(data.ErrorText);
            else
                SetStatusText(StatusColorError, LangDialogText(69), true);
            return;
        }
        // mkvmerge exits with 1 when it finished with warnings. As there is a time, it is used,
        // and the warning goes into the status line.
        if (data.ResultCode == 1) {
            EditionDuration->setText(text);
            SetStatusText(StatusColorWarning, LangDialogText(61) + QStringLiteral(" -> ") + data.ErrorText, true);
            return;
        }
    } else if (data.ResultCode != 0) {
        ShowErrorMessage(data.ErrorText);
        return;
    }
    // Calls the edit's own setText(), not the helper, so that textChanged leads to FieldChanged(),
    // which checks the time and stores it in the edition.
    EditionDuration->setText(text);
    SetStatusText(StatusColorOK, LangDialogText(61), true);
}

void TMatroskaFieldsPanel::SelectSegmentUIDFile()
{
    ExecuteOpenDialog(odMatroska, MatroskaSettings.LastDir);
    TFileDialog *d = ShellDialogs().OpD_mrv;
    if (d && d->Execute() && !d->FileName.isEmpty())
        LoadSegmentUIDFromFile(d->FileName);
}

void TMatroskaFieldsPanel::LoadSegmentUIDFromFile(const QString &file)
{
    if (!tab())
        return;
    SetStatusText(StatusColorDefault, QString(), false);
    if (!TLoadSystem::CheckFileExt(TLoadSystem::LowerExtension(file), fecMatroska))
        return;
    // There are two routes to segmentUIDRead(): mkvmerge, whose answer comes later through a
    // callback, and the built-in parser, which answers before this method returns.
    if (!mkvpanels::useMatroskaParser()) {
        // mkvmerge reads the file off the window's thread; the UID goes to the chapter that was
        // focused, while it still is.
        if (RefusedWhileToolRuns({file}))
            return;
        const TToolRun *started = StartMTX(
            QStringLiteral("mkvmerge"), file, this, std::make_shared<TMTX>(),
            [file](TMTX &runner) { return runner.IdentifySegmentUID(file); },
            [this, file, atom = focusedAtom()](TMTX &runner, bool ok, const TToolRunEnd &end) {
                if (!ToolRunWentWell(runner, ok, end))
                    return;
                // As with the duration, the captured atom is compared but not followed. If another
                // chapter has the focus by now, the UID is dropped with a notice instead of
                // landing in the wrong chapter.
                if (!tab() || focusedAtom() != atom) {
                    SetStatusText(StatusColorWarning, mkvpanels::notAppliedText(), true);
                    return;
                }
                // There is no parser on this route, so null is passed on, in the end to the side
                // window. The exit code and the output go along for the status line.
                segmentUIDRead(file, runner.Identify.Container.SegmentUID, runner.Identify.Duration, nullptr,
                               runner.ExitCode(), runner.Output);
            });
        if (!started)
            RefusedWhileToolRuns({file});
        return;
    }
    // Chapters and duration are read as well as the UID, because segmentUIDRead() may need either
    // to set the chapter's times.
    TMkParserTasks tasks;
    tasks.Include(mptChaps);
    tasks.Include(mptDuration);
    tasks.Include(mptSegUID);
    TMatroska_Parser parser(file, tasks);
    if (!parser.SegmentFound)
        return;
    // A negative duration is passed on as 0. The parser is a local object, so segmentUIDRead() and
    // the side window may use it during this call but must not keep it.
    segmentUIDRead(file, parser.SegmentUID, qMax<qint64>(0, parser.Duration), &parser, 0, QString());
}

void TMatroskaFieldsPanel::segmentUIDRead(const QString &file, const QString &uid, qint64 duration, TMatroska_Parser *parser,
                                          int exitCode, const QString &output)
{
    if (uid.isEmpty()) {
        SetStatusText(StatusColorError, LangDialogText(67), true);
        return;
    }
    // Goes through textChanged, so FieldChanged() checks the UID and stores it in the focused
    // chapter. An empty UID has ended the method above, before any edit was touched.
    SegmentUID->setText(uid);
    QString note;
    // The setting may leave the choice to the user. A mode other than the two handled below sets
    // the UID and leaves the chapter's times alone.
    TMorvaneOption mode = MatroskaSettings.SegmentLinkingTimes;
    if (mode == mvoASK)
        mode = AskSegmentLinking();
    if (mode == mvoChapter) {
        if (IFrm_DFF *side = Features().Frm_DFF) {
            // SegmentLink() is a shared hand-over object: the UID goes in before the call, and
            // Start, End and Message are read from it afterwards. OpenSegmentLinking() later uses
            // the same object again.
            side->SegmentLink().SegmentUID = uid;
            side->ShowSegmentLinking(file, false, duration, parser);
            const TSegmentLinkHandOver &link = side->SegmentLink();
            // An empty Start means that no times were handed over, and the chapter keeps its own.
            if (!link.Start.isEmpty()) {
                // End goes in first because each time is checked against the stored other one. To
                // turn 0-10 s into 60-90 s, End 90 is compared with 0 and then Start 60 with 90;
                // the other way round, Start 60 would meet the old End of 10.
                End->setText(link.End);
                Start->setText(link.Start);
                note = link.Message.isEmpty() ? QLatin1Char(' ') + LangDialogText(70) : link.Message;
            }
            SegmentLinkingOpen->setEnabled(side->HasLinkedChapters());
        }
    } else if (mode == mvoPlayTime) {
        // Here Start may go first: zero cannot lie behind the old End, and the new End is then
        // compared with zero. A segment of 90 s gives a chapter from 0 to 90 s.
        Start->setText(NineDigitZero);
        End->setText(NsToTimeText(duration, tfHHMMSSNS));
        note = QLatin1Char(' ') + LangDialogText(68);
    }
    // The parser route passes 0 and so ends in the OK line. Code 1 can come from mkvmerge alone,
    // and its output is added to the line.
    if (exitCode == 0)
        SetStatusText(StatusColorOK, LangDialogText(64) + note, true);
    else if (exitCode == 1)
        SetStatusText(StatusColorWarning, LangDialogText(64) + note + QStringLiteral(" -> ") + output, true);
}

void TMatroskaFieldsPanel::OpenSegmentLinking(int button)
{
    IFrm_DFF *side = Features().Frm_DFF;
    if (!side || !focusedAtom())
        return;
    // A reference, so the values that ShowSegmentLinking() writes below are seen here. The right
    // and middle buttons use what an earlier call left in it, without opening the side window.
    TSegmentLinkHandOver &link = side->SegmentLink();
    if (button == 0) {
        SetStatusText(StatusColorDefault, QString(), false);
        side->ShowSegmentLinking(QString(), true, 0, nullptr);
        if (link.Start.isEmpty())
            return;
        // End before Start, for the same reason as in segmentUIDRead().
        End->setText(link.End);
        Start->setText(link.Start);
        SegmentUID->setText(link.SegmentUID);
        // Text set by code brings no FocusOut, so the leaving step is called by hand; it restores
        // the stored UID if the new one was refused.
        FieldLeft(mfSegmentUID);
        SetStatusText(StatusColorOK, LangDialogText(64) + QLatin1Char(' ') + LangDialogText(70), true);
    } else if (button == 1) {
        SegmentUID->setText(link.SegmentUID);
        SetStatusText(StatusColorOK, LangDialogText(64), true);
    } else {
        // The middle button takes the whole linked segment, from zero to its duration. The right
        // button above takes over the UID alone and leaves the times.
        Start->setText(NineDigitZero);
        End->setText(link.Duration);
        SegmentUID->setText(link.SegmentUID);
        SetStatusText(StatusColorOK, LangDialogText(64) + QLatin1Char(' ') + LangDialogText(68), true);
    }
}

// ---- displays -------------------------------------------------------------------------------------------

int TMatroskaFieldsPanel::focusedDisplay() const
{
    // Gives -1 without a current row. Several callers hand that straight to GetDisplay() and count
    // on getting null for it.
    const QModelIndex i = Names->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Appends a display to the focused chapter and returns its row, or -1 when no chapter is focused.
// The new row becomes current, which fills the name edit before it gets the focus.
int TMatroskaFieldsPanel::AddChapterDisplay()
{
    TMatroskaTab *t = tab();
    TChapterAtom *a = focusedAtom();
    if (!t || !a)
        return -1;
    const TMatroskaEditorSettings &s = MatroskaSettings;
    const int row = a->Displays.Count();
    // The announcement has to come before the atom changes and EndInsert() after it, or the view's
    // idea of the rows would not match the model.
    NamesModel->BeginInsert({}, row);
    // With automatic naming on, the name, its numbering and the digits come from the settings.
    // Otherwise the display gets a fixed caption without a number. The language comes from the
    // settings in both cases.
    if (s.autoChapNamed)
        a->AddDisplay(row, s.autoChapName, s.autoChapLangIETF, s.autoChapNumbering, s.autoChapNameFirst,
                      s.autoChapNumLenght);
    else
        a->AddDisplay(row, LangComponentText(17), s.autoChapLangIETF, ntNone, true, 1);
    NamesModel->EndInsert();
    if (row == 0)
        repaintTree();
    const QModelIndex idx = NamesModel->index(row, 0);
    Names->setCurrentIndex(idx);
    Names->scrollTo(idx);
    if (canFocus(Name)) {
        Name->setFocus();
        // The whole name is selected, so typing replaces the automatic one.
        Name->selectAll();
    }
    return row;
}

void TMatroskaFieldsPanel::DeleteChapterDisplay()
{
    TChapterAtom *a = focusedAtom();
    const int row = focusedDisplay();
    if (!a || row < 0)
        return;
    const int count = a->Displays.Count();
    // The row to select once the display is gone: of three rows, deleting row 1 selects the one
    // that moves up to 1, deleting row 2 selects 1. Deleting the only row gives -1, and nothing is
    // selected.
    const int next = count > 1 ? (row + 1 < count ? row : row - 1) : -1;
    NamesModel->BeginRemove({}, row);
    a->DeleteDisplay(row);
    NamesModel->EndRemove();
    if (row == 0)
        repaintTree();
    if (next >= 0)
        Names->setCurrentIndex(NamesModel->index(next, 0));
    // The current row number can stay the same although another display now stands there, so the
    // controls are refreshed without waiting for a signal.
    NamesFocusChanged();
}

void TMatroskaFieldsPanel::ChapterDisplayNameChange()
{
    if (m_filling)
        return;
    TChapterAtom *a = focusedAtom();
    const int row = focusedDisplay();
    TChapterDisplay *d = a ? a->GetDisplay(row) : nullptr;
    if (!d)
        return;
    d->ChapterString = Name->text();
    // The atom keeps the name of its first display a second time, for the chapter itself. Both
    // have to change together, and the tree is repainted only for this row.
    if (row == 0) {
        a->Name = d->ChapterString;
        repaintTree();
    }
    NamesModel->RowChanged(row);
}

void TMatroskaFieldsPanel::NamesFocusChanged()
{
    const bool rows = NamesModel->rowCount() > 0;
    // Fill() can reach this method through the view's signal while it is still filling. The former
    // value is therefore put back at the end, as clearing the flag would let the rest of Fill()
    // write to the model.
    const bool was = m_filling;
    m_filling = true;
    for (QWidget *w : std::initializer_list<QWidget *>{Name, LanguageLabel, Language, NameDelete})
        w->setEnabled(rows);
    const int row = focusedDisplay();
    TChapterAtom *a = NamesModel->Atom();
    TChapterDisplay *d = a && row >= 0 ? a->GetDisplay(row) : nullptr;
    if (!d) {
        setText(Name, QString());
        const QSignalBlocker block(Language);
        if (!rows)
            MarkSelectedLanguages(Language, {}, false, 0);
        Language->setCurrentIndex(-1);
        // Forgetting the tags along with the selection makes sure the ticks are set anew when a
        // display becomes current again.
        m_languages.clear();
    } else {
        setText(Name, d->ChapterString);
        const QString tags = d->LanguagesIETF.join(QLatin1Char(','));
        // m_languages holds the tags now ticked in the combo, so moving between displays with the
        // same languages skips marking the list again. The index is tested too, because a display
        // without languages has the same empty text as the cleared state.
        if (tags != m_languages || Language->currentIndex() < 0) {
            const QSignalBlocker block(Language);
            MarkSelectedLanguages(Language, d->LanguagesIETF, false, 0);
            m_languages = tags;
        }
    }
    m_filling = was;
}

// Toggles the combo's current language for the current display. The item's image serves as the
// tick and decides the direction, so image and display have to change together, as both branches
// do.
void TMatroskaFieldsPanel::DisplayLanguageChange()
{
    TChapterAtom *a = focusedAtom();
    const int row = focusedDisplay();
    TChapterDisplay *d = a ? a->GetDisplay(row) : nullptr;
    const int item = Language->currentIndex();
    const QString tag = LanguageComboTag(Language, item);
    if (!d || item < 0 || tag.isEmpty())
        return;
    TLanguageComboAdapter box(Language);
    if (box.ItemImage(item) == LanguageImageChosen) {
        box.SetItemImage(item, LanguageImageNotChosen);
        d->RemoveLanguageIETF(tag);
    } else {
        box.SetItemImage(item, LanguageImageChosen);
        d->AddLanguageIETF(tag);
    }
    // The ticks already match the display, so the remembered tags follow; otherwise
    // NamesFocusChanged() would mark the list again for no reason.
    m_languages = d->LanguagesIETF.join(QLatin1Char(','));
    NamesModel->RowChanged(row);
}

// The left button opens the tag editor empty, the right button opens it with the current language,
// and the middle button takes the current language out of the display and, unless it is a
// favourite, out of the list.
void TMatroskaFieldsPanel::SelectDisplayLanguage(int button)
{
    if (button == 2) {
        const int item = Language->currentIndex();
        const QString tag = LanguageComboTag(Language, item);
        if (item < 0 || tag.isEmpty())
            return;
        TLanguageComboAdapter box(Language);
        // The language is unticked while its item still exists, since DisplayLanguageChange()
        // reads the tag from the current item.
        if (box.ItemImage(item) == LanguageImageChosen)
            DisplayLanguageChange();
        if (!IsLanguageIETFFavorite(tag)) {
            const QSignalBlocker block(Language);
            Language->removeItem(item);
            // Keeps the place in the list: after removing item 1 the next one, now at 1, is
            // current. Removing the last of five, item 4, leaves four items and selects 3, and an
            // emptied list gives -1.
            Language->setCurrentIndex(qMin(item, Language->count() - 1));
        }
        return;
    }
    QString start;
    if (button == 1)
        start = LanguageComboTag(Language, Language->currentIndex());
    EditLanguageTag(start);
    const QString tag = GetBCP47FormTag();
    // An empty tag means the editor handed back nothing, and both list and display stay as they
    // were.
    if (tag.isEmpty())
        return;
    const QSignalBlocker block(Language);
    const int item = AddLanguageToCombo(Language, tag, true);
    TLanguageComboAdapter box(Language);
    // DisplayLanguageChange() toggles, so it is called only when the item is not ticked yet;
    // otherwise adding a language again would remove it. It works on the current item, which
    // AddLanguageToCombo() is counted on to have set.
    if (item >= 0 && box.ItemImage(item) != LanguageImageChosen)
        DisplayLanguageChange();
}

void TMatroskaFieldsPanel::OpenNameFavorites()
{
    // The side window's favourites panel leaves its choice (text, languages after "||", the
    // append flag) in the store.
    IFrm_DFF *side = Features().Frm_DFF;
    if (!side || !FavoritesStore)
        return;
    // The store is read directly after this call, so the choice must have been made by the time it
    // returns. An empty text then means that nothing was chosen.
    side->ShowFavorites(fttChapName);
    const QString text = FavoritesStore->FavText();
    if (text.isEmpty())
        return;
    const QStringList tags = FavoritesStore->FavLangList();
    TChapterAtom *a = focusedAtom();
    const int row = focusedDisplay();
    // Languages from the favourite replace those of the display; a favourite without languages
    // leaves them as they are.
    if (!tags.isEmpty() && a && a->GetDisplay(row)) {
        TChapterDisplay *d = a->GetDisplay(row);
        d->LanguagesIETF.clear();
        for (const QString &t : tags)
            d->AddLanguageIETF(t);
        const QSignalBlocker block(Language);
        // The display was changed directly, so the ticks and the remembered tags are brought in
        // line here, as NamesFocusChanged() does when the row changes.
        MarkSelectedLanguages(Language, d->LanguagesIETF, false, 0);
        m_languages = d->LanguagesIETF.join(QLatin1Char(','));
        NamesModel->RowChanged(row);
    }
    // The edit's own setText() raises textChanged, and ChapterDisplayNameChange() stores the name.
    // Appending adds no separator: "Part" and "One" become "PartOne".
    Name->setText(FavoritesStore->FavAppend() ? Name->text() + text : text);
    if (canFocus(Name))
        Name->setFocus();
}

// ---- events ---------------------------------------------------------------------------------------------

