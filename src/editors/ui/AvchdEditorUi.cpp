/*
 * Builds the multiAVCHD editor's page and connects its controls to the editor core.
 * BuildAVCHDEditorPage creates the widgets, registers them by name and returns them as one struct
 * of pointers; avchdEdits and avchdColumns describe these and the column settings to the shared
 * flat chapter view. TAVCHDEditorView then adds what only this editor has: the thumbnail-time
 * generator and the column menu. The chapter edits and the generator are two panels in one layout
 * that take turns being visible. Whether the generator panel is hidden also decides if its signals
 * may change the settings, so the order of filling, showing and hiding it matters.
 */
#include "AvchdEditorUi.h"

#include "shell/FileDialogs.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/PageBuilder.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QMenu>
#include <QSignalBlocker>

namespace {
// A named control of the generator.
template <class T>
T *generatorControl(TComponentRegistry &r, const char *name, TComponentKind kind, int text, QWidget *parent)
{
    // T needs a constructor taking a caption and a parent, as QLabel, QRadioButton and QPushButton
    // have.
    auto *w = new T(LangComponentText(text), parent);
    r.Register(w, QString::fromLatin1(name), kind);
    return w;
}
} // namespace

// Creates both panels hidden and fills the two popup menus. Everything has to be registered before
// BoundControls runs on the last line, because the returned struct is taken from the registry. The
// controls get no behaviour here; the view's constructor connects them.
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
    QLineEdit *time = FlatLabelledEdit(r, QStringLiteral("LaE_mV_AVCHD_ChapTime"), 20, QString(), panel, grid, 0);
    QLineEdit *thumb = FlatLabelledEdit(r, QStringLiteral("LaE_mV_AVCHD_ChapThumbnail"), 64, QString(), panel, grid, 1);
    for (QLineEdit *e : {time, thumb}) {
        e->setMaximumWidth(160);
        e->setToolTip(QStringLiteral("00:00:00.000"));
    }
    for (int line = 1; line <= 4; ++line) {
        FlatLabelledEdit(r, QStringLiteral("LaE_mV_AVCHD_ChapName%1").arg(line),
                     62, QLatin1Char(' ') + QString::number(line), panel, grid, line + 1);
        grid->addWidget(FlatSpeedButton(r, QStringLiteral("SpE_mV_AVCHD_ChapName%1Favs").arg(line), FlatEditorIcon(im24, 28),
                                        24, 110, panel),
                        line + 1, 2);
    }
    auto *buttons = new QHBoxLayout;
    TPanel *generator = b.Panel(panel, QStringLiteral("Pan_AVCHD_ThumbnailGenerator"));
    TPageBuilder::HBox(generator);
    // layout() exists only because HBox has just been called for this panel; without that call it
    // would be null.
    generator->layout()->addWidget(
        FlatSpeedButton(r, QStringLiteral("SpB_AVCHD_ThumbnailGenerator"), FlatEditorIcon(im32, 12), 24, 98, generator));
    buttons->addWidget(generator);
    buttons->addStretch(1);
    buttons->addWidget(FlatDupTimesButton(r, QStringLiteral("SpB_mV_AVCHD_DelChapsByDupTimes"), panel));
    grid->addLayout(buttons, 6, 0, 1, 3);
    // Stays hidden until the ShowPanels callback or CloseThumbnailGenerator shows it.
    panel->hide();

    // The thumbnail-time generator: takes the chapter edits' place while open.
    TPanel *gen = b.Panel(page, QStringLiteral("Pan_ChapSet_AVCHD_Thumbnail"));
    outer->addWidget(gen);
    auto *g = new QGridLayout(gen);
    g->setContentsMargins(4, 4, 4, 4);
    g->setColumnStretch(1, 1);
    // Counts the rows as they are filled: heading 0, start choice 1, middle mode 2, movie mode 3
    // with its edit in 4, variable mode 5 with its edit in 6, buttons 7.
    int row = 0;
    g->addWidget(generatorControl<QLabel>(r, "Lbl_AVCHD_ThumbnailStart", TComponentKind::Label, 65, gen), row++, 0, 1, 3);
    // A parent of their own keeps these two radio buttons apart from the mode buttons. Qt makes
    // radio buttons with the same parent exclusive, so choosing a start would otherwise clear the
    // mode.
    TPanel *start = b.Panel(gen, QStringLiteral("Pan_AVCHD_ThumbnailStart"));
    auto *sl = new QHBoxLayout(start);
    sl->setContentsMargins(12, 0, 0, 0);
    for (const auto &[name, text] : {std::pair{"RaB_AVCHD_ThumbnailStartFirst", 66}, std::pair{"RaB_AVCHD_ThumbnailStartSelected", 67}}) {
        sl->addWidget(generatorControl<QRadioButton>(r, name, TComponentKind::RadioButton, text, start));
    }
    sl->addStretch(1);
    g->addWidget(start, row++, 0, 1, 3);
    // A button group is exclusive by default, so one mode at a time can be checked.
    auto *modes = new QButtonGroup(gen);
    for (const auto &[name, text] : {std::pair{"RaB_AVCHD_Thumbnail_Middle", 68}, std::pair{"RaB_AVCHD_Thumbnail_MiddleMovie", 69},
                                     std::pair{"RaB_AVCHD_Thumbnail_Variable", 70}}) {
        auto *radio = generatorControl<QRadioButton>(r, name, TComponentKind::RadioButton, text, gen);
        modes->addButton(radio);
        g->addWidget(radio, row++, 0, 1, 3);
        // The duration edit belongs directly under its mode, so it is inserted in the middle of
        // the loop. The edit uses row without advancing it, because the file button goes into the
        // same row and advances it for both.
        if (QLatin1String(name) == QLatin1String("RaB_AVCHD_Thumbnail_MiddleMovie")) {
            auto *movie = FlatLabelledEdit(r, QStringLiteral("LaE_AVCHD_Thumbnail_Movie"), 36, QString(), gen, g, row);
            movie->setMaximumWidth(200);
            g->addWidget(FlatSpeedButton(r, QStringLiteral("SpB_AVCHD_Thumbnail_Movie"), FlatEditorIcon(im32, 0), 24, 97, gen),
                         row++, 2);
        }
    }
    auto *variable = FlatLabelledEdit(r, QStringLiteral("LaE_AVCHD_Thumbnail_Variable"), 35, QString(), gen, g, row++);
    variable->setMaximumWidth(200);
    // Generate-and-exit on a row of its own: the captions are long.
    auto *actions = new QGridLayout;
    int column = 0;
    for (const auto &[name, text, image] : {std::tuple{"BiB_AVCHD_Thumbnail_OKExit", 71, 6}, std::tuple{"BiB_AVCHD_Thumbnail_OK", 72, 9},
                                            std::tuple{"BiB_AVCHD_Thumbnail_Exit", 44, 8}}) {
        auto *button = generatorControl<QPushButton>(r, name, TComponentKind::BitButton, text, gen);
        button->setIcon(FlatEditorIcon(im32, image));
        // The first button fills both columns of row 0. The next two share row 1: column 1 goes to
        // grid column 0, column 2 to grid column 1.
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
    FlatMenuItem(r, headerPopup, QStringLiteral("Mit_AVCHD_VSTHeader_ResetCols"), TLangText::Component(22), FlatEditorIcon(im, 8));
    // Only columns that may be hidden get an entry: the number, names 2 to 4 and the thumbnail.
    // The suffixes complete the registered names, for example
    // Mit_AVCHD_VSTHeader_ShowColChapName2, which the view uses as a member of its controls.
    QList<std::pair<QString, TLangText>> shows = {{QStringLiteral("ShowColChapNum"), TLangText::Component(23)}};
    for (int line = 2; line <= 4; ++line)
        shows.append({QStringLiteral("ShowColChapName%1").arg(line), TLangText::Component(24) + QStringLiteral(" ") + QString::number(line)});
    shows.append({QStringLiteral("ShowColThumbnail"), TLangText::Component(61)});
    // The ticks are not set here; the view's constructor takes them from the settings.
    for (const auto &[suffix, caption] : shows)
        FlatMenuItem(r, headerPopup, QStringLiteral("Mit_AVCHD_VSTHeader_") + suffix, caption)->setCheckable(true);
    SetEditorTabIcon(page, FlatEditorIcon(im, 2));
    return BoundControls<TAVCHDEditorControls>(r);
}

// ---- the view ----------------------------------------------------------------------------------

namespace {
// The list index is the column number used throughout the view. The entries point into the
// settings, so s must outlive the view that receives them. A null pointer marks what a column
// lacks: column 0 has no stored position, columns 1 and 2 have no show flag.
QList<TFlatColumn> avchdColumns(TAVCHDSettings &s)
{
    return {{&s.ColWidth[0], nullptr, &s.ColShow[0], 9},     {&s.ColWidth[1], &s.ColPos[1], nullptr, 10},
            {&s.ColWidth[2], &s.ColPos[2], nullptr, 11},     {&s.ColWidth[3], &s.ColPos[3], &s.ColShow[3], 11},
            {&s.ColWidth[4], &s.ColPos[4], &s.ColShow[4], 11}, {&s.ColWidth[5], &s.ColPos[5], &s.ColShow[5], 11},
            {&s.ColWidth[6], &s.ColPos[6], &s.ColShow[6], 10}};
}
} // namespace

namespace {
// A free function because its result is needed for the base class, before the view's own members
// exist. The callbacks keep a plain pointer to the editor, which therefore has to outlive them;
// the controls are copied as a struct of pointers.
TFlatChapterEdits avchdEdits(TAVCHD &editor, const TAVCHDEditorControls &c)
{
    TFlatChapterEdits e;
    e.Time = c.LaE_mV_AVCHD_ChapTime;
    e.Thumbnail = c.LaE_mV_AVCHD_ChapThumbnail;
    e.Names = {c.LaE_mV_AVCHD_ChapName1, c.LaE_mV_AVCHD_ChapName2, c.LaE_mV_AVCHD_ChapName3, c.LaE_mV_AVCHD_ChapName4};
    e.Favorites = {c.SpE_mV_AVCHD_ChapName1Favs, c.SpE_mV_AVCHD_ChapName2Favs, c.SpE_mV_AVCHD_ChapName3Favs,
                   c.SpE_mV_AVCHD_ChapName4Favs};
    e.DupTimes = c.SpB_mV_AVCHD_DelChapsByDupTimes;
    e.Helped = {c.SpB_AVCHD_ThumbnailGenerator, c.SpB_AVCHD_Thumbnail_Movie, c.RaB_AVCHD_Thumbnail_Middle,
                c.RaB_AVCHD_Thumbnail_MiddleMovie, c.RaB_AVCHD_Thumbnail_Variable};
    e.CheckShownTimes = true;
    TAVCHD *avchd = &editor;
    e.Editor = avchd;
    e.PopupPrefix = QStringLiteral("Mit_AVCHD_VST_");
    e.ShowHelp = [avchd](QObject *control) { avchd->ShowFieldHelp(control); };
    e.OpenFavorites = [avchd](int line) { avchd->Chapters().OpenNameFavorites(line); };
    e.DeleteByDuplicateTimes = [avchd](bool all) { avchd->DeleteChapsByDuplicateTimes(all); };
    e.NameChanged = [avchd](int line, const QString &text) { avchd->ChapterNameChange(line, text); };
    e.TimeChanged = [avchd](bool thumbnail, const QString &text) -> std::optional<bool> {
        return avchd->ChapterTimeChange(thumbnail, text);
    };
    e.TimeLeft = [avchd](bool thumbnail, const QString &typed, bool &refocus) {
        return avchd->ChapterTimesExit(thumbnail, typed, refocus);
    };
    // Both links lead from the editor to the view. They are cut here so that the editor does not
    // call into a view that is gone.
    e.Detach = [avchd] {
        avchd->MovieDurationChanged = nullptr;
        avchd->Chapters().SetView(nullptr);
    };
    // Answers false and leaves texts untouched when the slot and row have no record.
    e.RowTexts = [avchd](int slot, int row, TFlatRowTexts &texts) {
        const TAVCHDChapData *r = FlatRecordAt(avchd->Chapters(), slot, row);
        if (r)
            texts = {r->Number, r->TimeText, r->ThumbnailText, {r->Name1, r->Name2, r->Name3, r->Name4}};
        return r != nullptr;
    };
    // The thumbnail-time generator keeps its place while it is open.
    e.ShowPanels = [c](bool shown) {
        // Hiding closes the generator too, so the next showing brings back the chapter edits. If
        // the generator is open when a showing is asked for, neither panel changes. isHidden() is
        // used because it tells whether the panel itself was hidden, even while the whole page is
        // out of sight.
        if (!shown) {
            c.Pan_ChapSet_AVCHD->hide();
            c.Pan_ChapSet_AVCHD_Thumbnail->hide();
        } else if (c.Pan_ChapSet_AVCHD_Thumbnail->isHidden()) {
            c.Pan_ChapSet_AVCHD->show();
            c.Pan_AVCHD_ThumbnailGenerator->show();
        }
    };
    return e;
}
} // namespace

TAVCHDEditorView::TAVCHDEditorView(TAVCHD &editor, const TAVCHDEditorControls &controls, const TFlatWindowParts &window)
    : TFlatChapterView(avchdEdits(editor, controls), window, avchdColumns(editor.Chapters().Settings()),
                       &editor.Chapters().Settings().ColResizeAll, true),
      m_editor(editor), m_c(controls)
{
    // The core and its settings are captured by reference in the handlers below, so they must live
    // as long as these connections.
    TAVCHDChapters &core = editor.Chapters();
    TAVCHDSettings &s = core.Settings();
    BindFlatViewEvents(Events, core, editor, m_c.Mit_AVCHD_VST_Paste);
    Events.NameWidth = [&s](int sheet) { return AVCHDName1Width(s, sheet); };
    connect(m_c.SpB_AVCHD_ThumbnailGenerator, &QToolButton::clicked, this, [this] { OpenThumbnailGenerator(); });

    // The generator's options go into the settings only while its panel is shown.
    auto shown = [this] { return !m_c.Pan_ChapSet_AVCHD_Thumbnail->isHidden(); };
    // One button is enough: the two start choices exclude each other, so picking the selected
    // chapter arrives here as off and stores false.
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
        // A change of mode fires twice, once for the button going off and once for the one going
        // on. Only the latter stores its mode, but the edits are enabled or disabled after both,
        // as either may come first.
        connect(entry.first, &QRadioButton::toggled, this, [this, &s, shown, mode](bool on) {
            if (on && shown())
                s.ThumbnailMode = mode;
            modeStates();
        });
    }
    // Both duration edits share the handlers; the movie flag tells the editor which of the two
    // durations is meant.
    for (QLineEdit *edit : {m_c.LaE_AVCHD_Thumbnail_Movie, m_c.LaE_AVCHD_Thumbnail_Variable}) {
        const bool movie = edit == m_c.LaE_AVCHD_Thumbnail_Movie;
        connect(edit, &QLineEdit::textChanged, this, [this, edit, movie, shown](const QString &text) {
            if (!shown())
                return;
            const TDurationEditState state = m_editor.ThumbnailTimeChange(movie, text);
            if (state.Replace) {
                // Without the blocker, setting the corrected text would run this same handler
                // again.
                const QSignalBlocker block(edit);
                edit->setText(state.Text);
            }
            SetEditColor(edit, state.Valid);
        });
        BindEditExit(edit, [this, movie, shown](const QString &typed, bool &refocus) -> std::optional<QString> {
            // With the panel hidden there is no text to put back and nothing is passed to the
            // editor.
            if (!shown())
                return std::nullopt;
            return m_editor.ThumbnailTimeExit(movie, typed, refocus);
        });
    }
    connect(m_c.SpB_AVCHD_Thumbnail_Movie, &QToolButton::clicked, this, [this, &s] {
        SetStatusText(StatusColorIdle, QString());
        ExecuteOpenDialog(odPlayTime, s.LastDir);
        // A missing dialog, a cancelled one and an empty file name all leave the duration as it
        // is.
        TFileDialog *dialog = ShellDialogs().OpD_mrv;
        if (dialog && dialog->Execute() && !dialog->FileName.isEmpty())
            m_editor.LoadMovieDurationFromFile(dialog->FileName);
    });
    // The callback captures this view, which is why Detach resets it.
    editor.MovieDurationChanged = [this] { showDurations(); };
    // The three generate/exit buttons reach ApplyThumbnailTimes and CloseThumbnailGenerator through
    // the window's handlers of their names.

    QAction *shows[7] = {m_c.Mit_AVCHD_VSTHeader_ShowColChapNum, nullptr, nullptr, m_c.Mit_AVCHD_VSTHeader_ShowColChapName2,
                         m_c.Mit_AVCHD_VSTHeader_ShowColChapName3, m_c.Mit_AVCHD_VSTHeader_ShowColChapName4,
                         m_c.Mit_AVCHD_VSTHeader_ShowColThumbnail};
    // The array index is the column number. Columns 1 and 2 are null because they have no menu
    // entry, and the loop skips them.
    for (int c = 0; c < 7; ++c) {
        QAction *a = shows[c];
        if (!a)
            continue;
        a->setChecked(s.ColShow[c]);
        connect(a, &QAction::triggered, this, [this, a, c, &s] {
            // The tick is set again from the stored flag afterwards, so the menu shows what
            // ToggleColumn left and not merely what the click did. setChecked does not emit
            // triggered, so this cannot loop.
            ToggleColumn(c);
            ResizeColumns();
            a->setChecked(s.ColShow[c]);
        });
    }
    connect(m_c.Mit_AVCHD_VSTHeader_ResetCols, &QAction::triggered, this, [this, &s, shows] {
        // The first list holds the widths, the second the column order, both by column number. All
        // ticks are set afterwards; that toggles no column, since the entries react to triggered
        // only.
        ResetColumns({80, 100, 0, 100, 100, 100, 100}, {0, 1, 2, 3, 4, 5, 6});
        for (QAction *a : shows)
            if (a)
                a->setChecked(true);
        ResizeColumns();
    });
}


// Writes both durations from the settings into the edits. The signals are blocked because
// textChanged would otherwise treat the text as typed and send it back to the editor while the
// generator is shown.
void TAVCHDEditorView::showDurations()
{
    const TAVCHDSettings &s = m_editor.Chapters().Settings();
    const QSignalBlocker blockMovie(m_c.LaE_AVCHD_Thumbnail_Movie);
    const QSignalBlocker blockVariable(m_c.LaE_AVCHD_Thumbnail_Variable);
    m_c.LaE_AVCHD_Thumbnail_Movie->setText(NsToTimeText(s.ThumbnailMovieDuration));
    m_c.LaE_AVCHD_Thumbnail_Variable->setText(NsToTimeText(s.ThumbnailVariableDuration));
}

// Each duration edit can be used only in its own mode; in the middle mode both are off, as is the
// file button.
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
    // The settings are read on the first opening only; later ones show the controls as they were
    // left. This has to happen before the panel is shown: the toggled handlers then see it hidden
    // and do not write the half-prepared state back to the settings.
    if (!m_generatorPrepared) {
        m_generatorPrepared = true;
        (s.ThumbnailStartFirst ? m_c.RaB_AVCHD_ThumbnailStartFirst : m_c.RaB_AVCHD_ThumbnailStartSelected)->setChecked(true);
        // A stored mode that is neither of the first two selects the variable duration.
        QRadioButton *mode = s.ThumbnailMode == tmTimeMiddle                ? m_c.RaB_AVCHD_Thumbnail_Middle
                             : s.ThumbnailMode == tmTimeMiddleMovieDuration ? m_c.RaB_AVCHD_Thumbnail_MiddleMovie
                                                                            : m_c.RaB_AVCHD_Thumbnail_Variable;
        mode->setChecked(true);
        showDurations();
        modeStates();
        // Ends the disabled state the page was built with.
        m_c.Pan_ChapSet_AVCHD_Thumbnail->setEnabled(true);
    }
    m_c.Pan_ChapSet_AVCHD->hide();
    m_c.Pan_ChapSet_AVCHD_Thumbnail->show();
    if (m_c.RaB_AVCHD_ThumbnailStartFirst->isEnabled())
        m_c.RaB_AVCHD_ThumbnailStartFirst->setFocus();
}

void TAVCHDEditorView::CloseThumbnailGenerator()
{
    // The focus moves before the panel is hidden. A duration edit that still has it is then left
    // while the panel counts as shown, so its exit handler checks the text; hiding first would
    // skip that check and let Qt pick the next focus itself.
    FocusTree(m_editor.Chapters().TabIndex);
    m_c.Pan_ChapSet_AVCHD_Thumbnail->hide();
    m_c.Pan_ChapSet_AVCHD->show();
}

// The page is built as an argument of the view's constructor, so the controls exist before the
// view connects them. The builder is dereferenced without a test and must be set in the window
// parts.
IAVCHD *MakeAVCHDEditor(TFrm_mrv *window)
{
    return MakeFlatEditor<TAVCHD>(window, mvAVCHD, [](TAVCHD &avchd, const TFlatWindowParts &w) {
        return new TAVCHDEditorView(avchd, BuildAVCHDEditorPage(*w.Builder, w.Sheet, w.TreePopup, w.HeaderPopup), w);
    });
}
