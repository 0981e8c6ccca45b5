#include "Disc2mkvSettingsTable.h"

#include "DiscPageSettings.h"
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
// One field of the DVD or Blu-ray variables, changed through a whole-snapshot setter.
template <class S> struct Section
{
    S (*get)();
    void (*set)(const S &);

    TSettingBinding flag(bool S::*m) const
    {
        auto g = get;
        auto st = set;
        return BindBool([g, m] { return g().*m; }, [g, st, m](bool v) {
            S s = g();
            s.*m = v;
            st(s);
        });
    }
    template <class N> TSettingBinding number(N S::*m) const
    {
        auto g = get;
        auto st = set;
        return BindInt([g, m] { return qint64(g().*m); }, [g, st, m](qint64 v) {
            S s = g();
            s.*m = N(v);
            st(s);
        });
    }
    template <class E> TSettingBinding name(E S::*m, QString (*toName)(E), E (*fromName)(const QString &)) const
    {
        auto g = get;
        auto st = set;
        return BindText([g, m, toName] { return toName(g().*m); }, [g, st, m, fromName](const QString &n) {
            S s = g();
            s.*m = fromName(n);
            st(s);
        });
    }
};

TDiscEditMode editModeFromName(const QString &name) { return DiscEditModeFromName(name); }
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

    // The variables of the two pages' sections; their page fields join when the pages exist.
    const Section<TDVD2mkvSettings> dvd{DVD2mkvSettings, SetDVD2mkvSettings};
    registry.BindTable(QStringLiteral("DVD2mkv"),
                       {
                           {"VobDemux", dvd.flag(&TDVD2mkvSettings::VobDemux)},
                           {"UsePDMAudioDelays", dvd.flag(&TDVD2mkvSettings::UsePDMAudioDelays)},
                           {"DVD2mkvMode", dvd.name(&TDVD2mkvSettings::DVD2mkvMode, DiscEditModeName, editModeFromName)},
                           {"IgnoreLastVobID_Time", dvd.number(&TDVD2mkvSettings::IgnoreLastVobID_Time)},
                       });
    const Section<TBD2mkvSettings> bd{BD2mkvSettings, SetBD2mkvSettings};
    registry.BindTable(QStringLiteral("BD2mkv"),
                       {
                           {"BDEditMode", bd.name(&TBD2mkvSettings::BDEditMode, DiscEditModeName, editModeFromName)},
                           {"TrackEditing", bd.flag(&TBD2mkvSettings::TrackEditing)},
                           {"TrackEditTool", bd.name(&TBD2mkvSettings::TrackEditTool, TrackEditToolName, TrackEditToolFromName)},
                           {"Use_eac3to_mpls_only", bd.flag(&TBD2mkvSettings::Use_eac3to_mpls_only)},
                           {"mplsIdentify_directly", bd.flag(&TBD2mkvSettings::mplsIdentify_directly)},
                           {"m2tsMinTimeFirst", bd.number(&TBD2mkvSettings::m2tsMinTimeFirst)},
                           {"m2tsMinTimeLast", bd.number(&TBD2mkvSettings::m2tsMinTimeLast)},
                           {"m2tsAutoIgnore", bd.flag(&TBD2mkvSettings::m2tsAutoIgnore)},
                           {"UseCovers", bd.flag(&TBD2mkvSettings::UseCovers)},
                       });
}
