/*
 * Builds the controls of the settings page from tables and ties them to their settings, so that a
 * change is stored at once. The first OpenSettingsTab runs build, connectGeneric for each binding,
 * connectSpecials and then fill; the order matters, because connectSpecials removes some generic
 * handlers and fill sends signals through those that remain. Controls are found by name in
 * m_controls, or in the window's registry when they belong to other pages. m_filling is the shared
 * guard: while it is set, store writes nothing. Hovering, focus, Enter and mouse releases reach
 * controlEvent through hookControl.
 */
#include "SettingsPageUi.h"

#include "HotkeysPageUi.h"
#include "SettingsListView.h"

#include "base/RegEx.h"
#include "base/Texts.h"
#include "langtags/LanguageLists.h"
#include "langtags/LanguageTags.h"
#include "langtags/ui/LanguageCombos.h"
#include "model/MatroskaChapters.h"
#include "model/TimesEx.h"
#include "settings/SettingsValues.h"
#include "shell/Bars.h"
#include "shell/CaptionMap.h"
#include "shell/FileDialogs.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/SecretStore.h"
#include "shell/SingleInstance.h"
#include "shell/StatusBar.h"
#include "shell/ui/ColorsUi.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/EventHooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
using K = TComponentKind;

// The part before the first underscore; buildRow picks the widget class by it.
// "SpE_Set_MVs_MatroskaUIDRange_Min" gives "SpE".
QString prefixOf(const QString &name) { return name.section(QLatin1Char('_'), 0, 0); }

bool isTriState(const QString &setting)
{
    // A setting name is split at its first dot into section and key: "Disc2mkv.PreSelectLangsIETF"
    // is looked up as "Disc2mkv" and "PreSelectLangsIETF". A name the table does not hold gives an
    // index below 0 and counts as not tri-state.
    const TSettingsKeyTable &t = TSettingsKeyTable::Instance();
    const int i = t.Find(setting.section(QLatin1Char('.'), 0, 0), setting.section(QLatin1Char('.'), 1));
    return i >= 0 && t.Keys().at(i).typeName == QLatin1String("BoolTri");
}

std::optional<TSettingKind> kindOf(const QString &setting)
{
    const TSettingsKeyTable &t = TSettingsKeyTable::Instance();
    const int i = t.Find(setting.section(QLatin1Char('.'), 0, 0), setting.section(QLatin1Char('.'), 1));
    // An unknown setting gives an empty optional, which compares unequal to each TSettingKind; so
    // isEnum is false for it and connectGeneric treats it as not Bool.
    return i >= 0 ? std::optional<TSettingKind>(t.Keys().at(i).kind) : std::nullopt;
}

bool isEnum(const QString &setting) { return kindOf(setting) == TSettingKind::Enum; }

// A control a setting switches: check boxes and labels only change their enabled state; the
// fields also their colour.
void switchControl(QWidget *w, bool on)
{
    w->setEnabled(on);
    if (qobject_cast<QCheckBox *>(w) || qobject_cast<QLabel *>(w) || qobject_cast<TSpeedButton *>(w) ||
        qobject_cast<TPanel *>(w) || qobject_cast<QRadioButton *>(w))
        return;
    QPalette p = w->palette();
    // The first call colours all three palette groups, the second sets the disabled one again.
    // Switched on, the field is white but turns to the button colour if something else disables
    // it; switched off, it has the button colour throughout.
    p.setColor(QPalette::Base, ToQColor(on ? clWhite : clBtnFace));
    p.setColor(QPalette::Disabled, QPalette::Base, ToQColor(clBtnFace));
    w->setPalette(p);
}

void setBackground(QWidget *w, TColor color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, ToQColor(color));
    w->setPalette(p);
}

// Takes field's row out of its form and puts an empty row layout in its place under the same
// label (none: the row spans the form); the caller fills it, field included.
struct TFieldRow
{
    QHBoxLayout *Row;
    QWidget *Label;
};
TFieldRow rowAroundField(QFormLayout *form, QWidget *field)
{
    // The row number has to be read first, because takeRow removes the row. takeRow leaves the
    // widgets alive and hands over their layout items, which are deleted here. The label goes back
    // in at the same place; the field stays without a layout until the caller adds it to Row.
    int row = -1;
    QFormLayout::ItemRole role;
    form->getWidgetPosition(field, &row, &role);
    const QFormLayout::TakeRowResult f = form->takeRow(field);
    QWidget *label = f.labelItem ? f.labelItem->widget() : nullptr;
    delete f.labelItem;
    delete f.fieldItem;
    auto *pair = new QWidget;
    auto *h = new QHBoxLayout(pair);
    h->setContentsMargins(0, 0, 0, 0);
    if (label)
        form->insertRow(row, label, pair);
    else
        form->insertRow(row, pair);
    return {h, label};
}

// Removes the selected row of a list view and selects its neighbour.
void removeSelectedRow(TSettingsListView *view)
{
    // A missing view counts as no selection. Of three entries, removing row 1 leaves two and
    // selects row 1, the former row 2; removing row 2 selects row 1. An emptied list selects
    // nothing.
    const int i = view ? view->SelectedRow() : -1;
    if (i < 0)
        return;
    view->ListModel()->Remove(i);
    const int n = view->model()->rowCount();
    if (n > 0)
        view->SelectRow(i < n ? i : i - 1);
}

// The language combos that a new favourite goes into, with the index of their first language.
const QList<QPair<const char *, int>> &favoriteCombos()
{
    // The number is also the count of leading items that are no languages: with 2, the first
    // favourite goes in at position 2 and recaptioning leaves items 0 and 1 alone.
    static const QList<QPair<const char *, int>> combos = {
        {"CBE_ChapSet_Matroska_ChapterNamesLangIETF", 0}, {"CBE_Set_MVs_MatroskaAutoChapLngIETF", 0},
        {"CBE_ChapNaming_Matroska_LangIETFReplace", 2},   {"CBE_ChapNaming_Matroska_Set_LangsIETF", 1},
        {"CBE_MT_Edit_TagSimpleTag_LngIETF", 0},          {"CBE_Set_MkT_TagsAutoSimpleTagLngIETF", 0},
        {"CBE_Set_MkT_Menu_LngIETF", 0},                  {"CBE_Set_MkT_MultiMKV_LngIETF", 0},
        {"CBE_Set_Disc2mkv_LngIETF", 0},                  {"CBE_D2m_DVD_Track_LngIETF", 0},
        {"CBE_D2m_BD_Track_LngIETF", 0},                  {"CBE_DB_Main_TopSearch_LangIETF", 1},
        {"CBE_DB_Main_TopInfo_LangIETF", 0}};
    return combos;
}

QStringList &preSelectLangs()
{
    // Lives as long as the program, so the list model can hand out references to it. fill copies
    // the setting into it and then reloads the models.
    static QStringList list;
    return list;
}
} // namespace

// Finds a control this page added, by name. The result is null for an unknown name or another
// widget class, and the build and wiring code relies on that to pass over controls that the tables
// did not produce.
template <class T> T *TSettingsPageUi::c(const char *name) const
{
    return qobject_cast<T *>(m_controls.value(QString::fromLatin1(name)));
}

TSettingsPageUi::TSettingsPageUi(TSettings &settings, TFrm_mrv &window)
    : m_settings(settings), m_values(settings.Values()), m_window(window),
      m_registry(window.Components())
{
    // A change of language: the colour samples, the navigation tree and the key-binding page,
    // once built, in the new language.
    OnLanguageChange(this, [this] {
        fillColorSamples();
        // The tree's items hold finished texts instead of text ids, so a new language needs new
        // items.
        if (m_navBuilt)
            buildNavTree();
        RefreshHotkeyEditorTree();
    });
    // The argument is both start colour and result; it changes only when the dialog is confirmed,
    // so a caller still has its old colour after false.
    ChooseColor = [this](quint32 &color) {
        auto *d = m_window.Component<TColorDialog>(QStringLiteral("ClD_mrv"));
        d->Color = color;
        if (!d->Execute(&m_window))
            return false;
        color = d->Color;
        return true;
    };
    ChooseFont = [this](QString &font) {
        auto *d = m_window.Component<TFontDialog>(QStringLiteral("FoD_mrv"));
        d->FontName.clear();
        if (!d->Execute(&m_window))
            return false;
        font = d->FontName;
        return true;
    };
    ChooseFolder = [](const QString &kind, QString &folder) {
        TFileDialog *d = ShellDialogs().DiD_mrv;
        if (!d)
            return false;
        // Names and types are parallel arrays: a kind's position in the first picks the type in
        // the second, so both must be extended at the same place. "ddJava" is at 5 in each. An
        // unknown kind gives -1 and no dialog.
        static const QStringList kinds = {"ddMKVToolNix", "ddeac3to", "ddPgcDemuxMod", "ddDGIndexNV", "ddBDSup2Sub",
                                          "ddJava", "ddtsMuxeR", "ddMkTagsProfilesFolder", "ddDB_Folder"};
        static const TDirDialogType types[] = {ddMKVToolNix, ddeac3to, ddPgcDemuxMod, ddDGIndexNV, ddBDSup2Sub,
                                               ddJava, ddtsMuxeR, ddMkTagsProfilesFolder, ddDB_Folder};
        const int i = int(kinds.indexOf(kind));
        if (i < 0)
            return false;
        ExecuteDirDialog(types[i], folder);
        if (!d->Execute())
            return false;
        folder = d->FileName;
        return true;
    };
    ChooseFile = [](const QString &kind, QString &file) {
        TFileDialog *d = ShellDialogs().OpD_mrv;
        if (!d)
            return false;
        // Unlike ChooseFolder, this refuses no kind: anything but odDummySub_idx is asked for as
        // odExternSubs.
        ExecuteOpenDialog(kind == QLatin1String("odDummySub_idx") ? odDummySub_idx : odExternSubs, QString());
        if (!d->Execute())
            return false;
        file = d->FileName;
        return true;
    };
    AskLanguageTag = [](const QString &tag) {
        EditLanguageTag(tag);
        return GetBCP47FormTag();
    };
}

TSettingsPageUi::~TSettingsPageUi() = default;

void TSettingsPageUi::fillColorSamples()
{
    // These fields are read-only and connectGeneric connects no read-only field, so the sample
    // texts are not stored as settings.
    if (auto *e = c<QLineEdit>("LaE_Set_GUI_WarnColorWarning"))
        e->setText(LangComponentText(274));
    if (auto *e = c<QLineEdit>("LaE_Set_GUI_WarnColorError"))
        e->setText(LangComponentText(276));
}

void TSettingsPageUi::RefreshHotkeyEditorTree()
{
    if (m_navBuilt && m_hotkeys)
        m_hotkeys->BuildHotkeyEditorTree(false);
}

// ---- building ------------------------------------------------------------------------------------

QWidget *TSettingsPageUi::formOf(QWidget *page)
{
    // One form per page, kept under the page's object name: the first request creates it and later
    // ones add rows to the same form.
    const QString name = page->objectName();
    if (QWidget *f = m_forms.value(name))
        return f;
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *form = new QWidget;
    auto *layout = new QFormLayout(form);
    layout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    // A row too wide for the page (a long German label beside a long list) puts its field below.
    layout->setRowWrapPolicy(QFormLayout::WrapLongRows);
    scroll->setWidget(form);
    auto *box = qobject_cast<QBoxLayout *>(page->layout());
    if (!box) {
        box = new QVBoxLayout(page);
        box->addWidget(scroll);
    } else {
        // Pages with an inner page control: their own options above it.
        box->insertWidget(0, scroll, 1);
        box->setStretch(1, 1);
    }
    m_forms.insert(name, form);
    return form;
}

void TSettingsPageUi::add(QWidget *w, const QString &name, int kind)
{
    // Two indexes get the control: the window's registry, which spans the pages, and m_controls,
    // which c searches for this page alone.
    m_registry.Register(w, name, TComponentKind(kind));
    m_controls.insert(name, w);
}

QLabel *TSettingsPageUi::labelFor(const QString &control, const QString &caption)
{
    auto *l = new QLabel(caption);
    // The default name comes from the control: "SpE_Set_X" gives "Lbl_Set_X". A row of the
    // language table whose second column mentions the control overrides it with the name between
    // the backquotes in its first column.
    QString name = QStringLiteral("Lbl_") + control.section(QLatin1Char('_'), 1);
    bool language = false;
    for (const QStringList &r : PageDataRows(QStringLiteral("language_labels"), {QStringLiteral("Label"), QStringLiteral("Combo")}))
        if (r.value(1).contains(control)) {
            name = r.value(0).section(QLatin1Char('`'), 1, 1);
            language = true;
        }
    // Only labels that some rule or the caption pass names are registered.
    static const QSet<QString> named = [] {
        QSet<QString> s;
        for (const TPageBinding &b : PageBindings())
            for (const QString &n : b.Switches)
                if (n.startsWith(QLatin1String("Lbl_")))
                    s.insert(n);
        for (const QStringList &r : PageDataRows(QStringLiteral("language_labels"), {QStringLiteral("Label")}))
            s.insert(r.value(0).section(QLatin1Char('`'), 1, 1));
        return s;
    }();
    // A second control that leads to the same name still gets a label on screen, but the name
    // stays with the first.
    if (m_registry.Contains(name))
        return l;
    if (named.contains(name)) {
        add(l, name, int(K::Label));
        // Only a language label opens the language-tag dialog and says so.
        if (language)
            m_labels.insert(control, l);
    } else if (CaptionAreaOf(name)) {
        add(l, name, int(K::Label)); // for the caption pass only
    }
    return l;
}

void TSettingsPageUi::buildRow(const TPageBinding &b, QWidget *page)
{
    // A control is built once; a name met again, or taken elsewhere in the window, is passed over.
    if (m_registry.Contains(b.Control))
        return;
    auto *form = static_cast<QFormLayout *>(formOf(page)->layout());
    const QString p = prefixOf(b.Control);
    const QString caption = b.CaptionId ? LangComponentText(b.CaptionId) : b.FixedCaption;
    // With a label id the label has its own text. With only a caption id it stays empty and the
    // rows below fall back to the caption, which labelId then follows. With neither id both show
    // the fixed text, labelId is 0 and follow registers nothing.
    const QString label = b.LabelId ? LangComponentText(b.LabelId) : (b.CaptionId ? QString() : b.FixedCaption);
    // Captions made here follow a language switch: the text of the id they were made from.
    const int labelId = !label.isEmpty() ? b.LabelId : b.CaptionId;
    auto follow = [](QWidget *c, int id) {
        if (id > 0)
            SetLanguageText(c, TLanguageTextSlot::Caption, 'c', id);
    };
    QWidget *w = nullptr;
    if (p == QLatin1String("ChB")) {
        auto *box = new QCheckBox(caption);
        follow(box, b.CaptionId);
        // Set before wiring and filling, which both ask isTristate to choose between two and three
        // states.
        box->setTristate(isTriState(b.Setting));
        add(box, b.Control, int(K::CheckBox));
        form->addRow(box);
        w = box;
    } else if (p == QLatin1String("RaB")) {
        auto *r = new QRadioButton(caption.isEmpty() ? QStringLiteral("TagString") : caption);
        follow(r, b.CaptionId);
        add(r, b.Control, int(K::RadioButton));
        form->addRow(r);
        w = r;
    } else if (p == QLatin1String("SpE")) {
        auto *s = new QSpinBox;
        // Without a range Qt's default of 0 to 99 stays in force and would cut larger values when
        // fill sets them.
        if (b.HasRange)
            s->setRange(b.Min, b.Max);
        add(s, b.Control, int(K::SpinEdit));
        QLabel *l = labelFor(b.Control, label.isEmpty() ? caption : label);
        follow(l, labelId);
        form->addRow(l, s);
        w = s;
    } else if (p == QLatin1String("LaE") || p == QLatin1String("Edt")) {
        auto *e = new QLineEdit;
        add(e, b.Control, int(p == QLatin1String("LaE") ? K::LabelledEdit : K::Edit));
        // An Edt field has no label; its caption is shown as placeholder, hence the other text
        // slot for the language switch.
        if (p == QLatin1String("Edt")) {
            e->setPlaceholderText(caption);
            if (b.CaptionId > 0)
                SetLanguageText(e, TLanguageTextSlot::Placeholder, 'c', b.CaptionId);
            form->addRow(e);
        } else {
            auto *l = new QLabel(label.isEmpty() ? caption : label);
            follow(l, labelId);
            form->addRow(l, e);
        }
        w = e;
    } else if (p == QLatin1String("CoB") || p == QLatin1String("CBE")) {
        QComboBox *cb = p == QLatin1String("CBE") ? new TComboBoxEx : new QComboBox;
        // Items with text ids come first and fixed texts after them; the item numbers used for
        // storing and filling count through both groups, so the order must stay.
        for (int id : b.ItemIds)
            AddLanguageItems(cb, {TLangText::Component(id)});
        cb->addItems(b.ItemTexts);
        cb->setEditable(b.Editable);
        add(cb, b.Control, int(p == QLatin1String("CBE") ? K::ExtComboBox : K::ComboBox));
        if (auto *ex = qobject_cast<TComboBoxEx *>(cb); ex && IETFLanguageComboKind(b.Control)) {
            // The pictures are set before the languages are filled in. The lambda keeps the raw
            // list pointer, so the image list has to live as long as the combo.
            if (const TImageList *images = m_window.Controls().ImL_16)
                ex->SetImages([images](int i) { return images->Icon(i); });
            TLanguageComboAdapter adapter(cb);
            if (const TIETFComboKind *kind = IETFLanguageComboKind(b.Control))
                FillIETFLanguageCombo(adapter, *kind);
        }
        QLabel *l = labelFor(b.Control, label.isEmpty() ? caption : label);
        follow(l, labelId);
        form->addRow(l, cb);
        w = cb;
    } else if (p == QLatin1String("Lbl")) {
        auto *l = new QLabel(caption);
        follow(l, b.CaptionId);
        l->setWordWrap(true);
        add(l, b.Control, int(K::Label));
        form->addRow(l);
        w = l;
    } else if (p == QLatin1String("SpB")) {
        auto *s = new TSpeedButton;
        s->setText(caption);
        follow(s, b.CaptionId);
        s->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        add(s, b.Control, int(K::SpeedButton));
        form->addRow(s);
        w = s;
    } else if (p == QLatin1String("Pan")) {
        auto *pan = new TPanel;
        pan->setFixedSize(80, 22);
        pan->setFrameShape(QFrame::Box);
        pan->setCursor(Qt::PointingHandCursor);
        add(pan, b.Control, int(K::Panel));
        auto *l = new QLabel(caption);
        follow(l, b.CaptionId);
        form->addRow(l, pan);
        w = pan;
    }
    // Prefixes without a branch above, such as LiV, produce no control here; buildLists makes the
    // lists.
    if (!w)
        return;
    const int help = b.Help.value(0);
    if (help > 0 && !b.HelpOnLabel)
        SetLanguageText(w, TLanguageTextSlot::Hint, 'h', help);
    hookControl(w);
    m_helpOf.insert(w, b.Control);
}

void TSettingsPageUi::build()
{
    m_nav = m_window.Pages().Settings.VST_Settings;
    m_pages = m_window.Pages().Settings.PgC_Settings;
    auto page = [this](const QString &name) { return m_registry.Get<QWidget>(name); };

    // The five status-bar samples have the row's caption texts (323 to 327) in order.
    const TPageBinding *status = nullptr;
    for (const TPageBinding &b : PageBindings()) {
        if (b.Control.startsWith(QLatin1String("Pan_Set_GUI_StBColor"))) {
            if (!status)
                status = &b;
            TPageBinding s = b;
            static const QStringList order = {"Def", "OK", "Warning", "Error", "Help"};
            // The 20 characters of "Pan_Set_GUI_StBColor" are cut off and the rest is looked up:
            // "Warning" is at position 2 and gets text 325. The id is set on a copy, since the
            // table itself is constant.
            s.CaptionId = 323 + int(order.indexOf(b.Control.mid(20)));
            buildRow(s, page(b.Page));
            continue;
        }
        if (b.Page == QLatin1String("TaS_Set_GUI_OftenSelections") || b.Control.startsWith(QLatin1String("LiV_")))
            continue; // built in the order of the page's tabs (below), the lists with their buttons
        buildRow(b, page(b.Page));
    }
    // "Often used": the controls of each inner tab in the tab table's order, with its captions.
    for (const QStringList &r : PageDataRows(QStringLiteral("often_tabs"), {QStringLiteral("Tab"), QStringLiteral("Controls")})) {
        QWidget *tab = page(r.value(0).section(QLatin1Char('`'), 1, 1));
        TRegEx re(QStringLiteral("`(\\w+)`(?: \\((?:one column, )?components (\\d+))?"));
        // Each match is a control name in backquotes, with an optional text number after
        // "components". Where the number is absent group 2 is empty and toInt makes it 0.
        for (bool ok = re.exec(r.value(1)); ok; ok = re.execNext()) {
            const QString name = re.group(1);
            if (name.startsWith(QLatin1String("LiV_"))) {
                // An empty widget keeps the list's place between its neighbours; buildLists later
                // looks it up in m_holders and puts heading and view there.
                auto *holder = new QWidget;
                holder->setProperty("listHolder", name);
                static_cast<QFormLayout *>(formOf(tab)->layout())->addRow(holder);
                m_holders.insert(name, holder);
                m_listCaptions.insert(name, re.group(2).toInt());
                continue;
            }
            if (const TPageBinding *b = FindPageBinding(name)) {
                // The table's caption number is used only where the binding brings none, and on a
                // copy because FindPageBinding returns the shared entry.
                TPageBinding copy = *b;
                if (copy.CaptionId == 0)
                    copy.CaptionId = re.group(2).toInt();
                buildRow(copy, tab);
            }
        }
    }
    // The IETF favourites' buttons and the options after them, as the table lists them.
    buildSpecials();
    // The order counts: lists take their place from holders or check boxes built above, and
    // buildHeadings comes last of these builders because it inserts before controls the others
    // made and passes over those it cannot find.
    buildLists();
    buildTools();
    buildHeadings();
    m_hotkeys = new THotkeysPageUi(m_settings, m_window,
                                   [this](QWidget *w, const QString &name, int kind) { add(w, name, kind); }, this);
    // The two UID digit spin edits share one row.
    if (auto *min = c<QSpinBox>("SpE_Set_MVs_MatroskaUIDRange_Min"); min && c<QSpinBox>("SpE_Set_MVs_MatroskaUIDRange_Max")) {
        // Both boxes start in rows of their own. The maximum's row is dissolved first; then the
        // minimum's row is replaced by a box layout that takes both fields with a dash between.
        // takeRow does not delete the label widget, so it needs its own deleteLater, before its
        // item is deleted.
        auto *max = c<QSpinBox>("SpE_Set_MVs_MatroskaUIDRange_Max");
        auto *form = static_cast<QFormLayout *>(min->parentWidget()->layout());
        const QFormLayout::TakeRowResult m = form->takeRow(max);
        // Its own (unnamed, empty) label goes: the row's caption is the group's.
        if (m.labelItem && m.labelItem->widget())
            m.labelItem->widget()->deleteLater();
        delete m.labelItem;
        delete m.fieldItem;
        const TFieldRow r = rowAroundField(form, min);
        r.Row->addWidget(min);
        r.Row->addWidget(new QLabel(QStringLiteral("–")));
        r.Row->addWidget(max);
        r.Row->addStretch();
        // After the merge the row's label speaks for both fields, so it is registered under the
        // name of the pair.
        if (auto *l = qobject_cast<QLabel *>(r.Label); l && !m_registry.Contains(QStringLiteral("Lbl_Set_MVs_MatroskaUIDRange")))
            add(l, QStringLiteral("Lbl_Set_MVs_MatroskaUIDRange"), int(K::Label));
    }
    // File, folder and add buttons sit beside their field.
    for (const QString &n : m_controls.keys()) {
        if (!n.startsWith(QLatin1String("SpB_")))
            continue;
        // The field's name is derived from the button's: "SpB_Set_DB_DownloadFolder" gives
        // "LaE_Set_DB_DownloadFolder". "SpB_Set_GUI_OftSelect_LngCodeAdd" first gives a name
        // ending in "CodeAdd", loses its last three letters and finds
        // "LaE_Set_GUI_OftSelect_LngCode".
        QString field = QStringLiteral("LaE") + n.mid(3);
        if (field.endsWith(QLatin1String("CodeAdd")))
            field.chop(3);
        auto *edit = qobject_cast<QLineEdit *>(m_controls.value(field));
        auto *button = m_controls.value(n);
        auto *form = edit ? qobject_cast<QFormLayout *>(edit->parentWidget()->layout()) : nullptr;
        auto *bform = qobject_cast<QFormLayout *>(button->parentWidget()->layout());
        // Only pairs that both still sit in a form are joined. Buttons that buildTools or
        // buildLists put into a box layout are left alone.
        if (!form || !bform)
            continue;
        const QFormLayout::TakeRowResult b = bform->takeRow(button);
        delete b.labelItem;
        delete b.fieldItem;
        const TFieldRow r = rowAroundField(form, edit);
        r.Row->addWidget(edit, 1);
        r.Row->addWidget(button);
    }
    // Inner tabs: captions and images.
    const TImageList *images = m_window.Controls().ImL_16;
    const struct
    {
        const char *tab;
        int textId;
        const char *caption;
        int image;
    } tabs[] = {{"TaS_Set_GUI_OftSelect_Lng", 129, nullptr, 27},     {"TaS_Set_GUI_OftSelect_Regions", 131, nullptr, 28},
                {"TaS_Set_Disc2mkv_Bluray", 0, "BD2mkv", 51},        {"TaS_Set_Disc2mkv_DVD", 0, "DVD2mkv", 40},
                {"TaS_Set_Disc2mkv_Attachments", 826, nullptr, 61},  {"TaS_Set_GUI_HKs_GlobalGUI", 399, nullptr, 85},
                {"TaS_Set_GUI_HKs_Comps", 400, nullptr, 52}};
    for (const auto &t : tabs) {
        auto *sheet = qobject_cast<QWidget *>(m_registry.TryFind(QString::fromLatin1(t.tab)));
        // QTabWidget keeps its sheets in an inner stack, so the tab widget is the sheet's
        // grandparent.
        auto *pc = sheet ? qobject_cast<QTabWidget *>(sheet->parentWidget() ? sheet->parentWidget()->parentWidget() : nullptr) : nullptr;
        const int i = pc ? pc->indexOf(sheet) : -1;
        if (i < 0)
            continue;
        if (t.textId)
            SetLanguageText(pc->widget(i), TLanguageTextSlot::TabCaption, TLangText::Component(t.textId).Trimmed());
        else if (t.caption)
            pc->setTabText(i, QString::fromLatin1(t.caption));
        if (images)
            pc->setTabIcon(i, images->Icon(t.image));
    }
    for (QLabel *l : m_labels) {
        hookControl(l);
        SetLanguageText(l, TLanguageTextSlot::Hint, 'h', 266);
    }
    m_built = true;
    // Texts that only the caption pass puts together (numbered lines, joined hints).
    ReapplyCaptions();
}

void TSettingsPageUi::buildSpecials()
{
    // The nine bar colour samples with their labels.
    auto *xbars = static_cast<QFormLayout *>(formOf(m_registry.Get<QWidget>(QStringLiteral("TaS_Set_GUI_XBars")))->layout());
    xbars->addRow(headingLabel(QStringLiteral("Lbl_Set_GUI_XBarsColors"), 282));
    for (const QStringList &r : PageDataRows(QStringLiteral("xbar_colors"), {QStringLiteral("Suffix"), QStringLiteral("Setting")})) {
        // The name stands between the first pair of backquotes. The number after "components " is
        // read up to the next space, so a cell with "components 290" gives 290; it serves as the
        // label's text id.
        const QString suffix = r.value(0).section(QLatin1Char('`'), 1, 1);
        const int id = r.value(0).section(QStringLiteral("components "), 1).section(QLatin1Char(' '), 0, 0).toInt();
        auto *l = new QLabel;
        SetLanguageText(l, TLanguageTextSlot::Caption, 'c', id);
        auto *pan = new TPanel;
        pan->setFixedSize(80, 22);
        pan->setFrameShape(QFrame::Box);
        pan->setCursor(Qt::PointingHandCursor);
        add(l, QStringLiteral("Lbl_Set_GUI_XBarsColors_") + suffix, int(K::Label));
        add(pan, QStringLiteral("Pan_Set_GUI_XBarsColors_") + suffix, int(K::Panel));
        // The setting's name travels with the widget as a property. fill and the reset button read
        // it to colour the panel, and controlEvent reads it to know what a click changes, which is
        // why the label carries it too.
        pan->setProperty("setting", r.value(1).section(QLatin1Char('`'), 1, 1));
        l->setProperty("setting", pan->property("setting"));
        l->setCursor(Qt::PointingHandCursor);
        hookControl(pan);
        hookControl(l);
        xbars->addRow(l, pan);
    }
    if (auto *reset = c<TSpeedButton>("SpB_Set_GUI_XBarsColors_Reset")) {
        SetLanguageText(reset, TLanguageTextSlot::Caption, 'h', 183);
        reset->setIcon(QIcon::fromTheme(QStringLiteral("edit-undo")));
        // After the samples.
        const QFormLayout::TakeRowResult taken = xbars->takeRow(reset);
        delete taken.labelItem;
        delete taken.fieldItem;
        xbars->addRow(reset);
    }

    // Where the database login password is kept (never in the settings file).
    {
        auto *db = static_cast<QFormLayout *>(formOf(m_registry.Get<QWidget>(QStringLiteral("TaS_Set_Database")))->layout());
        auto *note = new QLabel;
        SetLanguageText(note, TLanguageTextSlot::Caption,
                        QStringLiteral("A remembered database password is kept in the desktop's keyring."));
        // Whichever way the service answers, and whenever.
        SecretStore().Read(QStringLiteral("Chapter_Database.User_Pass"), note, [note](const TSecretAnswer &a) {
            // Only the outcome is looked at. Not finding a password still proves that a service
            // answered, so the note changes only for other outcomes; until an answer arrives the
            // first text stands.
            if (a.Outcome != TSecretOutcome::Done && a.Outcome != TSecretOutcome::NotFound)
                SetLanguageText(note, TLanguageTextSlot::Caption,
                                QStringLiteral("No keyring service is running: the database password is not remembered."));
        });
        note->setWordWrap(true);
        note->setEnabled(false);
        db->addRow(note);
    }
    // The second SimpleTag type button.
    if (auto *str = c<QRadioButton>("RaB_Set_MkT_TagsAutoSimpleTagString")) {
        auto *form = static_cast<QFormLayout *>(str->parentWidget()->layout());
        auto *bin = new QRadioButton(QStringLiteral("TagBinary"));
        add(bin, QStringLiteral("RaB_Set_MkT_TagsAutoSimpleTagBinary"), int(K::RadioButton));
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(str, &row, &role);
        // Directly below its partner and under the same parent, which in Qt makes the two radio
        // buttons exclude each other.
        form->insertRow(row + 1, bin);
    }
    // Colour fields are read-only texts that open the colour dialog.
    for (const char *n : {"LaE_Set_GUI_WarnColorWarning", "LaE_Set_GUI_WarnColorError", "LaE_Set_GUI_GeneralFont"})
        if (auto *e = c<QLineEdit>(n)) {
            // Must come before the wiring: connectGeneric and fillControl both pass over read-only
            // fields, so the generic way neither stores the shown text nor overwrites it.
            e->setReadOnly(true);
            e->setCursor(Qt::PointingHandCursor);
        }
    fillColorSamples();
    // Filled here only if the table brought no items. The order is fixed: connectSpecials and fill
    // take item 0 as English and item 1 as German.
    if (auto *l = c<QComboBox>("CBE_Set_GUI_GeneralLng"); l && l->count() == 0)
        l->addItems({QStringLiteral("English"), QStringLiteral("Deutsch")});
    // The chapter-name lists are the naming tool's list when it exists.
    for (const char *n : {"CoB_Set_MVs_MatroskaAutoChapName", "CoB_Set_MVs_OGGAutoChapName", "CoB_Set_MVs_AVCHDAutoChapName"})
        if (auto *cb = c<QComboBox>(n)) {
            SetComboEditable(cb);
            if (auto *src = qobject_cast<QComboBox *>(m_registry.TryFind(QStringLiteral("CoB_ChapNaming_Name1"))))
                for (int i = 0; i < src->count(); ++i)
                    cb->addItem(src->itemText(i));
        }
    if (auto *cb = c<QComboBox>("CoB_Set_MkT_TagsAutoSimpleTagName")) {
        SetComboEditable(cb);
        if (auto *src = qobject_cast<QComboBox *>(m_registry.TryFind(QStringLiteral("CoB_MT_Edit_TagSimpleTag_Name"))))
            for (int i = 0; i < src->count(); ++i)
                cb->addItem(src->itemText(i));
    }
    if (auto *cb = c<QComboBox>("CoB_Set_MkT_TagsAutoTargetsTypeValue"); cb && cb->count() == 0) {
        // Text 126 becomes item 0, in front of the numbers; targetTypeValueChanged reads item 0 as
        // no value and stores an empty text for it.
        AddLanguageItems(cb, {TLangText::Component(126)});
        for (const char *v : {"70", "60", "50", "40", "30", "20", "10"})
            cb->addItem(QString::fromLatin1(v));
    }
}

void TSettingsPageUi::buildLists()
{
    auto makeList = [this](const QString &name, const QString &after, std::function<QStringList &()> list,
                           std::function<QString(const QString &)> caption, bool rightRemoves, int headerId) {
        // The place comes from the holder where the tab table named the list, otherwise from the
        // control given in after.
        QWidget *anchor = m_holders.contains(name) ? m_holders.value(name) : m_controls.value(after);
        auto *form = static_cast<QFormLayout *>(anchor->parentWidget()->layout());
        auto *view = new TSettingsListView;
        auto *model = new TSettingsListModel(std::move(list), std::move(caption), view);
        view->setModel(model);
        view->RightButtonRemoves = rightRemoves;
        view->setMinimumHeight(140);
        add(view, name, int(K::ListView));
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(anchor, &row, &role);
        // removeRow deletes the holder, so row steps back to make row + 1 its old place: a holder
        // at 4 puts the heading at 4 and the view at 5. A control at 4 stays, and the two go to 5
        // and 6.
        if (m_holders.contains(name)) {
            form->removeRow(row); // the place holder
            --row;
        }
        // Bold by font, so that the caption pass may give it a new language's text.
        auto *heading = new QLabel;
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        SetLanguageText(heading, TLanguageTextSlot::Caption, 'c', headerId);
        form->insertRow(row + 1, heading);
        form->insertRow(row + 2, view);
        if (rightRemoves)
            SetLanguageText(view, TLanguageTextSlot::Hint, 'h', 33);
        m_lists.append(model);
        hookControl(view);
        m_helpOf.insert(view, name);
        return model;
    };
    // LanguageFavs itself is handed over, not its result, so the model reaches the current list on
    // each access.
    auto *lng = makeList(QStringLiteral("LiV_Set_GUI_OftSelect_LngOften"), QStringLiteral("ChB_Set_GUI_OftSelect_LngOftenOnly"),
                         &LanguageFavs, [](const QString &code) {
                             return LanguageRecordCaption(FindLanguageRecord(code), GetCodesAtFirstPlace());
                         }, true, 295);
    auto *reg = makeList(QStringLiteral("LiV_Set_GUI_OftSelect_RegionsOften"), QStringLiteral("ChB_Set_GUI_OftSelect_RegionsOftenOnly"),
                         &RegionFavs, [](const QString &code) {
                             return RegionRecordCaption(FindRegionRecord(code), GetCodesAtFirstPlace());
                         }, true, 298);
    auto *ietf = makeList(QStringLiteral("LiV_Set_GUI_OftSelect_LangIETF_Favs"), QStringLiteral("ChB_Set_GUI_OftSelect_IETFCodesFirst"),
                          &LangIETFFavs, [](const QString &tag) { return LanguageTagCaption(tag); }, false, 918);
    // Sent after a move or removal in the list; adding does not send it, so AddOftenLanguage and
    // AddOftenRegion make the same calls themselves.
    connect(lng, &TSettingsListModel::Changed, this, [] { SetLanguageFavorites(QStringLiteral(",")); });
    connect(reg, &TSettingsListModel::Changed, this, [] { SetRegionFavorites(QStringLiteral(",")); });
    Q_UNUSED(ietf);
    // Without the check box makeList could have no anchor to read the form from.
    if (c<QWidget>("ChB_Set_Disc2mkv_PreSelLangs")) {
        auto *pre = makeList(QStringLiteral("LiV_Set_Disc2mkv_PreSelLangs"), QStringLiteral("ChB_Set_Disc2mkv_PreSelLangs"),
                             &preSelectLangs, [](const QString &code) { return LegacyLanguageCaption(code, true); },
                             false, 664);
        connect(pre, &TSettingsListModel::Changed, this,
                [this] { store(QStringLiteral("Disc2mkv.PreSelectLangsIETF"), preSelectLangs()); });
        auto *panel = new TPanel;
        add(panel, QStringLiteral("Pan_Set_Disc2mkv_PreSelLangs"), int(K::Panel));
        panel->setFrameShape(QFrame::NoFrame);
        auto *row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        auto *form = static_cast<QFormLayout *>(c<QWidget>("LiV_Set_Disc2mkv_PreSelLangs")->parentWidget()->layout());
        int r = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(c<QWidget>("LiV_Set_Disc2mkv_PreSelLangs"), &r, &role);
        form->insertRow(r + 1, panel);
        for (const char *n : {"SpB_Set_Disc2mkv_PreSelLangs_Add", "SpB_Set_Disc2mkv_PreSelLangs_Del"})
            if (auto *b = c<TSpeedButton>(n)) {
                auto *bf = static_cast<QFormLayout *>(b->parentWidget()->layout());
                // The buttons still sit in the form rows that buildRow made; they are taken out
                // with their items and change over to the panel's layout, which also makes the
                // panel their parent.
                const QFormLayout::TakeRowResult taken = bf->takeRow(b);
                delete taken.labelItem;
                delete taken.fieldItem;
                row->addWidget(b);
            }
        row->addStretch();
    }
    // Favourites' add and delete buttons beside their list.
    for (const char *n : {"SpB_Set_GUI_OftSelect_LangIETF_FavsAdd", "SpB_Set_GUI_OftSelect_LangIETF_FavsDel",
                          "SpB_Set_Disc2mkv_PreSelLangs_Add", "SpB_Set_Disc2mkv_PreSelLangs_Del"})
        if (auto *b = c<TSpeedButton>(n)) {
            const bool addButton = QString::fromLatin1(n).endsWith(QLatin1String("Add"));
            b->setIcon(QIcon::fromTheme(addButton ? QStringLiteral("list-add") : QStringLiteral("list-remove")));
            b->setToolTip(addButton ? QStringLiteral("+") : QStringLiteral("-"));
        }
}

QLabel *TSettingsPageUi::headingLabel(const QString &name, int text)
{
    // Bold by font, not by markup, so that a new language's caption keeps it bold.
    auto *l = new QLabel;
    SetLanguageText(l, TLanguageTextSlot::Caption, 'c', text);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    add(l, name, int(K::Label));
    return l;
}

void TSettingsPageUi::buildHeadings()
{
    for (const QStringList &r : PageDataRows(QStringLiteral("headings"), {QStringLiteral("Label"), QStringLiteral("Text"), QStringLiteral("Before")})) {
        if (m_registry.Contains(r.value(0)))
            continue;
        auto *before = qobject_cast<QWidget *>(m_registry.TryFind(r.value(2)));
        if (!before)
            continue;
        QFormLayout *form = nullptr;
        int row = 0;
        // In front of a page means at the top of its form, hence row 0.
        if (r.value(2).startsWith(QLatin1String("TaS_"))) {
            form = static_cast<QFormLayout *>(formOf(before)->layout());
        } else {
            // The row of the control, or of the holder it sits in.
            for (QWidget *w = before; w && !form; w = w->parentWidget()) {
                // A field may sit in a row widget that rowAroundField or buildTools made, whose
                // layout is no form. The walk then goes up one parent at a time until a form knows
                // the widget; getWidgetPosition sets row to -1 where it does not.
                auto *f = w->parentWidget() ? qobject_cast<QFormLayout *>(w->parentWidget()->layout()) : nullptr;
                QFormLayout::ItemRole role;
                if (f)
                    f->getWidgetPosition(w, &row, &role);
                if (f && row >= 0)
                    form = f;
            }
        }
        if (form)
            form->insertRow(row, headingLabel(r.value(0), r.value(1).toInt()));
    }
}

void TSettingsPageUi::buildTools()
{
    for (const TExternalTool &t : ExternalTools()) {
        // A field that the binding table already produced is kept and only hooked; otherwise the
        // field and its folder button are made here.
        auto *field = c<QLineEdit>(t.Field.toLatin1().constData());
        if (!field) {
            auto *form = static_cast<QFormLayout *>(formOf(m_registry.Get<QWidget>(QStringLiteral("TaS_Set_ExternTools")))->layout());
            auto *row = new QWidget;
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            field = new QLineEdit;
            auto *button = new TSpeedButton;
            button->setIcon(QIcon::fromTheme(QStringLiteral("folder-open")));
            button->setToolTip(DirDialogTitle(ddMKVToolNix).isEmpty() ? t.StatusName : t.StatusName);
            add(field, t.Field, int(K::LabelledEdit));
            add(button, t.Button, int(K::SpeedButton));
            h->addWidget(field, 1);
            h->addWidget(button);
            // The distance from the start of the table is the tool's number, so the third tool
            // goes to row 2. This needs t to be a reference into the table itself; a copy would
            // give a meaningless distance.
            form->insertRow(int(&t - ExternalTools().data()), t.StatusName, row);
        }
        hookControl(field);
    }
    for (const char *n : {"SpB_Set_DB_DownloadFolder", "SpB_Set_MkT_Tags_ProfilesFolder", "SpB_Set_Disc2mkv_BD_SubEmpty",
                          "SpB_Set_Disc2mkv_DVD_SubDummy", "SpB_Set_Disc2mkv_DVD_SubEmpty"})
        if (auto *b = c<TSpeedButton>(n))
            b->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
}

// ---- wiring --------------------------------------------------------------------------------------

void TSettingsPageUi::store(const QString &setting, const TSettingValue &value)
{
    // While fill sets the controls their signals still arrive, but nothing is written back. An
    // empty name comes from a control without a setting.
    if (m_filling || setting.isEmpty())
        return;
    m_values.SetValue(setting, value);
}

void TSettingsPageUi::applySwitches(const QString &control, bool on)
{
    const TPageBinding *b = FindPageBinding(control);
    if (!b)
        return;
    for (const QString &n : b->Switches) {
        QWidget *w = m_controls.value(n);
        // A rule may also name controls of other pages, which only the registry knows.
        if (!w)
            w = qobject_cast<QWidget *>(m_registry.TryFind(n));
        if (!w)
            continue;
        // A ticked box below an unticked one passes false on, so everything it switches goes off
        // with it. Since the method calls itself, the rules must not lead back to a box already on
        // the way.
        switchControl(w, on);
        // A switched box passes its own state on to what it switches.
        if (auto *box = qobject_cast<QCheckBox *>(w); box && FindPageBinding(n))
            applySwitches(n, on && box->isChecked());
    }
    if (control == QLatin1String("ChB_Set_Disc2mkv_PreSelLangs") && !on)
        if (auto *v = c<TSettingsListView>("LiV_Set_Disc2mkv_PreSelLangs"))
            v->clearSelection();
}

void TSettingsPageUi::connectGeneric(const TPageBinding &b)
{
    QWidget *w = m_controls.value(b.Control);
    if (!w)
        return;
    const QString setting = b.Setting;
    const QString name = b.Control;
    if (auto *box = qobject_cast<QCheckBox *>(w)) {
        // A setting that is not Bool, such as the numbering style, cannot take the box's true or
        // false; connectSpecials stores it. A setting the table does not know lands here too. A
        // two-state box with an empty setting goes to the last branch, where store ignores it and
        // only the switching works.
        if (!setting.isEmpty() && kindOf(setting) != TSettingKind::Bool && !box->isTristate()) {
            // Stored by its own procedure; its switches still follow it.
            connect(box, &QCheckBox::toggled, this, [this, name](bool on) { applySwitches(name, on); });
        } else if (box->isTristate()) {
            connect(box, &QCheckBox::stateChanged, this, [this, setting, box](int state) {
                const BoolTri v = state == Qt::Checked ? btTrue : state == Qt::Unchecked ? btFalse : btUndetermined;
                store(setting, BoolTriName(v));
                // The help text can depend on the state of such a box, so it is shown anew after
                // each change.
                if (!m_filling)
                    showHelp(box);
            });
        } else {
            connect(box, &QCheckBox::toggled, this, [this, setting, name](bool on) {
                store(setting, on);
                applySwitches(name, on);
            });
        }
    } else if (auto *spin = qobject_cast<QSpinBox *>(w)) {
        // Widened because the settings keep whole numbers as qint64, the type fillControl tests
        // for.
        connect(spin, &QSpinBox::valueChanged, this, [this, setting](int v) { store(setting, qint64(v)); });
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        if (!edit->isReadOnly())
            connect(edit, &QLineEdit::textChanged, this, [this, setting](const QString &t) { store(setting, t); });
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        // The tests go from special to general: language combos store a tag, enum combos the value
        // of the item, number combos a checked number, other editable ones their text. A fixed
        // combo that fits none of these gets no generic handler.
        if (IETFLanguageComboKind(name)) {
            connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] {
                if (!m_filling)
                    storeLanguageCombo(combo);
            });
        } else if (!b.ItemValues.isEmpty() && isEnum(setting)) {
            connect(combo, &QComboBox::currentIndexChanged, this, [this, setting, name](int i) {
                const QString v = FindPageBinding(name)->ValueOf(i);
                if (!v.isEmpty())
                    store(setting, v);
            });
        } else if (combo->isEditable() && !b.ItemTexts.isEmpty()) {
            // Number combos: a whole number of 0 or more, else nothing.
            connect(combo, &QComboBox::editTextChanged, this, [this, setting](const QString &t) {
                // A text that is no such number leaves the last good one stored, so half-typed
                // input does no harm.
                const qint64 v = NumberComboValue(t);
                if (v >= 0)
                    store(setting, v);
            });
        } else if (combo->isEditable()) {
            connect(combo, &QComboBox::editTextChanged, this, [this, setting](const QString &t) { store(setting, t); });
        }
    }
}

void TSettingsPageUi::storeLanguageCombo(QComboBox *combo)
{
    // The binding is found by the combo's object name. Methods call this directly after changing a
    // combo, as well as through its signal, so storing does not depend on the index having
    // changed.
    const TPageBinding *b = FindPageBinding(combo->objectName());
    if (b && !m_filling)
        m_values.SetValue(b->Setting, LanguageComboTag(combo, combo->currentIndex()));
}

void TSettingsPageUi::connectSpecials()
{
    // Interface language: two items.
    if (auto *lng = c<QComboBox>("CBE_Set_GUI_GeneralLng"))
        connect(lng, &QComboBox::currentIndexChanged, this, [this](int i) {
            if (m_filling || i > 1)
                return;
            SetLanguage(i == 1 ? QStringLiteral("ger_def") : QStringLiteral("eng_def"));
        });
    if (auto *box = c<QCheckBox>("ChB_Set_GUI_GeneralUnique"))
        connect(box, &QCheckBox::toggled, this, [this](bool on) {
            // fill ticks this box when UniqueServer exists; without the test that would switch the
            // option again.
            if (!m_filling)
                SetSingleInstanceOption(on, UserFilesFolder());
        });
    // Numbering of the Matroska editor: the box and its style combo share one setting.
    auto numbering = [this] {
        auto *box = c<QCheckBox>("ChB_Set_MVs_MatroskaAutoChapNumbering");
        auto *style = c<QComboBox>("CBE_Set_MVs_MatroskaAutoChapNumbering");
        if (!box || !style)
            return;
        // Unticked stores ntNone. Ticked stores the style of the chosen item, so item 1 gives
        // ntNestedNum; with no item chosen nothing is written. Both controls call this, whichever
        // was changed.
        if (!box->isChecked())
            store(QStringLiteral("ChapEdit_Matroska.autoChapNumbering"), QStringLiteral("ntNone"));
        else if (style->currentIndex() >= 0)
            store(QStringLiteral("ChapEdit_Matroska.autoChapNumbering"),
                  QStringList{"ntNumbered", "ntNestedNum", "ntIndexed"}.value(style->currentIndex()));
    };
    if (auto *box = c<QCheckBox>("ChB_Set_MVs_MatroskaAutoChapNumbering"))
        connect(box, &QCheckBox::toggled, this, numbering);
    if (auto *style = c<QComboBox>("CBE_Set_MVs_MatroskaAutoChapNumbering"))
        connect(style, &QComboBox::currentIndexChanged, this, numbering);
    // UID digits: minimum <= maximum.
    auto uid = [this](bool min) {
        auto *self = c<QSpinBox>(min ? "SpE_Set_MVs_MatroskaUIDRange_Min" : "SpE_Set_MVs_MatroskaUIDRange_Max");
        auto *other = c<QSpinBox>(min ? "SpE_Set_MVs_MatroskaUIDRange_Max" : "SpE_Set_MVs_MatroskaUIDRange_Min");
        // fill sets the two boxes one after the other, so for a moment the pair may be crossed;
        // the coupling must not correct it then.
        if (m_filling || !self || !other)
            return;
        const QString minKey = QStringLiteral("ChapEdit_Matroska.UIDDigitsMin");
        const QString maxKey = QStringLiteral("ChapEdit_Matroska.UIDDigitsMax");
        if (const auto v = CoupledUidDigits(min, self->value(), other->value())) {
            // The partner's signals are blocked so that its own handler does not start the
            // coupling again; as that also stops its generic store, the new value is written here.
            const QSignalBlocker block(other);
            other->setValue(*v);
            store(min ? maxKey : minKey, qint64(*v));
        }
        // Through the binding: the Matroska editor's options keep the pair.
        store(min ? minKey : maxKey, qint64(self->value()));
    };
    for (bool min : {true, false})
        if (auto *s = c<QSpinBox>(min ? "SpE_Set_MVs_MatroskaUIDRange_Min" : "SpE_Set_MVs_MatroskaUIDRange_Max"))
            connect(s, &QSpinBox::valueChanged, this, [uid, min] { uid(min); });
    // Time fields.
    for (const char *n : {"LaE_Set_MVs_MatroskaAutoTimeLastChapTime", "LaE_Set_MVs_OGGAutoTimeLastChapTime",
                          "LaE_Set_MVs_AVCHDAutoTimeLastChapTime"})
        if (auto *e = c<QLineEdit>(n)) {
            // The generic handler would store the raw text, while these settings hold nanoseconds.
            // Typing now stores a valid time or marks an invalid one, and leaving the field deals
            // with the mark.
            disconnect(e, &QLineEdit::textChanged, this, nullptr);
            const QString field = QString::fromLatin1(n);
            const QString setting = FindPageBinding(field)->Setting;
            connect(e, &QLineEdit::textChanged, this, [this, field, setting] { timeFieldChanged(field, setting); });
            connect(e, &QLineEdit::editingFinished, this, [this, field, setting] { timeFieldLeft(field, setting); });
        }
    // Non-ordered edition options act on the Matroska chapter panel at once.
    if (auto *box = c<QCheckBox>("ChB_Set_MVs_MatroskaNonOrderedOptions"))
        connect(box, &QCheckBox::toggled, this, [this](bool on) {
            if (m_filling)
                return;
            for (const char *n : {"LaE_ChapSet_Matroska_Chapter_End", "LaE_ChapSet_Matroska_Chapter_SegmentUID",
                                  "LaE_ChapSet_Matroska_Chapter_SegmentEditionUID", "SpB_ChapSet_Matroska_Chapter_SegmentUIDLoad"})
                if (auto *w = qobject_cast<QWidget *>(m_registry.TryFind(QString::fromLatin1(n))))
                    SetControlEnabled(w, on, false);
            if (auto *w = qobject_cast<QWidget *>(m_registry.TryFind(QStringLiteral("SpB_ChapSet_Matroska_Chapter_SegmentLinkingOpen"))))
                SetControlEnabled(w, false, false);
        });
    // Attachments: the QP file attachment also creates the QP file.
    if (auto *box = c<QCheckBox>("ChB_Set_D2m_Attach_QPFile"))
        connect(box, &QCheckBox::toggled, this, [this](bool on) {
            // Only ticking carries over. setChecked sends toggled, so the other box is stored and
            // switches its controls by way of its own handler.
            if (!m_filling && on)
                if (auto *qp = c<QCheckBox>("ChB_Set_Disc2mkv_QPFile"))
                    qp->setChecked(true);
        });
    // eac3to run times are coloured by acceptance.
    for (const char *n : {"LaE_Set_D2m_BD_Useeac3toRunTimesMin", "LaE_Set_D2m_BD_Useeac3toRunTimesMax"})
        if (auto *e = c<QLineEdit>(n)) {
            const QString setting = FindPageBinding(QString::fromLatin1(n))->Setting;
            connect(e, &QLineEdit::textChanged, this, [this, e, setting](const QString &t) {
                if (m_filling)
                    return;
                // The generic handler was connected earlier and so runs first. If the stored value
                // now equals the text, the setting took it and the field is white; otherwise it
                // has the error colour.
                setBackground(e, m_values.Text(setting) == t ? clWhite : TimeErrorColor());
            });
        }
    // SimpleTag name check and Targets.
    if (auto *name = c<QComboBox>("CoB_Set_MkT_TagsAutoSimpleTagName")) {
        // All generic connections go, because simpleTagNameCheck stores the name itself together
        // with the tag type it implies. Both signals are needed: one for typing, one for choosing
        // from the list.
        disconnect(name, nullptr, this, nullptr);
        connect(name, &QComboBox::editTextChanged, this, [this] { simpleTagNameCheck(); });
        connect(name, &QComboBox::currentIndexChanged, this, [this] { simpleTagNameCheck(); });
    }
    if (auto *box = c<QCheckBox>("ChB_Set_MkT_TagsAutoSimpleTag"))
        connect(box, &QCheckBox::toggled, this, [this](bool on) {
            // Ticking asks the check again which of the two types the name allows; unticking
            // disables both.
            if (on) {
                simpleTagNameCheck();
            } else {
                for (const char *n : {"RaB_Set_MkT_TagsAutoSimpleTagString", "RaB_Set_MkT_TagsAutoSimpleTagBinary"})
                    if (auto *r = c<QWidget>(n))
                        r->setEnabled(false);
            }
        });
    // One connection is enough: the two buttons exclude each other, so this one toggles whichever
    // is clicked.
    if (auto *str = c<QRadioButton>("RaB_Set_MkT_TagsAutoSimpleTagString"))
        connect(str, &QRadioButton::toggled, this,
                [this](bool on) { store(QStringLiteral("Matroska_Tags.autoSimTagStrOrBin"), on); });
    if (auto *tv = c<QComboBox>("CoB_Set_MkT_TagsAutoTargetsTypeValue")) {
        // The generic handling is removed: a new value also changes the list of types, which
        // targetTypeValueChanged fills.
        disconnect(tv, nullptr, this, nullptr);
        connect(tv, &QComboBox::currentIndexChanged, this, [this] { targetTypeValueChanged(); });
    }
    if (auto *tt = c<QComboBox>("CBE_Set_MkT_TagsAutoTargetsType")) {
        disconnect(tt, nullptr, this, nullptr);
        connect(tt, &QComboBox::currentIndexChanged, this, [this, tt](int i) {
            store(QStringLiteral("Matroska_Tags.autoTarTargetType"), i > 0 ? tt->itemText(i) : QString());
        });
    }
    // Menu: the main play file's name must be a file name; the mask only for series.
    if (auto *e = c<QLineEdit>("LaE_Set_MkT_MenuMainFile_Name")) {
        disconnect(e, nullptr, this, nullptr);
        connect(e, &QLineEdit::textChanged, this, [this](const QString &t) {
            // A name that is not allowed leaves the last good one stored, and an emptied field
            // stores two underscores.
            if (MenuMainFileNameAllowed(t))
                store(QStringLiteral("Matroska_Menu.MainMkFile_Name"), t.isEmpty() ? QStringLiteral("__") : t);
        });
    }
    if (auto *o = c<QComboBox>("CoB_Set_MkT_MenuMainFile_NameOptions"))
        connect(o, &QComboBox::currentIndexChanged, this, [this](int i) {
            // fill makes the same test once more, because setting an index that is already current
            // sends no signal.
            if (auto *mask = c<QWidget>("LaE_Set_MkT_MenuMainFile_NameMask"))
                SetControlEnabled(mask, i == 2, false);
        });
    if (auto *o = c<QComboBox>("CoB_Set_MkT_MenuChapStructure"))
        connect(o, &QComboBox::currentIndexChanged, this, [this, o] {
            if (!m_filling)
                showHelp(o);
        });
    // Language labels.
    for (auto it = m_labels.constBegin(); it != m_labels.constEnd(); ++it)
        it.value()->setCursor(Qt::PointingHandCursor);
    // Favourites, languages and regions.
    auto click = [this](const char *n, auto fn) {
        if (auto *b = c<TSpeedButton>(n))
            connect(b, &QToolButton::clicked, this, fn);
    };
    click("SpB_Set_GUI_OftSelect_LangIETF_FavsAdd", [this] { AddLangIETFFavorite(); });
    click("SpB_Set_GUI_OftSelect_LangIETF_FavsDel", [this] { DeleteLangIETFFavorite(); });
    click("SpB_Set_GUI_OftSelect_LngCodeAdd", [this] { AddOftenLanguage(); });
    click("SpB_Set_GUI_OftSelect_RegionCodeAdd", [this] { AddOftenRegion(); });
    click("SpB_Set_Disc2mkv_PreSelLangs_Add", [this] { AddDisc2mkvPreSelectLang(); });
    click("SpB_Set_Disc2mkv_PreSelLangs_Del", [this] { DeleteDisc2mkvPreSelectLang(); });
    click("SpB_Set_GUI_XBarsColors_Reset", [this] {
        if (XBarMain)
            XBarMain->ResetColors();
        for (const QString &n : m_controls.keys())
            if (n.startsWith(QLatin1String("Pan_Set_GUI_XBarsColors_")))
                static_cast<TPanel *>(m_controls.value(n))->SetColor(quint32(m_values.Int(m_controls.value(n)->property("setting").toString())));
    });
    for (const char *n : {"LaE_Set_GUI_OftSelect_LngCode", "LaE_Set_GUI_OftSelect_RegionCode"})
        if (auto *e = c<QLineEdit>(n)) {
            // What is typed here is a search, not a setting; AddOftenLanguage and AddOftenRegion
            // use it later.
            disconnect(e, nullptr, this, nullptr);
            const bool language = QString::fromLatin1(n).contains(QLatin1String("Lng"));
            connect(e, &QLineEdit::textChanged, this, [this, language] { checkCode(language); });
        }
    if (auto *b = c<QCheckBox>("ChB_Set_GUI_OftSelect_IETFCodesFirst"))
        connect(b, &QCheckBox::toggled, this, [this](bool on) {
            if (m_filling)
                return;
            SetCodesAtFirstPlace(on);
            recaptionLanguages();
        });
    if (auto *b = c<QCheckBox>("ChB_Set_GUI_OftSelect_IETFOldCodes"))
        connect(b, &QCheckBox::toggled, this, [this](bool on) {
            if (!m_filling)
                SetShowDeprecatedCodes(on);
        });
    // Folders: buttons, and Enter in the fields.
    for (int i = 0; i < ExternalTools().size(); ++i) {
        const TExternalTool &t = ExternalTools().at(i);
        if (auto *e = c<QLineEdit>(t.Field.toLatin1().constData())) {
            connect(e, &QLineEdit::textChanged, this, [this, t](const QString &text) { store(t.Setting, text); });
        }
        if (auto *b = c<TSpeedButton>(t.Button.toLatin1().constData()))
            connect(b, &QToolButton::clicked, this, [this, i] { chooseToolFolder(i); });
    }
    // The chosen folder goes into the field; `setting` is stored as well where typing does not.
    auto folderButton = [this](const char *button, const char *field, const QString &kind, const QString &setting) {
        if (auto *b = c<TSpeedButton>(button))
            connect(b, &QToolButton::clicked, this, [this, field, kind, setting] {
                auto *e = c<QLineEdit>(field);
                // For ddDB_Folder the dialog starts without a folder, for the other kind with the
                // text in the field.
                QString folder = kind == QLatin1String("ddDB_Folder") ? QString() : (e ? e->text() : QString());
                if (!e || !ChooseFolder(kind, folder))
                    return;
                // Where typing is wired, setText stores the folder through textChanged, as for the
                // download folder. The profiles folder loses that connection below, so its setting
                // is passed in and stored by hand.
                e->setText(folder);
                if (!setting.isEmpty())
                    store(setting, folder);
            });
    };
    folderButton("SpB_Set_DB_DownloadFolder", "LaE_Set_DB_DownloadFolder", QStringLiteral("ddDB_Folder"), QString());
    folderButton("SpB_Set_MkT_Tags_ProfilesFolder", "LaE_Set_MkT_Tags_ProfilesFolder", QStringLiteral("ddMkTagsProfilesFolder"),
                 QStringLiteral("Matroska_Tags_Profiles.Folder"));
    if (auto *e = c<QLineEdit>("LaE_Set_MkT_Tags_ProfilesFolder"))
        disconnect(e, nullptr, this, nullptr); // typing does not change the setting
    auto fileButton = [this](const char *button, const char *field, const QString &kind) {
        if (auto *b = c<TSpeedButton>(button))
            connect(b, &QToolButton::clicked, this, [this, field, kind] {
                if (m_filling)
                    return;
                QString file;
                if (auto *e = c<QLineEdit>(field); e && ChooseFile(kind, file))
                    e->setText(file);
            });
    };
    fileButton("SpB_Set_Disc2mkv_BD_SubEmpty", "LaE_Set_Disc2mkv_BD_SubEmpty", QStringLiteral("odExternSubs"));
    fileButton("SpB_Set_Disc2mkv_DVD_SubDummy", "LaE_Set_Disc2mkv_DVD_SubDummy", QStringLiteral("odDummySub_idx"));
    fileButton("SpB_Set_Disc2mkv_DVD_SubEmpty", "LaE_Set_Disc2mkv_DVD_SubEmpty", QStringLiteral("odExternSubs"));
    // Hooked so that Enter in these fields reaches controlEvent and opens the folder dialog.
    for (const char *n : {"LaE_Set_DB_DownloadFolder", "LaE_Set_MkT_Tags_ProfilesFolder"})
        if (auto *e = c<QLineEdit>(n))
            hookControl(e);
}

// ---- filling -------------------------------------------------------------------------------------

void TSettingsPageUi::fillControl(const TPageBinding &b)
{
    QWidget *w = m_controls.value(b.Control);
    if (!w || b.Setting.isEmpty())
        return;
    const auto value = m_values.Value(b.Setting);
    if (!value)
        return;
    if (auto *box = qobject_cast<QCheckBox *>(w)) {
        if (box->isTristate()) {
            const BoolTri t = BoolTriFromName(std::holds_alternative<QString>(*value) ? std::get<QString>(*value) : QString());
            // Any state other than btTrue and btFalse is shown as partly ticked.
            box->setCheckState(t == btTrue ? Qt::Checked : t == btFalse ? Qt::Unchecked : Qt::PartiallyChecked);
        } else if (std::holds_alternative<bool>(*value)) {
            box->setChecked(std::get<bool>(*value));
            applySwitches(b.Control, box->isChecked()); // also when the state did not change
        }
    } else if (auto *spin = qobject_cast<QSpinBox *>(w)) {
        // QSpinBox cuts a value outside its range, and as filling stores nothing the setting keeps
        // the original.
        spin->setValue(int(m_values.Int(b.Setting)));
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        if (!edit->isReadOnly())
            edit->setText(std::holds_alternative<qint64>(*value) ? QString::number(std::get<qint64>(*value))
                                                                  : m_values.Text(b.Setting));
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        if (IETFLanguageComboKind(b.Control)) {
            const QString tag = m_values.Text(b.Setting);
            if (!tag.isEmpty())
                AddLanguageToCombo(combo, tag, true);
        } else if (!b.ItemValues.isEmpty() && isEnum(b.Setting)) {
            const int i = b.ItemOf(m_values.Text(b.Setting));
            if (i >= 0)
                combo->setCurrentIndex(i);
        } else if (combo->isEditable()) {
            combo->setEditText(std::holds_alternative<qint64>(*value) ? QString::number(std::get<qint64>(*value))
                                                                       : m_values.Text(b.Setting));
        }
    } else if (auto *pan = qobject_cast<TPanel *>(w)) {
        pan->SetColor(quint32(m_values.Int(b.Setting)));
    }
}

void TSettingsPageUi::fill()
{
    // Stays set to the end of the method: signals still run and update switches, but store and the
    // handlers that test it write nothing. The generic fills come first, so the special ones below
    // can correct them.
    m_filling = true;
    for (const TPageBinding &b : PageBindings())
        fillControl(b);
    // Special fills.
    if (auto *lng = c<QComboBox>("CBE_Set_GUI_GeneralLng")) {
        if (LanguageName() == QLatin1String("ger_def"))
            lng->setCurrentIndex(1);
        else if (LanguageName() == QLatin1String("eng_def"))
            lng->setCurrentIndex(0);
    }
    // The tool folders: their fields are not in the binding table.
    for (const TExternalTool &t : ExternalTools())
        if (auto *e = c<QLineEdit>(t.Field.toLatin1().constData()); e && !t.Setting.isEmpty())
            e->setText(m_values.Text(t.Setting));
    if (m_hotkeys) {
        m_hotkeys->FillGroupChange(m_values.Bool(QStringLiteral("Morvane.HotkeyCompGroupChange")));
        m_hotkeys->BuildHotkeyEditorTree(true);
    }
    if (auto *font = c<QLineEdit>("LaE_Set_GUI_GeneralFont")) {
        font->setText(FontName());
        font->setFont(QFont(FontName()));
    }
    if (auto *e = c<QLineEdit>("LaE_Set_GUI_WarnColorWarning"))
        setBackground(e, TimeWarningColor());
    if (auto *e = c<QLineEdit>("LaE_Set_GUI_WarnColorError"))
        setBackground(e, TimeErrorColor());
    if (auto *u = c<QCheckBox>("ChB_Set_GUI_GeneralUnique"))
        u->setChecked(UniqueServer != nullptr);
    for (const QString &n : m_controls.keys())
        if (n.startsWith(QLatin1String("Pan_Set_GUI_XBarsColors_")))
            static_cast<TPanel *>(m_controls.value(n))->SetColor(quint32(m_values.Int(m_controls.value(n)->property("setting").toString())));
    for (const char *n : {"ChB_Set_GUI_OftSelect_IETFCodesFirst", "ChB_Set_GUI_OftSelect_IETFOldCodes",
                          "ChB_Set_GUI_OftSelect_LngOftenOnly", "ChB_Set_GUI_OftSelect_LngISO3_5",
                          "ChB_Set_GUI_OftSelect_RegionsOftenOnly"})
        if (auto *b = c<QCheckBox>(n)) {
            // Chosen by the end of the name. Both "OftenOnly" boxes share an ending and are told
            // apart by "Lng"; the regions box fails that test and falls through to the last
            // getter. These values come from the language functions, not from m_values.
            const QString s = QString::fromLatin1(n);
            b->setChecked(s.endsWith(QLatin1String("CodesFirst"))   ? GetCodesAtFirstPlace()
                          : s.endsWith(QLatin1String("OldCodes"))   ? GetShowDeprecatedCodes()
                          : s.endsWith(QLatin1String("OftenOnly")) && s.contains(QLatin1String("Lng")) ? GetLanguagesOftenOnly()
                          : s.endsWith(QLatin1String("ISO3_5"))     ? GetUseISO639_3and5()
                                                                     : GetRegionsOftenOnly());
        }
    // Often-used languages and regions: codes the registry does not know are dropped.
    QStringList &langs = LanguageFavs();
    // From the end, so a removal does not shift entries still to be checked. This is the list the
    // model shows, changed behind its back; Reload below makes the view catch up.
    for (int i = int(langs.size()) - 1; i >= 0; --i)
        if (!FindLanguageRecord(langs.at(i)))
            langs.removeAt(i);
    QStringList &regions = RegionFavs();
    for (int i = int(regions.size()) - 1; i >= 0; --i)
        if (!FindRegionRecord(regions.at(i)))
            regions.removeAt(i);
    preSelectLangs() = m_values.List(QStringLiteral("Disc2mkv.PreSelectLangsIETF"));
    for (TSettingsListModel *m : m_lists)
        m->Reload();
    // Numbering style, time fields, Targets, SimpleTag, menu option.
    if (auto *box = c<QCheckBox>("ChB_Set_MVs_MatroskaAutoChapNumbering")) {
        // One setting feeds two controls. ntNone unticks the box; the style shows item 1 for
        // ntNestedNum, 2 for ntIndexed and 0 for the rest, ntNone included. The switching also
        // asks isEnabled, as a box that is itself switched off must not enable anything.
        const QString n = m_values.Text(QStringLiteral("ChapEdit_Matroska.autoChapNumbering"));
        box->setChecked(n != QLatin1String("ntNone"));
        applySwitches(box->objectName(), box->isChecked() && box->isEnabled());
        if (auto *style = c<QComboBox>("CBE_Set_MVs_MatroskaAutoChapNumbering"))
            style->setCurrentIndex(n == QLatin1String("ntNestedNum") ? 1 : n == QLatin1String("ntIndexed") ? 2 : 0);
    }
    if (auto *box = c<QCheckBox>("ChB_Set_MVs_MatroskaAutoChapNaming"))
        applySwitches(box->objectName(), box->isChecked());
    // The settings hold nanoseconds, so the generic fill put a bare number into these fields; it
    // is replaced by a readable time.
    for (const char *n : {"LaE_Set_MVs_MatroskaAutoTimeLastChapTime", "LaE_Set_MVs_OGGAutoTimeLastChapTime",
                          "LaE_Set_MVs_AVCHDAutoTimeLastChapTime"})
        if (auto *e = c<QLineEdit>(n))
            e->setText(NsToTimeText(m_values.Int(FindPageBinding(QString::fromLatin1(n))->Setting), tfHHMMSSNS));
    if (auto *tv = c<QComboBox>("CoB_Set_MkT_TagsAutoTargetsTypeValue")) {
        const QString v = m_values.Text(QStringLiteral("Matroska_Tags.autoTarTargetTypeValue"));
        const int i = tv->findText(v);
        tv->setCurrentIndex(v.isEmpty() || i < 0 ? 0 : i);
        // Called by hand: setting an unchanged index sends no signal, and the type list must be
        // filled for this value before the type can be looked up in it. It picks a type of its
        // own, which the lines below replace.
        targetTypeValueChanged();
        if (auto *tt = c<QComboBox>("CBE_Set_MkT_TagsAutoTargetsType")) {
            const QString t = m_values.Text(QStringLiteral("Matroska_Tags.autoTarTargetType"));
            int sel = 0;
            if (!t.isEmpty()) {
                // A stored type that is not in the list selects the last item; a match found by
                // the loop overrides that, and no type selects item 0.
                sel = tt->count() - 1;
                for (int k = 1; k < tt->count(); ++k)
                    if (tt->itemText(k) == t) {
                        sel = k;
                        break;
                    }
            }
            tt->setCurrentIndex(sel);
        }
    }
    if (auto *str = c<QRadioButton>("RaB_Set_MkT_TagsAutoSimpleTagString")) {
        const bool s = m_values.Bool(QStringLiteral("Matroska_Tags.autoSimTagStrOrBin"));
        // Both are set, because Qt does not let the ticked button of an exclusive pair be unticked
        // directly; ticking the partner does it.
        str->setChecked(s);
        if (auto *bin = c<QRadioButton>("RaB_Set_MkT_TagsAutoSimpleTagBinary"))
            bin->setChecked(!s);
        simpleTagNameCheck();
        // The name check may have enabled the two, so an unticked box disables them again.
        if (auto *box = c<QCheckBox>("ChB_Set_MkT_TagsAutoSimpleTag"); box && !box->isChecked())
            for (const char *n : {"RaB_Set_MkT_TagsAutoSimpleTagString", "RaB_Set_MkT_TagsAutoSimpleTagBinary"})
                c<QWidget>(n)->setEnabled(false);
    }
    if (auto *o = c<QComboBox>("CoB_Set_MkT_MenuMainFile_NameOptions"))
        if (auto *mask = c<QWidget>("LaE_Set_MkT_MenuMainFile_NameMask"))
            SetControlEnabled(mask, o->currentIndex() == 2, false);
    if (auto *e = c<QLineEdit>("LaE_Set_MkT_Tags_ProfilesFolder"))
        e->setText(m_values.Text(QStringLiteral("Matroska_Tags_Profiles.Folder")));
    checkCode(true);
    checkCode(false);
    m_filling = false;
}

void TSettingsPageUi::buildNavTree()
{
    // Clearing and selecting would otherwise send currentItemChanged and turn the page.
    const QSignalBlocker block(m_nav);
    const QString current = m_nav->currentItem() ? m_nav->currentItem()->data(0, Qt::UserRole).toString() : QString();
    m_nav->clear();
    QTreeWidgetItem *root = nullptr;
    const TImageList *images = m_window.Controls().ImL_16;
    for (const TSettingsNavNode &n : SettingsNavNodes()) {
        auto *item = new QTreeWidgetItem({n.TextId ? LangComponentText(n.TextId) : n.Caption});
        item->setData(0, Qt::UserRole, n.Page);
        if (images)
            item->setIcon(0, images->Icon(n.Image));
        // Level 0 opens a new branch; a deeper node hangs under the last branch, whatever its
        // level, so the tree has two levels.
        if (n.Level == 0) {
            m_nav->addTopLevelItem(item);
            root = item;
        } else if (root) {
            root->addChild(item);
        }
    }
    m_nav->expandAll();
    if (!m_navBuilt || current.isEmpty())
        m_nav->setCurrentItem(m_nav->topLevelItem(0));
}

// ---- opening and leaving -------------------------------------------------------------------------

void TSettingsPageUi::OpenSettingsTab()
{
    // A second call while the settings are shown works as the way back.
    if (ActiveEditor == mvSettings) {
        LeaveSettingsTab();
        return;
    }
    // Read before SetActiveEditor changes it; the way back, its picture and the node choice depend
    // on it.
    m_previous = ActiveEditor;
    SetActiveEditor(mvSettings);
    if (!m_navBuilt) {
        if (!m_built) {
            build();
            for (const TPageBinding &b : PageBindings())
                connectGeneric(b);
            // After the generic wiring, because it disconnects some of those handlers and relies
            // on others running first.
            connectSpecials();
        }
        m_pages->SetTabsVisible(false);
        for (const char *n : {"PgC_Set_GUI_OftSelect", "PgC_Set_Disc2mkv", "PgC_Set_GUI_Hotkeys"})
            if (auto *pc = qobject_cast<TPageControl *>(m_registry.TryFind(QString::fromLatin1(n))))
                pc->SetTabsVisible(true);
        // Filled after the wiring, so that toggled and index signals bring the dependent controls
        // into line as well.
        fill();
        connect(m_nav, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
            if (!item)
                return;
            // TryFind tests first, so a node whose page is not registered leaves the shown page
            // alone.
            if (QWidget *p = m_registry.TryFind(item->data(0, Qt::UserRole).toString()) ? m_registry.Get<QWidget>(item->data(0, Qt::UserRole).toString()) : nullptr)
                m_pages->setCurrentWidget(p);
        });
        buildNavTree();
        // buildNavTree selects the first node with signals blocked, so the matching page has to be
        // shown here.
        m_pages->setCurrentIndex(0);
        m_navBuilt = true;
    }
    if (auto *back = m_window.Pages().Settings.SpB_mrv_Settings_BacktoEditor) {
        if (const TImageList *images = m_window.Controls().ImL_32)
            back->setIcon(images->Icon(BackToEditorImage(m_previous)));
        back->setIconSize(QSize(32, 32));
        // Its click is the named handler's, which leaves the page (OpenSettingsTab while shown).
    }
    m_window.Pages().Area.PgC_mrv->setCurrentWidget(m_window.Pages().Area.TaS_mrv_Settings);
    if (SideBar && !SideBar->ActiveButton.isEmpty()) {
        // No side-bar group stays marked while the settings are shown.
        const QString was = SideBar->ActiveButton;
        // The name is kept in was, because the button has to be repainted in its normal colours
        // after it stopped being the active one.
        SideBar->SetActiveButton(QString());
        if (XBarMain) {
            XBarMain->View().PaintHolder(was, XBarMain->PanelSpB);
            XBarMain->View().PaintCaption(was, XBarMain->SpBFont);
        }
    }
    m_nav->setFocus();
}

void TSettingsPageUi::OpenSettingsPage(int page)
{
    OpenSettingsTab();
    // The editor that was left has a say in which node a page number means; a result below 0 keeps
    // the current node.
    const int node = SettingsNodeForPage(page, m_previous);
    if (node < 0)
        return;
    // Node i in tree order.
    int i = 0;
    QTreeWidgetItem *target = nullptr;
    // The iterator visits a parent before its children, so with a first branch of two pages the
    // numbers are 0, 1 and 2, and the next branch is 3.
    for (QTreeWidgetItemIterator it(m_nav); *it; ++it, ++i)
        if (i == node)
            target = *it;
    if (target && m_nav->currentItem() != target)
        m_nav->setCurrentItem(target);
}

void TSettingsPageUi::LeaveSettingsTab()
{
    // The settings are left by choosing the side-bar button of the previous editor; without a
    // button for it the page stays.
    const QString button = SidebarButtonFor(m_previous);
    if (button.isEmpty() || !SideBar)
        return;
    SideBar->Choose(button);
}

// ---- handlers -------------------------------------------------------------------------------------

void TSettingsPageUi::showHelp(QObject *control)
{
    const QString name = m_helpOf.value(control);
    const TPageBinding *b = FindPageBinding(name);
    int help = 0;
    // Language labels are not in m_helpOf, so they are recognised by the widget and get one common
    // help.
    if (m_labels.values().contains(qobject_cast<QLabel *>(control))) {
        help = 266;
    } else if (name.startsWith(QLatin1String("LiV_Set_GUI_OftSelect_L")) || name.startsWith(QLatin1String("LiV_Set_GUI_OftSelect_R"))) {
        // The three often-used lists have names starting this way. The two plain ones share help
        // 33; the one with "IETF" in its name gets none.
        help = name.contains(QLatin1String("IETF")) ? 0 : 33;
    } else if (b) {
        help = b->Help.value(0);
        auto *box = qobject_cast<QCheckBox *>(control);
        if (box && box->isTristate() && b->Help.size() >= 2) {
            // Three helps: unticked, ticked, grayed; two: ticked, otherwise.
            if (b->Help.size() == 3)
                help = b->Help.value(box->checkState() == Qt::Unchecked ? 0 : box->checkState() == Qt::Checked ? 1 : 2);
            else
                help = box->checkState() == Qt::Checked ? b->Help.value(0) : b->Help.value(1);
        }
        // For a combo with two helps the second belongs to item 1 and the first to the others.
        if (auto *combo = qobject_cast<QComboBox *>(control); combo && b->Help.size() == 2)
            help = b->Help.value(combo->currentIndex() == 1 ? 1 : 0);
        if (b->HelpOnLabel)
            help = 0;
    }
    if (help > 0)
        ShowHelpText(LangHelpText(help), true);
}

void TSettingsPageUi::hookControl(QWidget *control)
{
    // Controls are hooked from several places, for example the tool fields in buildTools after
    // buildRow; a second set of filters would run each action twice.
    if (m_hooked.contains(control))
        return;
    m_hooked.insert(control);
    for (QEvent::Type type : {QEvent::Enter, QEvent::FocusIn, QEvent::Leave, QEvent::FocusOut, QEvent::KeyPress})
        FilterEvent(control, type, this, [this, control](QEvent *event) { return controlEvent(control, event); });
    // A release does something only on a colour sample, a field that opens a dialog or a
    // language label; a button's click is its clicked signal.
    if (qobject_cast<QLabel *>(control) || qobject_cast<TPanel *>(control) || qobject_cast<QLineEdit *>(control))
        FilterEvent(control, QEvent::MouseButtonRelease, this,
                    [this, control](QEvent *event) { return controlEvent(control, event); });
}

bool TSettingsPageUi::controlEvent(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::FocusIn:
        showHelp(watched);
        break;
    case QEvent::Leave:
    case QEvent::FocusOut:
        SetStatusText(StatusColorDefault, QString());
        break;
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        // Tested before the widget's class, since the sample and its label both carry the property
        // and a click on either does the same.
        const QString setting = watched->property("setting").toString();
        if (!setting.isEmpty() && me->button() == Qt::LeftButton) {
            // A bar colour sample or its label.
            quint32 color = quint32(m_values.Int(setting));
            if (ChooseColor(color)) {
                m_values.SetValue(setting, TColor(color));
                const QString suffix = setting.section(QLatin1Char('.'), 1);
                // The panel is looked up by the key's name after the dot, because the click may
                // have been on the label. PanelFrameFocused needs the exception, as its panel's
                // name ends in PanelFrameFocus.
                if (auto *pan = qobject_cast<TPanel *>(m_registry.TryFind(QStringLiteral("Pan_Set_GUI_XBarsColors_") +
                                                                        (suffix == QLatin1String("PanelFrameFocused") ? QStringLiteral("PanelFrameFocus") : suffix))))
                    pan->SetColor(color);
                // Colours already on screen are brought up to date at once: that of the active
                // button, and the focus frame while the side bar has the focus.
                if (XBarMain) {
                    if (suffix == QLatin1String("PanelSpB") || suffix == QLatin1String("PanelSpBActive"))
                        XBarMain->ApplyActiveButtonColor();
                    if (suffix == QLatin1String("PanelFrameFocused") && XBarMain->FocusedBar == xbSidebar)
                        if (auto *down = qobject_cast<TPanel *>(m_registry.TryFind(QStringLiteral("Pan_mrv_Sidebar_down"))))
                            down->SetColor(color);
                }
            }
            return true;
        }
        if (auto *pan = qobject_cast<TPanel *>(watched); pan && me->button() == Qt::LeftButton) {
            const TPageBinding *b = FindPageBinding(pan->objectName());
            quint32 color = pan->Color();
            if (b && ChooseColor(color)) {
                pan->SetColor(color);
                m_values.SetValue(b->Setting, TColor(color));
            }
            return true;
        }
        if (auto *e = qobject_cast<QLineEdit *>(watched); e && me->button() == Qt::LeftButton) {
            const QString n = e->objectName();
            if (n == QLatin1String("LaE_Set_GUI_GeneralFont")) {
                QString font;
                if (ChooseFont(font)) {
                    SetFontName(font);
                    e->setText(font);
                    e->setFont(QFont(font));
                }
                return true;
            }
            if (n == QLatin1String("LaE_Set_GUI_WarnColorWarning") || n == QLatin1String("LaE_Set_GUI_WarnColorError")) {
                const bool warning = n.endsWith(QLatin1String("Warning"));
                quint32 color = warning ? TimeWarningColor() : TimeErrorColor();
                if (ChooseColor(color)) {
                    setBackground(e, color);
                    if (warning)
                        SetTimeWarningColor(color);
                    else
                        SetTimeErrorColor(color);
                }
                return true;
            }
        }
        if (auto *l = qobject_cast<QLabel *>(watched)) {
            // m_labels leads from control to label, so the label is searched for by value and its
            // key gives the combo. Each mouse button is passed on, since they mean different
            // actions there.
            for (auto it = m_labels.constBegin(); it != m_labels.constEnd(); ++it)
                if (it.value() == l)
                    if (auto *combo = c<QComboBox>(it.key().toLatin1().constData()))
                        EditSettingsLanguageTag(combo, me->button());
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Only a bare Enter counts. The one on the number pad carries KeypadModifier and is let
        // through; with Shift or Ctrl the key is not used here.
        if ((ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter) || ke->modifiers() & ~Qt::KeypadModifier)
            break;
        const QString n = watched->objectName();
        for (int i = 0; i < ExternalTools().size(); ++i)
            if (ExternalTools().at(i).Field == n && m_pages->currentWidget()->objectName() == QLatin1String("TaS_Set_ExternTools")) {
                chooseToolFolder(i);
                return true;
            }
        if (n == QLatin1String("LaE_Set_DB_DownloadFolder") || n == QLatin1String("LaE_Set_MkT_Tags_ProfilesFolder")) {
            c<TSpeedButton>(n == QLatin1String("LaE_Set_DB_DownloadFolder") ? "SpB_Set_DB_DownloadFolder"
                                                                             : "SpB_Set_MkT_Tags_ProfilesFolder")
                ->click();
            return true;
        }
        break;
    }
    default: break;
    }
    return false;
}

void TSettingsPageUi::checkCode(bool language)
{
    auto *e = c<QLineEdit>(language ? "LaE_Set_GUI_OftSelect_LngCode" : "LaE_Set_GUI_OftSelect_RegionCode");
    auto *b = c<TSpeedButton>(language ? "SpB_Set_GUI_OftSelect_LngCodeAdd" : "SpB_Set_GUI_OftSelect_RegionCodeAdd");
    if (!e || !b)
        return;
    // The caption does double duty: it names the record the code stands for on the add button, and
    // staying empty for an unknown code it disables that button.
    QString caption;
    if (language) {
        if (const TLanguage *r = FindLanguageRecord(e->text()))
            caption = LanguageRecordCaption(r, GetCodesAtFirstPlace());
    } else if (const TRegion *r = FindRegionRecord(e->text())) {
        caption = RegionRecordCaption(r, GetCodesAtFirstPlace());
    }
    b->setText(caption);
    b->setEnabled(!caption.isEmpty());
}

void TSettingsPageUi::AddOftenLanguage()
{
    auto *b = c<TSpeedButton>("SpB_Set_GUI_OftSelect_LngCodeAdd");
    auto *view = c<TSettingsListView>("LiV_Set_GUI_OftSelect_LngOften");
    const TLanguage *r = FindLanguageRecord(c<QLineEdit>("LaE_Set_GUI_OftSelect_LngCode")->text());
    if (!b || !b->isEnabled() || !r || !view)
        return;
    // The record's own code is stored, not the typed text, so another spelling of a listed
    // language is found as a duplicate.
    const QString code = LanguageRecordTag(r);
    int i = int(LanguageFavs().indexOf(code));
    // A listed code is only selected. A new one goes in through the model, so that the view sees
    // it, and is then handed on by SetLanguageFavorites because Append sends no Changed.
    if (i < 0) {
        view->ListModel()->Append(code);
        SetLanguageFavorites(QStringLiteral(","));
        i = int(LanguageFavs().size()) - 1;
    }
    view->SelectRow(i);
}

void TSettingsPageUi::AddOftenRegion()
{
    auto *b = c<TSpeedButton>("SpB_Set_GUI_OftSelect_RegionCodeAdd");
    auto *view = c<TSettingsListView>("LiV_Set_GUI_OftSelect_RegionsOften");
    const TRegion *r = FindRegionRecord(c<QLineEdit>("LaE_Set_GUI_OftSelect_RegionCode")->text());
    if (!b || !b->isEnabled() || !r || !view)
        return;
    // Regions without a letter code are kept by their number.
    const QString code = r->Alpha2.isEmpty() ? r->Number : r->Alpha2;
    int i = int(RegionFavs().indexOf(code));
    if (i < 0) {
        view->ListModel()->Append(code);
        SetRegionFavorites(QStringLiteral(","));
        i = int(RegionFavs().size()) - 1;
    }
    view->SelectRow(i);
}

void TSettingsPageUi::InsertFavoriteIntoCombo(QComboBox *combo, int start, int index, const QString &tag)
{
    if (!combo)
        return;
    for (int k = 0; k < combo->count(); ++k)
        if (LanguageComboTag(combo, k) == tag)
            return;
    // The favourite takes the same place among the languages as in the list: with start 1 and
    // index 3 it goes to 4, or to the end of a shorter combo.
    const int at = qMin(start + index, combo->count());
    const int selected = combo->currentIndex();
    // Moving the selected item down changes the index and would otherwise be taken for a choice by
    // the user.
    const QSignalBlocker block(combo);
    auto *ex = qobject_cast<TComboBoxEx *>(combo);
    combo->insertItem(at, ex && ex->HasImages() ? ex->ImageIcon(LanguageImageNotChosen) : QIcon(), LanguageTagCaption(tag));
    combo->setItemData(at, tag, LanguageTagRole);
    if (ex && ex->HasImages())
        combo->setItemData(at, LanguageImageNotChosen, LanguageImageRole);
    // The same language stays selected: with the choice at 4 and the new item at 2, the choice is
    // now at 5.
    if (selected >= at)
        combo->setCurrentIndex(selected + 1);
}

void TSettingsPageUi::AddLangIETFFavorite()
{
    const QString tag = AskLanguageTag(QString());
    if (tag.isEmpty() || LangIETFFavs().contains(tag))
        return;
    // The view's model works on LangIETFFavs as well, so both branches add to the same list;
    // before the page is built there is no view to tell.
    auto *view = c<TSettingsListView>("LiV_Set_GUI_OftSelect_LangIETF_Favs");
    if (view)
        view->ListModel()->Append(tag);
    else
        LangIETFFavs().append(tag);
    // The new favourite is the last one, and this index decides its place in each combo. Combos
    // not yet made are null and ignored by InsertFavoriteIntoCombo.
    const int i = int(LangIETFFavs().size()) - 1;
    for (const auto &combo : favoriteCombos())
        InsertFavoriteIntoCombo(qobject_cast<QComboBox *>(m_registry.TryFind(QString::fromLatin1(combo.first))),
                                combo.second, i, tag);
}

void TSettingsPageUi::DeleteLangIETFFavorite() { removeSelectedRow(c<TSettingsListView>("LiV_Set_GUI_OftSelect_LangIETF_Favs")); }

void TSettingsPageUi::EditSettingsLanguageTag(QComboBox *combo, Qt::MouseButton button)
{
    if (!combo)
        return;
    if (button == Qt::MiddleButton) {
        const int i = combo->currentIndex();
        const QString tag = LanguageComboTag(combo, i);
        // Favourites stay in the combos; only a language added besides them can be removed.
        if (i < 0 || IsLanguageIETFFavorite(tag))
            return;
        combo->removeItem(i);
        // The next item moves up and is selected; after the last one the new last item is.
        if (combo->count() > 0)
            combo->setCurrentIndex(i < combo->count() ? i : i - 1);
        // Stored by hand, so the setting follows also when the index number stays the same.
        storeLanguageCombo(combo);
        return;
    }
    // The right button edits a copy of the selected tag, the left one starts with an empty tag.
    const QString templ = button == Qt::RightButton ? LanguageComboTag(combo, combo->currentIndex()) : QString();
    const QString tag = AskLanguageTag(templ);
    if (tag.isEmpty())
        return;
    AddLanguageToCombo(combo, tag, true);
    storeLanguageCombo(combo);
}

void TSettingsPageUi::recaptionLanguages()
{
    for (const auto &combo : favoriteCombos()) {
        auto *cb = qobject_cast<QComboBox *>(m_registry.TryFind(QString::fromLatin1(combo.first)));
        if (!cb)
            continue;
        // Starts behind the leading items that are no languages; an item without a tag keeps its
        // text.
        for (int i = combo.second; i < cb->count(); ++i) {
            const QString tag = LanguageComboTag(cb, i);
            if (!tag.isEmpty())
                cb->setItemText(i, LanguageTagCaption(tag));
        }
    }
    // The captions depend on the option: rebuild each model's rule.
    if (auto *v = c<TSettingsListView>("LiV_Set_GUI_OftSelect_LngOften"))
        v->ListModel()->SetCaption([](const QString &code) {
            return LanguageRecordCaption(FindLanguageRecord(code), GetCodesAtFirstPlace());
        });
    if (auto *v = c<TSettingsListView>("LiV_Set_GUI_OftSelect_RegionsOften"))
        v->ListModel()->SetCaption([](const QString &code) {
            return RegionRecordCaption(FindRegionRecord(code), GetCodesAtFirstPlace());
        });
    if (auto *v = c<TSettingsListView>("LiV_Set_GUI_OftSelect_LangIETF_Favs"))
        v->ListModel()->SetCaption([](const QString &tag) { return LanguageTagCaption(tag); });
    if (auto *v = c<TSettingsListView>("LiV_Set_Disc2mkv_PreSelLangs"))
        v->ListModel()->SetCaption([](const QString &code) { return LegacyLanguageCaption(code, true); });
    // The add buttons show captions too, so they are made again with the new order.
    checkCode(true);
    checkCode(false);
}

void TSettingsPageUi::AddDisc2mkvPreSelectLang()
{
    const TLanguage *r = AskLanguageRecord();
    if (!r)
        return;
    const QString code = LanguageRecordTag(r);
    if (preSelectLangs().contains(code))
        return;
    if (auto *v = c<TSettingsListView>("LiV_Set_Disc2mkv_PreSelLangs"))
        v->ListModel()->Append(code);
    store(QStringLiteral("Disc2mkv.PreSelectLangsIETF"), preSelectLangs());
}

// Needs no store: Remove sends Changed, and the handler from buildLists writes the setting.
void TSettingsPageUi::DeleteDisc2mkvPreSelectLang() { removeSelectedRow(c<TSettingsListView>("LiV_Set_Disc2mkv_PreSelLangs")); }

void TSettingsPageUi::timeFieldChanged(const QString &field, const QString &setting)
{
    auto *e = qobject_cast<QLineEdit *>(m_controls.value(field));
    if (!e || m_filling)
        return;
    const TTimeFormat f = DetectTimeFormat(e->text());
    // A text that is no time is marked by colour and by a property, and the setting keeps the last
    // valid time. timeFieldLeft looks for the property when the user leaves the field.
    if (f == tfUnknown) {
        setBackground(e, TimeErrorColor());
        e->setProperty("timeError", true);
        return;
    }
    setBackground(e, clWhite);
    e->setProperty("timeError", false);
    store(setting, TimeTextToNs(e->text(), f));
}

void TSettingsPageUi::timeFieldLeft(const QString &field, const QString &setting)
{
    auto *e = qobject_cast<QLineEdit *>(m_controls.value(field));
    if (!e || !e->property("timeError").toBool())
        return;
    ShowTimeFormatHelp();
    setBackground(e, clWhite);
    e->setProperty("timeError", false);
    // The last valid time comes back from the setting. m_filling is on meanwhile, so this setText
    // is not taken for typing; the old state is put back, not simply false, in case a fill is
    // under way.
    const bool was = m_filling;
    m_filling = true;
    e->setText(NsToTimeText(m_values.Int(setting), tfHHMMSSNS));
    m_filling = was;
}

void TSettingsPageUi::simpleTagNameCheck()
{
    auto *name = c<QComboBox>("CoB_Set_MkT_TagsAutoSimpleTagName");
    auto *str = c<QRadioButton>("RaB_Set_MkT_TagsAutoSimpleTagString");
    auto *bin = c<QRadioButton>("RaB_Set_MkT_TagsAutoSimpleTagBinary");
    if (!name || !str || !bin)
        return;
    // Ticking a radio button below would store it at once; the flag holds that back until name and
    // type are settled together.
    const bool was = m_filling;
    m_filling = true;
    const QString text = name->currentText();
    // Counts as chosen from the list only if the current item has this very text; a typed text
    // that merely equals another item does not.
    const bool listed = name->findText(text) >= 0 && name->currentIndex() >= 0 && name->itemText(name->currentIndex()) == text;
    const TSimpleTagTypeState s = SimpleTagTypeFor(text, listed);
    if (s.Skip) {
        m_filling = was;
        return;
    }
    str->setEnabled(s.StringEnabled);
    bin->setEnabled(s.BinaryEnabled);
    // An unset StringChecked leaves the choice between the two types as it is.
    if (s.StringChecked)
        (*s.StringChecked ? str : bin)->setChecked(true);
    // Set back before storing, as store does nothing while the flag is on. In a call from fill the
    // flag was on before, so nothing is stored.
    m_filling = was;
    if (!m_filling) {
        store(QStringLiteral("Matroska_Tags.autoSimTagName"), text);
        store(QStringLiteral("Matroska_Tags.autoSimTagStrOrBin"), str->isChecked());
    }
}

void TSettingsPageUi::targetTypeValueChanged()
{
    auto *tv = c<QComboBox>("CoB_Set_MkT_TagsAutoTargetsTypeValue");
    auto *tt = c<QComboBox>("CBE_Set_MkT_TagsAutoTargetsType");
    if (!tv || !tt)
        return;
    // Read before the list is refilled, which loses the selection.
    const bool typeWasSelected = tt->currentIndex() > 0;
    {
        const QSignalBlocker block(tt);
        FillTargetTypeList(tt, qMax(0, tv->currentIndex()), m_window.Controls().ImL_16);
        // If a type was chosen and the new list offers one, its first type is taken; otherwise
        // item 0, no type. The texts below are stored by hand, since the blocked signals of tt
        // wrote nothing.
        tt->setCurrentIndex(typeWasSelected && tt->count() > 1 ? 1 : 0);
    }
    store(QStringLiteral("Matroska_Tags.autoTarTargetType"), tt->currentIndex() > 0 ? tt->itemText(1) : QString());
    store(QStringLiteral("Matroska_Tags.autoTarTargetTypeValue"), tv->currentIndex() > 0 ? tv->currentText() : QString());
}

void TSettingsPageUi::setToolFolder(int tool, const QString &path)
{
    // Needs no store: textChanged of the field writes the setting.
    if (auto *e = c<QLineEdit>(ExternalTools().at(tool).Field.toLatin1().constData()))
        e->setText(path);
}

void TSettingsPageUi::chooseToolFolder(int tool)
{
    const TExternalTool &t = ExternalTools().at(tool);
    QString folder = m_values.Text(t.Setting);
    if (ChooseFolder(t.DialogKind, folder))
        setToolFolder(tool, folder);
}

void TSettingsPageUi::LocateExternalTools(const QString &path, const QString &target)
{
    if (!m_navBuilt)
        return;
    const QString page = m_pages->currentWidget() ? m_pages->currentWidget()->objectName() : QString();
    if (page == QLatin1String("TaS_Set_ExternTools")) {
        // target may name the field or the button of a tool; then the path goes there without a
        // search.
        for (int i = 0; i < ExternalTools().size(); ++i)
            if (ExternalTools().at(i).Field == target || ExternalTools().at(i).Button == target) {
                setToolFolder(i, path);
                return;
            }
        // Without such a target the tool is recognised by the files that exist in the folder. The
        // result is the tool's number, below 0 if none fits; then a warning is shown and no field
        // changes.
        const int found = FindExternalToolIn(path, [](const QString &f) { return QFileInfo::exists(f); });
        if (found < 0) {
            SetStatusText(StatusColorWarning, LangDialogText(237), true);
            return;
        }
        setToolFolder(found, path);
        SetStatusText(StatusColorOK, LangDialogText(236) + QLatin1Char(' ') + ExternalTools().at(found).StatusName, true);
    } else if (page == QLatin1String("TaS_Set_Database")) {
        if (auto *e = c<QLineEdit>("LaE_Set_DB_DownloadFolder"))
            e->setText(path);
    }
}

std::unique_ptr<ISettingsPage> MakeSettingsPage(TSettings &settings)
{
    // The page reaches into the main window's registry from its constructor on, so without a
    // window none is made and the caller gets null.
    if (!Frm_mrv)
        return nullptr;
    return std::make_unique<TSettingsPageUi>(settings, *Frm_mrv);
}
