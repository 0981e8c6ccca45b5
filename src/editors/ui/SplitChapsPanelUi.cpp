#include "SplitChapsPanelUi.h"

#include "base/Texts.h"
#include "shell/StatusBar.h"
#include "shell/ui/Icons.h"
#include "shell/ui/PageBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTreeView>

namespace {
template <class T>
T *make(TComponentRegistry &r, const QString &name, TComponentKind kind, QWidget *parent)
{
    auto *w = new T(parent);
    r.Register(w, name, kind);
    return w;
}

QLabel *label(TComponentRegistry &r, const QString &name, int text, QWidget *parent)
{
    QLabel *l = make<QLabel>(r, name, TComponentKind::Label, parent);
    l->setText(LangComponentText(text));
    return l;
}

QSpinBox *spin(TComponentRegistry &r, const QString &name, int min, int max, int value, QWidget *parent)
{
    QSpinBox *s = make<QSpinBox>(r, name, TComponentKind::SpinEdit, parent);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

// Index of the editor's own settings tab in the chapter-settings page control.
QString editorSettingsTab(TMorvanes editor)
{
    switch (editor) {
    case mvOGG: return QStringLiteral("TaS_ChapSet_OGG");
    case mvAVCHD: return QStringLiteral("TaS_ChapSet_AVCHD");
    default: return QStringLiteral("TaS_ChapSet_Matroska");
    }
}
} // namespace

TSplitChapsControls BuildSplitChapsPage(TPageBuilder &b, TTabSheet *page)
{
    TComponentRegistry &r = b.Registry();
    TSplitChapsControls c;
    c.Page = page;
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(6, 6, 6, 6);
    int row = 0;

    grid->addWidget(label(r, QStringLiteral("Lbl_SplitChaps_ActionRange"), 163, page), row++, 0, 1, 4);
    c.AllTabs = make<QCheckBox>(r, QStringLiteral("ChB_SplitChaps_AllTabs"), TComponentKind::CheckBox, page);
    c.AllTabs->setText(LangComponentText(832));
    grid->addWidget(c.AllTabs, row++, 0, 1, 4);
    c.Load = make<QCheckBox>(r, QStringLiteral("ChB_SplitChaps_Load"), TComponentKind::CheckBox, page);
    c.Load->setText(LangComponentText(900));
    c.Load->setChecked(true);
    grid->addWidget(c.Load, row++, 0, 1, 4);
    c.Save = make<QCheckBox>(r, QStringLiteral("ChB_SplitChaps_Save"), TComponentKind::CheckBox, page);
    c.Save->setText(LangComponentText(901));
    grid->addWidget(c.Save, row++, 0, 1, 4);

    grid->addWidget(label(r, QStringLiteral("Lbl_SplitOptions"), 902, page), row++, 0, 1, 4);
    c.Options = make<QComboBox>(r, QStringLiteral("CoB_SplitChaps_Options"), TComponentKind::ComboBox, page);
    c.Options->addItems({LangComponentText(903), LangComponentText(904), LangComponentText(905)});
    grid->addWidget(c.Options, row, 0, 1, 3);
    c.XChaps = spin(r, QStringLiteral("SpE_SplitChaps_XChaps"), 2, 1000, 5, page);
    grid->addWidget(c.XChaps, row++, 3);

    c.EditionNrLabel = label(r, QStringLiteral("Lbl_SplitChaps_EditionNr"), 906, page);
    grid->addWidget(c.EditionNrLabel, row, 0, 1, 3);
    c.EditionNr = spin(r, QStringLiteral("SpE_SplitChaps_EditionNr"), 0, 1000, 1, page);
    grid->addWidget(c.EditionNr, row++, 3);

    c.ListLabel = label(r, QStringLiteral("Lbl_SplitChaps_List"), 908, page);
    grid->addWidget(c.ListLabel, row++, 0, 1, 4);
    c.List = make<QTreeView>(r, QStringLiteral("VST_SplitChaps"), TComponentKind::VirtualStringTree, page);
    c.List->setRootIsDecorated(false);
    c.List->setSelectionMode(QAbstractItemView::SingleSelection);
    c.List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    c.List->header()->hide();
    grid->addWidget(c.List, row++, 0, 1, 4);

    c.StartLabel = label(r, QStringLiteral("Lbl_SplitChaps_Start"), 909, page);
    c.EndLabel = label(r, QStringLiteral("Lbl_SplitChaps_End"), 412, page);
    grid->addWidget(c.StartLabel, row, 0);
    grid->addWidget(c.EndLabel, row++, 1);
    c.Start = spin(r, QStringLiteral("SpE_SplitChaps_Start"), 2, 1000, 2, page);
    c.End = spin(r, QStringLiteral("SpE_SplitChaps_End"), 0, 1000, 5, page);
    grid->addWidget(c.Start, row, 0);
    grid->addWidget(c.End, row, 1);

    TImageList icons24(24);
    FillImageList(icons24, QStringLiteral("ImL_24"));
    auto *buttons = new QWidget(page);
    QBoxLayout *bl = TPageBuilder::HBox(buttons);
    c.Add = b.SpeedButton(buttons, QStringLiteral("SpB_SplitChaps_Add"), icons24.Icon(16));
    c.Edit = b.SpeedButton(buttons, QStringLiteral("SpB_SplitChaps_Edit"), icons24.Icon(18));
    c.Del = b.SpeedButton(buttons, QStringLiteral("SpB_SplitChaps_Del"), icons24.Icon(8));
    for (TSpeedButton *sb : {c.Add, c.Edit, c.Del})
        sb->setIconSize(QSize(24, 24));
    bl->addStretch(1);
    grid->addWidget(buttons, row++, 2, 1, 2);

    c.NewName = make<QLineEdit>(r, QStringLiteral("LaE_SplitChaps_NewName"), TComponentKind::LabelledEdit, page);
    c.NewName->setPlaceholderText(LangComponentText(907));
    c.NewName->setToolTip(LangComponentText(907));
    grid->addWidget(c.NewName, row++, 0, 1, 4);

    auto *actions = new QWidget(page);
    QBoxLayout *al = TPageBuilder::HBox(actions);
    auto bitButton = [&](const QString &name, int text, int image) {
        auto *p = make<QPushButton>(r, name, TComponentKind::BitButton, actions);
        if (text > 0)
            p->setText(LangComponentText(text));
        p->setIcon(b.ImL32()->Icon(image));
        al->addWidget(p);
        return p;
    };
    c.SplitExit = bitButton(QStringLiteral("BiB_SplitChaps_Split_Exit"), 910, 6);
    c.Split = bitButton(QStringLiteral("BiB_SplitChaps_Split"), 911, 57);
    c.Exit = bitButton(QStringLiteral("BiB_SplitChaps_Exit"), 44, 8);
    grid->addWidget(actions, row++, 0, 1, 4);
    grid->setRowStretch(row, 1);
    return c;
}

TSplitChapsPanelUi::TSplitChapsPanelUi(const TSplitChapsControls &controls, TComponentRegistry &registry,
                                       std::function<ISplitEditor *()> editor, QObject *parent)
    : QObject(parent), m_c(controls), m_registry(registry), m_editor(std::move(editor)), m_logic(this)
{
    m_c.List->setModel(m_logic.Model());
    m_logic.ModeChange(m_c.Options->currentIndex());

    connect(m_c.AllTabs, &QCheckBox::toggled, this, [this](bool on) { m_logic.SetAllTabs(on); });
    connect(m_c.Load, &QCheckBox::toggled, this, [this](bool on) { m_logic.SetLoad(on); });
    connect(m_c.Save, &QCheckBox::toggled, this, [this](bool on) { m_logic.SetSave(on); });
    connect(m_c.Options, &QComboBox::currentIndexChanged, this, [this](int i) { m_logic.ModeChange(i); });
    connect(m_c.XChaps, &QSpinBox::valueChanged, this, [this](int v) { m_logic.SetX(v); });
    connect(m_c.EditionNr, &QSpinBox::valueChanged, this, [this](int v) { m_logic.SetEditionNumber(v); });
    connect(m_c.Start, &QSpinBox::valueChanged, this, [this](int start) {
        const int end = TSplit_Chaps::EndAfterStartChange(start, m_c.End->value());
        if (end != m_c.End->value()) {
            const QSignalBlocker block(m_c.End);
            m_c.End->setValue(end);
        }
    });
    connect(m_c.End, &QSpinBox::valueChanged, this, [this](int end) {
        const int start = TSplit_Chaps::StartAfterEndChange(m_c.Start->value(), end);
        if (start != m_c.Start->value()) {
            const QSignalBlocker block(m_c.Start);
            m_c.Start->setValue(start);
        }
    });
    connect(m_c.Add, &QToolButton::clicked, this,
            [this] { m_logic.AddEntry(m_c.Start->value(), m_c.End->value()); });
    connect(m_c.Edit, &QToolButton::clicked, this,
            [this] { m_logic.EditEntry(focusedRow(), m_c.Start->value(), m_c.End->value()); });
    connect(m_c.Split, &QPushButton::clicked, this, [this] { Apply(false); });
    connect(m_c.SplitExit, &QPushButton::clicked, this, [this] { Apply(true); });
    connect(m_c.Exit, &QPushButton::clicked, this, [this] { Close(); });
    // The delete button acts on mouse up, the right button clearing the list; help on hover.
    for (QObject *o : {static_cast<QObject *>(m_c.Del), static_cast<QObject *>(m_c.Edit),
                       static_cast<QObject *>(m_c.End), static_cast<QObject *>(m_c.EditionNr)})
        o->installEventFilter(this);
}

TSplitChapsPanelUi::~TSplitChapsPanelUi()
{
    m_c.List->setModel(nullptr);
}

bool TSplitChapsPanelUi::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_c.Del && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_c.Del->rect().contains(mouse->position().toPoint()))
            m_logic.DeleteEntry(focusedRow(), mouse->button() == Qt::RightButton);
        return false;
    }
    const bool enter = event->type() == QEvent::Enter || event->type() == QEvent::FocusIn;
    if (enter) {
        if (watched == m_c.EditionNr)
            ShowHelpText(LangHelpText(252));
        else if (watched == m_c.End)
            ShowHelpText(LangHelpText(253));
        else if (watched == m_c.Edit && event->type() == QEvent::Enter)
            ShowHelpText(LangHelpText(255), true);
        else if (watched == m_c.Del && event->type() == QEvent::Enter)
            ShowHelpText(LangHelpText(254), true);
    }
    return QObject::eventFilter(watched, event);
}

int TSplitChapsPanelUi::focusedRow() const
{
    const QModelIndex current = m_c.List->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TSplitChapsPanelUi::Toggle()
{
    if (ISplitEditor *editor = m_editor ? m_editor() : nullptr)
        m_logic.Toggle(*editor);
}

void TSplitChapsPanelUi::Apply(bool exitAfter)
{
    if (ISplitEditor *editor = m_editor ? m_editor() : nullptr)
        m_logic.Apply(*editor, m_c.NewName->text(), exitAfter);
}

void TSplitChapsPanelUi::Close()
{
    if (ISplitEditor *editor = m_editor ? m_editor() : nullptr)
        m_logic.ClosePanel(*editor);
    else
        HidePanel(mvNone);
}

void TSplitChapsPanelUi::ShowModeControls(TSplitMode mode)
{
    const bool list = mode != smXChaps;
    m_c.XChaps->setVisible(!list);
    for (QWidget *w : {static_cast<QWidget *>(m_c.List), static_cast<QWidget *>(m_c.ListLabel),
                       static_cast<QWidget *>(m_c.Start), static_cast<QWidget *>(m_c.StartLabel),
                       static_cast<QWidget *>(m_c.Add), static_cast<QWidget *>(m_c.Edit),
                       static_cast<QWidget *>(m_c.Del)})
        w->setVisible(list);
    const bool ranges = mode == smByParts;
    m_c.End->setVisible(ranges);
    m_c.EndLabel->setVisible(ranges);
    m_c.List->setColumnHidden(1, !ranges);
    m_c.Start->setMinimum(ranges ? 1 : 2);
}

void TSplitChapsPanelUi::SetLoadChecked(bool checked)
{
    m_c.Load->setChecked(checked);
}

void TSplitChapsPanelUi::SetSaveChecked(bool checked)
{
    m_c.Save->setChecked(checked);
}

void TSplitChapsPanelUi::FocusSplitListRow(int row)
{
    if (row < 0) {
        m_c.List->setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex index = m_logic.Model()->index(row, 0);
    m_c.List->setCurrentIndex(index);
    m_c.List->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (m_c.List->isVisible() && m_c.List->isEnabled())
        m_c.List->setFocus();
}

void TSplitChapsPanelUi::ShowPanel(const QString &caption, bool editionControls)
{
    m_c.EditionNr->setVisible(editionControls);
    m_c.EditionNrLabel->setVisible(editionControls);
    auto *settings = m_registry.Get<TPageControl>(QStringLiteral("PgC_ChapSettings"));
    if (!settings)
        return;
    const int index = settings->indexOf(m_c.Page);
    settings->setTabText(index, caption);
    settings->setTabVisible(index, true);
    settings->setCurrentIndex(index);
}

void TSplitChapsPanelUi::HidePanel(TMorvanes editor)
{
    auto *settings = m_registry.Get<TPageControl>(QStringLiteral("PgC_ChapSettings"));
    if (!settings)
        return;
    settings->hide();
    settings->setTabVisible(settings->indexOf(m_c.Page), false);
    if (QWidget *own = m_registry.Get<QWidget>(editorSettingsTab(editor)))
        settings->setCurrentWidget(own);
    settings->show();
}
