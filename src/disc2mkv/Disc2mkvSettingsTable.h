#pragma once
// The settings keys of section "Disc2mkv" and the variables of "DVD2mkv" and "BD2mkv" for the
// settings file: registered by the composition root, read into the setters of DiscShared.h and
// DiscPageSettings.h and written from their snapshots.
class TSettingsRegistry;

void RegisterDisc2mkvSettings(TSettingsRegistry &registry);
