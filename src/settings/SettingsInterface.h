#pragma once
// What the shell and the other features call on the settings page, the key-binding and
// favourites stores and the shortcut dialog. Every operation does nothing (or answers "nothing
// stored") until the feature is built, so the window and start-up run without it.
#include "shell/MorvaneBase.h"

#include <QString>

class QObject;

class ISettings : public TMorvane
{
public:
    // Reads the settings file; a non-empty errorText reports a failed read.
    virtual void LoadSettings(QString &errorText) { errorText.clear(); }
    virtual void SaveSettings() {}
    virtual void AssignMenuShortcuts() {}
    virtual void AddRecentFile(const QString &file) {}
    virtual void UpdateRecentFilesMenu() {}
    virtual void OpenSettingsTab() {}
    virtual void OpenSettingsPage(int node) {}
    virtual void UpdateDependentSettings(QObject *control) {}
    virtual void HotkeyAction(QObject *sender, int key, int shift) {}
};

// The key-binding store (made at start-up with its file path).
class IHotKeys
{
public:
    virtual ~IHotKeys() = default;
    virtual QString FindComponentAction(const QString &component, const QString &subComponent,
                                        int key, int shift) { return {}; }
};

// The favourites store (made at start-up with its file path).
class IFavorites
{
public:
    virtual ~IFavorites() = default;
    virtual bool LoadFavorites() { return true; }
    virtual bool SaveFavoritesCategory() { return true; }
};

class IFrm_Shortcut
{
public:
    virtual ~IFrm_Shortcut() = default;
};
