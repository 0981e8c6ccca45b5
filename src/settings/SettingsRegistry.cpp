// The registry's storage: bindings by "Section.Key" and the owners' steps per section.
#include "SettingsKeysInterface.h"

#include <QHash>
#include <QVector>

#include <utility>

namespace {
QString fullName(const QString &section, const QString &key) { return section + QLatin1Char('.') + key; }

// One owner's callback. A list of these runs in the order in which the owners first registered.
struct TStep
{
    QString owner;
    std::function<void()> run;
};

// Keeps at most one step per owner in a list. Registering again swaps the callable in place, so
// the owner keeps its position and its work doesn't run twice.
void putStep(QVector<TStep> &steps, const QString &owner, std::function<void()> run)
{
    for (TStep &s : steps)
        if (s.owner == owner) {
            s.run = std::move(run);
            return;
        }
    steps.append({owner, std::move(run)});
}
} // namespace

struct TSettingsRegistry::TData
{
    QHash<QString, TSettingBinding> bindings; // "Section.Key"
    QHash<QString, QVector<TStep>> afterRead;
    QHash<QString, QVector<TStep>> beforeSave;
    QVector<TStep> afterLoad;
};

TSettingsRegistry::TSettingsRegistry() : d(std::make_unique<TData>()) {}
// Defined here, where TData is complete, because deleting through the smart pointer needs the full
// type.
TSettingsRegistry::~TSettingsRegistry() = default;

QStringList TSettingsRegistry::BoundNames() const { return d->bindings.keys(); }

// Goes through the bindings directly instead of through Find(), so secret keys whose isPresent()
// is false are listed too. The order is that of the hash, hence arbitrary.
QList<QPair<QString, QString>> TSettingsRegistry::SecretKeys() const
{
    QList<QPair<QString, QString>> keys;
    for (auto it = d->bindings.constBegin(); it != d->bindings.constEnd(); ++it)
        if (it->secret) {
            // Splits at the first dot: "A.B.C" gives section "A" and key "B.C". A key may
            // therefore contain dots, but a section name must not.
            const qsizetype dot = it.key().indexOf(QLatin1Char('.'));
            keys.append({it.key().left(dot), it.key().mid(dot + 1)});
        }
    return keys;
}

void TSettingsRegistry::Bind(const QString &section, const QString &key, TSettingBinding binding)
{
    // Inserting under an existing name replaces the earlier binding.
    d->bindings.insert(fullName(section, key), std::move(binding));
}

void TSettingsRegistry::BindTable(const QString &section, std::initializer_list<TSettingRow> rows)
{
    for (const TSettingRow &r : rows) {
        // Elements of an initializer list are const, so the binding is copied before its component
        // is filled in.
        TSettingBinding b = r.binding;
        if (r.component)
            b.component = QString::fromLatin1(r.component);
        Bind(section, QString::fromLatin1(r.key), std::move(b));
    }
}

void TSettingsRegistry::Unbind(const QString &section, const QString &key)
{
    d->bindings.remove(fullName(section, key));
}

void TSettingsRegistry::OnSectionRead(const QString &section, const QString &owner, std::function<void()> step)
{
    putStep(d->afterRead[section], owner, std::move(step));
}

void TSettingsRegistry::BeforeSectionSaved(const QString &section, const QString &owner,
                                           std::function<void()> step)
{
    putStep(d->beforeSave[section], owner, std::move(step));
}

void TSettingsRegistry::AfterLoad(const QString &owner, std::function<void()> step)
{
    putStep(d->afterLoad, owner, std::move(step));
}

// A binding whose isPresent() is false counts as not found. The pointer refers into the hash, so
// use it at once and don't keep it across Bind(), Unbind() or Clear().
const TSettingBinding *TSettingsRegistry::Find(const QString &section, const QString &key) const
{
    const auto it = d->bindings.constFind(fullName(section, key));
    if (it == d->bindings.constEnd() || !it->isPresent())
        return nullptr;
    return &*it;
}

void TSettingsRegistry::RunSectionRead(const QString &section) const
{
    // value() returns a copy, so a step may register further steps without disturbing this loop. A
    // section without steps yields an empty list.
    for (const TStep &s : d->afterRead.value(section))
        if (s.run)
            s.run();
}

void TSettingsRegistry::RunBeforeSectionSaved(const QString &section) const
{
    for (const TStep &s : d->beforeSave.value(section))
        if (s.run)
            s.run();
}

void TSettingsRegistry::RunAfterLoad() const
{
    // Walks the stored list itself, not a copy, so a step must not add to it or clear it while
    // this runs.
    for (const TStep &s : d->afterLoad)
        if (s.run)
            s.run();
}

void TSettingsRegistry::Clear()
{
    d->bindings.clear();
    d->afterRead.clear();
    d->beforeSave.clear();
    d->afterLoad.clear();
}

TSettingsRegistry &SettingsRegistry()
{
    // Built on the first call, so it is ready even when other static objects use it during
    // start-up.
    static TSettingsRegistry registry;
    return registry;
}
