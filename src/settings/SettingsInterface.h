#pragma once
// What the shell and the other features call on the settings page, the key-binding and
// favourites stores and the shortcut dialog. Every operation does nothing (or answers "nothing
// stored") until the feature is built, so the window and start-up run without it.
#include "shell/MorvaneBase.h"

#include <QString>
#include <QStringList>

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
    // Paths dropped on the settings page: the tool folders under the mouse take them.
    virtual void LocateExternalTools(const QStringList &names, int lastIndex, const QString &target) {}
};

// The key-binding store (made at start-up with its file path). `key` is a stored key code
// (0 = none), `shift` a modifier set of which bit 0 (Shift), bit 1 (Alt) and bit 2 (Ctrl) count.
class IHotKeys
{
public:
    virtual ~IHotKeys() = default;
    virtual QString FindComponentAction(const QString &component, const QString &subComponent,
                                        int key, int shift) { return {}; }
    // Menu shortcut value of a global binding (key + 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt);
    // 0 for none.
    virtual quint16 GlobalHotkeyShortcut(const QString &actionName) { return 0; }
    // Writes the bindings when they changed; false when that failed.
    virtual bool SaveHotkeys() { return true; }
};

// Key code and modifier set of a key event as the key bindings count them (Qt's key, its
// modifiers and the event's native scan code).
int KeyBindingCode(int qtKey, int qtModifiers, quint32 nativeScanCode);
int KeyBindingShift(int qtModifiers);

// Categories of the text favourites.
enum TFavoriteTextType {
    fttNone = 0,
    fttTagName,
    fttTagStrBin,
    fttChapName,
    fttConvAlbum,
    fttConvPerformer,
    ftteac3to,
    fttAudio,
    fttSubs,
    fttVideo,
    fttMenuEdition
};

// The text-favourites store (made at start-up with its file path): the favourites panel works on
// the list of the current category and leaves the chosen text, its languages and the append flag
// for the field that opened it.
class IFavorites
{
public:
    virtual ~IFavorites() = default;
    virtual bool LoadFavorites() { return true; }
    virtual bool SaveFavoritesCategory() { return true; }
    virtual QString FavoritesError() const { return {}; }
    virtual TFavoriteTextType CurrentFavoriteType() const { return fttNone; }
    virtual void SetCurrentFavoriteType(TFavoriteTextType type) {}
    // Texts of a category in list order (empty for fttNone).
    virtual QStringList FavoriteList(TFavoriteTextType type) const { return {}; }
    virtual void AddFavorite(const QString &text) {}
    virtual bool EditFavorite(const QString &text, int index) { return false; }
    virtual bool DeleteFavorite(int index) { return false; }
    virtual void MoveFavorite(int from, int to) {}
    // Splits a chosen favourite into FavText and FavLangList (tags after "||").
    virtual void SplitFavoriteText(const QString &text) {}
    virtual QString FavText() const { return {}; }
    virtual QStringList FavLangList() const { return {}; }
    virtual bool FavAppend() const { return false; }
    virtual void SetFavAppend(bool append) {}
};

// The shortcut capture dialog: shown modally, it waits for one key combination and closes
// when a key goes up after it. The caller looks at Captured() only, then reads the rest.
class IFrm_Shortcut
{
public:
    virtual ~IFrm_Shortcut() = default;
    virtual void ShowModal() {}
    // A combination was captured since the dialog was last shown.
    virtual bool Captured() const { return false; }
    // Key code and the whole modifier set of the event (Meta included).
    virtual int CapturedKey() const { return 0; }
    virtual int CapturedShift() const { return 0; }
    // Text of the combination (KeyComboToText) and its menu shortcut value (Meta counted).
    virtual QString ShortcutText() const { return {}; }
    virtual quint16 ShortcutValue() const { return 0; }
};
