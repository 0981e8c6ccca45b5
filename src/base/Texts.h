#pragma once
// Texts by number: every caption, message and help text is looked up by its id in one of the
// three text tables, in the column of the current language. Safe to call from worker threads:
// the tables are read once from the resources and never written afterwards, and the language
// column is a single atomic byte.
#include <QString>
#include <QtGlobal>

QString LangComponentText(int id);
QString LangDialogText(int id);
QString LangHelpText(int id);
// Our own texts for what the three tables lack (data/texts/own_components.json), by their
// English text: the German one while German is chosen, else the English one.
QString OwnText(const QString &english);
bool OwnTextKnown(const QString &english);

// The system's words for an error number (errno) in the language of the moment: our own texts
// for the errors that files and folders meet, the system's (English) words for the rest.
QString SystemErrorText(int error);
// A toolkit's message that is just the system's words for an error (QFile::errorString(),
// QTemporaryDir::errorString()) in the language of the moment; any other text as it is.
QString SystemErrorText(const QString &systemWords);

// A text that can be made again in any language: texts of the three tables and our own texts
// (by their English), with data between them ("Total" + ": 3"). What a control keeps showing is
// given as one, so that a change of language makes it anew (shell/ui/ControlServicesUi.h).
class TLangText
{
public:
    TLangText() = default;
    static TLangText Component(int id);
    static TLangText Dialog(int id);
    static TLangText Help(int id);
    static TLangText Own(const QString &english);
    // Data shown as it is in every language: a number, a name, a sign.
    static TLangText Data(const QString &text);

    // Fills the lowest %1..%99 of the text before it with the argument, as QString::arg does;
    // arguments that follow each other are filled in one step (a "%2" inside the first one stays).
    TLangText &Arg(const QString &data);
    TLangText &Arg(qint64 number) { return Arg(QString::number(number)); }
    TLangText &Arg(const TLangText &text);

    TLangText &operator+=(const TLangText &other);
    TLangText &operator+=(const QString &data) { return *this += Data(data); }
    friend TLangText operator+(TLangText a, const TLangText &b) { return a += b; }
    friend TLangText operator+(TLangText a, const QString &data) { return a += data; }
    friend TLangText operator+(const QString &data, const TLangText &b) { return Data(data) += b; }
    // The text so far without blanks at its ends.
    TLangText &Trimmed();

    bool IsEmpty() const { return m_key.isEmpty(); }
    // The text in the current language.
    QString Text() const;
    // The whole text as one string, and back (what a control keeps).
    QString Key() const { return m_key; }
    static TLangText FromKey(const QString &key);
    bool operator==(const TLangText &other) const { return m_key == other.m_key; }

private:
    static TLangText piece(QChar kind, const QString &value);
    QString m_key;
};

// SystemErrorText as a text made again in the language of each moment (for a message made
// before the language is known).
TLangText SystemErrorLangText(int error);

// Language columns of the tables.
constexpr quint8 LanguageColumnLoaded = 10;  // texts of a loaded language; nothing fills it
constexpr quint8 LanguageColumnEnglish = 11; // "eng_def"
constexpr quint8 LanguageColumnGerman = 12;  // "ger_def"

// Column read by every lookup (English at start).
quint8 LanguageColumn();
// Name given to the last SetLanguage (empty at start). Main thread only, like FontName.
QString LanguageName();
// Font name of every control ("Arial" at start).
QString FontName();

// Switches the language: "ger_def" German, "eng_def" English, any other name the loaded-language
// column (empty texts). The same name again does nothing; otherwise the toolkit's own texts (its
// file, colour and font dialogs) switch too, German from the toolkit's German translations where
// they are installed, and every registered caption target is asked to reapply its captions. Main
// thread only.
void SetLanguage(const QString &name);
// Whether a name is one of the languages the tables hold ("eng_def", "ger_def").
bool KnownLanguage(const QString &name);
// Runs the caption targets again in the current language (nothing before the first
// SetLanguage): for controls made after the switch, e.g. a page built at its first opening.
void ReapplyCaptions();
// Sets the font name of every control through the registered font targets; the same name again
// does nothing, and so does a name longer than any font family's (MaxFontNameLength). Main thread
// only.
void SetFontName(const QString &name);
constexpr qsizetype MaxFontNameLength = 255;

// Components texts 848 "yes" / 849 "no".
QString YesNoText(bool value);
// Longest text a list, tree or hint shows of a value (a chapter name, a comment); the field that
// edits it and the file keep it whole.
inline constexpr qsizetype MaxListedTextLength = 1000;
// The text as a list shows it: cut after MaxListedTextLength characters (never inside a
// surrogate pair) with an ellipsis. Laying out a name of 16 Mi characters cost the window
// seconds at every repaint.
QString ListedText(const QString &text);
// 1 "yes", 0 "no", -1 components text 850 "undetermined"; any other value the empty text.
QString YesNoUndeterminedText(qint8 value);

// The windows implement these; the logic only calls them.
class ICaptionPass
{
public:
    virtual ~ICaptionPass() = default;
    // Set every caption, hint, column title and list item from the text tables.
    virtual void ApplyCaptions() = 0;
};

class IFontTarget
{
public:
    virtual ~IFontTarget() = default;
    // Give every control the font name; sizes, styles and colours stay.
    virtual void ApplyFontName(const QString &name) = 0;
};

// Targets run in the order they were registered; registering twice has no effect.
void RegisterCaptionPass(ICaptionPass *target);
void UnregisterCaptionPass(ICaptionPass *target);
void RegisterFontTarget(IFontTarget *target);
void UnregisterFontTarget(IFontTarget *target);

// Number of rows (ids 0 to count-1, row 0 the header) of each table.
int ComponentTextRows();
int DialogTextRows();
int HelpTextRows();
// True when the German column was found in the resources for all three tables.
bool GermanTextsLoaded();
