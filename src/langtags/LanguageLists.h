#pragma once
// The language lists the program shares: the IETF favourites that fill every language combo box
// of the main window, the favourite languages and regions of the language-tag dialog, the
// options that shape the dialog's lists, captions of tags, and the combo-box operations. The
// state is module-wide and lives from the owner's construction to its end; the functions work
// on it whether or not an owner exists.
#include "LanguageListsInterface.h"
#include "LanguageTags.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The owner. The caller gives it the dialog maker and the look-up of the main window's combo
// boxes by name (both widgets, made above this layer).
class TmV_BCP47 : public ImV_BCP47
{
public:
    TmV_BCP47();
    ~TmV_BCP47() override;
    TmV_BCP47(const TmV_BCP47 &) = delete;
    TmV_BCP47 &operator=(const TmV_BCP47 &) = delete;

    std::function<std::unique_ptr<ILanguageTagDialog>()> MakeDialog;
    // nullptr for a combo box the window does not have (yet).
    std::function<std::unique_ptr<ILanguageCombo>(const QString &name)> FindCombo;

    void FillIETFLanguageCombos() override;
    QString EditLanguageTag(const QString &tag) override;
    // Makes and prepares the dialog when it does not exist yet, without showing it.
    ILanguageTagDialog *ShowBCP47Form();
    // The dialog when it was made, else nullptr.
    ILanguageTagDialog *Dialog() const { return m_dialog.get(); }

private:
    std::unique_ptr<ILanguageTagDialog> m_dialog;
};

// ---- Favourites ------------------------------------------------------------------------------

QStringList &LangIETFFavs();
QStringList &LanguageFavs();
QStringList &RegionFavs();
// The known favourites with their rows, in the order of LanguageFavs / RegionFavs.
const QList<QPair<QString, const TLanguage *>> &LanguageFavRecords();
const QList<QPair<QString, const TRegion *>> &RegionFavRecords();

// Unless the text is exactly ",", the list takes the comma text; then the records are rebuilt
// and the dialog's list refilled.
void SetLanguageFavorites(const QString &commaText);
void SetRegionFavorites(const QString &commaText);
bool IsLanguageIETFFavorite(const QString &tag);

// Comma text as the settings file keeps lists: items split at commas and at blanks outside
// double quotes; "" inside quotes is one quote. Joining quotes items that need it.
QStringList SplitCommaText(const QString &text);
QString JoinCommaText(const QStringList &items);

// ---- Options (a setter given the current value does nothing) ---------------------------------

void SetCodesAtFirstPlace(bool value);
bool GetCodesAtFirstPlace();
void SetShowDeprecatedCodes(bool value);
bool GetShowDeprecatedCodes();
void SetLanguagesOftenOnly(bool value);
bool GetLanguagesOftenOnly();
void SetUseISO639_3and5(bool value);
bool GetUseISO639_3and5();
void SetRegionsOftenOnly(bool value);
bool GetRegionsOftenOnly();

// Stored position of the dialog (from the settings) and the one to save: the open dialog's
// when it was made.
void SetBCP47FormPosition(int left, int top, int height, int width);
int GetBCP47FormLeft();
int GetBCP47FormTop();
int GetBCP47FormHeight();
int GetBCP47FormWidth();
int StoredBCP47FormLeft();
int StoredBCP47FormTop();
int StoredBCP47FormHeight();
int StoredBCP47FormWidth();

// ---- Captions --------------------------------------------------------------------------------

// "Name (tag)", or "tag Name" with CodesAtFirstPlace; the tag as written; empty when invalid.
QString LanguageTagCaption(const QString &tag);
QString LegacyLanguageCaption(const QString &code, bool tagOnly);

// ---- Combo boxes -----------------------------------------------------------------------------

// Images of the main window's 16-pixel list that the language boxes use.
constexpr int LanguageImageChosen = 5;
constexpr int LanguageImageNotChosen = 7;
constexpr int LanguageImageNotChange = 46;

int AddLanguageToCombo(ILanguageCombo &combo, const QString &tag, bool select);
void MarkSelectedLanguages(ILanguageCombo &combo, const QStringList &tags, bool markFirstWhenNone, int fromIndex);

// One IETF combo box of the main window and how it is filled.
struct TIETFComboKind
{
    const char *Name;
    QList<int> HeadTexts;  // components texts of the head items, each shown as "--- text ---"
                           // (a bare text when `BareHead`)
    bool BareHead = false;
    int HeadImage = -1;    // image of the head items
    int FavImage = -1;     // image of the favourite items
    bool SelectFirst = false;
};
// The thirteen boxes, in fill order.
const QList<TIETFComboKind> &IETFLanguageCombos();
// The kind of a named box, nullptr for another name.
const TIETFComboKind *IETFLanguageComboKind(const QString &name);
// Fills one box the way FillIETFLanguageCombos does; for boxes that their editor builds later.
void FillIETFLanguageCombo(ILanguageCombo &combo, const TIETFComboKind &kind);

// ---- The dialog ------------------------------------------------------------------------------

// Through the one owner; without one they do nothing and answer empty.
void EditLanguageTag(const QString &tag);
QString GetBCP47FormTag();
// Opens the dialog on the empty text; the language row of the confirmed tag, or nullptr.
const TLanguage *AskLanguageRecord();
// Refills lists of an existing dialog (the option setters call it).
void RefillLanguageTagDialog(unsigned lists, unsigned removeRowsOf);
// The one owner, nullptr before it is made.
TmV_BCP47 *LanguageListsOwnerObject();
