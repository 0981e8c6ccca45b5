#include "SettingsRegistry.h"

namespace {
QString fullName(const QString &section, const QString &key) { return section + QLatin1Char('.') + key; }
} // namespace

void TSettingsRegistry::Bind(const QString &section, const QString &key, TSettingBinding binding)
{
    m_bindings.insert(fullName(section, key), std::move(binding));
}

void TSettingsRegistry::BindTable(const QString &section, std::initializer_list<TSettingRow> rows)
{
    for (const TSettingRow &r : rows) {
        TSettingBinding b = r.binding;
        if (r.component)
            b.component = QString::fromLatin1(r.component);
        Bind(section, QString::fromLatin1(r.key), std::move(b));
    }
}

void TSettingsRegistry::Unbind(const QString &section, const QString &key)
{
    m_bindings.remove(fullName(section, key));
}

void TSettingsRegistry::putStep(QVector<Step> &steps, const QString &owner, std::function<void()> run)
{
    for (Step &s : steps)
        if (s.owner == owner) {
            s.run = std::move(run);
            return;
        }
    steps.append({owner, std::move(run)});
}

void TSettingsRegistry::OnSectionRead(const QString &section, const QString &owner, std::function<void()> step)
{
    putStep(m_afterRead[section], owner, std::move(step));
}

void TSettingsRegistry::BeforeSectionSaved(const QString &section, const QString &owner,
                                           std::function<void()> step)
{
    putStep(m_beforeSave[section], owner, std::move(step));
}

const TSettingBinding *TSettingsRegistry::Find(const QString &section, const QString &key) const
{
    const auto it = m_bindings.constFind(fullName(section, key));
    if (it == m_bindings.constEnd() || !it->isPresent())
        return nullptr;
    return &*it;
}

void TSettingsRegistry::RunSectionRead(const QString &section) const
{
    for (const Step &s : m_afterRead.value(section))
        if (s.run)
            s.run();
}

void TSettingsRegistry::RunBeforeSectionSaved(const QString &section) const
{
    for (const Step &s : m_beforeSave.value(section))
        if (s.run)
            s.run();
}

void TSettingsRegistry::Clear()
{
    m_bindings.clear();
    m_afterRead.clear();
    m_beforeSave.clear();
}

TSettingsRegistry &SettingsRegistry()
{
    static TSettingsRegistry registry;
    return registry;
}
