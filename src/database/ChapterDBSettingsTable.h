#pragma once
// The database server keys of section "Chapter_Database" for the settings file: registered by
// the composition root, read into the server setters of ChapterDataBase.h.
class TSettingsRegistry;

void RegisterChapterDBServerSettings(TSettingsRegistry &registry);
