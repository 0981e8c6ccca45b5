/*
 * Makes the controls the disc pages share, registers them under the names the page hands over, and
 * wires path fields, buttons and help to the page. Makers such as Edit, Check and Panel create and
 * register in one step, and OutputFields and StartButton build on them. A path can come from
 * typing (BindPathEdit) or from a dialog button whose callback may pass the choice to TakePath.
 * Both ways share the page's path string and busy flag by reference, so these must outlive the
 * connections.
 */
#include "disc2mkv/ui/DiscPageWidgets.h"
#include "shell/ui/ControlServicesUi.h"

#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/Controls.h"
#include "shell/ui/Icons.h"
#include "shell/ui/MainWindow.h"

#include "base/Texts.h"
#include "shell/StatusBar.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace discui {

// A page without a layout gets a vertical one; a page that has one keeps it, and the memo is added
// to it. Either way the margins become zero.
QPlainTextEdit *Memo(TComponentRegistry &reg, QWidget *page, const QString &name)
{
    auto *m = new QPlainTextEdit(page);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    reg.Register(m, name, TComponentKind::Memo);
    if (!page->layout())
        new QVBoxLayout(page);
    page->layout()->setContentsMargins(0, 0, 0, 0);
    page->layout()->addWidget(m);
    return m;
}

QToolButton *Tool(TComponentRegistry &reg, QWidget *parent, const QString &name, const QString &icon,
                  const TLangText &tip)
{
    // A speed button that the keyboard reaches, icon only unless a page gives it a caption.
    auto *b = new TSpeedButton(parent);
    // Tab reaches the button but a click does not focus it, so a field being edited keeps the
    // focus when the button is pressed.
    b->setFocusPolicy(Qt::TabFocus);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setIcon(ThemeIcon(icon));
    SetLanguageText(b, TLanguageTextSlot::Hint, tip);
    reg.Register(b, name, TComponentKind::SpeedButton);
    return b;
}

namespace {

// Hands the control back with its own type, so a maker can create, register and return it in one
// expression.
template <class T> T *Registered(TComponentRegistry &reg, T *control, const QString &name, TComponentKind kind)
{
    reg.Register(control, name, kind);
    return control;
}

} // namespace

QLineEdit *Edit(TComponentRegistry &reg, QWidget *parent, const QString &name)
{
    return Registered(reg, new QLineEdit(parent), name, TComponentKind::LabelledEdit);
}

QCheckBox *Check(TComponentRegistry &reg, QWidget *parent, const QString &name, const TLangText &text, bool tristate)
{
    auto *c = Registered(reg, WithLanguageText(new QCheckBox(parent), TLanguageTextSlot::Caption, text), name,
                         TComponentKind::CheckBox);
    c->setTristate(tristate);
    return c;
}

TPanel *Panel(TComponentRegistry &reg, QWidget *parent, const QString &name)
{
    return Registered(reg, new TPanel(parent), name, TComponentKind::Panel);
}

// The handler ends with `page`, its connection context, but it holds references to `path` and
// `busy`.
void BindPathEdit(QObject *page, QLineEdit *edit, QString &path, bool &busy, bool (*refused)(const QString &))
{
    QObject::connect(edit, &QLineEdit::textChanged, page, [edit, &path, &busy, refused](const QString &t) {
        // Text equal to the path needs no work, and while busy the text was set by code that keeps
        // the path itself.
        if (busy || t == path)
            return;
        if (refused(t)) {
            // setText emits textChanged again from inside this handler; the flag makes that nested
            // call return at once. With path "D:/a" and a refused "D:/b" typed, the field shows
            // "D:/a" again and the path is never touched.
            TBusy mute(busy);
            edit->setText(path);
            return;
        }
        path = t;
    });
}

TOutputFields OutputFields(TComponentRegistry &reg, QWidget *parent, const TOutputFieldNames &names)
{
    TOutputFields f;
    f.Settings = Panel(reg, parent, QString::fromLatin1(names.Settings));
    f.Form = new QFormLayout(f.Settings);
    f.FileName = Edit(reg, f.Settings, QString::fromLatin1(names.FileName));
    f.FileTitle = Edit(reg, f.Settings, QString::fromLatin1(names.FileTitle));
    f.Form->addRow(LanguageLabel(TLangText::Component(541) + QStringLiteral(":"), f.FileName), f.FileName);
    f.Form->addRow(LanguageLabel(TLangText::Component(240) + QStringLiteral(":"), f.FileTitle), f.FileTitle);
    // The edit and its favourites button share one widget because a form row takes a single field;
    // it also lets the page handle both together. Zero margins keep the edit in line with the two
    // above.
    f.EditionRow = new QWidget(f.Settings);
    auto *editionLayout = new QHBoxLayout(f.EditionRow);
    editionLayout->setContentsMargins(0, 0, 0, 0);
    f.Edition = Edit(reg, f.EditionRow, QString::fromLatin1(names.Edition));
    editionLayout->addWidget(f.Edition);
    f.EditionFavs = Tool(reg, f.EditionRow, QString::fromLatin1(names.EditionFavs), QStringLiteral("bookmarks"), TLangText::Help(110));
    editionLayout->addWidget(f.EditionFavs);
    f.Form->addRow(LanguageLabel(TLangText::Component(193) + QStringLiteral(":"), f.EditionRow), f.EditionRow);
    return f;
}

// `registry` is overwritten in every case: null without the window, but set when only the sheet is
// missing, so callers have to test the returned sheet. A component of another type under that name
// also gives null.
TTabSheet *PageSheet(const QString &name, TComponentRegistry *&registry)
{
    registry = Frm_mrv ? &Frm_mrv->Components() : nullptr;
    return registry ? qobject_cast<TTabSheet *>(registry->TryFind(name)) : nullptr;
}

// A refused text changes neither the path nor the field.
void TakePath(QLineEdit *edit, QString &path, bool &busy, bool (*refused)(const QString &), const QString &text)
{
    if (refused(text))
        return;
    // The path is stored here because the field's own handler is muted during setText and would
    // not do it.
    path = text;
    TBusy mute(busy);
    edit->setText(text);
}

// Through the window's dialogs: their titles and filters in the user's language, their
// patterns blind to case (a disc's "VTS_01_0.IFO", "00800.MPLS").
void BindFolderButton(QObject *page, QToolButton *button, TDirDialogType kind, const QString &from,
                      std::function<void(const QString &)> take)
{
    // `from` is captured by reference, so the dialog starts at the path held at the moment of the
    // click, not the one at binding time; the string must live as long as the connection. `take`
    // runs only after a successful Execute with a name that isn't empty.
    QObject::connect(button, &QToolButton::clicked, page, [=, &from] {
        ExecuteDirDialog(kind, from);
        TFileDialog *d = ShellDialogs().DiD_mrv;
        if (d && d->Execute() && !d->FileName.isEmpty())
            take(d->FileName);
    });
}

void BindFileButton(QObject *page, QToolButton *button, TOpenDialogType kind, const QString &from,
                    std::function<void(const QString &)> take)
{
    // Works like the folder button, with the open dialog: `from` is again read at each click and
    // must outlive the connection.
    QObject::connect(button, &QToolButton::clicked, page, [=, &from] {
        ExecuteOpenDialog(kind, from);
        TFileDialog *d = ShellDialogs().OpD_mrv;
        if (d && d->Execute() && !d->FileName.isEmpty())
            take(d->FileName);
    });
}

QToolButton *StartButton(TComponentRegistry &reg, QWidget *parent, const QString &name, int hint)
{
    QToolButton *start = Tool(reg, parent, name, QStringLiteral("media-playback-start"), TLangText::Dialog(hint));
    SetLanguageText(start, TLanguageTextSlot::Caption, 'c', 909);
    // Replaces the icon-only style that Tool has set, so the caption shows; it has to follow the
    // Tool call.
    start->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return start;
}

// Rows 2 and 3 of the grid are fixed here, so the caller must leave them free in the spanned
// columns. The stretch before Start pushes it to the right edge, while the one after the switches
// keeps them on the left.
void PlaceModeAndSwitches(QGridLayout *grid, int column, int span, QWidget *modeLabel, QComboBox *mode,
                          QToolButton *start, QWidget *switch1, QWidget *switch2)
{
    auto *opts = new QHBoxLayout;
    opts->addWidget(modeLabel);
    opts->addWidget(mode);
    opts->addStretch();
    opts->addWidget(start);
    grid->addLayout(opts, 2, column, 1, span);
    auto *switches = new QHBoxLayout;
    switches->addWidget(switch1);
    switches->addWidget(switch2);
    switches->addStretch();
    grid->addLayout(switches, 3, column, 1, span);
}

// The track controls are matched before the table, so a table row with one of their names has no
// effect. In the table a non-zero Dialog number wins over Help, as {name, 0, 110} shows help text
// 110, and of two rows with the same name the later one counts. A null control leaves the help
// shown before in place.
void ShowPageHelp(QObject *control, const TTrackHelpNames &track, std::span<const THelpRow> table)
{
    if (!control)
        return;
    const QString name = control->objectName();
    QString text;
    bool forced = false;
    if (name == QLatin1String(track.Default))
        text = LangHelpText(208) + QStringLiteral(" - ") + LangHelpText(207);
    else if (name == QLatin1String(track.Compression))
        text = LangHelpText(209) + QStringLiteral(" - ") + LangHelpText(207);
    else if (name == QLatin1String(track.LanguageLabel)) {
        // This help is shown even when ShowHelpStB is off; the other texts need that switch.
        text = LangHelpText(266);
        forced = true;
    } else
        for (const THelpRow &h : table)
            if (name == QLatin1String(h.Name))
                text = h.Dialog ? LangDialogText(h.Dialog) : LangHelpText(h.Help);
    // No help of its own (or help switched off): the last control's help goes.
    if (!text.isEmpty() && (forced || ShowHelpStB))
        ShowHelpText(text, forced);
    else
        ClearHelpText();
}

} // namespace discui
