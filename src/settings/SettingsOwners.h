#pragma once
// The settings tables of the units below this folder (chapter model, shell, loader and tool
// wrappers), which cannot register themselves. Units above it register their own tables with
// SettingsRegistry() when they are made.
#include "SettingsKeysInterface.h"

void RegisterBuiltOwnerSettings(TSettingsRegistry &registry);
