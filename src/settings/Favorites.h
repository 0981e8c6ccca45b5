#pragma once
// The text-favourites store: the document "Favorites.mvf" with one list of texts per category.
// The lists are the working copy; the document is only the container the current category is
// written into when the favourites panel closes.
#include "JsonStore.h"
#include "settings/SettingsInterface.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

class TFavorites : public IFavorites
{
public:
    // Writes the empty document when nothing is at the path; does not read it.
    explicit TFavorites(const QString &fileName);

    // Writes the document with every category empty; true when written.
    bool CreateDefaultFavoritesFile();
    // Reads the file into the document and the lists; on failure the lists stay as they were.
    bool LoadFavorites() override;
    // When something changed: the current category goes into the document as "0", "1", …,
    // and that change alone over the file as it is now (SaveStoreChanges); another program's
    // change of another category meanwhile stays, and its list shows it from then on.
    bool SaveFavoritesCategory() override;

    QString FavoritesError() const override { return m_error; }
    TFavoriteTextType CurrentFavoriteType() const override { return m_current; }
    void SetCurrentFavoriteType(TFavoriteTextType type) override { m_current = type; }
    QStringList FavoriteList(TFavoriteTextType type) const override;
    void AddFavorite(const QString &text) override;
    bool EditFavorite(const QString &text, int index) override;
    bool DeleteFavorite(int index) override;
    // Nothing happens unless both positions lie in the list.
    void MoveFavorite(int from, int to) override;
    void SplitFavoriteText(const QString &text) override;
    QString FavText() const override { return m_favText; }
    QStringList FavLangList() const override { return m_favLangList; }
    bool FavAppend() const override { return m_favAppend; }
    void SetFavAppend(bool append) override { m_favAppend = append; }

    const QString &FavoritesFileName() const { return m_fileName; }
    bool FavoritesModified() const { return m_modified; }
    // Null until LoadFavorites succeeded.
    const StoreJson *FavoritesDocument() const { return m_document ? &*m_document : nullptr; }

    // Object names from the root to a category's list; empty for fttNone.
    static std::vector<std::string> CategoryPath(TFavoriteTextType type);
    // Text after "||" read for language tags at most.
    static constexpr int MaxLanguageText = 1000;

private:
    QStringList *currentList();

    QString m_fileName;
    std::optional<StoreJson> m_document;
    std::array<QStringList, fttMenuEdition> m_lists; // fttTagName … fttMenuEdition
    TFavoriteTextType m_current = fttNone;
    bool m_modified = false;
    QString m_error;
    QString m_favText;
    QStringList m_favLangList;
    bool m_favAppend = false;
};
