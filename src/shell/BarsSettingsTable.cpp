/*
 * Binds the stored settings of two sections to the live bars object and to two shared switches.
 * The lambdas look XBarMain up at each call instead of capturing its value, so registering needs
 * no bars yet. Values that have a setter method go through it; the other colours are written
 * straight into their fields, and the callback after the section read applies them.
 */
#include "BarsSettingsTable.h"

#include "Bars.h"
#include "ControlServices.h"
#include "settings/SettingsKeysInterface.h"

namespace {
// A bar's visibility: shown and remembered by the bars while they exist.
TSettingBinding barSwitch(bool TXBar::*shown, void (TXBar::*show)(bool))
{
    // Without bars the getter answers true, so a bar counts as shown.
    return BindBool([shown] { return XBarMain ? XBarMain->*shown : true; },
                    [show](bool v) {
                        // A value that arrives while no bars exist is dropped, not kept for later.
                        if (XBarMain)
                            (XBarMain->*show)(v);
                    });
}

TSettingBinding colorField(TColor TXBar::*field)
{
    // Plain assignment: writing such a colour repaints nothing by itself.
    return While([] { return XBarMain != nullptr; },
                 BindColor([field] { return XBarMain->*field; }, [field](TColor c) { XBarMain->*field = c; }));
}

TSettingBinding colorSetter(TColor TXBar::*field, void (TXBar::*set)(TColor))
{
    // Reads the field but writes through the setter, so the setter's own work happens on each
    // change.
    return While([] { return XBarMain != nullptr; },
                 BindColor([field] { return XBarMain->*field; }, [set](TColor c) { (XBarMain->*set)(c); }));
}
} // namespace

void RegisterBarsSettings(TSettingsRegistry &r)
{
    auto bars = [] { return XBarMain != nullptr; };
    // The first two entries bind plain variables and so do not depend on the bars.
    r.BindTable(QStringLiteral("Morvane"),
                {
                    {"Looping", BindVar(Looping)},
                    {"autoFocusValues", BindVar(AutoFocusValues)},
                    {"ShowSidebar", While(bars, barSwitch(&TXBar::SidebarShown, &TXBar::ShowSidebar))},
                    {"ShowFilebar", While(bars, barSwitch(&TXBar::FilebarShown, &TXBar::ShowFilebar))},
                    {"ShowFeaturebar", While(bars, barSwitch(&TXBar::FeaturebarShown, &TXBar::ShowFeaturebar))},
                    {"ShowControllbar", While(bars, barSwitch(&TXBar::ControllbarShown, &TXBar::ShowControllbar))},
                });
    // The stored key can differ from the member: "PanelFrame" is PanelDown and "PanelFrameFocused"
    // is PanelDownFocused.
    r.BindTable(QStringLiteral("XBarColors"),
                {
                    {"PanelBar", colorSetter(&TXBar::PanelBar, &TXBar::SetPanelColor)},
                    {"PanelFrame", colorSetter(&TXBar::PanelDown, &TXBar::SetPanelDownColor)},
                    {"PanelFrameFocused", colorField(&TXBar::PanelDownFocused)},
                    {"PanelSpB", colorSetter(&TXBar::PanelSpB, &TXBar::SetSpeedButtonColor)},
                    {"PanelSpBActive", colorField(&TXBar::PanelSpBActive)},
                    {"PanelSpBMouseEnter", colorField(&TXBar::PanelSpBMouseEnter)},
                    {"SpBFont", colorSetter(&TXBar::SpBFont, &TXBar::SetSpeedButtonFontColor)},
                    {"SpBFontActive", colorField(&TXBar::SpBFontActive)},
                    {"SpBFontMouseEnter", colorField(&TXBar::SpBFontMouseEnter)},
                });
    // The chosen buttons take the colours just read.
    r.OnSectionRead(QStringLiteral("XBarColors"), QStringLiteral("bars"), [] {
        // Tested when the callback runs, not when it is registered.
        if (XBarMain)
            XBarMain->ApplyActiveButtonColor();
    });
}
