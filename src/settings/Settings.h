#pragma once
// The settings object of the program: loads the settings file while the main window is made,
// saves it when the window closes, and keeps the recent-files list. It owns the window's
// start state and geometry, the recent files, the interface language and the last editor;
// every other key belongs to the unit that registered it (SettingsRegistry()).
#include "SettingsFile.h"
#include "SettingsInterface.h"
#include "SettingsPageTable.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// What the settings need of the main window.
class ISettingsWindow
{
public:
    virtual ~ISettingsWindow() = default;
    virtual bool Exists() const = 0;
    // Height, Width, Left, Top as the window has them.
    virtual int Height() const = 0;
    virtual int Width() const = 0;
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual void SetHeight(int value) = 0;
    virtual void SetWidth(int value) = 0;
    virtual void SetLeft(int value) = 0;
    virtual void SetTop(int value) = 0;
    // Neither maximised nor minimised.
    virtual bool IsNormalState() const = 0;
    virtual void ShowNormal() = 0;
    // The first showing maximises the window.
    virtual void MarkMaximizeAtShow() = 0;
    // Captions of the ten recent-file menu items (entry 0 to item 0).
    virtual void SetRecentFileCaptions(const QStringList &captions) = 0;
    // The language boxes of the window after the language lists were read.
    virtual void RefillLanguageBoxes() = 0;
    virtual void ShowEditor(TMorvanes editor) = 0;
    // A menu item or action of the main window (or of the side window) takes a shortcut (Qt's
    // combined key and modifiers); 0 removes it.
    virtual void SetMenuShortcut(const QString &component, bool sideWindow, int qtKey) {}
};

class TSettings;

// The settings page itself (its widgets live in settings/ui); made on the first opening.
class ISettingsPage
{
public:
    virtual ~ISettingsPage() = default;
    virtual void OpenSettingsTab() = 0;
    virtual void OpenSettingsPage(int page) = 0;
    // The first dropped path and the name of the control under the mouse pointer.
    virtual void LocateExternalTools(const QString &path, const QString &target) = 0;
};
using TSettingsPageMaker = std::function<std::unique_ptr<ISettingsPage>(TSettings &settings)>;
// Installed by the composition root; without it the page does nothing.
void SetSettingsPageMaker(TSettingsPageMaker maker);

class TSettings : public ISettings
{
public:
    // window may be null (no window: geometry is kept but applied nowhere). The tables go to
    // the program's registry unless another is given.
    explicit TSettings(std::unique_ptr<ISettingsWindow> window = nullptr, TSettingsRegistry *registry = nullptr);
    ~TSettings() override;

    void LoadSettings(QString &errorText) override;
    void SaveSettings() override;
    void AddRecentFile(const QString &file) override;
    void UpdateRecentFilesMenu() override;
    void OpenSettingsTab() override;
    void OpenSettingsPage(int page) override;
    void LocateExternalTools(const QStringList &names, int lastIndex, const QString &target) override;
    void AssignMenuShortcuts() override;
    // A global binding changed (by position in the store): the store takes it and its menu
    // shortcut changes at once. key 0 clears the binding.
    void SetGlobalBinding(int position, int key, int shift);

    // Every setting by "Section.Key", for the settings page.
    TSettingsValueStore &Values() { return m_values; }
    ISettingsPage *Page() const { return m_page.get(); }

    // A recent-file menu item was chosen: opens the file when it exists, else warns, removes
    // the entry and refreshes the menu.
    void OpenRecentFile(int index);

    // Why the last save failed, the key bindings' save included (empty after a good one).
    QString LastSaveError() const { return m_lastSaveError; }
    QString FilePath() const;
    TSettingsFile &File() { return m_file; }

    // The window's start state and geometry as read or last saved.
    bool WindowNormal = true;
    int FrmHeight = 620;
    int FrmWidht = 990;
    int FrmLeft = 200;
    int FrmTop = 200;

private:
    void registerOwnTables();
    QStringList &recent();

    std::unique_ptr<ISettingsWindow> m_window;
    TSettingsRegistry &m_registry;
    TSettingsFile m_file;
    TSettingsValueStore m_values;
    std::unique_ptr<ISettingsPage> m_page;
    QStringList m_ownRecent; // when there is no base object
    QString m_lastSaveError;
    QString m_keyBindingsError;
    QString m_keyBindingsFile; // its name, when its save failed
    QString m_keyBindingsNotice;
    QString m_languageWord; // the load met a language without texts
};

// Switches to the language the settings file names. An unknown one (a name without texts) gives
// English; the answer is then what the status line is to say of it (empty otherwise).
QString ApplyStoredLanguage(const QString &name);

struct TFeatureFactories;

// Makes TSettings the program's settings object, with the main window's side from `window`.
void InstallSettingsFeature(TFeatureFactories &factories, std::function<std::unique_ptr<ISettingsWindow>()> window);
