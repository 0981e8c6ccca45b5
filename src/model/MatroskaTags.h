#pragma once
// The in-memory Matroska tags tree: a TMkTags holds tags sets (one per Tags element), a set holds
// tags, a tag holds its Targets (always item 0) and its simple tags (items 1..n), and a simple
// tag may hold nested simple tags. Also the tree operations of the tags editor and the unit
// state shared with it (copy buffer, edit ranges and counts); the XML form is MatroskaTagsXml.h.
//
// Ownership: every list owns its elements. Pointers handed out by accessors and inserters are
// borrowed; they stay valid until the element is removed from its list or the tree is freed.
// Trees and elements cannot be copied; Clone / Clone* make deep copies.
//
// Paths (TXMLIndex, zero-based):
//   [set]                 a TTagsClass
//   [set, tag]            a TTagClass
//   [set, tag, 0]         the tag's TTargetsClass
//   [set, tag, k]  k >= 1 the tag's k-th simple tag
//   [set, tag, k, c, ...] nested simple tags
#include "model/OwningList.h"
#include "model/TimesEx.h"
#include "model/TreeClipboard.h"
#include "model/TreeNodes.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

class TMkTags;
class TTagsClass;
class TTagClass;
class TTargetsClass;
class TSimpleTagClass;
class TTagsNode;
// A tags copy buffer (the tags editor owns one). It keeps no usable address of its item: it
// watches the source list's life and the item's serial number, and finds the item again in the
// live list when asked. A deleted item is not found, so a paste can never reach freed memory or
// another element.
using TTagsClipboard = TTreeClipboard<TMkTags, TTagsNode>;

// ---------------------------------------------------------------------------------------------
// Common base of the elements a path can address.
class TTagsNode : public TTreeNode<TXMLObject>
{
public:
    // Kind(): xoTags, xoTag, xoTargets or xoSimpleTag
    TTagsClass *AsTags();
    TTagClass *AsTag();
    TTargetsClass *AsTargets();
    TSimpleTagClass *AsSimpleTag();

protected:
    explicit TTagsNode(TXMLObject kind) : TTreeNode(kind) {}
    ~TTagsNode() = default;
};

// One UID of a Targets element.
class TTargetClass
{
public:
    TUIDType Kind = utTrack;
    QString UID; // decimal text
};

class TTargetsClass : public TTagsNode
{
public:
    TTargetsClass();

    QString TargetType;             // empty on creation
    QString TargetTypeValue = "50"; // "50" on creation

    int Count() const { return m_targets.Count(); }
    TTargetClass *GetTarget(int index) const { return m_targets.At(index); }
    // 0..Count(); none and no change otherwise.
    TTargetClass *InsertTarget(int index, TUIDType kind, const QString &uid);
    TTargetClass *AppendTarget(TUIDType kind, const QString &uid) { return InsertTarget(Count(), kind, uid); }
    bool DeleteTarget(int index) { return m_targets.Delete(index); }
    void ClearTargets() { m_targets.Clear(); }

private:
    TOwningList<TTargetClass> m_targets;
};

class TSimpleTagClass : public TTagsNode
{
public:
    TSimpleTagClass();

    QString Name;
    QString TagLanguageIETF; // the language the editor shows and edits
    // TagDefault as the file holds it: 0 or 1, and any other number mkvmerge keeps; the editor
    // shows anything but 0 as set.
    quint64 DefaultLanguage = 0;
    QString Value;           // the string, or the hexadecimal text of a binary value
    bool IsString = true;    // false: Binary
    // false: the file gave neither String nor Binary, which mkvmerge allows of a nested simple
    // tag and of one that holds nested ones; written so again unless a value was given since.
    bool HasValue = true;
    // The language elements of a nested simple tag as the file gave them. mkvmerge keeps them as
    // written there (an empty one, a legacy code beside another IETF tag, either alone, neither),
    // so they are written so again while TagLanguageIETF is still what was read of them; an edit
    // of the language writes both anew, made of the IETF tag.
    struct TReadLanguages
    {
        bool Kept = false;      // read from a file, of a nested simple tag
        bool HasLegacy = false; // a TagLanguage was given: Legacy as written
        bool HasIETF = false;   // a TagLanguageIETF was given: Read as written
        QString Legacy;
        QString Read;           // TagLanguageIETF as the reading left it
    };
    TReadLanguages ReadLanguages;
    // Whether the language elements of a nested simple tag are written as read: its language
    // was not edited.
    bool LanguagesAsRead() const { return ReadLanguages.Kept && TagLanguageIETF == ReadLanguages.Read; }
    // An edit of the language: both elements are written anew, made of the tag, even where the
    // same tag is chosen again.
    void SetLanguage(const QString &tag)
    {
        TagLanguageIETF = tag;
        ReadLanguages = {};
    }

    int Count() const { return m_children.Count(); }
    TSimpleTagClass *GetChild(int index) const { return m_children.At(index); }
    // 0..Count(); none and no change otherwise.
    TSimpleTagClass *InsertChild(int index);
    TSimpleTagClass *AppendChild() { return InsertChild(Count()); }
    bool DeleteChild(int index) { return m_children.Delete(index); }

private:
    friend struct TTagsAccess;
    TOwningList<TSimpleTagClass> m_children;
};

// Item 0 is the Targets (made with the tag, never removed), items 1..Count()-1 the simple tags.
class TTagClass : public TTagsNode
{
public:
    TTagClass();

    int Count() const { return 1 + m_simpleTags.Count(); }
    int SimpleTagCount() const { return m_simpleTags.Count(); }
    TTargetsClass *GetTargets() const { return m_targets.get(); }
    // 1..Count()-1; none otherwise.
    TSimpleTagClass *GetSimpleTag(int index) const { return m_simpleTags.At(index - 1); }
    // Item 0 is the Targets.
    TTagsNode *GetItem(int index) const;
    // 1..Count(); none and no change otherwise.
    TSimpleTagClass *InsertSimpleTag(int index);
    TSimpleTagClass *AppendSimpleTag() { return InsertSimpleTag(Count()); }
    // 1..Count()-1; the Targets cannot be deleted.
    bool DeleteSimpleTag(int index) { return m_simpleTags.Delete(index - 1); }

private:
    friend struct TTagsAccess;
    std::unique_ptr<TTargetsClass> m_targets;
    TOwningList<TSimpleTagClass> m_simpleTags;
};

class TTagsClass : public TTagsNode
{
public:
    TTagsClass();

    int Count() const { return m_tags.Count(); }
    TTagClass *GetTag(int index) const { return m_tags.At(index); }
    // 0..Count(); the new tag already holds its Targets. None and no change otherwise.
    TTagClass *InsertTag(int index);
    TTagClass *AppendTag() { return InsertTag(Count()); }
    bool DeleteTag(int index) { return m_tags.Delete(index); }

private:
    friend struct TTagsAccess;
    TOwningList<TTagClass> m_tags;
};

// ---------------------------------------------------------------------------------------------
// Which values ApplyValuesFrom copies (made by the tags profiles).

struct TUseSimTagValues
{
    bool UseSimpleTags = true;
    bool UseName = true;
    bool UseKind = true;
    bool UseValue = true;
    bool UseLanguage = true;
    bool UseDefault = true;
    bool UseNested = false;
};

struct TUseTargetsValues
{
    bool UseTargets = true;
    bool UseTargetType = true;
    bool UseTargetTypeValue = true;
    bool UseUIDs = false;
};

struct TUseTagValues
{
    TUseSimTagValues SimTagValues;
    TUseTargetsValues TargetsValues;
};

enum TSimpleTagValueType { stvName, stvStrBin, stvStr_or_Bin, stvLngDef, stvLng };
enum TTargetsValueType {
    tvTargetTypeValue,
    tvTargetType,
    tvTargetUIDadd,
    tvTargetUIDedit,
    tvTargetUIDdel,
    tvTargetUIDclear
};

// ---------------------------------------------------------------------------------------------

class TMkTags
{
public:
    TMkTags();
    ~TMkTags();
    TMkTags(const TMkTags &) = delete;
    TMkTags &operator=(const TMkTags &) = delete;

    QString ErrorText;        // message of the last failed load, save or edit
    bool WriteToText = false; // the XML writer fills XmlText instead of a file
    QString XmlText;

    quint64 Serial() const { return m_serial; }
    const TTreeLife &Life() const { return m_life; }
    int Count() const { return m_sets.Count(); }
    TTagsClass *GetTags(int index) const { return m_sets.At(index); }
    // 0..Count(); none and no change otherwise.
    TTagsClass *InsertTags(int index);
    TTagsClass *AppendTags() { return InsertTags(Count()); }
    // Appends a set made outside the tree (a reader's, handed over once it read the whole file).
    TTagsClass *AdoptTags(std::unique_ptr<TTagsClass> set) { return m_sets.Insert(Count(), std::move(set)); }
    bool DeleteTags(int index) { return m_sets.Delete(index); }
    // Frees every set (a reload); the copy buffer can no longer find items of them.
    void Clear();

    // Paths
    TTagsNode *ResolvePath(const TXMLIndex &path, TXMLObject what, bool parent) const;
    TTagsNode *GetItemAtPath(const TXMLIndex &path) const { return ResolvePath(path, xoNone, false); }
    // The path of an element of this tree, empty when it is not in it.
    TXMLIndex PathOf(const TTagsNode *node) const;
    TTagsNode *FindBySerial(quint64 serial, TXMLIndex *path = nullptr) const;

    // Deep copies: none when this list has no sets (a given target is then untouched).
    std::unique_ptr<TMkTags> Clone() const;
    // Copies of the sets go in front of the target's own sets; the result is target.
    TMkTags *CloneInto(TMkTags *target) const;

    // Queries
    static bool IsOfficialTagNameCached(const QString &name);
    // list holds edition UIDs; entries whose edition has a TITLE tag become that title.
    void GetEditionTitles(QStringList &list) const;
    // Value of the second simple tag of the first tag whose first target is this track UID.
    bool GetTrackTagValue(const QString &trackUID, QString &value) const;

    // Statistics tags and the text dump. The track statistics Tags of other are appended as one
    // more Tags element, except those of tracks some Tag here already targets.
    void AddStatisticsTagsFrom(const TMkTags *other);
    bool SaveXmlWithStatisticsFrom(const QString &fileName, const TMkTags *other);
    void DumpAsText(QString &text) const;

    // Tree operations (paths must address elements of the expected kinds; others do nothing).
    void MoveItemUpDown(const TXMLIndex &path, bool up, bool wrap);
    // The to path names the place in the tree as it is after the element was taken out.
    void MoveItem(const TXMLIndex &from, const TXMLIndex &to);
    void DuplicateItem(const TXMLIndex &path, int position);
    // Consumes the copy buffer; false when nothing was pasted (empty, stale or refused).
    bool PasteItem(const TXMLIndex &target, TTagsClipboard &buffer);
    bool DeleteItem(const TXMLIndex &path);
    void MergeTags(int setIndex, int count);
    void AddTagsFrom(const TMkTags *other, bool merge);
    void ApplyValuesFrom(const TMkTags *other, const TUseTagValues &use);
    // Over the range given (arNone: the addressed element only).
    bool EditSimpleTags(const TXMLIndex &path, TSimpleTagValueType kind, const QString &text,
                        bool flag, TActionRange range, int count);
    bool EditTargets(const TXMLIndex &path, TTargetsValueType kind, const QString &typeValue,
                     const QString &type, int position, TUIDType uidKind, const QString &uid,
                     TActionRange range, int count);

private:
    friend struct TTagsAccess;
    bool MoveItemChecked(const TXMLIndex &from, const TXMLIndex &to);
    TOwningList<TTagsClass> m_sets;
    quint64 m_serial;
    TTreeLife m_life;
};

// The language of a nested simple tag read from a file (a TagLanguageIETF as given, else the tag
// made of the legacy code, a code without one kept as it is for the editor's check to name, else
// "und"), keeping the elements as given for the writer.
void KeepNestedLanguages(TSimpleTagClass *simple, bool hasLegacy, const QString &legacy, bool hasIETF);

// Deep copies.
std::unique_ptr<TSimpleTagClass> CloneSimpleTag(const TSimpleTagClass *source);
std::unique_ptr<TTagClass> CloneTag(const TTagClass *source);
std::unique_ptr<TTagsClass> CloneTagsSet(const TTagsClass *source);
// Type value, type, then all UIDs of target replaced by the source's.
void CopyTargetsInto(const TTargetsClass *source, TTargetsClass *target);

bool IsValidTargetUID(const QString &text);
// One of the official Matroska tag names (exact case).
bool IsOfficialTagName(const QString &name);

