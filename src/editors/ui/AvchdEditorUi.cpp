#include "AvchdEditorUi.h"

#include "OggEditorUi.h"
#include "shell/FileDialogs.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/EventHooks.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/PageBuilder.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace {

template <class T>
T *make(TComponentRegistry &r, const QString &name, TComponentKind kind, QWidget *parent)
{
    auto *w = new T(parent);
    r.Register(w, name, kind);
    return w;
}

// The label follows the language: components text `textId` and the suffix.
QLineEdit *labelledEdit(TComponentRegistry &r, const QString &name, int textId, const QString &suffix, QWidget *parent,
                        QGridLayout *grid, int row)
{
    auto *label = new QLabel(parent);
    SetLanguageText(label, TLanguageTextSlot::Caption, 'c', textId, suffix);
    auto *edit = make<QLineEdit>(r, name, TComponentKind::LabelledEdit, parent);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

TSpeedButton *speedButton(TComponentRegistry &r, const QString &name, const QIcon &icon, int size, QWidget *parent)
{
    auto *sb = make<TSpeedButton>(r, name, TComponentKind::SpeedButton, parent);
    sb->setIcon(icon);
    sb->setIconSize(QSize(size, size));
    sb->setAutoRaise(true);
    return sb;
}

QAction *headerItem(TComponentRegistry &r, QMenu *menu, const QString &name, const QString &caption, bool checkable)
{
    QAction *a = menu->addAction(caption);
    a->setCheckable(checkable);
    r.Register(a, name, TComponentKind::MenuItem);
    return a;
}

} // namespace

TAVCHDEditorControls BuildAVCHDEditorPage(TPageBuilder &b, TTabSheet *page, QMenu *treePopup, QMenu *headerPopup)
{
    TComponentRegistry &r = b.Registry();
    const TImageList *im24 = r.Get<TImageList>(QStringLiteral("ImL_24"));
    const TImageList *im32 = b.ImL32();
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(6, 6, 6, 6);

    // The chapter edits.
    TPanel *panel = b.Panel(page, QStringLiteral("Pan_ChapSet_AVCHD"));
    outer->addWidget(panel);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setColumnStretch(1, 1);
    QLineEdit *time = labelledEdit(r, QStringLiteral("LaE_mV_AVCHD_ChapTime"), 20, QString(), panel, grid, 0);
    QLineEdit *thumb = labelledEdit(r, QStringLiteral("LaE_mV_AVCHD_ChapThumbnail"), 64, QString(), panel, grid, 1);
    for (QLineEdit *e : {time, thumb}) {
        e->setMaximumWidth(160);
        e->setToolTip(QStringLiteral("00:00:00.000"));
    }
    for (int line = 1; line <= 4; ++line) {
        labelledEdit(r, QStringLiteral("LaE_mV_AVCHD_ChapName%1").arg(line),
                     62, QLatin1Char(' ') + QString::number(line), panel, grid, line + 1);
        TSpeedButton *fav = speedButton(r, QStringLiteral("SpE_mV_AVCHD_ChapName%1Favs").arg(line),
                                        FlatEditorIcon(im24, 28), 24, panel);
        SetHelpHint(fav, 110);
        grid->addWidget(fav, line + 1, 2);
    }
    auto *buttons = new QHBoxLayout;
    TPanel *generator = b.Panel(panel, QStringLiteral("Pan_AVCHD_ThumbnailGenerator"));
    TPageBuilder::HBox(generator);
    TSpeedButton *open = speedButton(r, QStringLiteral("SpB_AVCHD_ThumbnailGenerator"), FlatEditorIcon(im32, 12), 24, generator);
    SetHelpHint(open, 98);
    generator->layout()->addWidget(open);
    buttons->addWidget(generator);
    buttons->addStretch(1);
    TSpeedButton *dup = speedButton(r, QStringLiteral("SpB_mV_AVCHD_DelChapsByDupTimes"), FlatEditorIcon(im24, 8), 24, panel);
    dup->setToolTip(LangComponentText(916) + QLatin1Char('\n') + LangHelpText(262));
    buttons->addWidget(dup);
    grid->addLayout(buttons, 6, 0, 1, 3);
    panel->hide();

    // The thumbnail-time generator: takes the chapter edits' place while open.
    TPanel *gen = b.Panel(page, QStringLiteral("Pan_ChapSet_AVCHD_Thumbnail"));
    outer->addWidget(gen);
    auto *g = new QGridLayout(gen);
    g->setContentsMargins(4, 4, 4, 4);
    g->setColumnStretch(1, 1);
    int row = 0;
    auto *startLabel = make<QLabel>(r, QStringLiteral("Lbl_AVCHD_ThumbnailStart"), TComponentKind::Label, gen);
    startLabel->setText(LangComponentText(65));
    g->addWidget(startLabel, row++, 0, 1, 3);
    TPanel *start = b.Panel(gen, QStringLiteral("Pan_AVCHD_ThumbnailStart"));
    auto *sl = new QHBoxLayout(start);
    sl->setContentsMargins(12, 0, 0, 0);
    for (const auto &[name, text] : {std::pair{"RaB_AVCHD_ThumbnailStartFirst", 66}, std::pair{"RaB_AVCHD_ThumbnailStartSelected", 67}}) {
        auto *radio = make<QRadioButton>(r, QString::fromLatin1(name), TComponentKind::RadioButton, start);
        radio->setText(LangComponentText(text));
        sl->addWidget(radio);
    }
    sl->addStretch(1);
    g->addWidget(start, row++, 0, 1, 3);
    auto *modes = new QButtonGroup(gen);
    for (const auto &[name, text] : {std::pair{"RaB_AVCHD_Thumbnail_Middle", 68}, std::pair{"RaB_AVCHD_Thumbnail_MiddleMovie", 69},
                                     std::pair{"RaB_AVCHD_Thumbnail_Variable", 70}}) {
        auto *radio = make<QRadioButton>(r, QString::fromLatin1(name), TComponentKind::RadioButton, gen);
        radio->setText(LangComponentText(text));
        modes->addButton(radio);
        g->addWidget(radio, row++, 0, 1, 3);
        if (QLatin1String(name) == QLatin1String("RaB_AVCHD_Thumbnail_MiddleMovie")) {
            auto *movie = labelledEdit(r, QStringLiteral("LaE_AVCHD_Thumbnail_Movie"), 36, QString(), gen, g, row);
            movie->setMaximumWidth(200);
            TSpeedButton *file = speedButton(r, QStringLiteral("SpB_AVCHD_Thumbnail_Movie"), FlatEditorIcon(im32, 0), 24, gen);
            SetHelpHint(file, 97);
            g->addWidget(file, row++, 2);
        }
    }
    auto *variable = labelledEdit(r, QStringLiteral("LaE_AVCHD_Thumbnail_Variable"), 35, QString(), gen, g, row++);
    variable->setMaximumWidth(200);
    // Generate-and-exit on a row of its own: the captions are long.
    auto *actions = new QGridLayout;
    int column = 0;
    for (const auto &[name, text, image] : {std::tuple{"BiB_AVCHD_Thumbnail_OKExit", 71, 6}, std::tuple{"BiB_AVCHD_Thumbnail_OK", 72, 9},
                                            std::tuple{"BiB_AVCHD_Thumbnail_Exit", 44, 8}}) {
        auto *button = make<QPushButton>(r, QString::fromLatin1(name), TComponentKind::BitButton, gen);
        button->setText(LangComponentText(text));
        button->setIcon(FlatEditorIcon(im32, image));
        if (column == 0)
            actions->addWidget(button, 0, 0, 1, 2);
        else
            actions->addWidget(button, 1, column - 1);
        ++column;
    }
    g->addLayout(actions, row++, 0, 1, 3);
    gen->setEnabled(false); // prepared on its first opening
    gen->hide();
    outer->addStretch(1);

    const TImageList *im = b.ImL16();
    BuildFlatTreePopup(r, treePopup, QStringLiteral("Mit_AVCHD_VST_"), im);
    headerItem(r, headerPopup, QStringLiteral("Mit_AVCHD_VSTHeader_ResetCols"), LangComponentText(22), false)
        ->setIcon(FlatEditorIcon(im, 8));
    headerItem(r, headerPopup, QStringLiteral("Mit_AVCHD_VSTHeader_ShowColChapNum"), LangComponentText(23), true);
    for (int line = 2; line <= 4; ++line)
        headerItem(r, headerPopup, QStringLiteral("Mit_AVCHD_VSTHeader_ShowColChapName%1").arg(line),
                   LangComponentText(24) + QLatin1Char(' ') + QString::number(line), true);
    headerItem(r, headerPopup, QStringLiteral("Mit_AVCHD_VSTHeader_ShowColThumbnail"), LangComponentText(61), true);
    SetEditorTabIcon(page, FlatEditorIcon(im, 2));
    return BoundControls<TAVCHDEditorControls>(r);
}

// ---- the view ----------------------------------------------------------------------------------

namespace {
QList<TFlatColumn> avchdColumns(TAVCHDSettings &s)
{
    return {{&s.ColWidth[0], nullptr, &s.ColShow[0], 9},     {&s.ColWidth[1], &s.ColPos[1], nullptr, 10},
            {&s.ColWidth[2], &s.ColPos[2], nullptr, 11},     {&s.ColWidth[3], &s.ColPos[3], &s.ColShow[3], 11},
            {&s.ColWidth[4], &s.ColPos[4], &s.ColShow[4], 11}, {&s.ColWidth[5], &s.ColPos[5], &s.ColShow[5], 11},
            {&s.ColWidth[6], &s.ColPos[6], &s.ColShow[6], 10}};
}
} // namespace

TAVCHDEditorView::TAVCHDEditorView(TAVCHD &editor, TComponentRegistry &registry, const TAVCHDEditorControls &controls,
                                   TPageControl *pages, TPageControl *chapSettings, TTabSheet *settingsSheet,
                                   QMenu *treePopup, QMenu *headerPopup, TImageList *images16, QObject *parent)
    : TFlatPagesView(pages, treePopup, headerPopup, avchdColumns(editor.Chapters().Settings()), 2,
                     &editor.Chapters().Settings().ColResizeAll, true, images16, parent),
      m_editor(editor), m_c(controls), m_chapSettings(chapSettings), m_sheet(settingsSheet)
{
    TAVCHDChapters &core = editor.Chapters();
    TAVCHDSettings &s = core.Settings();
    BindFlatViewEvents(Events, core, editor, m_c.Mit_AVCHD_VST_Paste);
    Events.NameWidth = [&s](int sheet) { return AVCHDName1Width(s, sheet); };

    // Time and thumbnail: the typed text goes into the record at once, the value on leaving.
    for (QLineEdit *edit : {m_c.LaE_mV_AVCHD_ChapTime, m_c.LaE_mV_AVCHD_ChapThumbnail}) {
        const bool thumbnail = edit == m_c.LaE_mV_AVCHD_ChapThumbnail;
        connect(edit, &QLineEdit::textChanged, this, [this, edit, thumbnail](const QString &text) {
            SetEditColor(edit, m_editor.ChapterTimeChange(thumbnail, text));
        });
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, thumbnail] {
            bool refocus = false;
            const QString shown = m_editor.ChapterTimesExit(thumbnail, edit->text(), refocus);
            if (shown != edit->text()) {
                const QSignalBlocker block(edit);
                edit->setText(shown);
            }
            SetEditColor(edit, true);
            if (refocus)
                FocusAfterRefusal(edit);
        });
        WatchKeys(edit);
    }
    for (int line = 1; line <= 4; ++line) {
        QLineEdit *edit = nameEdit(line);
        connect(edit, &QLineEdit::textChanged, this, [this, line](const QString &text) { m_editor.ChapterNameChange(line, text); });
        WatchKeys(edit);
        auto *fav = m_c.Pan_ChapSet_AVCHD->findChild<TSpeedButton *>(QStringLiteral("SpE_mV_AVCHD_ChapName%1Favs").arg(line));
        connect(fav, &QToolButton::clicked, this, [this, line] { m_editor.Chapters().OpenNameFavorites(line); });
        fav->installEventFilter(this);
    }
    for (QWidget *w : {static_cast<QWidget *>(m_c.SpB_mV_AVCHD_DelChapsByDupTimes), static_cast<QWidget *>(m_c.SpB_AVCHD_ThumbnailGenerator),
                       static_cast<QWidget *>(m_c.SpB_AVCHD_Thumbnail_Movie), static_cast<QWidget *>(m_c.RaB_AVCHD_Thumbnail_Middle),
                       static_cast<QWidget *>(m_c.RaB_AVCHD_Thumbnail_MiddleMovie), static_cast<QWidget *>(m_c.RaB_AVCHD_Thumbnail_Variable)})
        w->installEventFilter(this);
    // Right button or Ctrl: every edition; a click signal knows neither button nor keys.
    OnMouseRelease(m_c.SpB_mV_AVCHD_DelChapsByDupTimes, [this](Qt::MouseButton b, Qt::KeyboardModifiers keys) {
        if (EditorAlive())
            m_editor.DeleteChapsByDuplicateTimes(b == Qt::RightButton || keys == Qt::ControlModifier);
    });
    connect(m_c.SpB_AVCHD_ThumbnailGenerator, &QToolButton::clicked, this, [this] { OpenThumbnailGenerator(); });

    // The generator's options go into the settings only while its panel is shown.
    auto shown = [this] { return !m_c.Pan_ChapSet_AVCHD_Thumbnail->isHidden(); };
    connect(m_c.RaB_AVCHD_ThumbnailStartFirst, &QRadioButton::toggled, this, [&s, shown](bool on) {
        if (shown())
            s.ThumbnailStartFirst = on;
    });
    const std::pair<QRadioButton *, TThumbnailMode> modes[] = {{m_c.RaB_AVCHD_Thumbnail_Middle, tmTimeMiddle},
                                                                {m_c.RaB_AVCHD_Thumbnail_MiddleMovie, tmTimeMiddleMovieDuration},
                                                                {m_c.RaB_AVCHD_Thumbnail_Variable, tmVariableDuration}};
    // Not a structured binding: clang before 16 cannot capture one.
    for (const auto &entry : modes) {
        const TThumbnailMode mode = entry.second;
        connect(entry.first, &QRadioButton::toggled, this, [this, &s, shown, mode](bool on) {
            if (on && shown())
                s.ThumbnailMode = mode;
            modeStates();
        });
    }
    for (QLineEdit *edit : {m_c.LaE_AVCHD_Thumbnail_Movie, m_c.LaE_AVCHD_Thumbnail_Variable}) {
        const bool movie = edit == m_c.LaE_AVCHD_Thumbnail_Movie;
        connect(edit, &QLineEdit::textChanged, this, [this, edit, movie, shown](const QString &text) {
            if (!shown())
                return;
            const TDurationEditState state = m_editor.ThumbnailTimeChange(movie, text);
            if (state.Replace) {
                const QSignalBlocker block(edit);
                edit->setText(state.Text);
            }
            SetEditColor(edit, state.Valid);
        });
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, movie, shown] {
            if (!shown())
                return;
            bool refocus = false;
            const QString text = m_editor.ThumbnailTimeExit(movie, edit->text(), refocus);
            if (text != edit->text()) {
                const QSignalBlocker block(edit);
                edit->setText(text);
            }
            SetEditColor(edit, true);
            if (refocus)
                FocusAfterRefusal(edit);
        });
    }
    connect(m_c.SpB_AVCHD_Thumbnail_Movie, &QToolButton::clicked, this, [this, &s] {
        SetStatusText(StatusColorIdle, QString());
        ExecuteOpenDialog(odPlayTime, s.LastDir);
        TFileDialog *dialog = ShellDialogs().OpD_mrv;
        if (dialog && dialog->Execute() && !dialog->FileName.isEmpty())
            m_editor.LoadMovieDurationFromFile(dialog->FileName);
    });
    editor.MovieDurationChanged = [this] { showDurations(); };
    // The three generate/exit buttons reach ApplyThumbnailTimes and CloseThumbnailGenerator through
    // the window's handlers of their names.

    BindFlatTreePopup(registry, QStringLiteral("Mit_AVCHD_VST_"), editor, this);
    QAction *shows[7] = {m_c.Mit_AVCHD_VSTHeader_ShowColChapNum, nullptr, nullptr, m_c.Mit_AVCHD_VSTHeader_ShowColChapName2,
                         m_c.Mit_AVCHD_VSTHeader_ShowColChapName3, m_c.Mit_AVCHD_VSTHeader_ShowColChapName4,
                         m_c.Mit_AVCHD_VSTHeader_ShowColThumbnail};
    for (int c = 0; c < 7; ++c) {
        QAction *a = shows[c];
        if (!a)
            continue;
        a->setChecked(s.ColShow[c]);
        connect(a, &QAction::triggered, this, [this, a, c, &s] {
            ToggleColumn(c);
            ResizeColumns();
            a->setChecked(s.ColShow[c]);
        });
    }
    connect(m_c.Mit_AVCHD_VSTHeader_ResetCols, &QAction::triggered, this, [this, &s, shows] {
        ResetColumns({80, 100, 0, 100, 100, 100, 100}, {0, 1, 2, 3, 4, 5, 6});
        for (QAction *a : shows)
            if (a)
                a->setChecked(true);
        ResizeColumns();
    });
}

TAVCHDEditorView::~TAVCHDEditorView()
{
    if (!EditorAlive())
        return;
    m_editor.MovieDurationChanged = nullptr;
    m_editor.Chapters().SetView(nullptr);
}

QLineEdit *TAVCHDEditorView::nameEdit(int line) const
{
    switch (line) {
    case 2: return m_c.LaE_mV_AVCHD_ChapName2;
    case 3: return m_c.LaE_mV_AVCHD_ChapName3;
    case 4: return m_c.LaE_mV_AVCHD_ChapName4;
    default: return m_c.LaE_mV_AVCHD_ChapName1;
    }
}

bool TAVCHDEditorView::eventFilter(QObject *watched, QEvent *event)
{
    if (!EditorAlive())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Enter && qobject_cast<QWidget *>(watched)
               && !qobject_cast<QLineEdit *>(watched)) {
        m_editor.ShowFieldHelp(watched);
    }
    return TFlatPagesView::eventFilter(watched, event);
}

void TAVCHDEditorView::ShowChapterFields(int slot, int row)
{
    const int index = m_chapSettings->indexOf(m_sheet);
    const auto *tab = m_editor.Chapters().TabAt(slot);
    const TAVCHDChapData *r = tab ? tab->Chapters.Get(row) : nullptr;
    if (!r) {
        m_chapSettings->setTabText(index, QString());
        m_c.Pan_ChapSet_AVCHD->hide();
        m_c.Pan_ChapSet_AVCHD_Thumbnail->hide();
        return;
    }
    if (m_c.Pan_ChapSet_AVCHD_Thumbnail->isHidden()) {
        m_c.Pan_ChapSet_AVCHD->show();
        m_c.Pan_AVCHD_ThumbnailGenerator->show();
    }
    const std::pair<QLineEdit *, const QString *> fill[] = {
        {m_c.LaE_mV_AVCHD_ChapTime, &r->TimeText}, {m_c.LaE_mV_AVCHD_ChapThumbnail, &r->ThumbnailText},
        {m_c.LaE_mV_AVCHD_ChapName1, &r->Name1},   {m_c.LaE_mV_AVCHD_ChapName2, &r->Name2},
        {m_c.LaE_mV_AVCHD_ChapName3, &r->Name3},   {m_c.LaE_mV_AVCHD_ChapName4, &r->Name4}};
    for (const auto &[edit, text] : fill) {
        const QSignalBlocker block(edit);
        edit->setText(*text);
    }
    SetEditColor(m_c.LaE_mV_AVCHD_ChapTime, DetectTimeFormat(r->TimeText) != tfUnknown);
    SetEditColor(m_c.LaE_mV_AVCHD_ChapThumbnail, DetectTimeFormat(r->ThumbnailText) != tfUnknown);
    m_chapSettings->setTabText(index, r->Number + QLatin1String(". ") + LangComponentText(17));
    AutoFocusControl(m_c.LaE_mV_AVCHD_ChapName1);
}

TFlatKeySender TAVCHDEditorView::SenderKind(QObject *sender, int &line) const
{
    line = 1;
    for (int l = 1; l <= 4; ++l)
        if (sender == nameEdit(l)) {
            line = l;
            return fksName;
        }
    if (sender == m_c.LaE_mV_AVCHD_ChapTime)
        return fksTime;
    if (sender == m_c.LaE_mV_AVCHD_ChapThumbnail)
        return fksThumbnail;
    if (auto *tree = qobject_cast<QTreeView *>(sender); tree && Pages()->isAncestorOf(tree))
        return fksTree;
    return fksOther;
}

void TAVCHDEditorView::FocusTimeEdit(bool thumbnail)
{
    QLineEdit *e = thumbnail ? m_c.LaE_mV_AVCHD_ChapThumbnail : m_c.LaE_mV_AVCHD_ChapTime;
    if (e->isVisible() && e->isEnabled())
        e->setFocus();
}

void TAVCHDEditorView::FocusNameEdit(int line)
{
    QLineEdit *e = nameEdit(line);
    if (e->isVisible() && e->isEnabled())
        e->setFocus();
}

bool TAVCHDEditorView::ChooseFavorite(int line, QString &text, bool &append)
{
    QWidget *anchor = m_c.Pan_ChapSet_AVCHD->findChild<TSpeedButton *>(QStringLiteral("SpE_mV_AVCHD_ChapName%1Favs").arg(line));
    return PickFavorite(anchor, text, append);
}

QString TAVCHDEditorView::NameEditText(int line) const { return nameEdit(line)->text(); }

void TAVCHDEditorView::SetNameEditText(int line, const QString &text) { nameEdit(line)->setText(text); }

void TAVCHDEditorView::CloseToolPanel()
{
    TPageControl *set = m_chapSettings;
    const int active = set->currentIndex();
    if (active >= 0 && set->widget(active) != m_sheet)
        set->setTabVisible(active, false);
    set->setTabVisible(set->indexOf(m_sheet), true);
    set->setCurrentWidget(m_sheet);
}

void TAVCHDEditorView::showDurations()
{
    const TAVCHDSettings &s = m_editor.Chapters().Settings();
    const QSignalBlocker blockMovie(m_c.LaE_AVCHD_Thumbnail_Movie);
    const QSignalBlocker blockVariable(m_c.LaE_AVCHD_Thumbnail_Variable);
    m_c.LaE_AVCHD_Thumbnail_Movie->setText(NsToTimeText(s.ThumbnailMovieDuration));
    m_c.LaE_AVCHD_Thumbnail_Variable->setText(NsToTimeText(s.ThumbnailVariableDuration));
}

void TAVCHDEditorView::modeStates()
{
    const bool movie = m_c.RaB_AVCHD_Thumbnail_MiddleMovie->isChecked();
    const bool variable = m_c.RaB_AVCHD_Thumbnail_Variable->isChecked();
    SetControlEnabled(m_c.LaE_AVCHD_Thumbnail_Movie, movie, false);
    m_c.SpB_AVCHD_Thumbnail_Movie->setEnabled(movie);
    SetControlEnabled(m_c.LaE_AVCHD_Thumbnail_Variable, variable, false);
}

void TAVCHDEditorView::OpenThumbnailGenerator()
{
    const TAVCHDSettings &s = m_editor.Chapters().Settings();
    if (!m_generatorPrepared) {
        m_generatorPrepared = true;
        (s.ThumbnailStartFirst ? m_c.RaB_AVCHD_ThumbnailStartFirst : m_c.RaB_AVCHD_ThumbnailStartSelected)->setChecked(true);
        QRadioButton *mode = s.ThumbnailMode == tmTimeMiddle                ? m_c.RaB_AVCHD_Thumbnail_Middle
                             : s.ThumbnailMode == tmTimeMiddleMovieDuration ? m_c.RaB_AVCHD_Thumbnail_MiddleMovie
                                                                            : m_c.RaB_AVCHD_Thumbnail_Variable;
        mode->setChecked(true);
        showDurations();
        modeStates();
        m_c.Pan_ChapSet_AVCHD_Thumbnail->setEnabled(true);
    }
    m_c.Pan_ChapSet_AVCHD->hide();
    m_c.Pan_ChapSet_AVCHD_Thumbnail->show();
    if (m_c.RaB_AVCHD_ThumbnailStartFirst->isEnabled())
        m_c.RaB_AVCHD_ThumbnailStartFirst->setFocus();
}

void TAVCHDEditorView::CloseThumbnailGenerator()
{
    FocusTree(m_editor.Chapters().TabIndex);
    m_c.Pan_ChapSet_AVCHD_Thumbnail->hide();
    m_c.Pan_ChapSet_AVCHD->show();
}

IAVCHD *MakeAVCHDEditor(TFrm_mrv *window)
{
    auto *avchd = new TAVCHD;
    if (!window)
        return avchd;
    const TMainWindowControls &wc = window->Controls();
    const TChapEditsPageControls &ce = window->Pages().ChapEdits;
    TPageBuilder b(window->Components(), wc.ImL_16, wc.ImL_32, wc.ImL_48);
    const TAVCHDEditorControls controls =
        BuildAVCHDEditorPage(b, ce.TaS_ChapSet_AVCHD, wc.PoM_AVCHD_VST, wc.PoM_AVCHD_VSTHeader);
    auto *view = new TAVCHDEditorView(*avchd, window->Components(), controls, ce.PgC_ChapsAVCHD, ce.PgC_ChapSettings,
                                      ce.TaS_ChapSet_AVCHD, wc.PoM_AVCHD_VST, wc.PoM_AVCHD_VSTHeader, wc.ImL_16, window);
    avchd->Chapters().SetView(view);
    return avchd;
}
