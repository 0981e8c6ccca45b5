#include "LanguageTexts.h"

#include "ComponentRegistry.h"

#include "base/ShownTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVariant>

namespace {

// A bound slot keeps its text's key and the text it showed: {key, shown}.
const char *boundSlotProperty(TLanguageTextSlot slot)
{
    switch (slot) {
    case TLanguageTextSlot::Caption: return "mvLangCaption";
    case TLanguageTextSlot::Hint: return "mvLangHint";
    case TLanguageTextSlot::Placeholder: return "mvLangPlaceholder";
    case TLanguageTextSlot::TabCaption: return "mvLangTabCaption";
    case TLanguageTextSlot::WindowTitle: return "mvLangWindowTitle";
    }
    return "";
}
constexpr TLanguageTextSlot kBoundSlots[] = {TLanguageTextSlot::Caption, TLanguageTextSlot::Hint,
                                             TLanguageTextSlot::Placeholder, TLanguageTextSlot::TabCaption,
                                             TLanguageTextSlot::WindowTitle};
// Items of a list box: {key, shown} per item, an empty key for an item of data.
const char *const kBoundItemsProperty = "mvLangItems";

QTabWidget *tabsShowing(QWidget *page)
{
    for (QWidget *p = page->parentWidget(); p; p = p->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(p))
            return tabs->indexOf(page) >= 0 ? tabs : nullptr;
    return nullptr;
}

// What the slot shows now; a null text when the control has no such slot (yet): a page that is
// in no tab control.
QString shownInSlot(QObject *o, TLanguageTextSlot slot)
{
    auto *w = qobject_cast<QWidget *>(o);
    auto *a = qobject_cast<QAction *>(o);
    auto orEmpty = [](const QString &t) { return t.isNull() ? QString(QLatin1String("")) : t; };
    switch (slot) {
    case TLanguageTextSlot::Caption:
        if (auto *l = qobject_cast<QLabel *>(o))
            return orEmpty(l->text());
        if (auto *b = qobject_cast<QAbstractButton *>(o))
            return orEmpty(b->text());
        if (auto *g = qobject_cast<QGroupBox *>(o))
            return orEmpty(g->title());
        if (a)
            return orEmpty(a->text());
        return QString();
    case TLanguageTextSlot::Hint:
        return w ? orEmpty(w->toolTip()) : a ? orEmpty(a->toolTip()) : QString();
    case TLanguageTextSlot::Placeholder:
        if (auto *e = qobject_cast<QLineEdit *>(o))
            return orEmpty(e->placeholderText());
        return QString();
    case TLanguageTextSlot::TabCaption:
        if (QTabWidget *tabs = w ? tabsShowing(w) : nullptr)
            return orEmpty(tabs->tabText(tabs->indexOf(w)));
        return QString();
    case TLanguageTextSlot::WindowTitle: return w ? orEmpty(w->windowTitle()) : QString();
    }
    return QString();
}

void showInSlot(QObject *o, TLanguageTextSlot slot, const QString &text)
{
    auto *w = qobject_cast<QWidget *>(o);
    switch (slot) {
    case TLanguageTextSlot::Caption:
        if (auto *l = qobject_cast<QLabel *>(o))
            l->setText(text);
        else if (auto *b = qobject_cast<QAbstractButton *>(o))
            b->setText(text);
        else if (auto *g = qobject_cast<QGroupBox *>(o))
            g->setTitle(text);
        else if (auto *a = qobject_cast<QAction *>(o))
            a->setText(text);
        break;
    case TLanguageTextSlot::Hint:
        NoteShownText(TShownTextPlace::Hint, text);
        if (w)
            w->setToolTip(text.trimmed());
        else if (auto *a = qobject_cast<QAction *>(o))
            a->setToolTip(text.trimmed());
        break;
    case TLanguageTextSlot::Placeholder:
        if (auto *e = qobject_cast<QLineEdit *>(o))
            e->setPlaceholderText(text);
        break;
    case TLanguageTextSlot::TabCaption:
        if (QTabWidget *tabs = w ? tabsShowing(w) : nullptr)
            tabs->setTabText(tabs->indexOf(w), text);
        break;
    case TLanguageTextSlot::WindowTitle:
        if (w)
            w->setWindowTitle(text);
        break;
    }
}

void bindSlot(QObject *o, TLanguageTextSlot slot, const QString &key)
{
    showInSlot(o, slot, TLangText::FromKey(key).Text());
    o->setProperty(boundSlotProperty(slot), QVariantList{key, shownInSlot(o, slot)});
}

// A bound slot that still shows its text takes it in the language of the moment; one that shows
// another text now belongs to that text.
void reapplySlot(QObject *o, TLanguageTextSlot slot, const QVariant &binding)
{
    const QVariantList b = binding.toList();
    if (b.size() != 2)
        return;
    const QString shownBefore = b.at(1).toString();
    const QString now = shownInSlot(o, slot);
    // Null: the slot could not be read when it was bound (a page not yet in its tabs).
    if (!b.at(1).toString().isNull() && !now.isNull() && now != shownBefore) {
        o->setProperty(boundSlotProperty(slot), QVariant());
        return;
    }
    bindSlot(o, slot, b.at(0).toString());
}

// The bound items a box still shows: each entry {key, shown} takes the first item not yet taken
// that shows its text; an entry without one is gone (the item went, or shows data now). With
// `retranslate` each found item takes its text in the language of the moment.
QVariantList liveItems(QComboBox *combo, const QVariantList &entries, bool retranslate)
{
    QVariantList kept;
    QList<int> taken;
    for (const QVariant &entry : entries) {
        const QVariantList e = entry.toList();
        if (e.size() != 2)
            continue;
        int at = -1;
        for (int i = 0; i < combo->count() && at < 0; ++i)
            if (!taken.contains(i) && combo->itemText(i) == e.at(1).toString())
                at = i;
        if (at < 0)
            continue;
        taken << at;
        if (retranslate) {
            const QSignalBlocker quiet(combo);
            combo->setItemText(at, TLangText::FromKey(e.at(0).toString()).Text());
        }
        kept << QVariant(QVariantList{e.at(0), combo->itemText(at)});
    }
    return kept;
}

void reapplyItems(QComboBox *combo, const QVariant &binding)
{
    combo->setProperty(kBoundItemsProperty, liveItems(combo, binding.toList(), true));
}

bool g_windowPass = false;

// Without a window's pass, a change of language still reaches the bound texts and the refills.
class TPassWithoutWindow : public ICaptionPass
{
public:
    void ApplyCaptions() override
    {
        if (g_windowPass)
            return;
        ReapplyLanguageTexts();
        RunLanguageRefills();
    }
};

void registerPassWithoutWindow()
{
    static TPassWithoutWindow pass;
    RegisterCaptionPass(&pass); // once: a second registration has no effect
}

struct TRefill
{
    QPointer<QObject> Owner;
    std::function<void()> Run;
};
QList<TRefill> &refills()
{
    static QList<TRefill> list;
    return list;
}

} // namespace

void SetLanguageText(QObject *control, TLanguageTextSlot slot, const TLangText &text)
{
    if (!control)
        return;
    registerPassWithoutWindow();
    bindSlot(control, slot, text.Key());
}

void SetLanguageText(QObject *control, TLanguageTextSlot slot, char table, int id, const QString &suffix)
{
    const TLangText text = table == 'd' ? TLangText::Dialog(id) : table == 'h' ? TLangText::Help(id) : TLangText::Component(id);
    SetLanguageText(control, slot, text + suffix);
}

void SetLanguageText(QObject *control, TLanguageTextSlot slot, const QString &ownEnglish)
{
    SetLanguageText(control, slot, TLangText::Own(ownEnglish));
}

void ClearLanguageText(QObject *control, TLanguageTextSlot slot)
{
    if (control)
        control->setProperty(boundSlotProperty(slot), QVariant());
}

void SetHelpHint(QWidget *control, int helpId)
{
    SetLanguageText(control, TLanguageTextSlot::Hint, TLangText::Help(helpId));
}

void SetLanguageItem(QComboBox *combo, int index, const TLangText &text)
{
    if (!combo || index < 0 || index >= combo->count())
        return;
    {
        const QSignalBlocker quiet(combo);
        combo->setItemText(index, text.Text());
    }
    // Entries of items that a refill of the box took away go first.
    QVariantList items = liveItems(combo, combo->property(kBoundItemsProperty).toList(), false);
    items << QVariant(QVariantList{text.Key(), combo->itemText(index)});
    registerPassWithoutWindow();
    combo->setProperty(kBoundItemsProperty, items);
}

void AddLanguageItems(QComboBox *combo, const QList<TLangText> &items)
{
    if (!combo)
        return;
    for (const TLangText &t : items) {
        combo->addItem(t.Text());
        SetLanguageItem(combo, combo->count() - 1, t);
    }
}

void InsertLanguageItem(QComboBox *combo, int index, const TLangText &text)
{
    if (!combo)
        return;
    combo->insertItem(index, text.Text());
    SetLanguageItem(combo, qBound(0, index, combo->count() - 1), text);
}

QLabel *LanguageLabel(const TLangText &text, QWidget *field)
{
    auto *label = new QLabel;
    SetLanguageText(label, TLanguageTextSlot::Caption, text);
    if (field)
        label->setBuddy(field);
    return label;
}

QLabel *NamedLabel(TComponentRegistry &registry, QWidget *parent, const QString &name, const TLangText &text,
                   QWidget *field)
{
    QLabel *label = LanguageLabel(text, field);
    label->setParent(parent);
    registry.Register(label, name, TComponentKind::Label);
    return label;
}

void OnLanguageChange(QObject *owner, std::function<void()> refill)
{
    if (!owner || !refill)
        return;
    registerPassWithoutWindow();
    refills().append({owner, std::move(refill)});
}

void SetWindowLanguagePass(bool present) { g_windowPass = present; }

void ReapplyLanguageTexts()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        QList<QObject *> objects = top->findChildren<QObject *>();
        objects.prepend(top);
        for (QObject *o : objects) {
            // The keys are dynamic properties: a look-up by name first searches the class's own
            // properties, which over thousands of controls costs more than the texts.
            const QList<QByteArray> names = o->dynamicPropertyNames();
            if (names.isEmpty())
                continue;
            for (TLanguageTextSlot slot : kBoundSlots)
                if (names.contains(QByteArrayView(boundSlotProperty(slot))))
                    reapplySlot(o, slot, o->property(boundSlotProperty(slot)));
            if (auto *combo = qobject_cast<QComboBox *>(o); combo && names.contains(QByteArrayView(kBoundItemsProperty)))
                reapplyItems(combo, combo->property(kBoundItemsProperty));
        }
    }
}

void RunLanguageRefills()
{
    QList<TRefill> &list = refills();
    list.removeIf([](const TRefill &r) { return r.Owner.isNull(); });
    const QList<TRefill> now = list; // a refill may hand in another one
    for (const TRefill &r : now)
        if (r.Owner)
            r.Run();
}
