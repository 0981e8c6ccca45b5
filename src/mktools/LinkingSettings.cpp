/*
 * Keeps the linking settings in one global structure behind a mutex and translates the option
 * enums to and from their stored names. Readers get a whole copy through LinkingSettings, so they
 * hold no lock while they work. Each setter goes through Change, which alters the structure under
 * the same lock. The name tables are indexed by enum value, which ties their order to the enums in
 * the header.
 */
#include "LinkingSettings.h"

#include <array>
#include <mutex>

namespace {

std::mutex g_linkingMutex;
TLinkingSettings g_linkingSettings;

// The function runs at once and under the lock, so the setters' lambdas may capture by reference.
// It must not call LinkingSettings or another setter: the mutex is not recursive and the thread
// would block on itself.
template <class Fn>
void Change(Fn &&fn)
{
    std::lock_guard<std::mutex> lock(g_linkingMutex);
    fn(g_linkingSettings);
}

// Position equals enum value in each of these tables: hloSeriesIntro is 3 and its name stands at
// index 3. A new option needs its name at the matching place, or stored settings change their
// meaning.
const std::array<const char *, 3> kNameOptions = {"mnoFix", "mnoAppend", "mnoSeries"};
const std::array<const char *, 4> kChapOptions = {"scoNone", "scoSimple", "scoOrgChaps", "scoEditions"};
const std::array<const char *, 6> kHardOptions = {"hloFull", "hloNext", "hloPrev", "hloSeriesIntro",
                                                  "hloSeriesCredits", "hloSeriesIntroCredits"};
const std::array<const char *, 2> kStructureOptions = {"csoTopChapsOnly", "csoNestedLAV"};

// Exact, case-sensitive match. The -1 for an unknown name must be replaced by a default before it
// is cast to an enum.
template <size_t N>
int IndexOfName(const std::array<const char *, N> &names, const QString &name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i]))
            return int(i);
    return -1;
}

} // namespace

TLinkingSettings LinkingSettings()
{
    std::lock_guard<std::mutex> lock(g_linkingMutex);
    return g_linkingSettings;
}

void SetLinkingSettings(const TLinkingSettings &settings)
{
    TLinkingSettings s = settings;
    // Keeps the rule that the name is never empty also when the whole structure is replaced.
    if (s.MainMkFile_Name.isEmpty())
        s.MainMkFile_Name = QStringLiteral("__");
    Change([&](TLinkingSettings &g) { g = s; });
}

void SetLinkingLngIETF_Chaps_Tags(const QString &tag)
{
    Change([&](TLinkingSettings &g) { g.LngIETF_Chaps_Tags = tag; });
}

void SetMainMkFileName(const QString &name)
{
    Change([&](TLinkingSettings &g) { g.MainMkFile_Name = name.isEmpty() ? QStringLiteral("__") : name; });
}

void SetMainMkFileNameMask(const QString &mask)
{
    Change([&](TLinkingSettings &g) { g.MainMkFile_NameMask = mask; });
}

void SetMainMkFileNameOption(TMkMainFileNameOption option)
{
    Change([&](TLinkingSettings &g) { g.MainMkFile_NameOption = option; });
}

void SetSimpleChapOption(TMkSimpleChapOption option)
{
    Change([&](TLinkingSettings &g) { g.SimpleChapOption = option; });
}

void SetHardLinkingOption(THardLinkingOption option)
{
    Change([&](TLinkingSettings &g) { g.HardLinkingOption = option; });
}

void SetVidTimes_StatsTags(bool value)
{
    Change([&](TLinkingSettings &g) { g.VidTimes_StatsTags = value; });
}

void SetVidTimes_Clusters(bool value)
{
    Change([&](TLinkingSettings &g) { g.VidTimes_Clusters = value; });
}

void SetChapStructureOption(TChapStructureOption option)
{
    Change([&](TLinkingSettings &g) { g.ChapStructureOption = option; });
}

QString MainFileNameOptionName(TMkMainFileNameOption value)
{
    return QLatin1String(kNameOptions[size_t(value)]);
}

TMkMainFileNameOption MainFileNameOptionFromName(const QString &name)
{
    if (name == QLatin1String("mnoSeries"))
        return mnoSeries;
    if (name == QLatin1String("mnoAppend"))
        return mnoAppend;
    return mnoFix;
}

QString SimpleChapOptionName(TMkSimpleChapOption value)
{
    return QLatin1String(kChapOptions[size_t(value)]);
}

TMkSimpleChapOption SimpleChapOptionFromName(const QString &name)
{
    const int i = IndexOfName(kChapOptions, name);
    return i < 0 ? scoEditions : TMkSimpleChapOption(i);
}

QString HardLinkingOptionName(THardLinkingOption value)
{
    return QLatin1String(kHardOptions[size_t(value)]);
}

THardLinkingOption HardLinkingOptionFromName(const QString &name)
{
    const int i = IndexOfName(kHardOptions, name);
    return i < 0 ? hloFull : THardLinkingOption(i);
}

QString ChapStructureOptionName(TChapStructureOption value)
{
    return QLatin1String(kStructureOptions[size_t(value)]);
}

TChapStructureOption ChapStructureOptionFromName(const QString &name)
{
    return name == QLatin1String("csoTopChapsOnly") ? csoTopChapsOnly : csoNestedLAV;
}

QStringList LinkingSettingKeys()
{
    return {QStringLiteral("LngIETF_Chaps_Tags"),  QStringLiteral("MainMkFile_Name"),
            QStringLiteral("MainMkFile_NameMask"), QStringLiteral("MainMkFile_NameOption"),
            QStringLiteral("SimpleChapOption"),    QStringLiteral("HardLinkingOption"),
            QStringLiteral("VidTimes_StatsTags"),  QStringLiteral("VidTimes_Clusters"),
            QStringLiteral("ChapStructureOption")};
}
