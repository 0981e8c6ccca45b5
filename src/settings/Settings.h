#pragma once
// The settings object of the program: loads the settings file while the main window is made,
// saves it when the window closes, and keeps the recent-files list. It owns the window's
// start state and geometry, the recent files, the interface language and the last editor;
// every other key belongs to the unit that registered it (SettingsRegistry()).
#include "SettingsFile.h"
#include "SettingsInterface.h"

#include <QString>
#include <QStringList>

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
};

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
    QStringList m_ownRecent; // when there is no base object
    QString m_lastSaveError;
    QString m_keyBindingsError;
};

struct TFeatureFactories;

// Makes TSettings the program's settings object, with the main window's side from `window`.
void InstallSettingsFeature(TFeatureFactories &factories, std::function<std::unique_ptr<ISettingsWindow>()> window);
