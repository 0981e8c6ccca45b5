/*
 * Keeps one list of texts per category in memory and writes it back to a JSON document. A table
 * read from a resource turns category numbers into object paths, and creating, loading and saving
 * go by those same paths. LoadFavorites fills the document and the lists together; the edit
 * methods change the list of the current category and set m_modified; SaveFavoritesCategory puts
 * that one list into the document and over the file. A save with changes therefore needs a
 * successful load before it and a current category in range.
 */
#include "Favorites.h"
#include "base/Texts.h"

#include "langtags/LegacyLanguages.h"

#include <QFile>

namespace {

const char *const kHeaderMember = "Morvane Text Favorites";
constexpr int kFavoritesVersion = 0;

// Paths indexed by category number, built at the first call and kept for the rest of the run. A
// number without a row has an empty path, so an unreadable resource gives empty paths and no
// error.
const std::vector<std::vector<std::string>> &categoryPaths()
{
    static const std::vector<std::vector<std::string>> paths = [] {
        // One slot more than the highest number, so that a category number is its own index.
        std::vector<std::vector<std::string>> p(std::size_t(fttMenuEdition) + 1);
        QFile f(QStringLiteral(":/data/settings/favorite_categories.json"));
        if (!f.open(QIODevice::ReadOnly))
            return p;
        const QByteArray data = f.readAll();
        // With exceptions turned off, bad JSON gives a discarded value, which is no object and
        // ends at the next check.
        const auto doc = StoreJson::parse(data.constBegin(), data.constEnd(), nullptr, false);
        if (!doc.is_object() || !doc.contains("rows"))
            return p;
        for (const auto &row : doc["rows"]) {
            const int number = std::stoi(row.at(1).get<std::string>());
            if (number >= 0 && std::size_t(number) < p.size())
                p[std::size_t(number)] = row.at(2).get<std::vector<std::string>>();
        }
        return p;
    }();
    return paths;
}

// The object at a path below the root, or null when a step is missing or no object.
StoreJson *findPath(StoreJson &root, const std::vector<std::string> &path)
{
    // An empty path gives the root itself when that is an object.
    StoreJson *node = &root;
    for (const std::string &name : path) {
        if (!node->is_object())
            return nullptr;
        const auto it = node->find(name);
        if (it == node->end())
            return nullptr;
        node = &*it;
    }
    return node->is_object() ? node : nullptr;
}

// A value that is no string is shown as its JSON text, the number 12 as "12". The replace handler
// puts a substitute character for invalid UTF-8 where dump would otherwise throw.
QString memberText(const StoreJson &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump(-1, ' ', false, StoreJson::error_handler_t::replace));
}

} // namespace

std::vector<std::string> TFavorites::CategoryPath(TFavoriteTextType type)
{
    const auto &paths = categoryPaths();
    const int i = int(type);
    return i >= 0 && std::size_t(i) < paths.size() ? paths[std::size_t(i)] : std::vector<std::string>();
}

TFavorites::TFavorites(const QString &fileName)
    : m_fileName(fileName)
{
    if (StorePathMissing(fileName))
        CreateDefaultFavoritesFile();
}

bool TFavorites::CreateDefaultFavoritesFile()
{
    StoreJson document = StoreJson::object();
    document[kHeaderMember] = StoreJson{{"version", kFavoritesVersion}};
    // Categories in number order give the document order, the nested ones inside their group.
    for (int t = fttTagName; t <= fttMenuEdition; ++t) {
        StoreJson *node = &document;
        // Indexing a null node by name makes it an object and adds the member, so missing groups
        // arise on the way and existing ones are reused.
        for (const std::string &name : CategoryPath(TFavoriteTextType(t)))
            node = &(*node)[name];
        // A category that is already a group for nested ones keeps its content. A new one must
        // become an object, since findPath takes a null for a missing category.
        if (node->is_null())
            *node = StoreJson::object();
    }
    StoreJson written;
    // The null base stands for no earlier document. m_document is not set here, so LoadFavorites
    // must still follow.
    return SaveStoreChanges(m_fileName, StoreJson(), document, written, m_error);
}

namespace {
QStringList categoryList(StoreJson &document, TFavoriteTextType type)
{
    QStringList list;
    if (const StoreJson *category = findPath(document, TFavorites::CategoryPath(type)))
        for (const auto &value : *category)
            list.append(memberText(value));
    return list;
}
} // namespace

bool TFavorites::LoadFavorites()
{
    m_favLangList.clear();
    m_error.clear();
    StoreJson document;
    if (!ReadStoreFile(m_fileName, document, m_error))
        return false;
    if (!document.is_object()) {
        m_error = OwnText(QStringLiteral("\"%1\" holds no favourites.")).arg(m_fileName);
        return false;
    }
    // Collected aside and moved in together with the document, so that the lists and the base of
    // the next save belong to the same reading.
    std::array<QStringList, fttMenuEdition> lists;
    // Only the order of the members counts, not their names.
    for (int t = fttTagName; t <= fttMenuEdition; ++t)
        lists[std::size_t(t - 1)] = categoryList(document, TFavoriteTextType(t));
    m_document = std::move(document);
    m_lists = std::move(lists);
    return true;
}


bool TFavorites::SaveFavoritesCategory()
{
    if (!m_modified)
        return true;
    m_error.clear();
    if (!m_document) {
        m_error = OwnText(QStringLiteral("\"%1\" was not read, so the favourites cannot be saved.")).arg(m_fileName);
        return false;
    }
    const QStringList *list = currentList();
    // The change goes into a copy: m_document must stay as read, both as the base for the
    // comparison and for another try after a failed save.
    StoreJson mine = *m_document;
    StoreJson *category = list ? findPath(mine, CategoryPath(m_current)) : nullptr;
    if (!category) {
        m_error = OwnText(QStringLiteral("\"%1\" has no place for this favourites category.")).arg(m_fileName);
        return false;
    }
    *category = StoreJson::object();
    // The category was emptied first, so deleted texts vanish and the names run without gaps:
    // after deleting the second of three texts, the members are "0" and "1".
    for (int i = 0; i < list->size(); ++i)
        (*category)[std::to_string(i)] = list->at(i).toStdString();
    // Only this category, over the file as it is now: another program's change of another
    // category meanwhile stays, and this run's lists show it from now on.
    StoreJson merged;
    if (!SaveStoreChanges(m_fileName, *m_document, mine, merged, m_error))
        return false;
    // A list is replaced where the merged file differs from the old base. The current one is left
    // out, as it holds what was just saved.
    for (int t = fttTagName; t <= fttMenuEdition; ++t) {
        const QStringList now = categoryList(merged, TFavoriteTextType(t));
        if (t != m_current && now != categoryList(*m_document, TFavoriteTextType(t)))
            m_lists[std::size_t(t - 1)] = now;
    }
    m_document = std::move(merged);
    m_modified = false;
    return true;
}

QStringList *TFavorites::currentList()
{
    if (m_current < fttTagName || m_current > fttMenuEdition)
        return nullptr;
    // Slots start at 0 and categories at 1, so category 1 has slot 0; fttNone has no list.
    return &m_lists[std::size_t(m_current - 1)];
}

QStringList TFavorites::FavoriteList(TFavoriteTextType type) const
{
    if (type < fttTagName || type > fttMenuEdition)
        return {};
    return m_lists[std::size_t(type - 1)];
}

void TFavorites::AddFavorite(const QString &text)
{
    // Without a current category the text is dropped and nothing is marked as modified.
    if (QStringList *list = currentList()) {
        list->append(text);
        m_modified = true;
    }
}

bool TFavorites::EditFavorite(const QString &text, int index)
{
    QStringList *list = currentList();
    if (!list || index < 0 || index >= list->size())
        return false;
    (*list)[index] = text;
    m_modified = true;
    return true;
}

bool TFavorites::DeleteFavorite(int index)
{
    QStringList *list = currentList();
    if (!list || index < 0 || index >= list->size())
        return false;
    list->removeAt(index);
    m_modified = true;
    return true;
}

void TFavorites::MoveFavorite(int from, int to)
{
    QStringList *list = currentList();
    if (!list || from < 0 || to < 0 || from >= list->size() || to >= list->size())
        return;
    list->move(from, to);
    m_modified = true;
}

void TFavorites::SplitFavoriteText(const QString &text)
{
    // Cleared first, so that a text without "||" does not keep the language tags of the one
    // before.
    m_favLangList.clear();
    const qsizetype bar = text.indexOf(QLatin1String("||"));
    if (bar < 0) {
        m_favText = text;
        return;
    }
    // The first "||" divides: in "Gen||en,de" it lies at 3, the text is "Gen" and the tags are
    // read from position 5, "en,de".
    m_favText = text.left(bar);
    SetIETFListFromCommaText(text.mid(bar + 2, MaxLanguageText), m_favLangList);
}
