#pragma once
// The unit variables of section "Matroska_MultiMKV" for the settings file (the page's own fields
// join when the page exists): registered by the composition root.
class TSettingsRegistry;

void RegisterMultiMkvSettings(TSettingsRegistry &registry);
