#include "Disc2mkvSettingsTable.h"

#include "DiscShared.h"
#include "settings/SettingsKeysInterface.h"

namespace {
TSettingBinding bindField(std::function<bool()> get, std::function<void(const bool &)> set)
{
    return BindBool(std::move(get), [set](bool v) { set(v); });
}

TSettingBinding bindField(std::function<qint32()> get, std::function<void(const qint32 &)> set)
{
    return BindInt([get] { return qint64(get()); }, [set](qint64 v) { set(qint32(v)); });
}

TSettingBinding bindField(std::function<QString()> get, std::function<void(const QString &)> set)
{
    return BindText(std::move(get), [set](const QString &v) { set(v); });
}

// Three-state switches are stored by value name.
TSettingBinding bindField(std::function<BoolTri()> get, std::function<void(const BoolTri &)> set)
{
    return BindText([get] { return BoolTriName(get()); }, [set](const QString &n) { set(BoolTriFromName(n, btFalse)); });
}
} // namespace

void RegisterDisc2mkvSettings(TSettingsRegistry &registry)
{
    const QString section = QStringLiteral("Disc2mkv");
#define MORVANE_DISC2MKV_BIND(type, name, def)                                                     \
    registry.Bind(section, QStringLiteral(#name),                                                  \
                  bindField(std::function<type()>([] { return Disc2mkvSettings().name; }),         \
                            std::function<void(const type &)>([](const type &v) { Set##name(v); })));
    MORVANE_DISC2MKV_SETTINGS(MORVANE_DISC2MKV_BIND)
#undef MORVANE_DISC2MKV_BIND
    // The list goes through its comma text, which keeps the valid tags only.
    registry.Bind(section, QStringLiteral("PreSelectLangsIETF"),
                  BindList([] { return Disc2mkvSettings().PreSelectLangsIETF; },
                           [](const QStringList &tags) { SetPreSelectLangsCommaText(tags.join(QLatin1Char(','))); }));
}
