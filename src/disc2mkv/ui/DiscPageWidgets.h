#pragma once
// Named controls of the disc pages: each is made, set up alike and registered by its name.

#include "base/Texts.h"
#include "shell/FileDialogs.h"

#include <QString>
#include <Qt>

#include <functional>
#include <span>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QLineEdit;
class QObject;
class QPlainTextEdit;
class QToolButton;
class QWidget;
class TComponentRegistry;
class TPanel;
class TTabSheet;

namespace discui {

// Sets a busy flag for a scope: the page's change handlers return at once meanwhile.
class TBusy
{
public:
    explicit TBusy(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~TBusy() { m_flag = m_old; }
    TBusy(const TBusy &) = delete;
    TBusy &operator=(const TBusy &) = delete;

private:
    bool &m_flag;
    bool m_old;
};

// A track's three-state flag (1 on, 0 off, else left to the player) as a check box state and back.
inline Qt::CheckState FlagState(qint32 flag)
{
    return flag == 1 ? Qt::Checked : flag == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
}
inline qint32 StateFlag(Qt::CheckState s) { return s == Qt::Checked ? 1 : s == Qt::Unchecked ? 0 : 2; }

// A read-only log filling `page`.
QPlainTextEdit *Memo(TComponentRegistry &reg, QWidget *page, const QString &name);
QToolButton *Tool(TComponentRegistry &reg, QWidget *parent, const QString &name, const QString &icon,
                  const TLangText &tip);
QLineEdit *Edit(TComponentRegistry &reg, QWidget *parent, const QString &name);
QCheckBox *Check(TComponentRegistry &reg, QWidget *parent, const QString &name, const TLangText &text,
                 bool tristate = false);
TPanel *Panel(TComponentRegistry &reg, QWidget *parent, const QString &name);

// What both pages do with their path fields and buttons; the differences are the arguments.
// A path field keeps `path` in step with its text and puts a refused text back (`busy` mutes
// the page's handlers meanwhile).
void BindPathEdit(QObject *page, QLineEdit *edit, QString &path, bool &busy, bool (*refused)(const QString &));
// The settings panel's output fields both pages show: the file name, its title and the
// edition name with its favourites button; the names are the page's.
struct TOutputFieldNames
{
    const char *Settings;
    const char *FileName;
    const char *FileTitle;
    const char *Edition;
    const char *EditionFavs;
};
struct TOutputFields
{
    TPanel *Settings = nullptr;
    QFormLayout *Form = nullptr;
    QLineEdit *FileName = nullptr;
    QLineEdit *FileTitle = nullptr;
    QWidget *EditionRow = nullptr;
    QLineEdit *Edition = nullptr;
    QToolButton *EditionFavs = nullptr;
};
TOutputFields OutputFields(TComponentRegistry &reg, QWidget *parent, const TOutputFieldNames &names);

// The page's tab sheet on the window and the window's registry; none without the window or
// the sheet (the page is not built then).
TTabSheet *PageSheet(const QString &name, TComponentRegistry *&registry);

// Shows a path the page takes (a refused one is left out).
void TakePath(QLineEdit *edit, QString &path, bool &busy, bool (*refused)(const QString &), const QString &text);
// A button that asks through the window's folder dialog (open dialog) of the kind for a folder
// (a file), starting at `from`, and hands the choice to `take`.
void BindFolderButton(QObject *page, QToolButton *button, TDirDialogType kind, const QString &from,
                      std::function<void(const QString &)> take);
void BindFileButton(QObject *page, QToolButton *button, TOpenDialogType kind, const QString &from,
                    std::function<void(const QString &)> take);
// The page's Start button; `hint` is its dialog text.
QToolButton *StartButton(TComponentRegistry &reg, QWidget *parent, const QString &name, int hint);
// The mode and Start on row 2 of the start grid, the two switches on row 3: side by side they
// do not fit the first window size in German.
void PlaceModeAndSwitches(QGridLayout *grid, int column, int span, QWidget *modeLabel, QComboBox *mode,
                          QToolButton *start, QWidget *switch1, QWidget *switch2);

// The help of a page's controls: `table` names dialog or help texts; the three track controls
// whose help both pages put together alike are named apart. A control without a row takes the
// help shown before off the status line.
struct THelpRow
{
    const char *Name;
    int Dialog;
    int Help;
};
struct TTrackHelpNames
{
    const char *Default;
    const char *Compression;
    const char *LanguageLabel;
};
void ShowPageHelp(QObject *control, const TTrackHelpNames &track, std::span<const THelpRow> table);

} // namespace discui
