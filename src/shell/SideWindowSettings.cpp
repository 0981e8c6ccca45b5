/*
 * Owns the disc-file lists object, publishes it through a global pointer, and ties its fields and
 * the favourites switch to named settings. The disc bindings do not hold the object: each goes
 * through the global pointer when it reads or writes, and is paired with a check that the pointer
 * is set. They can therefore be registered before the object exists.
 */
#include "SideWindowSettings.h"

#include "settings/SettingsKeysInterface.h"
#include "sources/DiscFiles.h"

bool FavoritesMouseDirect = true;

TDiscFilesObject::TDiscFilesObject() : m_files(std::make_unique<TDisc_Files>())
{
    ::DiscFiles = m_files.get();
}

TDiscFilesObject::~TDiscFilesObject()
{
    // Cleared only while it still points here: if a second object has taken the global over, the
    // end of the first must not take it away.
    if (::DiscFiles == m_files.get())
        ::DiscFiles = nullptr;
}

void TDiscFilesObject::SetAppend(bool append)
{
    m_files->Append = append;
}

namespace {
// Builds the binding from the member's type: bool stays bool, and anything else travels as qint64
// and is cast back to T. A member passed here must therefore convert to and from an integer;
// AutoLoad is stored by name and so has its own binding in the table.
template <class T> TSettingBinding field(T TDisc_Files::*member)
{
    auto present = [] { return ::DiscFiles != nullptr; };
    if constexpr (std::is_same_v<T, bool>)
        return While(present, BindBool([member] { return ::DiscFiles->*member; },
                                       [member](bool v) { ::DiscFiles->*member = v; }));
    else
        return While(present, BindInt([member] { return qint64(::DiscFiles->*member); },
                                      [member](qint64 v) { ::DiscFiles->*member = T(v); }));
}
} // namespace

void RegisterSideWindowSettings(TSettingsRegistry &r)
{
    r.BindTable(QStringLiteral("Disc_Files"),
                {
                    {"HideIFO", field(&TDisc_Files::HideIFO)},
                    {"HideLessMin", field(&TDisc_Files::HideLessMin)},
                    {"HideLessMinX", field(&TDisc_Files::LessMin)},
                    {"HideLessChaps", field(&TDisc_Files::HideLessChaps)},
                    {"HideLessChapsX", field(&TDisc_Files::LessChaps)},
                    {"HideMoreChaps", field(&TDisc_Files::HideMoreChaps)},
                    {"HideMoreChapsX", field(&TDisc_Files::MoreChaps)},
                    {"RemoveLastChap", field(&TDisc_Files::RemoveLastChap)},
                    {"RemoveLastChapXsek", field(&TDisc_Files::LastChapSeconds)},
                    {"AutoLoadOption",
                     While([] { return ::DiscFiles != nullptr; },
                           BindText([] { return AutoLoadOptionName(::DiscFiles->AutoLoad); },
                                    [](const QString &n) { ::DiscFiles->AutoLoad = AutoLoadOptionFromName(n); }))},
                    {"DelAfterLoad", field(&TDisc_Files::DelFiles)},
                    {"AutoExit", field(&TDisc_Files::AutoExit)},
                    {"Ignorem2tsFirst", field(&TDisc_Files::IgnoreFirstM2ts)},
                    {"Ignorem2tsFirstSec", field(&TDisc_Files::IgnoreFirstSeconds)},
                    {"Ignorem2tsLast", field(&TDisc_Files::IgnoreLastM2ts)},
                    {"Ignorem2tsLastSec", field(&TDisc_Files::IgnoreLastSeconds)},
                });
    r.BindTable(QStringLiteral("Text_Favorites"), {{"UseDirectMouseSelection", BindVar(FavoritesMouseDirect)}});
}
