#pragma once
// The main window's side of the settings: geometry and state, the recent-files menu, the
// editor shown after start.
#include "settings/Settings.h"

#include <memory>

std::unique_ptr<ISettingsWindow> MakeSettingsWindow();
