/*
 * Implements the in-memory tree of Matroska tags: sets hold tags, a tag holds one Targets and its
 * simple tags, and simple tags nest. Elements are addressed by index paths, which ResolvePath
 * turns into nodes and FindBySerial derives from a serial. In a path, item 0 of a tag is its
 * Targets, so its simple tags count from 1 while their list counts from 0; SimpleListOf supplies
 * that offset to the moving, copying and deleting methods. Bulk edits first collect the elements
 * they reach, then change them. Official names are looked up in a process-wide table with a
 * one-name cache shared by all lists.
 */
#include "MatroskaTags.h"
#include "base/Texts.h"

#include "langtags/LegacyLanguages.h"
#include "model/MatroskaTagsXml.h"

#include <QFile>
#include <QSet>

#include <nlohmann/json.hpp>

#include <functional>

// Helpers with access to the private lists.
struct TTagsAccess
{
    // These return the owning lists by reference, so an Insert, Take or Move on the result changes
    // the tree itself.
    static TOwningList<TTagsClass> &Sets(TMkTags *t) { return t->m_sets; }
    static TOwningList<TTagClass> &Tags(TTagsClass *s) { return s->m_tags; }
    // Counts from 0, unlike the item positions of the tag: item 1 of the tag is entry 0 here, and
    // the Targets is not in this list at all.
    static TOwningList<TSimpleTagClass> &Simple(TTagClass *t) { return t->m_simpleTags; }
    static TOwningList<TSimpleTagClass> &Children(TSimpleTagClass *s) { return s->m_children; }
};

namespace {

// The last name asked by IsOfficialTagNameCached and its answer.
struct TOfficialNameCache
{
    // Guards name and answer as a pair; reading one without the lock could match a name with the
    // answer of another.
    std::mutex lock;
    QString name;
    bool answer = false;
};
TOfficialNameCache &OfficialNameCache()
{
    // One cache for the whole process, created on first use and shared by every TMkTags object.
    static TOfficialNameCache cache;
    return cache;
}

const QSet<QString> &OfficialTagNames()
{
    // Filled once, on the first call, and kept for the life of the process. When the resource
    // cannot be opened or parsed the set stays empty, so every name then counts as not official,
    // and the read is not tried again.
    static const QSet<QString> names = [] {
        QSet<QString> set;
        QFile f(QStringLiteral(":/data/model/official_tag_names.json"));
        if (!f.open(QIODevice::ReadOnly))
            return set;
        // The last argument turns exceptions off: broken JSON comes back as a discarded value,
        // which the next check catches.
        const auto doc = nlohmann::ordered_json::parse(f.readAll().toStdString(), nullptr, false);
        if (doc.is_discarded() || !doc.contains("rows"))
            return set;
        // The name is the first cell of a row; a row that is no array, is empty or starts with
        // something other than a string is passed over.
        for (const auto &row : doc["rows"])
            if (row.is_array() && !row.empty() && row[0].is_string())
                set.insert(QString::fromStdString(row[0].get<std::string>()));
        return set;
    }();
    return names;
}

} // namespace

bool IsOfficialTagName(const QString &name)
{
    // An exact comparison, case included.
    return OfficialTagNames().contains(name);
}

bool IsValidTargetUID(const QString &text)
{
    // Zero is accepted in this one spelling. The next test refuses it with more digits, as in
    // "00", together with other numbers that have leading zeros, such as "007".
    if (text == QLatin1String("0"))
        return true;
    if (text.isEmpty() || (text.size() >= 2 && text.at(0) == QLatin1Char('0')))
        return false;
    // Checked by hand because the number conversion below is more lenient than this rule, for
    // instance with blanks around the digits or a plus sign.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    // The conversion is left to catch overflow: 18446744073709551615 still fits 64 bits,
    // 18446744073709551616 clears ok and is refused.
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok, 10);
    return ok && v > 0;
}

// =============================================================================================
// Elements

TTagsClass *TTagsNode::AsTags()
{
    // The downcasts in these four methods rely on Kind() alone, so each class has to hand its own
    // kind to the base constructor, as the constructors below do. A node of another kind gives
    // null, which callers use as their type test.
    return Kind() == xoTags ? static_cast<TTagsClass *>(this) : nullptr;
}
TTagClass *TTagsNode::AsTag()
{
    return Kind() == xoTag ? static_cast<TTagClass *>(this) : nullptr;
}
TTargetsClass *TTagsNode::AsTargets()
{
    return Kind() == xoTargets ? static_cast<TTargetsClass *>(this) : nullptr;
}
TSimpleTagClass *TTagsNode::AsSimpleTag()
{
    return Kind() == xoSimpleTag ? static_cast<TSimpleTagClass *>(this) : nullptr;
}

TTargetsClass::TTargetsClass()
    : TTagsNode(xoTargets)
{
}

TTargetClass *TTargetsClass::InsertTarget(int index, TUIDType kind, const QString &uid)
{
    // Takes the position as the list counts it, from 0; the new entry belongs to the list and the
    // returned pointer is only borrowed.
    auto t = std::make_unique<TTargetClass>();
    t->Kind = kind;
    t->UID = uid;
    return m_targets.Insert(index, std::move(t));
}

TSimpleTagClass::TSimpleTagClass()
    : TTagsNode(xoSimpleTag)
{
}

TSimpleTagClass *TSimpleTagClass::InsertChild(int index)
{
    return m_children.Insert(index, std::make_unique<TSimpleTagClass>());
}

// The Targets is created with the tag, which is why the code below uses GetTargets() without a
// null check.
TTagClass::TTagClass()
    : TTagsNode(xoTag)
    , m_targets(std::make_unique<TTargetsClass>())
{
}

TTagsNode *TTagClass::GetItem(int index) const
{
    // Item 0 is the Targets, all other positions go to the simple tags. Count() of a tag follows
    // the same numbering, hence the loops over simple tags that run from 1 up to Count().
    if (index == 0)
        return m_targets.get();
    return GetSimpleTag(index);
}

TSimpleTagClass *TTagClass::InsertSimpleTag(int index)
{
    // Position 0 belongs to the Targets, so nothing can be inserted there; 1 puts the new simple
    // tag in front of the others.
    if (index < 1)
        return nullptr;
    return m_simpleTags.Insert(index - 1, std::make_unique<TSimpleTagClass>());
}

TTagsClass::TTagsClass()
    : TTagsNode(xoTags)
{
}

TTagClass *TTagsClass::InsertTag(int index)
{
    return m_tags.Insert(index, std::make_unique<TTagClass>());
}

// =============================================================================================
void KeepNestedLanguages(TSimpleTagClass *simple, bool hasLegacy, const QString &legacy, bool hasIETF)
{
    // Settles the IETF tag from whichever language elements were present. With neither, it becomes
    // "und"; with the legacy one alone, it is converted, and a code that has no conversion stands
    // as it is. When an IETF element was present, TagLanguageIETF is left alone, so the caller
    // must have set it before this call.
    if (!hasIETF && !hasLegacy) {
        simple->TagLanguageIETF = QStringLiteral("und");
    } else if (!hasIETF) {
        const QString tag = TagLanguageToIETF(legacy);
        simple->TagLanguageIETF = tag.isEmpty() ? legacy : tag;
    }
    // Records which of the two elements were there and the legacy text. The last value is the tag
    // as just settled, so this line has to come after the branches above.
    simple->ReadLanguages = {true, hasLegacy, hasIETF, hasLegacy ? legacy : QString(), simple->TagLanguageIETF};
}

// Deep copies

std::unique_ptr<TSimpleTagClass> CloneSimpleTag(const TSimpleTagClass *source)
{
    // Copies the whole subtree by recursion and hands ownership to the caller. The serial is not
    // among the copied fields, so the copy does not take over the identity that FindBySerial
    // searches for.
    if (!source)
        return nullptr;
    auto copy = std::make_unique<TSimpleTagClass>();
    copy->Name = source->Name;
    copy->TagLanguageIETF = source->TagLanguageIETF;
    copy->DefaultLanguage = source->DefaultLanguage;
    copy->Value = source->Value;
    copy->IsString = source->IsString;
    copy->HasValue = source->HasValue;
    copy->ReadLanguages = source->ReadLanguages;
    for (int i = 0; i < source->Count(); ++i)
        TTagsAccess::Children(copy.get()).Insert(copy->Count(), CloneSimpleTag(source->GetChild(i)));
    return copy;
}

void CopyTargetsInto(const TTargetsClass *source, TTargetsClass *target)
{
    // Copying a Targets onto itself would first delete the UIDs it is about to copy.
    if (!source || !target || source == target)
        return;
    // The target's own UIDs are replaced, not added to, and the order of the source is kept.
    target->TargetTypeValue = source->TargetTypeValue;
    target->TargetType = source->TargetType;
    target->ClearTargets();
    for (int i = 0; i < source->Count(); ++i) {
        const TTargetClass *t = source->GetTarget(i);
        target->AppendTarget(t->Kind, t->UID);
    }
}

std::unique_ptr<TTagClass> CloneTag(const TTagClass *source)
{
    if (!source)
        return nullptr;
    // The new tag already has an empty Targets from its constructor; it is filled in place, and
    // the loop over the simple tags therefore starts at item 1.
    auto copy = std::make_unique<TTagClass>();
    CopyTargetsInto(source->GetTargets(), copy->GetTargets());
    for (int i = 1; i < source->Count(); ++i)
        TTagsAccess::Simple(copy.get()).Insert(copy->SimpleTagCount(), CloneSimpleTag(source->GetSimpleTag(i)));
    return copy;
}

std::unique_ptr<TTagsClass> CloneTagsSet(const TTagsClass *source)
{
    // Null in, null out, as with the other clone functions. A set without tags does give a copy,
    // an empty one.
    if (!source)
        return nullptr;
    auto copy = std::make_unique<TTagsClass>();
    for (int i = 0; i < source->Count(); ++i)
        TTagsAccess::Tags(copy.get()).Insert(copy->Count(), CloneTag(source->GetTag(i)));
    return copy;
}

// =============================================================================================
// The list

TMkTags::TMkTags()
    : m_serial(NewTreeSerial())
{
}

TMkTags::~TMkTags()
{
    // The cache outlives this list and is shared with others, so it is reset under its lock. Name
    // and answer are put back together; clearing just one would leave a pair that does not belong
    // together.
    TOfficialNameCache &cache = OfficialNameCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.name.clear();
    cache.answer = false;
}

TTagsClass *TMkTags::InsertTags(int index)
{
    return m_sets.Insert(index, std::make_unique<TTagsClass>());
}

void TMkTags::Clear()
{
    m_sets.Clear();
    // A reloaded list holds other tags; a buffered item of it means nothing now.
    m_life.Renew();
}

TTagsNode *TMkTags::ResolvePath(const TXMLIndex &path, TXMLObject what, bool parent) const
{
    // Walks down the path from the set. `what` stops the walk early: xoTags at the set, xoTag at
    // the tag, even when the path goes on. With `parent` and xoNone the last index is dropped,
    // which gives the containing element; a path of one index has none and gives null.
    qsizetype len = path.size();
    if (parent && what == xoNone)
        --len;
    if (len <= 0)
        return nullptr;
    // A path that ends before the wanted level gives the shallower element: {2} with xoTag returns
    // set 2. Callers therefore test the result with AsTag() and its like before using it.
    TTagsClass *set = m_sets.At(path.at(0));
    if (!set || what == xoTags || len == 1)
        return set;
    TTagClass *tag = set->GetTag(path.at(1));
    if (!tag || what == xoTag || len == 2)
        return tag;
    // From here indexes follow the item numbering of the tag. {0, 2, 3, 1} is the first set, its
    // third tag, that tag's third simple tag and the second child of it. A Targets ends the walk,
    // whatever indexes follow.
    TTagsNode *item = tag->GetItem(path.at(2));
    if (!item || item->Kind() == xoTargets)
        return item;
    TSimpleTagClass *simple = item->AsSimpleTag();
    for (qsizetype i = 3; simple && i < len; ++i)
        simple = simple->GetChild(path.at(i));
    return simple;
}

namespace {

bool FindInSimpleTags(const TSimpleTagClass *simple, quint64 serial, TXMLIndex &path,
                      TTagsNode *&found)
{
    // On entry path already names `simple`. On a hit it is left naming the found element; on a
    // miss each appended index is taken off again, so the caller gets it back unchanged.
    if (simple->Serial() == serial) {
        found = const_cast<TSimpleTagClass *>(simple);
        return true;
    }
    for (int c = 0; c < simple->Count(); ++c) {
        path.append(c);
        if (FindInSimpleTags(simple->GetChild(c), serial, path, found))
            return true;
        path.removeLast();
    }
    return false;
}

} // namespace

TTagsNode *TMkTags::FindBySerial(quint64 serial, TXMLIndex *pathOut) const
{
    // Searches depth first, a tag's Targets before its simple tags. pathOut is written only on a
    // hit, so after a null result it still holds what the caller put there.
    for (int s = 0; s < Count(); ++s) {
        TTagsClass *set = GetTags(s);
        if (set->Serial() == serial) {
            if (pathOut)
                *pathOut = {s};
            return set;
        }
        for (int t = 0; t < set->Count(); ++t) {
            TTagClass *tag = set->GetTag(t);
            if (tag->Serial() == serial) {
                if (pathOut)
                    *pathOut = {s, t};
                return tag;
            }
            if (tag->GetTargets()->Serial() == serial) {
                if (pathOut)
                    *pathOut = {s, t, 0};
                return tag->GetTargets();
            }
            for (int k = 1; k < tag->Count(); ++k) {
                TXMLIndex path{s, t, k};
                TTagsNode *found = nullptr;
                if (FindInSimpleTags(tag->GetSimpleTag(k), serial, path, found)) {
                    if (pathOut)
                        *pathOut = path;
                    return found;
                }
            }
        }
    }
    return nullptr;
}

TXMLIndex TMkTags::PathOf(const TTagsNode *node) const
{
    TXMLIndex path;
    // The pointer is compared as well as the serial: a node that is not the very object found in
    // this list gives an empty path.
    if (node && FindBySerial(node->Serial(), &path) == node)
        return path;
    return {};
}

std::unique_ptr<TMkTags> TMkTags::Clone() const
{
    // A list without sets gives null rather than an empty list, so callers must be ready for that.
    if (Count() == 0)
        return nullptr;
    auto target = std::make_unique<TMkTags>();
    CloneInto(target.get());
    return target;
}

TMkTags *TMkTags::CloneInto(TMkTags *target) const
{
    // The copies go in front of the sets the target already holds; nothing is removed from it
    // first.
    if (Count() == 0 || !target)
        return nullptr;
    // Counted first: cloning a list into itself must not copy its own copies.
    const int n = Count();
    // When the target is this list, each inserted copy pushes the originals one place on, hence
    // the doubled index. With sets A and B: i = 0 copies entry 0 and gives A' A B; i = 1 finds B
    // at entry 2 and gives A' B' A B.
    for (int i = 0; i < n; ++i)
        TTagsAccess::Sets(target).Insert(i, CloneTagsSet(GetTags(target == this ? i * 2 : i)));
    return target;
}

// =============================================================================================
// Queries

bool TMkTags::IsOfficialTagNameCached(const QString &name)
{
    // Holds a single name, which pays off when the same name is asked for repeatedly. The lock is
    // kept during the lookup too, so that name and answer are stored as one step.
    TOfficialNameCache &cache = OfficialNameCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (name == cache.name)
        return cache.answer;
    cache.answer = IsOfficialTagName(name);
    cache.name = name;
    return cache.answer;
}

void TMkTags::GetEditionTitles(QStringList &list) const
{
    // The list comes in holding edition UIDs, and an entry is overwritten in place with the title
    // found for it. An entry no tag matches keeps its UID text.
    const int n = list.size();
    int found = 0;
    for (int s = 0; s < Count(); ++s) {
        const TTagsClass *set = GetTags(s);
        for (int t = 0; t < set->Count(); ++t) {
            const TTagClass *tag = set->GetTag(t);
            // Only the first target of a tag is looked at; an edition UID that stands behind
            // another target is not considered.
            const TTargetClass *first = tag->GetTargets()->GetTarget(0);
            if (!first || first->Kind != utEdition)
                continue;
            const int p = list.indexOf(first->UID);
            if (p < 0)
                continue;
            for (int k = 1; k < tag->Count(); ++k) {
                const TSimpleTagClass *simple = tag->GetSimpleTag(k);
                if (simple->Name != QLatin1String("TITLE"))
                    continue;
                // The search ends as soon as as many titles have been written as the list has
                // entries.
                list[p] = simple->Value;
                if (++found >= n)
                    return;
            }
        }
    }
}

bool TMkTags::GetTrackTagValue(const QString &trackUID, QString &value) const
{
    // Finds the tag by its first target alone, which must be a track with exactly this UID text.
    // `value` is left untouched whenever the answer is false.
    for (int s = 0; s < Count(); ++s) {
        const TTagsClass *set = GetTags(s);
        for (int t = 0; t < set->Count(); ++t) {
            const TTagClass *tag = set->GetTag(t);
            const TTargetClass *first = tag->GetTargets()->GetTarget(0);
            if (!first || first->Kind != utTrack || first->UID != trackUID)
                continue;
            // The first matching tag decides; one with fewer than two simple tags has no value.
            const TSimpleTagClass *second = tag->GetSimpleTag(2);
            if (!second)
                return false;
            // Item 2 is the second simple tag, since item 0 is the Targets. Its name is not
            // checked.
            value = second->Value;
            return true;
        }
    }
    return false;
}

// =============================================================================================
// Statistics tags and the text dump

void TMkTags::AddStatisticsTagsFrom(const TMkTags *other)
{
    if (!other || other->Count() == 0)
        return;
    // Tracks these tags already target keep their own Tag (a tab read from the file holds the
    // statistics already): the file's Tag of such a track would be there twice.
    QSet<QString> targeted;
    // All targets of the present tags are collected here, not just the first of each, so a track
    // named anywhere in a Targets counts as covered.
    for (int s = 0; s < Count(); ++s)
        for (int t = 0; t < GetTags(s)->Count(); ++t) {
            const TTargetsClass *targets = GetTags(s)->GetTag(t)->GetTargets();
            for (int i = 0; i < targets->Count(); ++i)
                if (targets->GetTarget(i)->Kind == utTrack)
                    targeted.insert(targets->GetTarget(i)->UID);
        }
    // Only the first set of the other list is searched. The chosen tags are cloned into a set of
    // their own, and the other list is not changed.
    const TTagsClass *source = other->GetTags(0);
    auto set = std::make_unique<TTagsClass>();
    for (int t = 0; t < source->Count(); ++t) {
        const TTagClass *tag = source->GetTag(t);
        const TTargetClass *first = tag->GetTargets()->GetTarget(0);
        if (!first || first->Kind != utTrack || tag->SimpleTagCount() == 0 || targeted.contains(first->UID))
            continue;
        // Statistics tags are recognised by their last simple tag. With three simple tags Count()
        // is 4, the Targets included, and item 3 is the last one; the test for SimpleTagCount()
        // above keeps this from asking for item 0.
        if (tag->GetSimpleTag(tag->Count() - 1)->Name != QLatin1String("_STATISTICS_TAGS"))
            continue;
        TTagsAccess::Tags(set.get()).Insert(set->Count(), CloneTag(tag));
    }
    // Appended at the end, and only when something was found. SaveXmlWithStatisticsFrom relies on
    // both to take the set out again.
    if (set->Count() > 0)
        m_sets.Insert(Count(), std::move(set));
}

bool TMkTags::SaveXmlWithStatisticsFrom(const QString &fileName, const TMkTags *other)
{
    ErrorText.clear();
    // The statistics are put into the tree itself for the length of the write, so anything reading
    // the list in between sees them as well. The count from before marks where the extra set will
    // stand.
    const int n = Count();
    AddStatisticsTagsFrom(other);
    QString error;
    SaveTagsXml(this, error, fileName);
    ErrorText = error;
    // Runs after a failed save too. The added set is at index n, the old count; if none was added
    // the count is unchanged and no set of the user's is deleted.
    if (Count() > n)
        m_sets.Delete(n);
    return ErrorText.isEmpty();
}

namespace {

QString UIDKindDumpName(TUIDType kind)
{
    switch (kind) {
    case utTrack:
        return QStringLiteral("TagTrackUID=");
    case utEdition:
        return QStringLiteral("TagEditionUID=");
    case utChapter:
        return QStringLiteral("TagChapterUID=");
    case utAttachment:
        return QStringLiteral("TagAttachmentUID=");
    }
    // Reached only for a value outside the four kinds.
    return QString();
}

void DumpSimpleTag(const TSimpleTagClass *simple, const QString &prefix, QString &text)
{
    // A lone "-" stands for a simple tag without a value; one whose value is present but empty
    // shows as "String=" or "Binary=" with nothing after it, so the dump keeps the two apart.
    text += prefix + QStringLiteral("SimpleTag: Name=") + simple->Name + QStringLiteral(", ")
        + (!simple->HasValue && simple->Value.isEmpty() ? QStringLiteral("-")
           : simple->IsString     ? QStringLiteral("String=") + simple->Value
                                  : QStringLiteral("Binary=") + simple->Value)
        + QStringLiteral(", LanguageIETF=")
        + simple->TagLanguageIETF + QStringLiteral(", Default=")
        + QString::number(simple->DefaultLanguage) + QLatin1Char('\n');
    // One more plus sign for each level: a tag's own simple tags start with "++", their children
    // with "+++".
    for (int c = 0; c < simple->Count(); ++c)
        DumpSimpleTag(simple->GetChild(c), prefix + QLatin1Char('+'), text);
}

} // namespace

void TMkTags::DumpAsText(QString &text) const
{
    // The previous content of text is dropped. Apart from the simple tags, the number of plus
    // signs gives the depth as well: none for the set, one for the tag, two for its Targets, three
    // for a UID.
    text.clear();
    for (int s = 0; s < Count(); ++s) {
        const TTagsClass *set = GetTags(s);
        text += QStringLiteral("Tags\n");
        for (int t = 0; t < set->Count(); ++t) {
            const TTagClass *tag = set->GetTag(t);
            const TTargetsClass *targets = tag->GetTargets();
            text += QStringLiteral("+Tag\n");
            text += QStringLiteral("++Targets: TargetTypeValue=") + targets->TargetTypeValue
                + QStringLiteral(", TargetType=") + targets->TargetType + QLatin1Char('\n');
            for (int u = 0; u < targets->Count(); ++u) {
                const TTargetClass *target = targets->GetTarget(u);
                text += QStringLiteral("+++Target: ") + UIDKindDumpName(target->Kind) + target->UID
                    + QLatin1Char('\n');
            }
            for (int k = 1; k < tag->Count(); ++k)
                DumpSimpleTag(tag->GetSimpleTag(k), QStringLiteral("++"), text);
        }
    }
}

// =============================================================================================
// Tree operations

namespace {

using A = TTagsAccess;

// The simple tags a tag or a simple tag holds, with the path position of the first one (a tag's
// item 0 is its Targets). None for any other element.
TOwningList<TSimpleTagClass> *SimpleListOf(TTagsNode *parent, int &offset)
{
    // `offset` is written only when a list is returned. Subtract it from a path's last index to
    // get the list position, add it to go the other way.
    if (!parent)
        return nullptr;
    if (TTagClass *tag = parent->AsTag()) {
        offset = 1;
        return &A::Simple(tag);
    }
    if (TSimpleTagClass *simple = parent->AsSimpleTag()) {
        offset = 0;
        return &A::Children(simple);
    }
    return nullptr;
}

template <class T>
void StepInList(TOwningList<T> &list, int offset, int position, bool up, bool wrap)
{
    // For the simple tags of a tag, position 0 becomes -1 here and is refused, so the Targets
    // stays where it is.
    const int i = position - offset;
    const int n = list.Count();
    if (i < 0 || i >= n)
        return;
    // At either end the element stays put, or with wrap goes to the other end. Position 3 among
    // three simple tags of a tag is i = 2 with n = 3: a step down gives 0 with wrap and 2 without.
    int to = i;
    if (up)
        to = i > 0 ? i - 1 : (wrap ? n - 1 : i);
    else
        to = i < n - 1 ? i + 1 : (wrap ? 0 : i);
    list.Move(i, to);
}

// Inserts at a list position without freeing the item when the position is refused.
template <class T>
bool InsertAt(TOwningList<T> &list, int index, std::unique_ptr<T> &item)
{
    // index may equal the count, which appends. On false `item` still owns the element, so the
    // caller can put it elsewhere; on true it is empty.
    if (!item || index < 0 || index > list.Count())
        return false;
    list.Insert(index, std::move(item));
    return true;
}

// True when the element at path `inner` is the element at `outer` or lies below it.
bool PathAtOrBelow(const TXMLIndex &inner, const TXMLIndex &outer)
{
    return inner == outer || PathIsBelow(inner, outer);
}

void AddWithNested(TSimpleTagClass *simple, std::vector<TSimpleTagClass *> &out)
{
    // Parent before children, in document order. The counted range of EditSimpleTags depends on
    // this order when it cuts the result.
    out.push_back(simple);
    for (int c = 0; c < simple->Count(); ++c)
        AddWithNested(simple->GetChild(c), out);
}

void AddTagSimpleTags(TTagClass *tag, std::vector<TSimpleTagClass *> &out)
{
    // Starts at 1 to leave out the Targets.
    for (int k = 1; k < tag->Count(); ++k)
        AddWithNested(tag->GetSimpleTag(k), out);
}

void ApplySimpleValues(TSimpleTagClass *dst, const TSimpleTagClass *src, const TUseSimTagValues &use)
{
    if (use.UseName)
        dst->Name = src->Name;
    if (use.UseKind)
        dst->IsString = src->IsString;
    // An empty source value does not wipe out a present one.
    if (use.UseValue && !src->Value.isEmpty())
        dst->Value = src->Value;
    // The tag and the record of the languages read travel together, because the record describes
    // that tag.
    if (use.UseLanguage) {
        dst->TagLanguageIETF = src->TagLanguageIETF;
        dst->ReadLanguages = src->ReadLanguages;
    }
    if (use.UseDefault)
        dst->DefaultLanguage = src->DefaultLanguage;
    if (use.UseNested) {
        // Children are paired by position as far as both sides have them: with 3 here and 2 there,
        // the third stays as it is and none are added. The same choice of fields applies at every
        // depth.
        const int n = qMin(dst->Count(), src->Count());
        for (int c = 0; c < n; ++c)
            ApplySimpleValues(dst->GetChild(c), src->GetChild(c), use);
    }
}

} // namespace

void TMkTags::MoveItemUpDown(const TXMLIndex &path, bool up, bool wrap)
{
    if (path.isEmpty())
        return;
    // The length of the path tells the level: one index is a set, two a tag, and more a simple
    // tag, whose siblings are found through its parent.
    const int p = path.last();
    if (path.size() == 1) {
        StepInList(m_sets, 0, p, up, wrap);
    } else if (path.size() == 2) {
        if (TTagsClass *set = GetTags(path.at(0)))
            StepInList(A::Tags(set), 0, p, up, wrap);
    } else {
        int offset = 0;
        if (TOwningList<TSimpleTagClass> *list = SimpleListOf(ResolvePath(path, xoNone, true), offset))
            StepInList(*list, offset, p, up, wrap);
    }
}

void TMkTags::MoveItem(const TXMLIndex &from, const TXMLIndex &to)
{
    // For callers that do not need to know whether the move took place.
    MoveItemChecked(from, to);
}

bool TMkTags::MoveItemChecked(const TXMLIndex &from, const TXMLIndex &to)
{
    // Moves the element itself, so pointers to it and its serial stay valid. False means it is
    // still where it was.
    if (from.isEmpty() || to.isEmpty())
        return false;
    const int b = from.last();
    const int c = to.last();
    // Sets can only change places among themselves.
    if (from.size() == 1)
        return to.size() == 1 && m_sets.Move(b, c);

    // A Targets belongs to its tag for good, and nothing but a set can stand at the top level.
    TTagsNode *element = GetItemAtPath(from);
    if (!element || element->Kind() == xoTargets || to.size() < 2)
        return false;
    TTagsNode *oldParent = ResolvePath(from, xoNone, true);
    // The parent is checked before anything is taken out. Moving {0, 0, 1} to {0, 0, 1, 0} has {0,
    // 0, 1} as its new parent, the moved element itself, and is refused.
    const TXMLIndex toParentPath = to.mid(0, to.size() - 1);
    TTagsNode *newParent = GetItemAtPath(toParentPath);
    // Never into itself or one of its own descendants.
    if (!oldParent || !newParent || PathAtOrBelow(toParentPath, from))
        return false;

    if (TTagClass *tag = element->AsTag()) {
        TTagsClass *newSet = newParent->AsTags();
        if (!newSet)
            return false;
        if (newParent == oldParent)
            return A::Tags(newSet).Move(b, c);
        // Tested before the tag is taken out: once Take has run, a refused insertion would destroy
        // the tag with the local pointer.
        if (c < 0 || c > newSet->Count())
            return false;
        TOwningList<TTagClass> &oldList = A::Tags(oldParent->AsTags());
        std::unique_ptr<TTagClass> owned = oldList.Take(oldList.IndexOf(tag));
        return InsertAt(A::Tags(newSet), c, owned);
    }

    int oldOffset = 0;
    int newOffset = 0;
    TOwningList<TSimpleTagClass> *oldList = SimpleListOf(oldParent, oldOffset);
    TOwningList<TSimpleTagClass> *newList = SimpleListOf(newParent, newOffset);
    if (!oldList || !newList)
        return false;
    // Within one parent both positions share the same offset, and nothing has to change owner.
    if (newParent == oldParent)
        return oldList->Move(b - oldOffset, c - oldOffset);

    // Taking the element out can shift the indexes on the way to the destination. With simple tags
    // A, B, C at items 1 to 3, moving {0, 0, 1} to {0, 0, 2, 0} puts A into C, because C is item 2
    // once A is gone. A destination of three indexes has a tag as parent, whose own path does not
    // shift.
    std::unique_ptr<TSimpleTagClass> owned = oldList->Take(b - oldOffset);
    if (!owned)
        return false;
    // A deeper to path names its parent in the tree as it is after the removal.
    if (to.size() > 3)
        newList = SimpleListOf(GetItemAtPath(toParentPath), newOffset);
    if (newList && InsertAt(*newList, c - newOffset, owned))
        return true;
    // Refused: the element goes back where it was instead of being lost.
    InsertAt(*oldList, b - oldOffset, owned);
    return false;
}

void TMkTags::DuplicateItem(const TXMLIndex &path, int position)
{
    if (path.isEmpty())
        return;
    // `position` is counted like the last index of a path and is where the copy goes; one past the
    // end is brought back to the end, a negative one inserts nothing.
    if (path.size() == 1) {
        if (TTagsClass *set = GetTags(path.at(0))) {
            auto copy = CloneTagsSet(set);
            InsertAt(m_sets, qMin(position, Count()), copy);
        }
        return;
    }
    if (path.size() == 2) {
        TTagsClass *set = GetTags(path.at(0));
        TTagClass *tag = set ? set->GetTag(path.at(1)) : nullptr;
        if (tag) {
            auto copy = CloneTag(tag);
            InsertAt(A::Tags(set), qMin(position, set->Count()), copy);
        }
        return;
    }
    TTagsNode *node = GetItemAtPath(path);
    TSimpleTagClass *simple = node ? node->AsSimpleTag() : nullptr;
    int offset = 0;
    TOwningList<TSimpleTagClass> *list = SimpleListOf(ResolvePath(path, xoNone, true), offset);
    if (!simple || !list)
        return;
    // In a tag with two simple tags, position 9 becomes min(9, 1 + 2) - 1 = 2 and appends.
    // Position 0, the place of the Targets, becomes -1 and InsertAt refuses it.
    auto copy = CloneSimpleTag(simple);
    InsertAt(*list, qMin(position, offset + list->Count()) - offset, copy);
}

bool TMkTags::PasteItem(const TXMLIndex &t, TTagsClipboard &buffer)
{
    if (buffer.Path().isEmpty() || t.isEmpty())
        return false;
    // The buffered element may have moved since it was copied or cut, so its present path is asked
    // for instead of using the one stored then.
    TMkTags *source = buffer.Source();
    TXMLIndex p; // where the buffered element is now
    TTagsNode *item = source ? buffer.Item(&p) : nullptr;
    if (!item)
        return false;
    const bool cut = buffer.Cut();
    bool done = false;

    if (TTargetsClass *copied = item->AsTargets()) {
        // Targets are pasted by content into the Targets at the destination, replacing its type
        // and UIDs. The source keeps its own even after a cut, since a tag does not exist without
        // one.
        TTagsNode *dest = ResolvePath(t, xoTargets, false);
        if (dest && dest->AsTargets()) {
            CopyTargetsInto(copied, dest->AsTargets());
            done = true;
        }
    } else if (source == this && cut) {
        // A cut within one list moves the element instead of cloning and deleting it, so its
        // serial survives. A tag uses just the first two indexes of the destination, which lets it
        // be pasted with a simple tag selected: {1, 2, 4} means tag position 2 in set 1.
        if (p.size() == 1)
            done = m_sets.Move(p.at(0), t.at(0));
        else if (TTagClass *tag = item->AsTag(); tag && t.size() >= 2)
            done = MoveItemChecked(p, t.mid(0, 2));
        else if (item->AsSimpleTag())
            done = MoveItemChecked(p, t);
    } else {
        // A copy, or a cut from another list: the destination gets a clone, and an element too
        // deep for the given path is refused.
        if (TTagsClass *set = item->AsTags()) {
            auto copy = CloneTagsSet(set);
            done = InsertAt(m_sets, t.at(0), copy);
        } else if (TTagClass *tag = item->AsTag()) {
            TTagsClass *destSet = t.size() >= 2 ? GetTags(t.at(0)) : nullptr;
            auto copy = CloneTag(tag);
            done = destSet && InsertAt(A::Tags(destSet), t.at(1), copy);
        } else if (TSimpleTagClass *simple = item->AsSimpleTag(); simple && t.size() >= 3) {
            const TXMLIndex parentPath = t.mid(0, t.size() - 1);
            int offset = 0;
            TOwningList<TSimpleTagClass> *list = SimpleListOf(GetItemAtPath(parentPath), offset);
            // A copy into the copied element's own subtree is refused.
            const bool intoItself = source == this && PathAtOrBelow(parentPath, p);
            if (list && !intoItself) {
                auto copy = CloneSimpleTag(simple);
                done = InsertAt(*list, t.last() - offset, copy);
            }
        }
        // The original goes only after its copy is in place, so a refused paste loses nothing. Its
        // path p still holds, because the insertion was made in the other list.
        if (done && cut && source != this)
            source->DeleteItem(p);
    }
    // A cut can be pasted once; after a copy the buffer stays filled for further pastes.
    if (done && cut)
        buffer.Clear();
    return done;
}

bool TMkTags::DeleteItem(const TXMLIndex &path)
{
    // Deletes with everything below it. For a tag's item 0 the offset turns the index into -1,
    // which is no position among the simple tags.
    if (path.isEmpty())
        return false;
    if (path.size() == 1)
        return m_sets.Delete(path.at(0));
    if (path.size() == 2) {
        TTagsClass *set = GetTags(path.at(0));
        return set && set->DeleteTag(path.at(1));
    }
    int offset = 0;
    TOwningList<TSimpleTagClass> *list = SimpleListOf(ResolvePath(path, xoNone, true), offset);
    return list && list->Delete(path.last() - offset);
}

void TMkTags::MergeTags(int setIndex, int count)
{
    if (setIndex >= Count())
        return;
    // A negative setIndex means every set. In an empty list that gives first 0 and last -1, and
    // the loop does not run.
    const int first = setIndex < 0 ? 0 : setIndex;
    const int last = setIndex < 0 ? Count() - 1 : setIndex;
    for (int s = first; s <= last; ++s) {
        TTagsClass *set = GetTags(s);
        TOwningList<TTagClass> &tags = A::Tags(set);
        int merged = 0;
        // `count` limits the merges in each set, not the tags that remain; zero or less merges
        // all. With four tags and count 2 the first tag takes in the second and third, and two
        // tags are left.
        while (tags.Count() >= 2 && (count <= 0 || merged < count)) {
            TOwningList<TSimpleTagClass> &into = A::Simple(tags.At(0));
            TOwningList<TSimpleTagClass> &from = A::Simple(tags.At(1));
            // Taking from the front and adding at the end keeps the order. The simple tags change
            // owner without being copied.
            while (from.Count() > 0)
                into.Insert(into.Count(), from.Take(0));
            // The emptied tag goes together with its Targets; the Targets of the first tag stands
            // for all that were merged. The next one to merge then moves up to index 1.
            tags.Delete(1);
            ++merged;
        }
    }
}

void TMkTags::AddTagsFrom(const TMkTags *other, bool merge)
{
    if (!other)
        return;
    // Counts are taken first: the other list may be this one.
    if (merge && Count() >= 1 && other->Count() == 1) {
        // Merging applies only when the other list has exactly one set and there is a set here to
        // take its tags; they go to the end of the first one. In all other cases the sets are
        // appended whole, even with merge set.
        TTagsClass *source = other->GetTags(0);
        TOwningList<TTagClass> &dest = A::Tags(GetTags(0));
        const int n = source->Count();
        for (int t = 0; t < n; ++t)
            dest.Insert(dest.Count(), CloneTag(source->GetTag(t)));
        return;
    }
    const int n = other->Count();
    for (int s = 0; s < n; ++s)
        m_sets.Insert(Count(), CloneTagsSet(other->GetTags(s)));
}

void TMkTags::ApplyValuesFrom(const TMkTags *other, const TUseTagValues &use)
{
    const TUseSimTagValues &sim = use.SimTagValues;
    const TUseTargetsValues &tgt = use.TargetsValues;
    if (!other || (!sim.UseSimpleTags && !tgt.UseTargets))
        return;
    // Sets, tags and simple tags are matched by position, not by name or target. What has no
    // counterpart on the other side is left alone.
    const int sets = qMin(Count(), other->Count());
    for (int s = 0; s < sets; ++s) {
        TTagsClass *dstSet = GetTags(s);
        const TTagsClass *srcSet = other->GetTags(s);
        const int tags = qMin(dstSet->Count(), srcSet->Count());
        for (int t = 0; t < tags; ++t) {
            TTagClass *dst = dstSet->GetTag(t);
            const TTagClass *src = srcSet->GetTag(t);
            if (tgt.UseTargets) {
                TTargetsClass *dt = dst->GetTargets();
                const TTargetsClass *st = src->GetTargets();
                if (tgt.UseTargetTypeValue)
                    dt->TargetTypeValue = st->TargetTypeValue;
                if (tgt.UseTargetType)
                    dt->TargetType = st->TargetType;
                // A source without UIDs leaves the present ones standing. The comparison of the
                // two pointers covers a list applied to itself, where clearing first would empty
                // the source as well.
                if (tgt.UseUIDs && st->Count() > 0 && dt != st) {
                    dt->ClearTargets();
                    for (int u = 0; u < st->Count(); ++u)
                        dt->AppendTarget(st->GetTarget(u)->Kind, st->GetTarget(u)->UID);
                }
            }
            if (sim.UseSimpleTags) {
                const int n = qMin(dst->Count(), src->Count());
                for (int k = 1; k < n; ++k)
                    ApplySimpleValues(dst->GetSimpleTag(k), src->GetSimpleTag(k), sim);
            }
        }
    }
}

bool TMkTags::EditSimpleTags(const TXMLIndex &path, TSimpleTagValueType kind, const QString &text,
                             bool flag, TActionRange range, int count)
{
    ErrorText.clear();
    // Elements are gathered before the first change, so a bad path returns false with nothing
    // edited.
    std::vector<TSimpleTagClass *> reached;
    TTagsNode *node = GetItemAtPath(path);
    TSimpleTagClass *addressed = node ? node->AsSimpleTag() : nullptr;
    switch (range) {
    case arNone:
        if (!addressed) {
            ErrorText = OwnText(QStringLiteral("No simple tag at %1")).arg(NodePathToText(path));
            return false;
        }
        reached.push_back(addressed);
        break;
    case arAll:
        for (int s = 0; s < Count(); ++s)
            for (int t = 0; t < GetTags(s)->Count(); ++t)
                AddTagSimpleTags(GetTags(s)->GetTag(t), reached);
        break;
    case arSelected:
    case arCounted: {
        int offset = 0;
        TOwningList<TSimpleTagClass> *list = SimpleListOf(ResolvePath(path, xoNone, true), offset);
        if (!addressed || !list) {
            ErrorText = OwnText(QStringLiteral("No simple tag at %1")).arg(NodePathToText(path));
            return false;
        }
        // From the addressed simple tag to the end of its siblings, nested ones included; siblings
        // before it are not touched.
        for (int i = list->IndexOf(addressed); i < list->Count(); ++i)
            AddWithNested(list->At(i), reached);
        // Nested simple tags use up the count too. If A has a child a and is followed by B, a
        // count of 2 reaches A and a but not B. A negative count is treated as zero and reaches
        // none.
        if (range == arCounted && reached.size() > size_t(qMax(count, 0)))
            reached.resize(size_t(qMax(count, 0)));
        break;
    }
    case arTags: {
        // The path may name anything inside the set, since xoTags stops the walk there; the arTag
        // case does the same one level down.
        TTagsNode *setNode = ResolvePath(path, xoTags, false);
        TTagsClass *set = setNode ? setNode->AsTags() : nullptr;
        if (!set) {
            ErrorText = OwnText(QStringLiteral("No tags at %1")).arg(NodePathToText(path));
            return false;
        }
        for (int t = 0; t < set->Count(); ++t)
            AddTagSimpleTags(set->GetTag(t), reached);
        break;
    }
    case arTag: {
        TTagsNode *tagNode = ResolvePath(path, xoTag, false);
        TTagClass *tag = tagNode ? tagNode->AsTag() : nullptr;
        if (!tag) {
            ErrorText = OwnText(QStringLiteral("No tag at %1")).arg(NodePathToText(path));
            return false;
        }
        AddTagSimpleTags(tag, reached);
        break;
    }
    // These ranges have no meaning for tags: nothing is reached, and the call still returns true
    // without an error.
    case arEdition:
    case arEditionFromChapter:
        break;
    }
    for (TSimpleTagClass *simple : reached) {
        switch (kind) {
        case stvName:
            // A new name brings its value kind along: flag says whether the value is a string.
            simple->Name = text;
            simple->IsString = flag;
            break;
        case stvStrBin:
            // Here flag is a filter: the text goes only to simple tags already of that kind, so a
            // string is not written into a binary one when a range mixes both.
            if (simple->IsString == flag)
                simple->Value = text;
            break;
        case stvStr_or_Bin:
            // An official name keeps the kind it has; only other names can be switched between
            // string and binary.
            if (!IsOfficialTagNameCached(simple->Name))
                simple->IsString = flag;
            break;
        case stvLngDef:
            simple->DefaultLanguage = flag;
            break;
        case stvLng:
            simple->SetLanguage(text);
            break;
        }
    }
    return true;
}

bool TMkTags::EditTargets(const TXMLIndex &path, TTargetsValueType kind, const QString &typeValue,
                          const QString &type, int position, TUIDType uidKind, const QString &uid,
                          TActionRange range, int count)
{
    ErrorText.clear();
    std::vector<TTargetsClass *> reached;
    switch (range) {
    case arNone: {
        // The path itself has to lead to item 0 of a tag, as xoTargets does not shorten it; a path
        // to the tag or to one of its simple tags gives the error.
        TTagsNode *node = ResolvePath(path, xoTargets, false);
        TTargetsClass *targets = node ? node->AsTargets() : nullptr;
        if (!targets) {
            ErrorText = OwnText(QStringLiteral("No targets at %1")).arg(NodePathToText(path));
            return false;
        }
        reached.push_back(targets);
        break;
    }
    case arAll:
        for (int s = 0; s < Count(); ++s)
            for (int t = 0; t < GetTags(s)->Count(); ++t)
                reached.push_back(GetTags(s)->GetTag(t)->GetTargets());
        break;
    case arSelected:
    case arCounted:
    case arTags: {
        TTagsClass *set = path.isEmpty() ? nullptr : GetTags(path.at(0));
        // arTags starts at the first tag whatever the path says, the other two at the tag in the
        // path. A path without a tag index gives -1, which finds no tag and ends in the error, as
        // does arTags on a set without tags.
        const int from = range == arTags ? 0 : (path.size() >= 2 ? path.at(1) : -1);
        if (!set || !set->GetTag(from)) {
            ErrorText = OwnText(QStringLiteral("No tag at %1")).arg(NodePathToText(path));
            return false;
        }
        for (int t = from; t < set->Count(); ++t) {
            // Each tag has one Targets, so here the count is simply a number of tags.
            if (range == arCounted && int(reached.size()) >= count)
                break;
            reached.push_back(set->GetTag(t)->GetTargets());
        }
        break;
    }
    case arEdition:
    case arEditionFromChapter:
    case arTag:
        break;
    }
    for (TTargetsClass *targets : reached) {
        switch (kind) {
        case tvTargetTypeValue:
            targets->TargetTypeValue = typeValue;
            targets->TargetType = type;
            break;
        case tvTargetType:
            // The type name is changed only where the type value matches, so that in a range a
            // name is not put beside a value of another level.
            if (targets->TargetTypeValue == typeValue)
                targets->TargetType = type;
            break;
        case tvTargetUIDadd:
            // The position is the same for all Targets, so a negative one fails at the first,
            // before any UID has been added.
            if (position < 0) {
                ErrorText = OwnText(QStringLiteral("Invalid UID position %1")).arg(position);
                return false;
            }
            // Limited for each Targets separately: position 5 appends where there are two UIDs and
            // inserts in the middle where there are eight.
            targets->InsertTarget(position == 0 ? 0 : qMin(position, targets->Count()), uidKind, uid);
            break;
        case tvTargetUIDedit:
            // A Targets with fewer UIDs than the position asks for is skipped without an error,
            // since the number may differ from tag to tag in a range.
            if (TTargetClass *target = targets->GetTarget(position)) {
                target->Kind = uidKind;
                target->UID = uid;
            }
            break;
        case tvTargetUIDdel:
            targets->DeleteTarget(position);
            break;
        case tvTargetUIDclear:
            targets->ClearTargets();
            break;
        }
    }
    return true;
}
