/*
 * Builds the chapter converter's page and runs it. Control events copy widget values into m_conv,
 * a conversion recalculates the target list from the source, and the grid model shows that target
 * list. LoadChapters brings in the source, which m_file or m_editions owns while m_conv.Source
 * only points at it. Two flags are shared by the methods: Updating tells handlers that code rather
 * than the user is setting a control, and m_edited records changes to the target list that a
 * rebuild would lose. The page has to be built before the controller, which connects to its
 * controls.
 */
#include "ConverterPage.h"

#include "base/Texts.h"
#include "editors/ConverterFormats.h"
#include "settings/SettingsInterface.h"
#include "shell/MkvToolNixResult.h"
#include "shell/Bars.h"
#include "shell/ControlServices.h"
#include "shell/FeatureServices.h"
#include "shell/FileDialogs.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/OpenFiles.h"
#include "shell/StatusBar.h"
#include "shell/UnsavedTabs.h"
#include "shell/ui/ColorsUi.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/PageBuilder.h"
#include "shell/ui/Icons.h"
#include "shell/ui/EventHooks.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QScrollArea>
#include <QStyle>

namespace {

// A desktop theme may lack the named icon. ThemeIcon then gives a null icon, and the style's
// standard one stands in so that a button without a caption still shows something.
QIcon themeIcon(const char *name, QStyle::StandardPixmap fallback)
{
    const QIcon icon = ThemeIcon(QString::fromLatin1(name));
    return icon.isNull() ? StandardIcon(fallback) : icon;
}

// Turns the dialog kind, which the format table holds as text, into the enum value. The table is
// built on the first call. A name without an entry gives sdOGG, so a new converter format with its
// own dialog kind needs a line here too.
TSaveDialogType saveKindOf(const QString &name)
{
    static const QHash<QString, TSaveDialogType> kinds = {
        {QStringLiteral("sdCCE_SDDVD_csv"), sdCCE_SDDVD_csv}, {QStringLiteral("sdCelltimes"), sdCelltimes},
        {QStringLiteral("sdCueSheet"), sdCueSheet},           {QStringLiteral("sdGrassValeyEdiusV2"), sdGrassValeyEdiusV2},
        {QStringLiteral("sdGrassValeyEdiusV3"), sdGrassValeyEdiusV3}, {QStringLiteral("sdMeGUI"), sdMeGUI},
        {QStringLiteral("sdOGG"), sdOGG},                     {QStringLiteral("sdScenaristBD"), sdScenaristBD},
        {QStringLiteral("sdScenaristSD"), sdScenaristSD},     {QStringLiteral("sdTimecodes"), sdTimecodes},
        {QStringLiteral("sdx264QP"), sdx264QP}};
    return kinds.value(name, sdOGG);
}

constexpr quint32 kWhite = 0xFFFFFF;
// A marker rather than a colour to paint: colorWidget compares against it and takes the
// application's button colour instead. The other two values go through ToQColor.
constexpr quint32 kButtonFace = 0x8000000F;
constexpr quint32 kSilver = 0xC0C0C0;

} // namespace

// ---- layout --------------------------------------------------------------------------------------

TConverterPageControls BuildConverterPage(TComponentRegistry &r)
{
    // Registers a widget under its name and hands it back with its own type, so that it can be
    // created, registered and laid out in one expression. BoundControls gathers the page's
    // controls from the registry at the end, so a control has to be registered before that call.
    auto reg = [&r](auto *w, const char *name, TComponentKind kind) {
        r.Register(w, QString::fromLatin1(name), kind);
        return w;
    };
    // Left: the grid with the loaded file's path above it.
    auto *pages = r.Get<TPageControl>(QStringLiteral("PgC_ChapsConverter"));
    TTabSheet *sheet = pages->AddPage(QStringLiteral("TaS_mV_Converter"), QString());
    SetLanguageText(sheet, TLanguageTextSlot::TabCaption, TLangText::Component(11));
    r.Register(sheet, QStringLiteral("TaS_mV_Converter"), TComponentKind::TabSheet);
    auto *left = new QVBoxLayout(sheet);
    left->setContentsMargins(4, 4, 4, 4);
    auto *path = reg(new QLabel, "Lbl_mV_Converter_FilePath", TComponentKind::Label);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // An ignored width keeps a long path from widening the sheet: the label takes what the row has
    // left and cuts off the rest. showPath puts the full path in the tooltip for that reason.
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(reg(WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(16) + QStringLiteral(":")), "Lbl_mV_Converter_File", TComponentKind::Label));
    fileRow->addWidget(path, 1);
    left->addLayout(fileRow);
    auto *grid = reg(new QTableView, "StG_mV_Converter", TComponentKind::StringGrid);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A single click only selects a row. Typing on the selected cell starts an edit at once, as do
    // the edit key and a double click.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    grid->setAlternatingRowColors(true);
    // OutFormatChanged and GridResize work out the column widths themselves, and a stretched last
    // section would override them.
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Rows follow the font: its height plus 6 pixels, so a font 16 pixels high gives rows of 22.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->hide();
    left->addWidget(grid, 1);

    // Right: the options on the chapter-settings page.
    auto *options = r.Get<TTabSheet>(QStringLiteral("TaS_ChapSet_Converter"));
    // A widget can have one layout only, so a layout already on the sheet is reused and a new one
    // made just for a bare sheet. An existing layout is expected to be a box layout.
    QLayout *old = options->layout();
    auto *outer = old ? qobject_cast<QBoxLayout *>(old) : new QVBoxLayout(options);
    outer->setContentsMargins(0, 0, 0, 0);
    // The options are taller than a small window: they scroll rather than squeeze.
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    auto *box = new QVBoxLayout(inner);
    box->setContentsMargins(6, 6, 6, 6);
    box->setSpacing(6);

    auto *formats = new QGroupBox;
    SetLanguageText(formats, TLanguageTextSlot::Caption, 'c', 11);
    auto *fg = new QFormLayout(formats);
    auto *outFormat = reg(new QComboBox, "CoB_mV_Convert_OutFormat", TComponentKind::ComboBox);
    // The items have to stand in the order of the table's item numbers: ApplySettings selects by
    // f->Item, and OutFormatChanged turns the current index back into a format.
    for (const TConverterFormat &f : ConverterFormats())
        outFormat->addItem(f.ItemText);
    fg->addRow(reg(WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(197) + QStringLiteral(":")), "Lbl_mV_Convert_OutFormat", TComponentKind::Label), outFormat);
    auto *inFps = reg(new QComboBox, "CoB_mV_Convert_InFPS", TComponentKind::ComboBox);
    auto *outFps = reg(new QComboBox, "CoB_mV_Convert_OutFPS", TComponentKind::ComboBox);
    // Rates outside the standard list can be typed in. NoInsert keeps Enter from adding the typed
    // text to the list as a new item.
    for (QComboBox *c : {inFps, outFps}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(StandardFrameRates());
    }
    fg->addRow(reg(WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(169) + QStringLiteral(":")), "Lbl_mV_Convert_InFPS", TComponentKind::Label), inFps);
    fg->addRow(reg(WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(170) + QStringLiteral(":")), "Lbl_mV_Convert_OutFPS", TComponentKind::Label), outFps);
    auto *ignoreFirst = reg(new QCheckBox, "ChB_mV_Convert_FPS_IgnoreFirstChap", TComponentKind::CheckBox);
    SetLanguageText(ignoreFirst, TLanguageTextSlot::Caption, QStringLiteral("Ignore the first chapter"));
    fg->addRow(ignoreFirst);
    box->addWidget(formats);

    auto *xml = reg(new TPanel, "Pan_mV_Convert_XML", TComponentKind::Panel);
    auto *xg = new QGridLayout(xml);
    xg->setContentsMargins(0, 0, 0, 0);
    auto *editionLabel = reg(WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(193) + QStringLiteral(":")), "Lbl_mV_Convert_XML_Editions", TComponentKind::Label);
    auto *editions = reg(new QComboBox, "CoB_mV_Convert_XML_Editions", TComponentKind::ComboBox);
    editionLabel->setBuddy(editions);
    xg->addWidget(editionLabel, 0, 0);
    xg->addWidget(editions, 0, 1, 1, 2);
    auto *start = reg(WithLanguageText(new QRadioButton(), TLanguageTextSlot::Caption, TLangText::Component(74)), "RaB_mV_Convert_XML_Start", TComponentKind::RadioButton);
    auto *end = reg(WithLanguageText(new QRadioButton(), TLanguageTextSlot::Caption, TLangText::Component(75)), "RaB_mV_Convert_XML_End", TComponentKind::RadioButton);
    // Start and end share the panel as their parent, so Qt unchecks one when the other is checked.
    start->setChecked(true);
    xg->addWidget(reg(WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(199) + QStringLiteral(":")), "Lbl_mV_Convert_XML_StartEnd", TComponentKind::Label), 1, 0);
    xg->addWidget(start, 1, 1);
    xg->addWidget(end, 1, 2);
    xg->setColumnStretch(2, 1);
    // Hidden until LoadChapters brings a Matroska or Premiere list, the two kinds that offer a
    // choice in this panel.
    xml->hide();
    box->addWidget(xml);

    auto *saving = new QGroupBox;
    SetLanguageText(saving, TLanguageTextSlot::Caption, 'c', 350);
    auto *sg = new QGridLayout(saving);
    auto *direct = reg(WithLanguageText(new QCheckBox(), TLanguageTextSlot::Caption, TLangText::Component(194)), "ChB_mV_Convert_DirectSave", TComponentKind::CheckBox);
    sg->addWidget(direct, 0, 0, 1, 3);
    auto *folderLabel = reg(WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(195) + QStringLiteral(":")), "Lbl_mV_Convert_OutFolder", TComponentKind::Label);
    auto *folder = reg(new QLineEdit, "LaE_mV_Convert_OutFolder", TComponentKind::LabelledEdit);
    folder->setClearButtonEnabled(true);
    folderLabel->setBuddy(folder);
    auto *folderButton = reg(new TSpeedButton, "SpB_mV_Convert_OutFolder", TComponentKind::SpeedButton);
    folderButton->setIcon(themeIcon("folder-open", QStyle::SP_DirOpenIcon));
    folderButton->setAutoRaise(true);
    sg->addWidget(folderLabel, 1, 0);
    sg->addWidget(folder, 1, 1);
    sg->addWidget(folderButton, 1, 2);
    auto *always = reg(WithLanguageText(new QCheckBox(), TLanguageTextSlot::Caption, TLangText::Component(196)), "ChB_mV_Convert_OutFolderUseAlways",
                       TComponentKind::CheckBox);
    sg->addWidget(always, 2, 0, 1, 3);
    sg->setColumnStretch(1, 1);
    box->addWidget(saving);

    auto *cue = reg(new TPanel, "Pan_mV_Convert_Out_Cue", TComponentKind::Panel);
    auto *cueBox = new QVBoxLayout(cue);
    cueBox->setContentsMargins(0, 0, 0, 0);
    auto *cueGroup = new QGroupBox(QStringLiteral("CueSheet"));
    // The row of the two comment fields has its own heading.
    auto *commentHeading = [&] {
        auto *l = WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(204));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return reg(l, "Lbl_mV_Convert_Out_CueComment", TComponentKind::Label);
    }();
    cueBox->addWidget(cueGroup);
    auto *cg = new QGridLayout(cueGroup);
    // Declared after reg, which it uses to register the button under the given name.
    auto button = [&](const char *name, const char *icon, QStyle::StandardPixmap fallback) {
        auto *b = reg(new TSpeedButton, name, TComponentKind::SpeedButton);
        b->setIcon(themeIcon(icon, fallback));
        b->setAutoRaise(true);
        return b;
    };
    int row = 0;
    // Fills the next grid row with a label, its edit and any buttons, then moves row on by one.
    // Buttons start at column 2, so the performer row with its two buttons reaches column 3. That
    // is why the comment heading and the pregap row span 4 columns.
    auto field = [&](const QString &label, QWidget *edit, QList<QWidget *> buttons) {
        auto *l = new QLabel(label);
        l->setBuddy(edit);
        cg->addWidget(l, row, 0);
        cg->addWidget(edit, row, 1);
        int col = 2;
        for (QWidget *b : buttons)
            cg->addWidget(b, row, col++);
        ++row;
    };
    auto *wav = reg(new QLineEdit, "LaE_mV_Convert_Out_Cue_Audio", TComponentKind::LabelledEdit);
    field(LangComponentText(200) + QLatin1Char(':'), wav, {button("SpB_mV_Convert_Out_Cue_Audio", "document-open", QStyle::SP_DialogOpenButton)});
    auto *album = reg(new QLineEdit, "LaE_mV_Convert_Out_Cue_AlbumTitle", TComponentKind::LabelledEdit);
    field(LangComponentText(201) + QLatin1Char(':'), album,
          {button("SpB_mV_Convert_Out_Cue_AlbumTitleFavs", "starred", QStyle::SP_DialogYesButton)});
    auto *performer = reg(new QLineEdit, "LaE_mV_Convert_Out_Cue_Performer", TComponentKind::LabelledEdit);
    field(LangComponentText(382) + QLatin1Char(':'), performer,
          {button("SpB_mV_Convert_Out_Cue_PerformerFavs", "starred", QStyle::SP_DialogYesButton),
           button("SpB_mV_Convert_Out_Cue_Performer", "go-down", QStyle::SP_ArrowDown)});
    cg->addWidget(commentHeading, row++, 0, 1, 4);
    auto *genre = reg(new QLineEdit, "LaE_mV_Convert_Out_CueComment_Genre", TComponentKind::LabelledEdit);
    field(LangComponentText(205) + QLatin1Char(':'), genre, {});
    auto *date = reg(new QDateEdit, "DaE_mV_Convert_Out_CueComment_Date", TComponentKind::DateEdit);
    date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    date->setCalendarPopup(true);
    date->setDate(QDate::currentDate());
    field(LangComponentText(206) + QLatin1Char(':'), date, {});
    // The helper creates its labels unregistered, and this one is needed by name. The helper has
    // already moved on: audio, album, performer, heading, genre and date take rows 0 to 5, so row
    // is 6 here and the date label sits at row 5, column 0.
    reg(cg->itemAtPosition(row - 1, 0)->widget(), "Lbl_mV_Convert_Out_CueComment_Date", TComponentKind::Label);
    auto *pregapRow = new QHBoxLayout;
    auto *pregap = reg(WithLanguageText(new QCheckBox(), TLanguageTextSlot::Caption, TLangText::Component(203)), "ChB_mV_Convert_Out_Cue_Pregap", TComponentKind::CheckBox);
    // The three states stand for no pregap, a pregap for the first entry only (partially checked)
    // and one for all entries. CuePregapChange and ApplySettings translate between them and the
    // stored option.
    pregap->setTristate(true);
    auto *seconds = reg(new QSpinBox, "SpE_mV_Convert_Out_Cue_Pregap", TComponentKind::SpinEdit);
    // ApplySettings checks the stored time against the same limits and falls back to the same 2
    // seconds, so a changed range has to be changed there as well.
    seconds->setRange(1, 120);
    seconds->setValue(2);
    auto *secondsLabel = reg(WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(25)), "Lbl_mV_Convert_Out_Cue_PregapSec", TComponentKind::Label);
    pregapRow->addWidget(pregap);
    pregapRow->addWidget(seconds);
    pregapRow->addWidget(secondsLabel);
    pregapRow->addStretch(1);
    cg->addLayout(pregapRow, row, 0, 1, 4);
    cg->setColumnStretch(1, 1);
    box->addWidget(cue);
    // Takes up the spare height, so the groups stay together at the top instead of spreading over
    // the scroll area.
    box->addStretch(1);
    return BoundControls<TConverterPageControls>(r);
}

// ---- controller ----------------------------------------------------------------------------------

TConverter::TConverter(const TConverterPageControls &controls, QObject *parent) : QObject(parent), m_c(controls)
{
    // The list is made first because the grid model is handed a raw pointer to it. m_conv stays
    // its owner.
    m_conv.Target = std::make_unique<TSimpleChaps>();
    m_grid = new TConverterGridModel(this);
    m_grid->SetList(m_conv.Target.get());
    m_c.StG_mV_Converter->setModel(m_grid);
    // Reports changes made through the grid only. Code that writes to the target list directly,
    // such as SetPerformerForAll and NamesChanged, has to set m_edited itself.
    connect(m_grid, &TConverterGridModel::Edited, this, [this] { m_edited = true; });
    m_c.Lbl_mV_Converter_FilePath->clear();

    // The lambdas drop the signal's argument and the handlers read their controls themselves. That
    // lets OutFormatChanged and CuePregapChange be called directly as well, as happens at the end
    // of this constructor and in ApplySettings.
    connect(m_c.CoB_mV_Convert_OutFormat, &QComboBox::currentIndexChanged, this, [this] { OutFormatChanged(); });
    connect(m_c.CoB_mV_Convert_InFPS, &QComboBox::currentTextChanged, this, [this] { InFPSChange(); });
    connect(m_c.CoB_mV_Convert_OutFPS, &QComboBox::currentTextChanged, this, [this] { OutFPSChange(); });
    connect(m_c.ChB_mV_Convert_FPS_IgnoreFirstChap, &QCheckBox::toggled, this, [this] { IgnoreFirstChapChange(); });
    connect(m_c.CoB_mV_Convert_XML_Editions, &QComboBox::currentIndexChanged, this, [this] { XmlEditionChange(); });
    // Connecting one button of the pair is enough: choosing the other toggles this one too.
    // Connecting both would convert twice for one click.
    connect(m_c.RaB_mV_Convert_XML_Start, &QRadioButton::toggled, this, [this] { XmlStartChange(); });
    connect(m_c.ChB_mV_Convert_DirectSave, &QCheckBox::toggled, this, [this] { DirectSaveChange(); });
    connect(m_c.LaE_mV_Convert_OutFolder, &QLineEdit::textChanged, this, [this] { OutFolderChange(); });
    connect(m_c.ChB_mV_Convert_OutFolderUseAlways, &QCheckBox::toggled, this, [this] { OutFolderUseAlwaysChange(); });
    connect(m_c.SpB_mV_Convert_OutFolder, &QToolButton::clicked, this, [this] { SelectOutFolder(); });
    connect(m_c.LaE_mV_Convert_Out_Cue_Audio, &QLineEdit::textChanged, this, [this] { CueAudioChange(); });
    connect(m_c.SpB_mV_Convert_Out_Cue_Audio, &QToolButton::clicked, this, [this] { SelectCueAudioFile(); });
    connect(m_c.LaE_mV_Convert_Out_Cue_AlbumTitle, &QLineEdit::textChanged, this, [this] { CueAlbumTitleChange(); });
    connect(m_c.LaE_mV_Convert_Out_Cue_Performer, &QLineEdit::textChanged, this, [this] { CuePerformerChange(); });
    connect(m_c.SpB_mV_Convert_Out_Cue_Performer, &QToolButton::clicked, this, [this] { SetPerformerForAll(); });
    connect(m_c.SpB_mV_Convert_Out_Cue_AlbumTitleFavs, &QToolButton::clicked, this,
            [this] { OpenTextFavoritesFor(m_c.SpB_mV_Convert_Out_Cue_AlbumTitleFavs); });
    connect(m_c.SpB_mV_Convert_Out_Cue_PerformerFavs, &QToolButton::clicked, this,
            [this] { OpenTextFavoritesFor(m_c.SpB_mV_Convert_Out_Cue_PerformerFavs); });
    connect(m_c.ChB_mV_Convert_Out_Cue_Pregap, &QCheckBox::stateChanged, this, [this] { CuePregapChange(); });
    connect(m_c.SpE_mV_Convert_Out_Cue_Pregap, &QSpinBox::valueChanged, this, [this] { CuePregapTimeChange(); });
    connect(m_c.LaE_mV_Convert_Out_CueComment_Genre, &QLineEdit::textChanged, this, [this] { CueGenreChange(); });
    connect(m_c.DaE_mV_Convert_Out_CueComment_Date, &QDateEdit::dateChanged, this, [this] { CueDateChange(); });
    // The viewport is watched rather than the view, because its width also changes when the
    // vertical scroll bar comes or goes, and that is the width the columns share.
    OnEvent(m_c.StG_mV_Converter->viewport(), QEvent::Resize, this, [this](QEvent *) { GridResize(); });
    m_c.DaE_mV_Convert_Out_CueComment_Date->setProperty("mvConverterDate", true);
    // The date was set while the page was built, before the signal was connected, so the text is
    // copied once by hand. Without this an untouched date field would not reach m_conv.
    m_conv.CueDate = m_c.DaE_mV_Convert_Out_CueComment_Date->text();

    const QList<QWidget *> helped = {m_c.ChB_mV_Convert_DirectSave, m_c.Lbl_mV_Convert_OutFolder,
                                     m_c.SpB_mV_Convert_OutFolder, m_c.ChB_mV_Convert_OutFolderUseAlways,
                                     m_c.SpB_mV_Convert_Out_Cue_Audio, m_c.SpB_mV_Convert_Out_Cue_Performer,
                                     m_c.ChB_mV_Convert_Out_Cue_Pregap, m_c.SpB_mV_Convert_Out_Cue_AlbumTitleFavs,
                                     m_c.SpB_mV_Convert_Out_Cue_PerformerFavs, m_c.ChB_mV_Convert_FPS_IgnoreFirstChap};
    for (QWidget *w : helped) {
        // Enter serves the mouse and FocusIn the keyboard, so the help text appears for both.
        for (QEvent::Type type : {QEvent::Enter, QEvent::FocusIn})
            OnEvent(w, type, this, [this, w](QEvent *) { ShowFieldHelp(w); });
        w->setAttribute(Qt::WA_Hover);
    }
    // Each entry names a control, a text table and an id in it. ShowFieldHelp uses the same ids
    // for these controls, so a text exchanged here has to be exchanged there as well.
    const std::tuple<QWidget *, char, int> hints[] = {
        {m_c.SpB_mV_Convert_OutFolder, 'h', 103},
        {m_c.SpB_mV_Convert_Out_Cue_Audio, 'd', 56},
        {m_c.SpB_mV_Convert_Out_Cue_Performer, 'h', 105},
        {m_c.SpB_mV_Convert_Out_Cue_AlbumTitleFavs, 'h', 110},
        {m_c.SpB_mV_Convert_Out_Cue_PerformerFavs, 'h', 110},
        {m_c.ChB_mV_Convert_Out_Cue_Pregap, 'h', 106},
    };
    for (const auto &[w, table, id] : hints)
        SetLanguageText(w, TLanguageTextSlot::Hint, table, id);
    // Brings the seconds field into line with the box as it was built: unchecked, so the field is
    // disabled and takes the button colour.
    CuePregapChange();
    // The flag keeps OutFormatChanged from starting a conversion. Only the headers, the column
    // widths and the cue panel's visibility are wanted at this point.
    Updating = true;
    OutFormatChanged();
    Updating = false;
}

TConverter::~TConverter() = default;

// Sets the Base role, which text fields use as their background, and leaves the rest of the
// palette as it is. The button colour is looked up at the time of the call, so a later palette
// change shows only after the field is coloured again.
void TConverter::colorWidget(QWidget *w, quint32 color)
{
    QPalette pal = w->palette();
    const QColor c = color == kButtonFace ? QApplication::palette().color(QPalette::Button) : ToQColor(color);
    pal.setColor(QPalette::Base, c);
    w->setPalette(pal);
}

// Copies the settings held in m_conv into the controls, once. They have to be in m_conv before the
// first call, since later calls return at once and so cannot overwrite what the user has chosen in
// the meantime.
void TConverter::ApplySettings()
{
    if (SettingsApplied)
        return;
    SettingsApplied = true;
    Updating = true;
    m_c.ChB_mV_Convert_DirectSave->setChecked(m_conv.DirectSave);
    m_c.LaE_mV_Convert_OutFolder->setText(m_conv.OutFolder);
    m_c.ChB_mV_Convert_OutFolderUseAlways->setChecked(m_conv.OutFolderAlwaysUse);
    m_conv.SourceFps = double(FpsTextToIndex(m_conv.SourceFpsText, m_c.CoB_mV_Convert_InFPS));
    m_conv.TargetFps = double(FpsTextToIndex(m_conv.TargetFpsText, m_c.CoB_mV_Convert_OutFPS));
    m_c.RaB_mV_Convert_XML_Start->setChecked(m_conv.UseStartTimes);
    m_c.RaB_mV_Convert_XML_End->setChecked(!m_conv.UseStartTimes);
    m_c.ChB_mV_Convert_FPS_IgnoreFirstChap->setChecked(m_conv.IgnoreFirstChap);
    // The reverse of the mapping in CuePregapChange; the two have to be changed together.
    const Qt::CheckState state = m_conv.CuePreGap == pgoAll ? Qt::Checked
                                 : m_conv.CuePreGap == pgoFirst ? Qt::PartiallyChecked
                                                                 : Qt::Unchecked;
    m_c.ChB_mV_Convert_Out_Cue_Pregap->setCheckState(state);
    // setCheckState sends no signal when the state stays the same, for example when the stored
    // option is none and the box is still unchecked. The direct call updates the seconds field in
    // that case too.
    CuePregapChange();
    // A stored time outside the range becomes the default instead of the nearest limit. Both 0 and
    // 121 give 2, where the spin box alone would have made them 1 and 120.
    if (m_conv.CuePreGapTime < 1 || m_conv.CuePreGapTime > 120)
        m_conv.CuePreGapTime = 2;
    m_c.SpE_mV_Convert_Out_Cue_Pregap->setValue(m_conv.CuePreGapTime);
    // A stored format without an entry in the table leaves the combo on its current item.
    // OutFormatChanged below then reads the format back from the combo, so m_conv ends up with the
    // one that is displayed.
    if (const TConverterFormat *f = ConverterFormatOf(m_conv.OutFormat)) {
        m_c.CoB_mV_Convert_OutFormat->setCurrentIndex(f->Item);
        m_c.Pan_mV_Convert_Out_Cue->setVisible(m_conv.OutFormat == cfCueSheet_cue);
    }
    // Called directly because setCurrentIndex sends no signal if the item was already current.
    // Updating is still set, so this does not convert.
    OutFormatChanged();
    Updating = false;
}

void TConverter::ActivateEditor()
{
    if (ActiveEditor == mvConverter)
        return;
    SetActiveEditor(mvConverter);
}

// ---- conversion ----------------------------------------------------------------------------------

void TConverter::convertKeep()
{
    // m_edited is left alone here, unlike in convertRebuild, so changes made in the grid still
    // count as unsaved after a new rate, format or time choice.
    m_conv.ConvertChapterTimes(true);
    FillGrid(true);
}

void TConverter::convertRebuild()
{
    m_conv.ConvertChapterTimes(false);
    // The names are the source's again.
    m_edited = false;
    FillGrid(false);
}

void TConverter::FillGrid(bool keepRows)
{
    m_grid->Fill(keepRows);
}

// ReloadFile reads the path back from this label, so the text has to stay the plain path, without
// shortening or decoration.
void TConverter::showPath(const QString &file)
{
    m_c.Lbl_mV_Converter_FilePath->setText(file);
    m_c.Lbl_mV_Converter_FilePath->setToolTip(file);
}

void TConverter::OutFormatChanged()
{
    // Null if no format belongs to the current item. The stored format and the headers then stay
    // as they are, while the widths below are still worked out from the stored format.
    const TConverterFormat *f = ConverterFormatOfItem(m_c.CoB_mV_Convert_OutFormat->currentIndex());
    if (f)
        m_conv.OutFormat = f->Format;
    m_c.Pan_mV_Convert_Out_Cue->setVisible(m_conv.OutFormat == cfCueSheet_cue);
    // A Header1 of 0 means that the format has no text for the second column, which then gets an
    // empty heading.
    if (f)
        m_grid->SetHeaders({LangComponentText(f->Header0), f->Header1 ? LangComponentText(f->Header1) : QString(),
                            LangComponentText(208)});
    QHeaderView *header = m_c.StG_mV_Converter->horizontalHeader();
    // The first column is always 116 pixels wide. GridResize does not touch it and shares out the
    // width between the other two.
    header->resizeSection(0, 120 - 4);
    const TColumnWidths w = ConverterColumnWidths(m_conv.OutFormat, m_c.StG_mV_Converter->viewport()->width());
    // A width of 0 or less stands for a column the format does not use. It is hidden, and only
    // columns with a positive width are resized below.
    m_c.StG_mV_Converter->setColumnHidden(1, w.Column1 <= 0);
    m_c.StG_mV_Converter->setColumnHidden(2, w.Column2 <= 0);
    if (w.Column1 > 0)
        header->resizeSection(1, w.Column1);
    if (w.Column2 > 0)
        header->resizeSection(2, w.Column2);
    // Changing the format keeps the user's rows, so the times are converted without a rebuild.
    // While the code itself sets up the page, nothing is converted.
    if (!Updating)
        convertKeep();
}

// Runs each time the grid's viewport changes size. A hidden column goes in with width 0, and a
// result of 0 or less is not applied, so resizing the window does not alter which columns the
// format shows.
void TConverter::GridResize()
{
    QTableView *g = m_c.StG_mV_Converter;
    const int c1 = g->isColumnHidden(1) ? 0 : g->columnWidth(1);
    const int c2 = g->isColumnHidden(2) ? 0 : g->columnWidth(2);
    const TColumnWidths w = ConverterResizeWidths(c1, c2, g->viewport()->width());
    if (w.Column1 > 0)
        g->horizontalHeader()->resizeSection(1, w.Column1);
    if (w.Column2 > 0)
        g->horizontalHeader()->resizeSection(2, w.Column2);
}

// Runs on each change of the text, so also on half-typed rates. One that DetectFPSFormat does not
// know only colours the field and returns false; m_conv keeps the last valid rate and the grid its
// times. A known rate restores the white background, is stored for the chosen side and converts at
// once.
bool TConverter::fpsChange(QComboBox *combo, bool source)
{
    const QString text = combo->currentText().trimmed();
    if (DetectFPSFormat(text) == fpsUnknown) {
        colorWidget(combo, TimeErrorColor());
        return false;
    }
    colorWidget(combo, kWhite);
    if (source)
        m_conv.SetSourceFpsText(text);
    else
        m_conv.SetTargetFpsText(text);
    convertKeep();
    return true;
}

void TConverter::InFPSChange()
{
    fpsChange(m_c.CoB_mV_Convert_InFPS, true);
}

void TConverter::OutFPSChange()
{
    fpsChange(m_c.CoB_mV_Convert_OutFPS, false);
}

void TConverter::IgnoreFirstChapChange()
{
    if (!Updating)
        m_conv.IgnoreFirstChap = m_c.ChB_mV_Convert_FPS_IgnoreFirstChap->isChecked();
}

// ---- loading and editions ------------------------------------------------------------------------

void TConverter::LoadChapters(std::unique_ptr<TSimpleChaps> list, bool isFirstEdition, bool isLastEdition)
{
    // The two flags serve Matroska files, whose editions arrive one list per call: the first call
    // empties the edition list, each call appends to it and the last one shows edition 0. A list
    // of another format is complete in one call. A null list changes nothing.
    if (!list)
        return;
    const bool matroska = list->Format == cfMatroskaChapters_xml;
    // A new file drops the previous one: its own list, or the editions of a Matroska file.
    if (m_conv.Source && (isFirstEdition || !matroska)) {
        // The pointer is cleared before its target is freed, since it may point at the list in
        // m_file. The editions follow below, or in the branch for the first edition of a Matroska
        // file.
        m_conv.Source = nullptr;
        m_file.reset();
        if (!matroska) {
            // Clearing the combo changes its index to -1. Without the blocker this would run
            // XmlEditionChange, which may ask about unsaved edits in the middle of loading.
            const QSignalBlocker block(m_c.CoB_mV_Convert_XML_Editions);
            m_c.CoB_mV_Convert_XML_Editions->clear();
            m_editions.Clear();
            m_edition = -1;
        }
    }
    // The list is moved into m_editions or m_file further down and the local pointer is null after
    // that. The object itself stays where it is, so source remains usable to the end of the
    // method.
    TSimpleChaps *source = list.get();
    // A list that brings its own rate replaces the source rate. If it has no text for it, the
    // number is written out, so 25 becomes \"25\". Lists without a rate leave the user's choice in
    // place.
    if (list->Fps > 0) {
        m_conv.SourceFps = list->Fps;
        m_conv.SourceFpsText = list->FpsText.isEmpty() ? QString::number(list->Fps) : list->FpsText;
        Updating = true;
        FpsTextToIndex(m_conv.SourceFpsText, m_c.CoB_mV_Convert_InFPS);
        Updating = false;
    }
    // Every load starts from the start times again. The flag in m_conv is set by hand because
    // XmlStartChange returns early while Updating is set, which also stops it from converting
    // before the new source is in place.
    if (!m_conv.UseStartTimes) {
        Updating = true;
        m_conv.UseStartTimes = true;
        m_c.RaB_mV_Convert_XML_Start->setChecked(true);
        Updating = false;
    }
    if (matroska) {
        if (isFirstEdition) {
            Updating = true;
            m_c.CoB_mV_Convert_XML_Editions->clear();
            m_editions.Clear();
            m_edition = -1;
            m_c.Lbl_mV_Convert_XML_Editions->show();
            m_c.CoB_mV_Convert_XML_Editions->show();
            m_c.Pan_mV_Convert_XML->show();
            Updating = false;
        }
        // Made before the list is moved away. A list titled Main with 12 chapters gives \"Main 12
        // \" followed by the language text.
        const QString item = list->Title + QLatin1Char(' ') + QString::number(list->Count()) + QLatin1Char(' ')
                             + LangComponentText(18);
        m_editions.Append(std::move(list));
        {
            // The first item added to an empty combo becomes the current one and would signal a
            // change. The edition is shown later, once the last one has arrived.
            const QSignalBlocker block(m_c.CoB_mV_Convert_XML_Editions);
            m_c.CoB_mV_Convert_XML_Editions->addItem(item);
        }
        m_conv.Source = source;
        // With direct saving, each edition is written as it arrives and has to be converted for
        // that now. Otherwise the conversion waits until showEdition.
        if (m_conv.DirectSave) {
            m_conv.ConvertChapterTimes(false);
            m_edited = false;
        }
    } else {
        // Premiere lists offer the choice between start and end times but have no editions, so
        // only that part of the panel is shown. Other formats hide the whole panel.
        if (source->Format == cfPremiere_csv) {
            m_c.Lbl_mV_Convert_XML_Editions->hide();
            m_c.CoB_mV_Convert_XML_Editions->hide();
            m_c.Pan_mV_Convert_XML->show();
        } else {
            m_c.Pan_mV_Convert_XML->hide();
        }
        m_file = std::move(list);
        m_conv.Source = source;
        convertRebuild();
        showPath(source->FileName);
    }
    // No message appears here; the error text goes into the list, where whoever handed it over can
    // read it. It is assigned after success as well, which replaces any older text.
    if (m_conv.DirectSave) {
        QString error;
        if (m_conv.SaveConvertedChapters(error))
            FileWrittenOutsideTabs(m_conv.WrittenFile);
        source->ErrorText = error;
    }
    // Loading ended with the last edition as the source, so it goes back to the first. The combo
    // may already stand on index 0 and would then send no signal, so showEdition is called
    // directly, and the blocker prevents a second run if the index does change.
    if (isLastEdition && m_editions.Count() > 0) {
        m_conv.Source = m_editions.At(0);
        showPath(m_conv.Source->FileName);
        {
            const QSignalBlocker block(m_c.CoB_mV_Convert_XML_Editions);
            m_c.CoB_mV_Convert_XML_Editions->setCurrentIndex(0);
        }
        showEdition(0);
    }
}

void TConverter::XmlEditionChange()
{
    // By the time this runs the combo already shows the new index, while m_edition still holds the
    // edition whose chapters are in the grid.
    QComboBox *combo = m_c.CoB_mV_Convert_XML_Editions;
    // Another edition rebuilds the grid from its chapters: the edits of this one are asked about.
    if (combo->currentIndex() != m_edition && !ConfirmDiscardConverterEdits()) {
        // After a refusal the combo returns to the edition still on display. The blocker keeps
        // that step from calling this handler again.
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(m_edition);
        return;
    }
    showEdition(combo->currentIndex());
}

// Makes an edition the source and rebuilds the grid from it, which drops edits without asking. The
// question is XmlEditionChange's task, so a caller that comes here directly has to be sure that
// none are at stake. An index without a list leaves everything as it is.
void TConverter::showEdition(int index)
{
    TSimpleChaps *list = m_editions.At(index);
    if (!list)
        return;
    m_edition = index;
    m_conv.Source = list;
    // End times can be chosen for ordered editions only. For the others the choice goes back to
    // start times and the end button is disabled.
    if (list->Ordered) {
        m_c.RaB_mV_Convert_XML_End->setEnabled(true);
    } else {
        // The earlier value is put back rather than false, so a caller that had already set the
        // flag keeps it.
        const bool was = Updating;
        Updating = true;
        if (!m_conv.UseStartTimes) {
            m_conv.UseStartTimes = true;
            m_c.RaB_mV_Convert_XML_Start->setChecked(true);
        }
        m_c.RaB_mV_Convert_XML_End->setEnabled(false);
        Updating = was;
    }
    convertRebuild();
}

void TConverter::XmlStartChange()
{
    if (Updating)
        return;
    // Reading the start button is enough, as the two exclude each other. The rows are kept, so
    // edited names outlast a switch between start and end times.
    m_conv.UseStartTimes = m_c.RaB_mV_Convert_XML_Start->isChecked();
    convertKeep();
}

void TConverter::DirectSaveChange()
{
    if (!Updating)
        m_conv.DirectSave = m_c.ChB_mV_Convert_DirectSave->isChecked();
}

// ---- folders and cue fields ----------------------------------------------------------------------

void TConverter::OutFolderChange()
{
    if (Updating)
        return;
    QLineEdit *edit = m_c.LaE_mV_Convert_OutFolder;
    // Ends the call early for text that is already stored, such as a folder set again unchanged.
    if (edit->text() == m_conv.OutFolder)
        return;
    // Decides whether the typed text is accepted, corrected or refused, without touching the
    // control. Updating then stops the setText calls from entering this handler again.
    const TOutFolderEdit e = ConverterOutFolderEdit(edit->text());
    Updating = true;
    if (e.Refused) {
        edit->setText(m_conv.OutFolder);
    } else if (e.Folder != edit->text()) {
        // setText moves the cursor to the end. The caret from the result puts it back, so that
        // someone typing in the middle of a path can carry on there.
        edit->setText(e.Folder);
        edit->setCursorPosition(e.Caret);
    }
    Updating = false;
    if (e.Refused)
        return;
    // The colour is only a hint: a folder that does not exist gets the warning colour but is
    // stored all the same. An empty field counts as valid.
    colorWidget(edit, e.Folder.isEmpty() || QFileInfo(e.Folder).isDir() ? kWhite : TimeWarningColor());
    m_conv.OutFolder = e.Folder;
}

void TConverter::OutFolderUseAlwaysChange()
{
    if (!Updating)
        m_conv.OutFolderAlwaysUse = m_c.ChB_mV_Convert_OutFolderUseAlways->isChecked();
}

// Goes through the edit so that OutFolderChange checks, colours and stores the folder just like a
// typed one. Setting m_conv.OutFolder directly would leave the field showing the old value.
void TConverter::SetOutFolder(const QString &folder)
{
    m_c.LaE_mV_Convert_OutFolder->setText(folder);
}

// As with the folder, the edit's change handler does the storing, so field and stored value stay
// equal.
void TConverter::SetCueAudioFile(const QString &file)
{
    m_c.LaE_mV_Convert_Out_Cue_Audio->setText(file);
}

void TConverter::SelectOutFolder()
{
    TFileDialog *d = ShellDialogs().DiD_mrv;
    if (!d)
        return;
    ExecuteDirDialog(ddAlternateFolder, m_conv.OutFolder);
    // Only a confirmed dialog changes the field, and the change handler of the edit then checks
    // and stores the choice.
    if (d->Execute())
        m_c.LaE_mV_Convert_OutFolder->setText(d->FileName);
}

void TConverter::CueAudioChange()
{
    if (Updating)
        return;
    QLineEdit *edit = m_c.LaE_mV_Convert_Out_Cue_Audio;
    if (edit->text() == m_conv.CueAudioFile)
        return;
    // Text holding a file URL, as a drop or paste can insert it, is not taken over. The field
    // returns to the last stored path, with Updating set so that this does not count as another
    // change.
    if (edit->text().contains(QLatin1String("file:///"))) {
        Updating = true;
        edit->setText(m_conv.CueAudioFile);
        Updating = false;
        return;
    }
    m_conv.CueAudioFile = edit->text();
}

void TConverter::SelectCueAudioFile()
{
    TFileDialog *d = ShellDialogs().OpD_mrv;
    if (!d)
        return;
    ExecuteOpenDialog(odWAV, m_conv.CueAudioFile.isEmpty() ? QString() : QFileInfo(m_conv.CueAudioFile).absolutePath());
    if (d->Execute())
        m_c.LaE_mV_Convert_Out_Cue_Audio->setText(d->FileName);
}

void TConverter::CueAlbumTitleChange()
{
    if (!Updating)
        m_conv.CueTitle = m_c.LaE_mV_Convert_Out_Cue_AlbumTitle->text();
}

void TConverter::CuePerformerChange()
{
    if (!Updating)
        m_conv.CuePerformer = m_c.LaE_mV_Convert_Out_Cue_Performer->text();
}

// Writes the main performer into each chapter of the target list; the source stays as it is, so a
// rebuild brings its values back. m_edited is set if at least one chapter had another performer:
// with A, A, B and the new value A, the third one sets it, while a list that already holds A
// throughout leaves it unchanged.
void TConverter::SetPerformerForAll()
{
    TSimpleChaps *t = m_conv.Target.get();
    for (int i = 0; i < t->Count(); ++i) {
        QString &performer = t->GetChapter(i)->Performer;
        m_edited = m_edited || performer != m_conv.CuePerformer;
        performer = m_conv.CuePerformer;
    }
    m_grid->RepaintPerformers();
}

// Serves both favourites buttons, and a button other than the album's one means the performer.
// Without the window or the store, the only effect is that the edit gets the focus.
void TConverter::OpenTextFavoritesFor(QObject *button)
{
    const bool album = button == m_c.SpB_mV_Convert_Out_Cue_AlbumTitleFavs;
    QLineEdit *edit = album ? m_c.LaE_mV_Convert_Out_Cue_AlbumTitle : m_c.LaE_mV_Convert_Out_Cue_Performer;
    IFrm_DFF *window = Features().Frm_DFF;
    if (window && FavoritesStore) {
        FavoritesStore->SplitFavoriteText(QString());
        window->ShowFavorites(album ? fttConvAlbum : fttConvPerformer);
        // The choice is read as soon as ShowFavorites returns, so that call has to last until the
        // window is closed. An empty text leaves the edit alone. With \"Live\" in the field, the
        // favourite \" Set\" gives \"Live Set\" when appending and \" Set\" when replacing; the
        // edit's change handler stores the result.
        const QString text = FavoritesStore->FavText();
        if (!text.isEmpty())
            edit->setText(FavoritesStore->FavAppend() ? edit->text() + text : text);
    }
    edit->setFocus();
}

// Always refreshes the look of the seconds field, but stores the option only when Updating is not
// set, so it can also be called just to update the display. The background tells the three states
// apart: button colour for none, silver for the first entry only, white for all.
void TConverter::CuePregapChange()
{
    const Qt::CheckState state = m_c.ChB_mV_Convert_Out_Cue_Pregap->checkState();
    const bool on = state != Qt::Unchecked;
    m_c.SpE_mV_Convert_Out_Cue_Pregap->setEnabled(on);
    m_c.Lbl_mV_Convert_Out_Cue_PregapSec->setEnabled(on);
    colorWidget(m_c.SpE_mV_Convert_Out_Cue_Pregap,
                state == Qt::Unchecked ? kButtonFace : state == Qt::Checked ? kWhite : kSilver);
    if (!Updating)
        m_conv.CuePreGap = state == Qt::Unchecked ? pgoNone : state == Qt::Checked ? pgoAll : pgoFirst;
}

void TConverter::CuePregapTimeChange()
{
    if (!Updating)
        m_conv.CuePreGapTime = m_c.SpE_mV_Convert_Out_Cue_Pregap->value();
}

void TConverter::CueGenreChange()
{
    if (!Updating)
        m_conv.CueGenre = m_c.LaE_mV_Convert_Out_CueComment_Genre->text();
}

// Stores the text as displayed, in the form dd.MM.yyyy with leading zeros, and not a date value. A
// different display format would therefore change what m_conv receives.
void TConverter::CueDateChange()
{
    if (!Updating)
        m_conv.CueDate = m_c.DaE_mV_Convert_Out_CueComment_Date->text();
}

// ---- saving --------------------------------------------------------------------------------------

bool TConverter::writeTarget(const QString &path, const TSaveOver &over)
{
    QString error;
    m_conv.SaveConvertedChapters(error, path, over);
    // The error text decides between failure and success here; the return value is not used. After
    // a failure m_edited stays set, so the edits still count as unsaved.
    if (!error.isEmpty()) {
        ShowErrorMessage(error);
        return false;
    }
    m_edited = false;
    SetStatusText(StatusColorOK, LangDialogText(7), true);
    // A tab that held the file shows what it held before: it holds no file now.
    FileWrittenOutsideTabs(m_conv.WrittenFile);
    return true;
}

namespace {
// Ctrl+S or Shift+S on a converter without a list writes nothing: said rather than silent.
bool hasChapters(const TSimpleChaps *target)
{
    if (target && target->Count() > 0)
        return true;
    SetStatusText(StatusColorWarning, OwnText(QStringLiteral("Nothing was saved: the converter holds no chapters.")), true);
    return false;
}
} // namespace

// Returns true only when the file was written. Having no chapters, a refusal because of a running
// tool, a declined overwrite and a write error all give false, so a caller that wants to discard
// the list can tell that it has not been saved.
bool TConverter::save()
{
    if (!hasChapters(m_conv.Target.get()))
        return false;
    // The default name may already be taken by an earlier run.
    const QString target = m_conv.DefaultTargetPath();
    if (RefusedWhileToolRuns({target}))
        return false;
    // Filled in by the overwrite question and handed on to the write, so the answer belongs to the
    // file the user was asked about. With no default path there is nothing to ask about.
    TSaveOver asked;
    if (!target.isEmpty() && !MayOverwriteFile(target, &asked))
        return false;
    return writeTarget(QString(), asked);
}

void TConverter::Save() { save(); }

// An empty target list does not count as changed, since saving it would be refused anyway.
bool TConverter::EditsChanged() const { return m_edited && m_conv.Target && m_conv.Target->Count() > 0; }

// Without a file name the caption is the same language text as on the converter's tab.
QString TConverter::EditsCaption() const
{
    const QString file = m_conv.Target ? QFileInfo(m_conv.Target->FileName).fileName() : QString();
    return file.isEmpty() ? LangComponentText(11) : file;
}

void TConverter::SaveAs()
{
    if (!hasChapters(m_conv.Target.get()))
        return;
    TFileDialog *d = ShellDialogs().SvD_mrv;
    const TConverterFormat *f = ConverterFormatOf(m_conv.OutFormat);
    // Both the shared save dialog and an entry for the current format are needed, because the
    // entry decides the kind of dialog.
    if (!d || !f)
        return;
    // The dialog opens in the folder of the loaded file. LastDir, the folder of the previous
    // choice here, serves only when there is no source.
    const QString folder = m_conv.Source ? QFileInfo(m_conv.Source->FileName).absolutePath() : m_conv.LastDir;
    ExecuteSaveDialog(saveKindOf(f->SaveDialogKind), folder, ConverterDefaultFileName(m_conv.OutFormat));
    if (!d->Execute() || d->FileName.isEmpty())
        return;
    // Kept with a slash at the end: choosing /a/b/c.txt gives /a/b/. It is remembered before the
    // tool check, so a refused save still moves the starting folder.
    m_conv.LastDir = QFileInfo(d->FileName).absolutePath() + QLatin1Char('/');
    if (RefusedWhileToolRuns({d->FileName}))
        return;
    writeTarget(d->FileName);
}

// The path comes from the label, which is empty until showPath has run, and then nothing happens.
// A file that has vanished since gives a warning in the status bar and the grid keeps its content.
void TConverter::ReloadFile()
{
    const QString file = m_c.Lbl_mV_Converter_FilePath->text();
    if (file.isEmpty())
        return;
    if (!QFileInfo::exists(file)) {
        SetStatusText(StatusColorWarning, LangDialogText(101), true);
        return;
    }
    if (ILoadSystem *loader = Features().LoadSystem)
        loader->LoadSingleFile(file);
}

// ---- keys and help -------------------------------------------------------------------------------

void TConverter::HotkeyAction(QObject *sender, int key, int shift)
{
    if (!sender || !HotKeysStore)
        return;
    // The lookup has two steps: the edit's object name gives a section, and the store turns
    // section, key and shift state into an action name. Object names have to match the names given
    // in BuildConverterPage, and the section names are lookup keys that must not be translated.
    // Other senders are ignored.
    const QString name = sender->objectName();
    QString sub;
    if (name == QLatin1String("LaE_mV_Convert_OutFolder"))
        sub = QStringLiteral("Edit - Alternate Folder");
    else if (name == QLatin1String("LaE_mV_Convert_Out_Cue_Audio"))
        sub = QStringLiteral("Edit - Load WAV File");
    else if (name == QLatin1String("LaE_mV_Convert_Out_Cue_AlbumTitle"))
        sub = QStringLiteral("Edit - Album Title");
    else if (name == QLatin1String("LaE_mV_Convert_Out_Cue_Performer"))
        sub = QStringLiteral("Edit - Main Performer");
    else
        return;
    const QString action = HotKeysStore->FindComponentAction(QStringLiteral("Chapter Converter"), sub, key, shift);
    if (action.isEmpty())
        return;
    // The section is compared along with the action because \"Open Text Favorites\" exists for
    // both album title and performer and must fill the right field. An action not listed here does
    // nothing.
    if (sub == QLatin1String("Edit - Alternate Folder") && action == QLatin1String("Select Alternate Folder"))
        SelectOutFolder();
    else if (sub == QLatin1String("Edit - Load WAV File") && action == QLatin1String("Load WAV File"))
        SelectCueAudioFile();
    else if (sub == QLatin1String("Edit - Album Title") && action == QLatin1String("Open Text Favorites"))
        OpenTextFavoritesFor(m_c.SpB_mV_Convert_Out_Cue_AlbumTitleFavs);
    else if (sub == QLatin1String("Edit - Main Performer") && action == QLatin1String("Open Text Favorites"))
        OpenTextFavoritesFor(m_c.SpB_mV_Convert_Out_Cue_PerformerFavs);
    else if (sub == QLatin1String("Edit - Main Performer") && action == QLatin1String("Main Performer For All"))
        SetPerformerForAll();
}

// Compares control addresses, so each control connected for help in the constructor needs a branch
// here. The folder's label and button share one text. For a control without a branch, or with an
// empty text, the help shown before stays in place.
void TConverter::ShowFieldHelp(QObject *control)
{
    QString text;
    if (control == m_c.ChB_mV_Convert_DirectSave)
        text = LangHelpText(102);
    else if (control == m_c.Lbl_mV_Convert_OutFolder || control == m_c.SpB_mV_Convert_OutFolder)
        text = LangHelpText(103);
    else if (control == m_c.ChB_mV_Convert_OutFolderUseAlways)
        text = LangHelpText(104);
    else if (control == m_c.SpB_mV_Convert_Out_Cue_Audio)
        text = LangDialogText(56);
    else if (control == m_c.SpB_mV_Convert_Out_Cue_Performer)
        text = LangHelpText(105);
    else if (control == m_c.ChB_mV_Convert_Out_Cue_Pregap)
        text = LangHelpText(106);
    else if (control == m_c.SpB_mV_Convert_Out_Cue_AlbumTitleFavs || control == m_c.SpB_mV_Convert_Out_Cue_PerformerFavs)
        text = LangHelpText(110);
    else if (control == m_c.ChB_mV_Convert_FPS_IgnoreFirstChap)
        text = LangHelpText(184);
    if (!text.isEmpty())
        ShowHelpText(text);
}

// Rows are counted from 1 here, while the model counts from 0: the first grid row gives 1, and 0
// means that no row is current.
int TConverter::NamingRow() const
{
    const QModelIndex current = m_c.StG_mV_Converter->currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

// The names were changed past the grid model, so its Edited signal has not fired; the flag is set
// and the repaint requested by hand.
void TConverter::NamesChanged()
{
    // The naming tool wrote names into the list.
    m_edited = true;
    m_grid->RepaintNames();
}
