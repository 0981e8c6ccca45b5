/*
 * Ties the settings file to the running program: it registers how stored keys are read from and
 * written to live state, loads and saves through m_file, and tells the user what failed. The
 * constructor sets the hooks and bindings that LoadSettings and SaveSettings run through; they
 * capture this object, so the destructor takes its own ones back. A save of the settings also
 * saves the key bindings, from a callback that leaves its outcome in members for SaveSettings to
 * report. The recent files list, the settings page and the menu shortcuts are served here as well.
 */
#include "Settings.h"

#include "HotKeys.h"
#include "MenuShortcuts.h"
#include "RecentFiles.h"
#include "SettingsOwners.h"
#include "base/Texts.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/StatusBar.h"

#include <QFileInfo>

namespace {
const QString kMorvane = QStringLiteral("Morvane");
const QString kRecent = QStringLiteral("RecentFiles");
// The name under which this object sets its section callbacks; the destructor must use the same
// one to take them back.
const QString kOwner = QStringLiteral("settings");

// Gives "file0" to "file9" for the entries stored. Binding and unbinding both build the key here,
// so they cannot drift apart.
QString recentKey(int i) { return QStringLiteral("file") + QString::number(i); }
} // namespace

// A language is set in either case. The result is empty when the name was taken, else the warning,
// which the Language binding keeps in m_languageWord until LoadSettings shows it.
QString ApplyStoredLanguage(const QString &name)
{
    // An empty key names none: English, as without the key.
    if (KnownLanguage(name) || name.isEmpty()) {
        SetLanguage(name.isEmpty() ? QStringLiteral("eng_def") : name);
        return {};
    }
    // A language without texts would blank every caption and every answer of a question.
    SetLanguage(QStringLiteral("eng_def"));
    return OwnText(QStringLiteral("The settings file names the language \"%1\", which Morvane does not have: English is used."))
        .arg(name);
}

TSettings::TSettings(std::unique_ptr<ISettingsWindow> window, TSettingsRegistry *registry)
    : m_window(std::move(window)),
      m_registry(registry ? *registry : SettingsRegistry()),
      m_file(TSettingsKeyTable::Instance(), m_registry),
      m_values(m_file, TSettingsKeyTable::Instance(), m_registry)
{
    // Without a window the state counts as normal. The window is asked for at each call, as it may
    // cease to exist before this object does.
    m_file.Hooks.windowIsNormal = [this] { return m_window && m_window->Exists() ? m_window->IsNormalState() : true; };
    m_file.Hooks.restoreWindow = [this] {
        if (m_window && m_window->Exists())
            m_window->ShowNormal();
    };
    m_file.Hooks.componentText = [](int id) { return LangComponentText(id); };
    m_file.Hooks.dataFolder = DataFolder;
    RegisterBuiltOwnerSettings(m_registry);
    registerOwnTables();
    // Changed key bindings are written between the favourites' and the tools' sections.
    m_registry.BeforeSectionSaved(QStringLiteral("MKVToolNix"), kOwner, [this] {
        // The notice and the error texts are read from THotKeys alone; for any other store the
        // general wording below serves.
        const auto *store = dynamic_cast<const THotKeys *>(HotKeysStore);
        // A notice that was there before this save is not taken again, so the user sees only one
        // that this save brought up.
        const bool hadNotice = store && !store->HotkeysNotice().isEmpty();
        // No store means nothing to save and counts as success.
        const bool saved = !HotKeysStore || HotKeysStore->SaveHotkeys();
        if (store && !hadNotice)
            m_keyBindingsNotice = store->HotkeysNotice();
        if (saved)
            return;
        // This runs inside m_file.Save, so the failure is put in members and SaveSettings shows it
        // once the settings file is done.
        m_keyBindingsError = store && !store->HotkeysError().isEmpty()
                                 ? store->HotkeysError()
                                 : OwnText(QStringLiteral("The key bindings were not saved."));
        m_keyBindingsFile = store ? QFileInfo(store->HotkeysFileName()).fileName() : QStringLiteral("Hotkeys.mvh");
    });
}

namespace {
TSettingsPageMaker &pageMaker()
{
    // Created at the first call, so a maker may be set even while other static objects are still
    // being initialised.
    static TSettingsPageMaker maker;
    return maker;
}
} // namespace

void SetSettingsPageMaker(TSettingsPageMaker maker) { pageMaker() = std::move(maker); }

void TSettings::OpenSettingsTab()
{
    // The page is made at the first request and kept for later ones. Without a maker the request
    // does nothing.
    if (!m_page && pageMaker())
        m_page = pageMaker()(*this);
    if (m_page)
        m_page->OpenSettingsTab();
}

void TSettings::OpenSettingsPage(int page)
{
    if (!m_page && pageMaker())
        m_page = pageMaker()(*this);
    if (m_page)
        m_page->OpenSettingsPage(page);
}

void TSettings::LocateExternalTools(const QStringList &names, int lastIndex, const QString &target)
{
    // Does not make the page, unlike the two methods above: without an open one there is nowhere
    // to put the result.
    if (m_page && !names.isEmpty())
        m_page->LocateExternalTools(names.first(), target);
}

TSettings::~TSettings()
{
    // The page was made with a reference to this object, so it goes while the other members still
    // exist.
    m_page.reset();
    // The registry outlives this object: take back what points into it.
    for (const char *k : {"wsNormal", "FrmHeight", "FrmWidht", "FrmLeft", "FrmTop", "Language", "LastEditor"})
        m_registry.Unbind(kMorvane, QString::fromLatin1(k));
    for (int i = 0; i < RecentFilesShown; ++i)
        m_registry.Unbind(kRecent, recentKey(i));
    // An empty function stands in for each callback set under kOwner. These calls and the Unbind
    // loops mirror the constructor and registerOwnTables: a binding added there needs its
    // counterpart here, or the registry keeps a function that points into a destroyed object.
    m_registry.OnSectionRead(kRecent, kOwner, {});
    m_registry.OnSectionRead(QStringLiteral("DGIndexNV"), kOwner, {});
    m_registry.BeforeSectionSaved(QStringLiteral("MKVToolNix"), kOwner, {});
}

// Asked anew at each use instead of being kept, so the bindings follow RecentFiles when it is set
// after they were made.
QStringList &TSettings::recent() { return RecentFiles ? *RecentFiles : m_ownRecent; }

QString TSettings::FilePath() const
{
    // The name is joined without a separator, so UserFilesFolder must end with one.
    return SettingsFilePath.isEmpty() ? UserFilesFolder() + QStringLiteral("Morvane.ini") : SettingsFilePath;
}

void TSettings::registerOwnTables()
{
    ISettingsWindow *w = m_window.get();
    // Gives the window only while it exists. The lambda holds a plain pointer, which stays good
    // because the destructor unbinds what uses it.
    auto window = [w] { return w && w->Exists() ? w : nullptr; };
    // One geometry value: the window's while it exists, else the one kept here.
    auto geometry = [window](int &var, int (ISettingsWindow::*get)() const, void (ISettingsWindow::*set)(int)) {
        return BindInt(
            [window, &var, get] { return qint64(window() ? (window()->*get)() : var); },
            [window, &var, set](qint64 v) {
                // The value is stored even when a window takes it, so that the getter has it once
                // the window is gone.
                var = int(v);
                if (ISettingsWindow *x = window())
                    (x->*set)(var);
            });
    };
    // The keys must be spelled as in the destructor's list, FrmWidht included: changed here alone,
    // a key would stay bound after this object is gone.
    m_registry.BindTable(
        kMorvane,
        {
            {"wsNormal", BindBool([this, window] { return window() ? window()->IsNormalState() : WindowNormal; },
                                  [this, window](bool v) {
                                      // A stored false does not maximise the window now but marks
                                      // it for its next show; a stored true leaves the window as
                                      // it is.
                                      WindowNormal = v;
                                      if (!v && window())
                                          window()->MarkMaximizeAtShow();
                                  })},
            {"FrmHeight", geometry(FrmHeight, &ISettingsWindow::Height, &ISettingsWindow::SetHeight)},
            {"FrmWidht", geometry(FrmWidht, &ISettingsWindow::Width, &ISettingsWindow::SetWidth)},
            {"FrmLeft", geometry(FrmLeft, &ISettingsWindow::Left, &ISettingsWindow::SetLeft)},
            {"FrmTop", geometry(FrmTop, &ISettingsWindow::Top, &ISettingsWindow::SetTop)},
            {"Language", BindText(
                             [] {
                                 // An empty name is written as eng_def, the language
                                 // ApplyStoredLanguage also takes for an empty one.
                                 const QString n = LanguageName();
                                 return n.isEmpty() ? QStringLiteral("eng_def") : n;
                             },
                             [this](const QString &n) { m_languageWord = ApplyStoredLanguage(n); })},
            {"LastEditor", BindText(
                               [] {
                                   // The settings page counts as the Matroska editor.
                                   const TMorvanes e =
                                       ActiveEditor == mvNone || ActiveEditor == mvSettings ? mvMatroska : ActiveEditor;
                                   return MorvanesName(e);
                               },
                               [window](const QString &n) {
                                   // The Matroska editor stands unless MorvanesFromName puts
                                   // another one into e. ActiveEditor is set even without a window
                                   // to show it.
                                   TMorvanes e = mvMatroska;
                                   MorvanesFromName(n, e);
                                   ActiveEditor = e;
                                   if (ISettingsWindow *x = window())
                                       x->ShowEditor(e);
                               })},
        });
    for (int i = 0; i < RecentFilesShown; ++i)
        m_registry.Bind(kRecent, recentKey(i),
                        BindText([this, i] { return RecentFileEntry(recent(), i); },
                                 [this, i](const QString &name) {
                                     // The list grows up to entry i first, so the keys may come in
                                     // any order: with an empty list, file2 makes three entries,
                                     // the first two empty.
                                     QStringList &list = recent();
                                     while (list.size() <= i)
                                         list.append(QString());
                                     list[i] = name;
                                 }));
    // The menu is filled after the section and not from each key, so it is built from all the
    // entries read.
    m_registry.OnSectionRead(kRecent, kOwner, [this] { UpdateRecentFilesMenu(); });
    m_registry.OnSectionRead(QStringLiteral("DGIndexNV"), kOwner, [window] {
        if (ISettingsWindow *x = window())
            x->RefillLanguageBoxes();
    });
}

void TSettings::LoadSettings(QString &errorText)
{
    m_file.Hooks.dataFolder = DataFolder;
    // The Language binding fills this during Load; a warning from an earlier load must not show
    // again.
    m_languageWord.clear();
    errorText = m_file.Load(FilePath());
    // Said once the load is over: showing the stored editor clears the line.
    if (!m_languageWord.isEmpty()) {
        // A message that the load itself left in the status line is kept, and the language warning
        // follows it after a space.
        const QString before = StatusText();
        SetStatusText(StatusColorWarning, before.isEmpty() ? m_languageWord : before + QLatin1Char(' ') + m_languageWord,
                      true);
    }
    // Once at start: the key bindings file could not be read and the built-in ones serve.
    const auto *store = dynamic_cast<const THotKeys *>(HotKeysStore);
    if (!store || store->HotkeysReadError().isEmpty())
        return;
    // Made before the line is overwritten for the question, so that Restore can bring the load's
    // message back afterwards.
    const TStatusLineWord loadWord;
    SetStatusText(StatusColorError, QString());
    // A file that was read keeps its bytes aside before the first save; a pipe, a device or a
    // loop of links is never written.
    const QString after =
        store->HotkeysReadNotJson()
            ? OwnText(QStringLiteral("The built-in key bindings are used. The file stays as it is; before "
                                     "changed key bindings are saved, it is kept as \"%1\"."))
                  .arg(store->UnreadableCopyName())
            : OwnText(QStringLiteral("The built-in key bindings are used. The file stays as it is, and changed key "
                                     "bindings are not saved into it."));
    QuestionDlg(OwnText(QStringLiteral("Key bindings")), store->HotkeysReadError() + QStringLiteral("\r\n\r\n") + after,
                TMsgDlgType::mtWarning, {{OwnText(QStringLiteral("OK")), mrOk}});
    SetStatusText(StatusColorDefault, QString());
    loadWord.Restore();
}

void TSettings::SaveSettings()
{
    // Both must be empty before Save, as the callback set in the constructor fills them while it
    // runs.
    m_keyBindingsError.clear();
    m_keyBindingsNotice.clear();
    const QString fileError = m_file.Save(FilePath());
    m_lastSaveError = fileError;
    // The two files fail independently. With both errors m_lastSaveError holds the settings file's
    // first, then CR LF and the one of the key bindings.
    if (!m_keyBindingsError.isEmpty())
        m_lastSaveError += (m_lastSaveError.isEmpty() ? QString() : QStringLiteral("\r\n")) + m_keyBindingsError;
    // A notice is no failure: it is shown even when both files were saved.
    if (!m_keyBindingsNotice.isEmpty())
        QuestionDlg(OwnText(QStringLiteral("Key bindings")), m_keyBindingsNotice, TMsgDlgType::mtInformation,
                    {{OwnText(QStringLiteral("OK")), mrOk}});
    if (m_lastSaveError.isEmpty())
        return;
    // The window closes all the same; the user learns which file kept none of the changes.
    QStringList failures;
    // Dialog text 2 speaks of creating the file; this is a save of one that may exist.
    if (!fileError.isEmpty())
        failures << OwnText(QStringLiteral("The settings file could not be saved.")) + QStringLiteral("\r\n\r\n") + fileError;
    if (!m_keyBindingsError.isEmpty())
        failures << OwnText(QStringLiteral("The key bindings file \"%1\" could not be saved.")).arg(m_keyBindingsFile)
                        + QStringLiteral("\r\n\r\n") + m_keyBindingsError;
    SetStatusText(StatusColorError, QString());
    // One dialog names all failures. Its title speaks of the key bindings only when the settings
    // file itself was saved.
    QuestionDlg(fileError.isEmpty() ? OwnText(QStringLiteral("Key bindings")) : LangDialogText(1),
                failures.join(QStringLiteral("\r\n\r\n")), TMsgDlgType::mtError, {{OwnText(QStringLiteral("OK")), mrOk}});
    SetStatusText(StatusColorDefault, QString());
}

void TSettings::AddRecentFile(const QString &file)
{
    // A name with a line break cannot be stored in the settings file.
    if (file.isEmpty() || file.contains(QLatin1Char('\n')) || file.contains(QLatin1Char('\r')))
        return;
    // Only the list changes; the menu shows the name after the next UpdateRecentFilesMenu.
    AddRecentFileTo(recent(), file);
}

void TSettings::UpdateRecentFilesMenu()
{
    if (!m_window || !m_window->Exists())
        return;
    QStringList captions;
    // The window always gets ten captions, empty ones where the list is shorter, so an entry that
    // moved up leaves no old caption behind.
    for (int i = 0; i < RecentFilesShown; ++i)
        captions.append(RecentFileEntry(recent(), i));
    m_window->SetRecentFileCaptions(captions);
}

void TSettings::OpenRecentFile(int index)
{
    const QString name = RecentFileEntry(recent(), index);
    // Covers an empty menu entry and an index outside the list alike.
    if (name.isEmpty())
        return;
    if (QFileInfo(name).isFile()) {
        // The four chapter editors load it as a single file, the tags editor as a tags file.
        if (ILoadSystem *loader = Features().LoadSystem) {
            if (ActiveEditor == mvMTTags)
                loader->LoadSingleTagsFile(name);
            else if (ActiveEditor == mvMatroska || ActiveEditor == mvOGG || ActiveEditor == mvAVCHD
                     || ActiveEditor == mvConverter)
                loader->LoadSingleFile(name);
        }
        // A file that exists stays in the list even when the active editor loads nothing.
        return;
    }
    // The file is gone or is no regular file: the user is told, and the entry leaves both the list
    // and the menu.
    SetStatusText(StatusColorWarning, LangDialogText(101), true);
    RemoveRecentFileAt(recent(), index);
    UpdateRecentFilesMenu();
}

void InstallSettingsFeature(TFeatureFactories &factories, std::function<std::unique_ptr<ISettingsWindow>()> window)
{
    // The window maker is copied into the factory and runs anew for each TSettings. Without one
    // the object works with no window, which its methods check for.
    factories.Settings = [window] { return new TSettings(window ? window() : nullptr); };
}

void TSettings::AssignMenuShortcuts()
{
    // The leading :: picks the free function; the plain name would find this method.
    if (m_window && m_window->Exists() && HotKeysStore)
        ::AssignMenuShortcuts(*HotKeysStore, *m_window);
}

void TSettings::SetGlobalBinding(int position, int key, int shift)
{
    auto *store = dynamic_cast<THotKeys *>(HotKeysStore);
    // The position counts in the store's list of global bindings, while the menu side goes by
    // caption number, hence the translation at the end.
    if (!store || position < 0 || position >= store->GlobalHotkeyCount())
        return;
    if (key == 0)
        store->ClearGlobalHotkey(position);
    else
        store->SetGlobalHotkey(position, key, shift);
    // Key 0 cleared the binding above, and the value 0 takes the shortcut off the menu item as
    // well. Without a window the store alone is changed.
    if (m_window && m_window->Exists())
        RebindGlobalShortcut(*m_window, store->GlobalHotkeyCaptionID(position), key ? MenuShortcutValue(key, shift) : 0);
}
