#pragma once
// The language lists as the rest of the program sees them: the owner made at start-up and freed
// with the base object, an IETF language combo box seen without its widget, and the
// language-tag dialog seen without its widgets. The owner's operations do nothing until the
// feature is installed, so the window runs without it.
#include <QString>
#include <QStringList>

// An image combo box of IETF tags: every item has a caption, an image number (-1: none) and a
// hidden text, the tag. The widget side is LanguageComboAdapter (langtags/ui/LanguageCombos.h).
class ILanguageCombo
{
public:
    virtual ~ILanguageCombo() = default;
    virtual int Count() const = 0;
    virtual QString ItemCaption(int index) const = 0;
    virtual QString ItemTag(int index) const = 0;
    virtual int ItemImage(int index) const = 0;
    // Whether the box shows images (it has an image list).
    virtual bool HasImages() const = 0;
    // Appends an item and returns its index.
    virtual int AddItem(const QString &caption, int image, const QString &tag) = 0;
    virtual void SetItemImage(int index, int image) = 0;
    virtual void SetItemTag(int index, const QString &tag) = 0;
    virtual void Clear() = 0;
    // -1 selects nothing. A programmatic choice: no change event reaches the owner.
    virtual void Select(int index) = 0;
    virtual int Selected() const = 0;
    // Removes an item; the selection is left to the caller.
    virtual void RemoveItem(int index) {}
};

// Lists of the language-tag dialog, for refilling after an option changed.
enum TLanguageTagDialogList : unsigned {
    dlLanguage = 1u << 0,
    dlExtLang = 1u << 1,
    dlScript = 1u << 2,
    dlRegion = 1u << 3,
    dlVariants = 1u << 4,
    dlExtensions = 1u << 5,
    dlGrandfathered = 1u << 6,
    dlAll = 0x7f,
};

// The dialog as the owner sees it; made on first use and kept until the owner ends.
class ILanguageTagDialog
{
public:
    virtual ~ILanguageTagDialog() = default;
    // Shows the dialog modally on the tag; returns when it is closed.
    virtual void Edit(const QString &tag) = 0;
    // The tag confirmed with OK in the last use; empty after Cancel.
    virtual QString ConfirmedTag() const = 0;
    // `lists` is a set of TLanguageTagDialogList; `removeRowsOf` the parts whose added rows go.
    virtual void RefillLists(unsigned lists, unsigned removeRowsOf) = 0;
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual int Height() const = 0;
    virtual int Width() const = 0;
};

// The owner of the language lists (one, made at start-up).
class ImV_BCP47
{
public:
    virtual ~ImV_BCP47() = default;
    // Refills the main window's IETF combo boxes from the IETF favourites.
    virtual void FillIETFLanguageCombos() {}
    // Shows the language-tag dialog on the tag; the confirmed tag, empty after Cancel.
    virtual QString EditLanguageTag(const QString &tag) { return {}; }
};
