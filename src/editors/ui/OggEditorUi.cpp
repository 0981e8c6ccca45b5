/*
 * Builds the widgets of the OGG chapter tab and ties them to a TOGG through the shared flat
 * chapter view. MakeFlatEditor runs a callback that makes the controls, wraps editor and controls
 * into a set of lambdas plus a column list, and then connects the tree and header events. The
 * lambdas hold a plain pointer to the editor, and the columns point straight into its settings, so
 * the view and the settings object share widths, positions and visibility.
 */
#include "OggEditorUi.h"

#include "settings/SettingsInterface.h"
#include "shell/Bars.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/ColorsUi.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/Icons.h"
#include "shell/ui/PageBuilder.h"

#include <QGridLayout>
#include <QMenu>
#include <QSignalBlocker>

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
    QLineEdit *time = FlatLabelledEdit(r, QStringLiteral("LaE_mV_OGG_ChapTime"), 20, QString(), panel, grid, 0);
    time->setToolTip(QStringLiteral("00:00:00.000"));
    time->setMaximumWidth(160);
    FlatLabelledEdit(r, QStringLiteral("LaE_mV_OGG_ChapName"), 21, QString(), panel, grid, 1);

    const TImageList *im24 = r.Get<TImageList>(QStringLiteral("ImL_24"));
    grid->addWidget(FlatSpeedButton(r, QStringLiteral("SpB_mV_OGG_ChapNameFavs"), FlatEditorIcon(im24, 28), 24, 110, panel), 1, 2);
    grid->addWidget(FlatDupTimesButton(r, QStringLiteral("SpB_mV_OGG_DelChapsByDupTimes"), panel), 2, 2);
    // Starts hidden; the ShowPanels callback from oggEdits switches it later.
    panel->hide();

    const TImageList *im = b.ImL16();
    BuildFlatTreePopup(r, treePopup, QStringLiteral("Mit_OGG_VST_"), im);
    FlatMenuItem(r, headerPopup, QStringLiteral("Mit_OGG_VSTHeader_ResetCols"), TLangText::Component(22), FlatEditorIcon(im, 8));
    FlatMenuItem(r, headerPopup, QStringLiteral("Mit_OGG_VSTHeader_ShowColChapNum"), TLangText::Component(23), FlatEditorIcon(im, 5))
        ->setCheckable(true);
    SetEditorTabIcon(page, FlatEditorIcon(im, 1));
    // Has to come last, because it binds the struct from the registry that the calls above fill.
    return BoundControls<TOGGEditorControls>(r);
}

// ---- the view ----------------------------------------------------------------------------------

namespace {
// A null pointer marks what a column does not store: the number column has no saved position, the
// time column no visibility flag, and the name column no width, which NameWidth works out instead.
QList<TFlatColumn> oggColumns(TOGGSettings &s)
{
    return {{&s.ColWidthChapNumber, nullptr, &s.ColShowChapNumber, 9},
            {&s.ColWidthChapTime, &s.ColPosChapTime, nullptr, 10},
            {nullptr, &s.ColPosChapName, nullptr, 11}};
}

TFlatChapterEdits oggEdits(TOGG &editor, const TOGGEditorControls &c)
{
    TFlatChapterEdits e;
    e.Time = c.LaE_mV_OGG_ChapTime;
    e.Names = {c.LaE_mV_OGG_ChapName};
    e.Favorites = {c.SpB_mV_OGG_ChapNameFavs};
    e.DupTimes = c.SpB_mV_OGG_DelChapsByDupTimes;
    TOGG *ogg = &editor;
    e.Editor = ogg;
    e.PopupPrefix = QStringLiteral("Mit_OGG_VST_");
    e.ShowHelp = [ogg](QObject *control) { ogg->ShowFieldHelp(control); };
    e.OpenFavorites = [ogg](int line) { ogg->Chapters().OpenNameFavorites(line); };
    e.DeleteByDuplicateTimes = [ogg](bool all) { ogg->DeleteChapsByDuplicateTimes(all); };
    // While the chapters fill the fields themselves, FieldsUpdating is set and the text is not
    // sent back as an edit.
    e.NameChanged = [ogg](int, const QString &text) {
        if (!ogg->Chapters().FieldsUpdating)
            ogg->ChapterNameChange(text);
    };
    // An empty result means the change was not judged at all, which differs from a true or false
    // answer.
    e.TimeChanged = [ogg](bool, const QString &text) -> std::optional<bool> {
        if (ogg->Chapters().FieldsUpdating)
            return std::nullopt;
        return ogg->ChapterTimeChange(text);
    };
    e.TimeLeft = [ogg](bool, const QString &typed, bool &refocus) {
        const QString shown = ogg->ChapterTimeExit(typed);
        // Focus returns to the field when the editor replaced the typed text and its format is
        // unknown; a recognised time that was merely rewritten lets the user leave.
        refocus = shown != typed && DetectTimeFormat(typed) == tfUnknown;
        return shown;
    };
    e.Detach = [ogg] { ogg->Chapters().SetView(nullptr); };
    e.RowTexts = [ogg](int slot, int row, TFlatRowTexts &texts) {
        const TOGGChapData *r = FlatRecordAt(ogg->Chapters(), slot, row);
        if (r)
            texts = {r->Number, r->TimeText, QString(), {r->Name}};
        return r != nullptr;
    };
    TPanel *panel = c.Pan_ChapSet_OGG;
    e.ShowPanels = [panel](bool shown) { panel->setVisible(shown); };
    return e;
}

// The trees' events, and the header popup's items of the trees.
void bindOggHeader(TFlatChapterView *view, TOGG &editor, const TOGGEditorControls &c)
{
    TOGGChapters &core = editor.Chapters();
    TOGGSettings &s = core.Settings();
    BindFlatViewEvents(view->Events, core, editor, c.Mit_OGG_VST_Paste);
    // The name column gets what the others leave: with both widths at 100 it subtracts 200, or 100
    // while the number column is hidden.
    view->Events.NameWidth = [&s](int sheet) {
        return FlatNameColumnWidth(sheet, (s.ColShowChapNumber ? s.ColWidthChapNumber : 0) + s.ColWidthChapTime, 40);
    };
    QAction *number = c.Mit_OGG_VSTHeader_ShowColChapNum;
    // setChecked does not emit triggered, so checking the item here does not run the toggle
    // handler below.
    QObject::connect(c.Mit_OGG_VSTHeader_ResetCols, &QAction::triggered, view, [view, number, &s] {
        view->ResetColumns({100, 100, 0}, {0, 1, 2});
        s.ColPosChapTime = 1;
        s.ColPosChapName = 2;
        number->setChecked(true);
        if (Frm_mrv)
            number->setIcon(FlatEditorIcon(Frm_mrv->Controls().ImL_16, 5));
    });
    number->setChecked(s.ColShowChapNumber);
    QObject::connect(number, &QAction::triggered, view, [view, number, &s] {
        view->ToggleColumn(0);
        // Qt has already flipped the checkable item on the click; setting it from the flag keeps
        // menu and column in step.
        number->setChecked(s.ColShowChapNumber);
        if (Frm_mrv)
            number->setIcon(FlatEditorIcon(Frm_mrv->Controls().ImL_16, s.ColShowChapNumber ? 5 : 7));
    });
}
} // namespace

IOGG *MakeOGGEditor(TFrm_mrv *window)
{
    return MakeFlatEditor<TOGG>(window, mvOGG, [](TOGG &ogg, const TFlatWindowParts &w) {
        const TOGGEditorControls c = BuildOGGEditorPage(*w.Builder, w.Sheet, w.TreePopup, w.HeaderPopup);
        auto *view = new TFlatChapterView(oggEdits(ogg, c), w, oggColumns(ogg.Chapters().Settings()),
                                          &ogg.Chapters().Settings().ColResizeAll, false);
        bindOggHeader(view, ogg, c);
        return view;
    });
}
