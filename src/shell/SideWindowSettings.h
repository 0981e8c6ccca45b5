#pragma once
// What the side window keeps beyond its widgets: the disc-file lists object made at start-up,
// the favourites' direct mouse selection, and the settings sections "Disc_Files" and
// "Text_Favorites" that hold them.
#include "shell/LoadSystemInterface.h"

#include <memory>

class TDisc_Files;
class TSettingsRegistry;

// The disc-file lists as the shell holds them: owns the one TDisc_Files (the global DiscFiles
// points at it while it lives).
class TDiscFilesObject : public IDisc_Files
{
public:
    TDiscFilesObject();
    ~TDiscFilesObject() override;
    void SetAppend(bool append) override;
    TDisc_Files &Files() { return *m_files; }

private:
    std::unique_ptr<TDisc_Files> m_files;
};

// Favourites: a click in the list uses the entry at once (setting "UseDirectMouseSelection").
extern bool FavoritesMouseDirect;

void RegisterSideWindowSettings(TSettingsRegistry &registry);
