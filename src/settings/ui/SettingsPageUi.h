#pragma once
// The settings page: builds the controls of every settings page from the page tables (one
// builder), fills them once on the first opening, and writes each change at once into its
// setting (no apply step). Special controls (colours, font, language lists, tool folders,
// coupled fields) have their own handlers here.
#include "base/Texts.h"
#include "settings/Settings.h"

#include <QHash>
#include <QSet>
#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractItemModel;
class QComboBox;
class QLabel;
class QListView;
class QWidget;
class TComponentRegistry;
class TPageControl;
class TSettingsListModel;
class TSpeedButton;
class TFrm_mrv;
class THotkeysPageUi;
class QTreeWidget;

class TSettingsPageUi : public QObject, public ISettingsPage
{
    Q_OBJECT
public:
    TSettingsPageUi(TSettings &settings, TFrm_mrv &window);
    ~TSettingsPageUi() override;

    void OpenSettingsTab() override;
    void OpenSettingsPage(int page) override;
    void LocateExternalTools(const QString &path, const QString &target) override;
    void LeaveSettingsTab();
    // The key-binding page's texts in the current language, once the page was filled.
    void RefreshHotkeyEditorTree();
    THotkeysPageUi *Hotkeys() const { return m_hotkeys; }

    // Dialogs, replaceable in tests: a colour (preset given, false when cancelled), a font name,
    // a folder of a dialog kind, a file of an open-dialog kind, a language tag (template given).
    std::function<bool(quint32 &color)> ChooseColor;
    std::function<bool(QString &font)> ChooseFont;
    std::function<bool(const QString &kind, QString &folder)> ChooseFolder;
    std::function<bool(const QString &kind, QString &file)> ChooseFile;
    std::function<QString(const QString &tag)> AskLanguageTag;

    bool Filling() const { return m_filling; }
    bool NavBuilt() const { return m_navBuilt; }
    TMorvanes PreviousEditor() const { return m_previous; }
    QWidget *Control(const QString &name) const { return m_controls.value(name); }

    // Procedures reached by tests and the window.
    void AddLangIETFFavorite();
    void DeleteLangIETFFavorite();
    void AddOftenLanguage();
    void AddOftenRegion();
    void EditSettingsLanguageTag(QComboBox *combo, Qt::MouseButton button);
    void AddDisc2mkvPreSelectLang();
    void DeleteDisc2mkvPreSelectLang();
    // Inserts a favourite at position s + index into a combo (none when it holds the tag).
    static void InsertFavoriteIntoCombo(QComboBox *combo, int start, int index, const QString &tag);


private:
    void build();
    void buildRow(const TPageBinding &b, QWidget *page);
    void buildSpecials();
    void buildLists();
    void buildTools();
    // Bold section headings above their first control.
    void buildHeadings();
    QLabel *headingLabel(const QString &name, int text);
    QWidget *formOf(QWidget *page);
    void add(QWidget *w, const QString &name, int kind);
    QLabel *labelFor(const QString &control, const QString &caption);
    void connectGeneric(const TPageBinding &b);
    void connectSpecials();
    void fill();
    void fillControl(const TPageBinding &b);
    void buildNavTree();
    // The colour samples show their texts in the fields themselves.
    void fillColorSamples();
    void store(const QString &setting, const TSettingValue &value);
    void applySwitches(const QString &control, bool on);
    void showHelp(QObject *control);
    void recaptionLanguages();
    void checkCode(bool language);
    void timeFieldChanged(const QString &field, const QString &setting);
    void timeFieldLeft(const QString &field, const QString &setting);
    void simpleTagNameCheck();
    void targetTypeValueChanged();
    void storeLanguageCombo(QComboBox *combo);
    void setToolFolder(int tool, const QString &path);
    void chooseToolFolder(int tool);
    template <class T> T *c(const char *name) const;

    TSettings &m_settings;
    TSettingsValueStore &m_values;
    TFrm_mrv &m_window;
    TComponentRegistry &m_registry;
    bool m_filling = true;
    bool m_navBuilt = false;
    bool m_built = false;
    TMorvanes m_previous = mvNone;
    QTreeWidget *m_nav = nullptr;
    TPageControl *m_pages = nullptr;
    THotkeysPageUi *m_hotkeys = nullptr;
    QHash<QString, QWidget *> m_controls;
    QHash<QString, QWidget *> m_forms;
    QHash<QObject *, QString> m_helpOf; // control -> its binding's control name
    // Help, leave, release and key hooks of a control, set once.
    void hookControl(QWidget *control);
    bool controlEvent(QObject *watched, QEvent *event);
    QSet<QObject *> m_hooked;
    QList<TSettingsListModel *> m_lists;
    QHash<QString, QLabel *> m_labels; // the language labels, by the combo they serve
    QHash<QString, QWidget *> m_holders;   // where the "Often used" lists go
    QHash<QString, int> m_listCaptions;
};

std::unique_ptr<ISettingsPage> MakeSettingsPage(TSettings &settings);
