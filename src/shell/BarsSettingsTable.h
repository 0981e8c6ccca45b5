#pragma once
// The settings the bars and the shared control services own: the nine bar colours of section
// "XBarColors" and the switches "Looping", "autoFocusValues", "ShowSidebar", "ShowFilebar",
// "ShowFeaturebar" and "ShowControllbar" of section "Morvane".
class TSettingsRegistry;

void RegisterBarsSettings(TSettingsRegistry &registry);
