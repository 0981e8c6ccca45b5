#pragma once
// The settings keys of section "Disc2mkv" for the settings file: registered by the composition
// root, read into the setters of DiscShared.h and written from its snapshot.
class TSettingsRegistry;

void RegisterDisc2mkvSettings(TSettingsRegistry &registry);
