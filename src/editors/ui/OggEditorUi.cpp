#include "OggEditorUi.h"

#include "settings/SettingsInterface.h"
#include "shell/Bars.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/ColorsUi.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/EventHooks.h"
#include "shell/ui/Icons.h"
#include "shell/ui/PageBuilder.h"

#include <QEvent>
#include <QHash>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTimer>

// ---- shared helpers ----------------------------------------------------------------------------

QIcon FlatEditorIcon(const TImageList *images, int image)
{
    QIcon icon = images ? images->Icon(image) : QIcon();
    if (!icon.isNull())
        return icon;
    // Numbers the window's lists leave empty: the theme's icon for the same meaning.
    static const QHash<int, const char *> themed = {
        {8, "view-refresh"},    {12, "document-new"},    {13, "list-add"},          {14, "go-top"},
        {15, "go-bottom"},      {16, "go-previous"},     {17, "go-next"},           {18, "edit-copy"},
        {19, "edit-delete"},    {20, "applications-utilities"}, {21, "go-up"},      {22, "go-down"},
        {24, "edit-copy"},      {25, "edit-cut"},        {26, "edit-paste"},        {28, "bookmark-new"},
        {48, "document-edit"},  {49, "appointment-new"}, {50, "video-x-generic"},   {51, "media-optical"},
        {127, "edit-cut"},      {1, "text-x-generic"},   {2, "media-optical"},      {9, "format-justify-left"},
        {10, "appointment-soon"}, {11, "format-text-bold"}};
    const auto it = themed.constFind(image);
    return it == themed.constEnd() ? QIcon() : ThemeOrStandardIcon(QString::fromLatin1(it.value()), QString());
}

void SetEditColor(QLineEdit *edit, bool valid)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, valid ? QColor(Qt::white) : ToQColor(TimeErrorColor()));
    edit->setPalette(p);
}

void FocusAfterRefusal(QLineEdit *edit)
{
    QTimer::singleShot(0, edit, [edit] {
        if (edit->isVisible() && edit->isEnabled())
            edit->setFocus();
    });
}

bool PickFavorite(QWidget *anchor, QString &text, bool &append)
{
    // The side window's favourites panel leaves its choice in the store.
    if (IFrm_DFF *side = Features().Frm_DFF; side && FavoritesStore) {
        side->ShowFavorites(fttChapName);
        text = FavoritesStore->FavText();
        append = FavoritesStore->FavAppend();
        return !text.isEmpty();
    }
    // Without it: a menu of the chapter-name favourites at the button.
    QMenu menu(anchor);
    const QStringList favorites = FavoritesStore ? FavoritesStore->FavoriteList(fttChapName) : QStringList();
    if (FavoritesStore)
        FavoritesStore->SetCurrentFavoriteType(fttChapName);
    for (const QString &favorite : favorites)
        menu.addAction(favorite.section(QStringLiteral("||"), 0, 0))->setData(favorite);
    if (favorites.isEmpty())
        menu.addAction(LangComponentText(380))->setEnabled(false);
    menu.setToolTip(LangHelpText(110)); // made for this one showing
    const QAction *chosen = menu.exec(anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos());
    if (!chosen || !chosen->isEnabled())
        return false;
    text = chosen->text();
    // With Ctrl held the favourite goes after the text already there.
    append = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
    return true;
}

namespace {

QLineEdit *oggLabelledEdit(TComponentRegistry &r, const QString &name, const QString &caption, QWidget *parent,
                        QGridLayout *grid, int row)
{
    auto *label = new QLabel(caption, parent);
    auto *edit = new QLineEdit(parent);
    r.Register(edit, name, TComponentKind::LabelledEdit);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

QAction *item(TComponentRegistry &r, QMenu *menu, const char *name, int text, const TImageList *images, int image)
{
    QAction *a = menu->addAction(FlatEditorIcon(images, image), LangComponentText(text));
    r.Register(a, QString::fromLatin1(name), TComponentKind::MenuItem);
    return a;
}

} // namespace

// The popup items of both flat editors: prefix "Mit_OGG_VST_" or "Mit_AVCHD_VST_".
void BuildFlatTreePopup(TComponentRegistry &r, QMenu *popup, const QString &prefix, const TImageList *im)
{
    auto add = [&](const char *suffix, int text, int image, QMenu *menu) {
        const QByteArray name = (prefix + QLatin1String(suffix)).toLatin1();
        return item(r, menu, name.constData(), text, im, image);
    };
    add("AddFirst", 45, 14, popup);
    add("AddLast", 48, 15, popup);
    add("AddBefore", 46, 16, popup);
    add("AddAfter", 47, 17, popup);
    popup->addSeparator();
    add("Duplicate", 49, 18, popup);
    add("MoveUp", 52, 21, popup);
    add("MoveDown", 53, 22, popup);
    add("Delete", 50, 19, popup);
    popup->addSeparator();
    add("Copy", 57, 24, popup)->setShortcutVisibleInContextMenu(false);
    add("Cut", 58, 25, popup);
    add("Paste", 59, 26, popup);
    popup->addSeparator();
    QMenu *tools = popup->addMenu(FlatEditorIcon(im, 20), LangComponentText(51));
    r.Register(tools->menuAction(), prefix + QStringLiteral("Features"), TComponentKind::MenuItem);
    add("MultiChaps", 29, 13, tools);
    add("ChapNaming", 152, 48, tools);
    add("TimeEdit", 168, 49, tools);
    add("SplitChaps", 899, 127, tools);
    tools->addSeparator();
    add("SourceFPS", 241, 50, tools);
    add("DiskFiles", 242, 51, tools);
}

// The tree popup's items act on the editor the same way in both flat editors.
void BindFlatTreePopup(TComponentRegistry &r, const QString &prefix, IChapterEditor &editor, QObject *context)
{
    auto on = [&](const char *suffix, std::function<void()> run) {
        QAction *a = r.Get<QAction>(prefix + QLatin1String(suffix));
        QObject::connect(a, &QAction::triggered, context, std::move(run));
    };
    IChapterEditor *e = &editor;
    on("AddFirst", [e] { e->AddElement(itFirst, dtChapter); });
    on("AddLast", [e] { e->AddElement(itLast, dtChapter); });
    on("AddBefore", [e] { e->AddElement(itBefore, dtChapter); });
    on("AddAfter", [e] { e->AddElement(itAfter, dtChapter); });
    on("Duplicate", [e] { e->DuplicateElement(); });
    on("MoveUp", [e] { e->MoveElement(true); });
    on("MoveDown", [e] { e->MoveElement(false); });
    on("Delete", [e] { e->DeleteElement(); });
    on("Copy", [e] { e->CopyElement(false); });
    on("Cut", [e] { e->CopyElement(true); });
    on("Paste", [e] { e->PasteElement(false); });
    on("MultiChaps", [] { if (FeatureBar) FeatureBar->OpenMultiChaps(); });
    on("ChapNaming", [] { if (FeatureBar) FeatureBar->OpenChapNaming(); });
    on("TimeEdit", [] { if (FeatureBar) FeatureBar->OpenTimeEdit(); });
    // "SplitChaps" is bound by the window together with the feature bar's split button.
    on("SourceFPS", [] { if (FeatureBar) FeatureBar->OpenSourceFPS(true); });
    on("DiskFiles", [] { if (FeatureBar) FeatureBar->OpenDiscFiles(true); });
}

TOGGEditorControls BuildOGGEditorPage(TPageBuilder &b, TTabSheet *page, QMenu *treePopup, QMenu *headerPopup)
{
    TComponentRegistry &r = b.Registry();
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(6, 6, 6, 6);
    TPanel *panel = b.Panel(page, QStringLiteral("Pan_ChapSet_OGG"));
    outer->addWidget(panel);
    outer->addStretch(1);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setColumnStretch(1, 1);
    QLineEdit *time = oggLabelledEdit(r, QStringLiteral("LaE_mV_OGG_ChapTime"), LangComponentText(20), panel, grid, 0);
    time->setToolTip(QStringLiteral("00:00:00.000"));
    time->setMaximumWidth(160);
    oggLabelledEdit(r, QStringLiteral("LaE_mV_OGG_ChapName"), LangComponentText(21), panel, grid, 1);

    auto button = [&](const char *name, int image, int tip) {
        auto *sb = new TSpeedButton(panel);
        r.Register(sb, QString::fromLatin1(name), TComponentKind::SpeedButton);
        sb->setIcon(FlatEditorIcon(r.Get<TImageList>(QStringLiteral("ImL_24")), image));
        sb->setIconSize(QSize(24, 24));
        SetLanguageText(sb, TLanguageTextSlot::Hint, 'h', tip);
        sb->setAutoRaise(true);
        return sb;
    };
    grid->addWidget(button("SpB_mV_OGG_ChapNameFavs", 28, 110), 1, 2);
    TSpeedButton *dup = button("SpB_mV_OGG_DelChapsByDupTimes", 8, 262);
    dup->setToolTip(LangComponentText(916) + QLatin1Char('\n') + LangHelpText(262));
    grid->addWidget(dup, 2, 2);
    panel->hide();

    const TImageList *im = b.ImL16();
    BuildFlatTreePopup(r, treePopup, QStringLiteral("Mit_OGG_VST_"), im);
    item(r, headerPopup, "Mit_OGG_VSTHeader_ResetCols", 22, im, 8);
    QAction *number = item(r, headerPopup, "Mit_OGG_VSTHeader_ShowColChapNum", 23, im, 5);
    number->setCheckable(true);
    SetEditorTabIcon(page, FlatEditorIcon(im, 1));
    return BoundControls<TOGGEditorControls>(r);
}

// ---- the view ----------------------------------------------------------------------------------

namespace {
QList<TFlatColumn> oggColumns(TOGGSettings &s)
{
    return {{&s.ColWidthChapNumber, nullptr, &s.ColShowChapNumber, 9},
            {&s.ColWidthChapTime, &s.ColPosChapTime, nullptr, 10},
            {nullptr, &s.ColPosChapName, nullptr, 11}};
}
} // namespace

TOGGEditorView::TOGGEditorView(TOGG &editor, TComponentRegistry &registry, const TOGGEditorControls &controls,
                               TPageControl *pages,
                               TPageControl *chapSettings, TTabSheet *settingsSheet, QMenu *treePopup,
                               QMenu *headerPopup, TImageList *images16, QObject *parent)
    : TFlatPagesView(pages, treePopup, headerPopup, oggColumns(editor.Chapters().Settings()), 2,
                     &editor.Chapters().Settings().ColResizeAll, false, images16, parent),
      m_editor(editor), m_c(controls), m_chapSettings(chapSettings), m_sheet(settingsSheet)
{
    TOGGChapters &core = editor.Chapters();
    TOGGSettings &s = core.Settings();
    BindFlatViewEvents(Events, core, editor, m_c.Mit_OGG_VST_Paste);
    Events.NameWidth = [&s](int sheet) {
        return FlatNameColumnWidth(sheet, (s.ColShowChapNumber ? s.ColWidthChapNumber : 0) + s.ColWidthChapTime, 40);
    };

    connect(m_c.LaE_mV_OGG_ChapTime, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_editor.Chapters().FieldsUpdating)
            return;
        setTimeColor(m_editor.ChapterTimeChange(text));
    });
    connect(m_c.LaE_mV_OGG_ChapTime, &QLineEdit::editingFinished, this, [this] {
        const QString typed = m_c.LaE_mV_OGG_ChapTime->text();
        const QString shown = m_editor.ChapterTimeExit(typed);
        if (shown != typed) {
            const QSignalBlocker block(m_c.LaE_mV_OGG_ChapTime);
            m_c.LaE_mV_OGG_ChapTime->setText(shown);
        }
        setTimeColor(true);
        if (shown != typed && DetectTimeFormat(typed) == tfUnknown)
            FocusAfterRefusal(m_c.LaE_mV_OGG_ChapTime);
    });
    connect(m_c.LaE_mV_OGG_ChapName, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_editor.Chapters().FieldsUpdating)
            m_editor.ChapterNameChange(text);
    });
    connect(m_c.SpB_mV_OGG_ChapNameFavs, &QToolButton::clicked, this, [this] { m_editor.OpenNameFavorites(); });
    WatchKeys(m_c.LaE_mV_OGG_ChapTime);
    WatchKeys(m_c.LaE_mV_OGG_ChapName);
    for (QWidget *w : {static_cast<QWidget *>(m_c.SpB_mV_OGG_DelChapsByDupTimes),
                       static_cast<QWidget *>(m_c.SpB_mV_OGG_ChapNameFavs)})
        w->installEventFilter(this);
    // Right button or Ctrl: every edition; a click signal knows neither button nor keys.
    OnMouseRelease(m_c.SpB_mV_OGG_DelChapsByDupTimes, [this](Qt::MouseButton b, Qt::KeyboardModifiers keys) {
        if (EditorAlive())
            m_editor.DeleteChapsByDuplicateTimes(b == Qt::RightButton || keys == Qt::ControlModifier);
    });

    BindFlatTreePopup(registry, QStringLiteral("Mit_OGG_VST_"), editor, this);
    connect(m_c.Mit_OGG_VSTHeader_ResetCols, &QAction::triggered, this, [this, &s] {
        ResetColumns({100, 100, 0}, {0, 1, 2});
        s.ColPosChapTime = 1;
        s.ColPosChapName = 2;
        m_c.Mit_OGG_VSTHeader_ShowColChapNum->setChecked(true);
        if (Frm_mrv)
            m_c.Mit_OGG_VSTHeader_ShowColChapNum->setIcon(FlatEditorIcon(Frm_mrv->Controls().ImL_16, 5));
    });
    m_c.Mit_OGG_VSTHeader_ShowColChapNum->setChecked(s.ColShowChapNumber);
    connect(m_c.Mit_OGG_VSTHeader_ShowColChapNum, &QAction::triggered, this, [this, &s] {
        ToggleColumn(0);
        m_c.Mit_OGG_VSTHeader_ShowColChapNum->setChecked(s.ColShowChapNumber);
        if (Frm_mrv)
            m_c.Mit_OGG_VSTHeader_ShowColChapNum->setIcon(
                FlatEditorIcon(Frm_mrv->Controls().ImL_16, s.ColShowChapNumber ? 5 : 7));
    });
}

TOGGEditorView::~TOGGEditorView()
{
    if (EditorAlive())
        m_editor.Chapters().SetView(nullptr);
}

bool TOGGEditorView::eventFilter(QObject *watched, QEvent *event)
{
    if (!EditorAlive())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Enter
               && (watched == m_c.SpB_mV_OGG_DelChapsByDupTimes || watched == m_c.SpB_mV_OGG_ChapNameFavs)) {
        m_editor.ShowFieldHelp(watched);
    }
    return TFlatPagesView::eventFilter(watched, event);
}

void TOGGEditorView::setTimeColor(bool valid) { SetEditColor(m_c.LaE_mV_OGG_ChapTime, valid); }

void TOGGEditorView::ShowChapterFields(int slot, int row)
{
    const int index = m_chapSettings->indexOf(m_sheet);
    const auto *tab = m_editor.Chapters().TabAt(slot);
    const TOGGChapData *r = tab ? tab->Chapters.Get(row) : nullptr;
    if (!r) {
        m_chapSettings->setTabText(index, QString());
        m_c.Pan_ChapSet_OGG->hide();
        return;
    }
    {
        const QSignalBlocker blockTime(m_c.LaE_mV_OGG_ChapTime);
        const QSignalBlocker blockName(m_c.LaE_mV_OGG_ChapName);
        m_c.LaE_mV_OGG_ChapTime->setText(r->TimeText);
        m_c.LaE_mV_OGG_ChapName->setText(r->Name);
    }
    setTimeColor(true);
    m_chapSettings->setTabText(index, r->Number + QLatin1String(". ") + LangComponentText(17));
    m_c.Pan_ChapSet_OGG->show();
    AutoFocusControl(m_c.LaE_mV_OGG_ChapName);
}

TFlatKeySender TOGGEditorView::SenderKind(QObject *sender, int &line) const
{
    line = 1;
    if (sender == m_c.LaE_mV_OGG_ChapName)
        return fksName;
    if (sender == m_c.LaE_mV_OGG_ChapTime)
        return fksTime;
    if (auto *tree = qobject_cast<QTreeView *>(sender); tree && Pages()->isAncestorOf(tree))
        return fksTree;
    return fksOther;
}

void TOGGEditorView::FocusTimeEdit(bool)
{
    QLineEdit *e = m_c.LaE_mV_OGG_ChapTime;
    if (e->isVisible() && e->isEnabled())
        e->setFocus();
}

void TOGGEditorView::FocusNameEdit(int)
{
    QLineEdit *e = m_c.LaE_mV_OGG_ChapName;
    if (e->isVisible() && e->isEnabled())
        e->setFocus();
}

bool TOGGEditorView::ChooseFavorite(int, QString &text, bool &append)
{
    return PickFavorite(m_c.SpB_mV_OGG_ChapNameFavs, text, append);
}

QString TOGGEditorView::NameEditText(int) const { return m_c.LaE_mV_OGG_ChapName->text(); }

void TOGGEditorView::SetNameEditText(int, const QString &text) { m_c.LaE_mV_OGG_ChapName->setText(text); }

void TOGGEditorView::CloseToolPanel()
{
    TPageControl *set = m_chapSettings;
    const int active = set->currentIndex();
    if (active >= 0 && set->widget(active) != m_sheet)
        set->setTabVisible(active, false);
    set->setTabVisible(set->indexOf(m_sheet), true);
    set->setCurrentWidget(m_sheet);
}

IOGG *MakeOGGEditor(TFrm_mrv *window)
{
    auto *ogg = new TOGG;
    if (!window)
        return ogg;
    const TMainWindowControls &wc = window->Controls();
    const TChapEditsPageControls &ce = window->Pages().ChapEdits;
    TPageBuilder b(window->Components(), wc.ImL_16, wc.ImL_32, wc.ImL_48);
    const TOGGEditorControls controls = BuildOGGEditorPage(b, ce.TaS_ChapSet_OGG, wc.PoM_OGG_VST, wc.PoM_OGG_VSTHeader);
    auto *view = new TOGGEditorView(*ogg, window->Components(), controls, ce.PgC_ChapsOGG, ce.PgC_ChapSettings, ce.TaS_ChapSet_OGG,
                                    wc.PoM_OGG_VST, wc.PoM_OGG_VSTHeader, wc.ImL_16, window);
    ogg->Chapters().SetView(view);
    return ogg;
}
