#include "StoreFiles.h"

#include "base/Texts.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <set>
#include <sys/stat.h>
#include <vector>

using Json = nlohmann::ordered_json;

bool StoreJsonNestingWithin(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MaxStoreJsonNesting)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

TLangText StoreJsonTooDeepText()
{
    return TLangText::Own(QStringLiteral("The text nests its arrays and objects deeper than %1 levels.")).Arg(MaxStoreJsonNesting);
}

bool StorePathMissing(const QString &path)
{
    // A link to a missing file is missing too: the new file goes where it points.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
}

bool ReadStoreFileBytes(const QString &path, TStoreFileBytes &file, TLangText &error)
{
    file = TStoreFileBytes();
    error = TLangText();
    if (StorePathMissing(path))
        return true;
    // Only a regular file, and at most what such a file can be: a pipe would block the start and a
    // link to a device would be read until the memory runs out.
    QFile f;
    if (!OpenRegularFile(f, path, error))
        return false;
    const TLangText tooLarge = TLangText::Own(QStringLiteral("\"%1\" is too large for a settings file.")).Arg(path);
    if (f.size() > MaxStoreFileBytes) {
        error = tooLarge;
        return false;
    }
    file.Identity = FileIdentityOf(int(f.handle()));
    file.Bytes = f.read(MaxStoreFileBytes + 1);
    if (file.Bytes.size() > MaxStoreFileBytes) {
        error = tooLarge;
        return false;
    }
    if (f.error() != QFileDevice::NoError) {
        error = TLangText::Own(QStringLiteral("Cannot read \"%1\": %2")).Arg(path).Arg(SystemErrorText(f.errorString()));
        return false;
    }
    file.Exists = true;
    return true;
}

bool ReadStoreFileBytes(const QString &path, TStoreFileBytes &file, QString &errorText)
{
    TLangText error;
    const bool read = ReadStoreFileBytes(path, file, error);
    errorText = error.Text();
    return read;
}

bool SaveMergedStoreFile(const QString &path, const TStoreMerge &merge, QString &errorText)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        TStoreFileBytes now;
        QByteArray bytes;
        if (!ReadStoreFileBytes(path, now, errorText) || !merge(now, bytes, errorText))
            return false;
        if (now.Exists && bytes == now.Bytes)
            return true;
        TTextFileWriter writer(path);
        writer.CommitOnlyOver(now.Exists ? now.Identity : std::nullopt);
        if (writer.Open() && writer.Write(bytes.constData(), bytes.size()) && writer.Commit())
            return true;
        errorText = writer.ErrorText();
        if (!writer.Changed())
            return false;
    }
    errorText = OwnText(QStringLiteral("\"%1\" was changed by another program meanwhile; it was not written.")).arg(path);
    return false;
}

namespace {

template <class Key>
bool holds(const std::vector<Key> &keys, const Key &key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The members of a merged object or list in their order. Members: those both hold, those one
// side added, and those the other removed that this run changed; not those this run removed.
// Order: theirs, with this run's additions after the member before them in mine; where this run
// moved members (the members both hold stand otherwise), mine's, with the other's additions
// after the member before them in theirs.
template <class Key>
std::vector<Key> mergeOrder(const std::vector<Key> &base, const std::vector<Key> &mine, const std::vector<Key> &theirs,
                            const std::function<bool(const Key &)> &changedHere)
{
    auto kept = [&](const Key &k) {
        const bool b = holds(base, k), m = holds(mine, k), t = holds(theirs, k);
        if (m)
            return t || !b || changedHere(k);
        return t && !b;
    };
    std::vector<Key> baseShared, mineShared;
    for (const Key &k : base)
        if (holds(mine, k))
            baseShared.push_back(k);
    for (const Key &k : mine)
        if (holds(base, k))
            mineShared.push_back(k);
    const bool moved = baseShared != mineShared;
    const std::vector<Key> &first = moved ? mine : theirs;
    const std::vector<Key> &second = moved ? theirs : mine;
    std::vector<Key> order;
    for (const Key &k : first)
        if (kept(k) && !holds(order, k))
            order.push_back(k);
    std::ptrdiff_t after = -1; // the position of the last member of second met in order
    for (const Key &k : second) {
        const auto at = std::find(order.begin(), order.end(), k);
        if (at != order.end()) {
            after = at - order.begin();
        } else if (kept(k)) {
            order.insert(order.begin() + (after + 1), k);
            ++after;
        }
    }
    return order;
}

std::vector<std::string> memberNames(const Json &object)
{
    std::vector<std::string> names;
    for (auto it = object.begin(); it != object.end(); ++it)
        names.push_back(it.key());
    return names;
}

// An object merged member by member: not one of plain values only, and no name twice.
bool byMembers(const Json &value)
{
    if (!value.is_object())
        return false;
    bool plainOnly = !value.empty();
    std::set<std::string> names;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!names.insert(it.key()).second)
            return false;
        if (it->is_structured())
            plainOnly = false;
    }
    return !plainOnly;
}

} // namespace

Json MergeJsonChanges(const Json &base, const Json &mine, const Json &theirs)
{
    if (mine == base)
        return theirs;
    if (theirs == base || theirs == mine || !byMembers(base) || !byMembers(mine) || !byMembers(theirs))
        return mine;
    const std::vector<std::string> order =
        mergeOrder<std::string>(memberNames(base), memberNames(mine), memberNames(theirs), [&](const std::string &k) {
            return !base.contains(k) || mine.at(k) != base.at(k);
        });
    Json merged = Json::object();
    for (const std::string &k : order) {
        if (!mine.contains(k))
            merged[k] = theirs.at(k);
        else if (theirs.contains(k) && base.contains(k))
            merged[k] = MergeJsonChanges(base.at(k), mine.at(k), theirs.at(k));
        else
            merged[k] = mine.at(k);
    }
    return merged;
}

QStringList MergeListChanges(const QStringList &base, const QStringList &mine, const QStringList &theirs)
{
    if (mine == base)
        return theirs;
    auto vec = [](const QStringList &l) { return std::vector<QString>(l.begin(), l.end()); };
    const std::vector<QString> order =
        mergeOrder<QString>(vec(base), vec(mine), vec(theirs), [](const QString &) { return false; });
    return QStringList(order.begin(), order.end());
}

bool SaveJsonStoreChanges(const QString &path, const TJsonStoreForm &form, const Json &base, const Json &mine,
                          Json &merged, QString &errorText, bool *unreadable)
{
    if (unreadable)
        *unreadable = false;
    return SaveMergedStoreFile(
        path,
        [&](const TStoreFileBytes &now, QByteArray &bytes, QString &error) {
            Json theirs;
            if (!now.Exists) {
                merged = mine;
            } else if (form.Parse(now.Bytes, theirs, error)) {
                merged = MergeJsonChanges(base, mine, theirs);
            } else {
                if (unreadable)
                    *unreadable = true;
                return false;
            }
            bytes = form.Format(merged);
            return true;
        },
        errorText);
}
