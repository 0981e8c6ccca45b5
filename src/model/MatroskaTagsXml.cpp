#include "model/MatroskaTagsXml.h"
#include "base/Texts.h"

#include "base/ProgramHeap.h"
#include "base/TextFiles.h"
#include "base/XmlGuard.h"
#include "langtags/LegacyLanguages.h"
#include "model/ChapterLimits.h"
#include "model/MatroskaChaptersXml.h"
#include "model/XmlBinaryValues.h"
#include "model/XmlElementRules.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// The XML keeps a legacy TagLanguage beside TagLanguageIETF; the tree keeps the IETF tag, so the
// legacy code is converted at this boundary in both directions. Only the language elements of a
// nested simple tag are also kept as written, since mkvmerge keeps them so.

namespace {

const QString kInvalidTags = QStringLiteral("invalid");

// The deepest simple tags taken: MaxChapterNesting with the limits of the program.
int NestingOf(const TXmlLimits &limits) { return limits.Depth / (MaxXmlDepth / MaxChapterNesting); }

QDomElement FirstChildNamed(const QDomNode &node, const QString &name)
{
    return node.firstChildElement(name);
}

// mkvmerge takes the element names of the file format ("TagName", "TagTrackUID") as well as the
// short ones its tools write ("Name", "TrackUID"), and so does this; the writer uses the short ones.
QStringView ShortTagsName(QStringView name)
{
    static const struct
    {
        QStringView formatName, shortName;
    } kAliases[] = {
        {u"TagTargets", u"Targets"},
        {u"TagTargetTypeValue", u"TargetTypeValue"},
        {u"TagTargetType", u"TargetType"},
        {u"TagTrackUID", u"TrackUID"},
        {u"TagEditionUID", u"EditionUID"},
        {u"TagChapterUID", u"ChapterUID"},
        {u"TagAttachmentUID", u"AttachmentUID"},
        {u"TagSimple", u"Simple"},
        {u"TagName", u"Name"},
        {u"TagString", u"String"},
        {u"TagBinary", u"Binary"},
        {u"TagDefault", u"DefaultLanguage"},
    };
    if (name.startsWith(u"Tag"))
        for (const auto &alias : kAliases)
            if (name == alias.formatName)
                return alias.shortName;
    return name;
}

bool IsSimpleName(QStringView name)
{
    return ShortTagsName(name) == QLatin1String("Simple");
}

// The kind of a target UID element (named either way).
bool TargetUIDKind(QStringView name, TUIDType &kind)
{
    name = ShortTagsName(name);
    if (name == QLatin1String("TrackUID"))
        kind = utTrack;
    else if (name == QLatin1String("EditionUID"))
        kind = utEdition;
    else if (name == QLatin1String("ChapterUID"))
        kind = utChapter;
    else if (name == QLatin1String("AttachmentUID"))
        kind = utAttachment;
    else
        return false;
    return true;
}

// A TargetTypeValue as mkvmerge reads it (MkvmergeUnsigned), without plus sign and leading
// zeros; false when the text is none, since a value the writer left out or wrote as it stands
// would come back as 50 or be refused.
bool TargetTypeValueOf(QStringView text, QString &value)
{
    const std::optional<quint64> number = MkvmergeUnsigned(text);
    if (!number)
        return false;
    value = QString::number(*number);
    return true;
}

QString NoTargetTypeValueText(QStringView element, qint64 line)
{
    return OwnText(QStringLiteral("%1 in line %2 holds no whole number from 0 to 18446744073709551615; mkvmerge "
                                  "refuses such a file."))
        .arg(element.toString())
        .arg(line);
}

// The language of a simple tag of the tag itself once its children are read: the IETF tag, else the one made of
// the legacy code. false with the message when the language that counts is empty: mkvmerge
// refuses an empty language element, unless a TagLanguageIETF makes the TagLanguage unused; read
// as it stands, the empty language would be left out by the writer and come back as "und".
bool SettleLanguage(TSimpleTagClass *simple, bool hasIETF, qint64 ietfLine, bool hasLegacy, const QString &legacy,
                    qint64 legacyLine, QString &errorText)
{
    if (hasIETF && simple->TagLanguageIETF.isEmpty()) {
        errorText = EmptyLanguageText(u"TagLanguageIETF", ietfLine);
        return false;
    }
    if (!simple->TagLanguageIETF.isEmpty())
        return true;
    if (!hasLegacy) {
        simple->TagLanguageIETF = QStringLiteral("und");
        return true;
    }
    if (legacy.isEmpty()) {
        errorText = EmptyLanguageText(u"TagLanguage", legacyLine);
        return false;
    }
    simple->TagLanguageIETF = TagLanguageToIETF(legacy);
    if (simple->TagLanguageIETF.isEmpty()) {
        errorText = NoLegacyCodeText(u"TagLanguage", legacyLine, legacy, false);
        return false;
    }
    return true;
}

// The children of the tags elements as mkvmerge takes them: the ones it knows in each place,
// the ones it allows once (an element and its file-format alias count as one), String or Binary
// but not both. Anything else makes it refuse the file, and so does the reading: nothing it
// refuses is read into the tree or left out without a word.
enum TTagsChild { tcTag, tcTargets, tcSimple, tcTargetTypeValue, tcTargetType, tcUID, tcName, tcString, tcBinary,
                  tcIETF, tcLegacy, tcDefault, tcVoid };
enum TTagsParent { tpTags, tpTag, tpTargets, tpSimple };

class TTagsChildren
{
public:
    explicit TTagsChildren(TTagsParent parent) : m_parent(parent) {}

    // The kind of the child named name (as written); false with the message when mkvmerge
    // refuses it here.
    // attribute: the child is an attribute of the parent, which mkvmerge reads as a child element.
    bool Take(QStringView name, qint64 line, TTagsChild &kind, QString &refusal, bool attribute = false)
    {
        // The padding first: files hold millions of it.
        if (IsXmlVoidElement(name)) {
            kind = tcVoid;
            return true;
        }
        const QStringView shortName = ShortTagsName(name);
        if (!KindOf(shortName, kind)) {
            refusal = m_parent == tpSimple && name == QLatin1String("TagDefaultBogus")
                          ? OwnText(QStringLiteral("<%1> in line %2 is an element mkvmerge takes but the tags editor "
                                                   "cannot keep; the file is not read, so that a save loses nothing."))
                                .arg(name.toString())
                                .arg(line)
                          : attribute ? AttributeNoChildText(name, line, ParentName(m_parent))
                                      : NoValidChildText(name, line, ParentName(m_parent));
            return false;
        }
        const quint32 bit = 1u << kind;
        const bool once = kind != tcTag && kind != tcSimple && kind != tcUID;
        if (once && (m_seen & bit)) {
            refusal = SecondInstanceText(name, line, shortName, ParentName(m_parent));
            return false;
        }
        const TTagsChild other = kind == tcString ? tcBinary : tcString;
        if ((kind == tcString || kind == tcBinary) && (m_seen & (1u << other))) {
            refusal = OneOfTwoText(name, line, ValueName(other), ParentName(m_parent));
            return false;
        }
        m_seen |= bit;
        return true;
    }

    static QStringView ParentName(TTagsParent parent)
    {
        static constexpr QStringView kNames[] = {u"Tags", u"Tag", u"Targets", u"Simple"};
        return kNames[parent];
    }
    // The short name of a kind of child (the UIDs by their first).
    static QStringView KindName(TTagsChild kind)
    {
        static constexpr QStringView kNames[] = {u"Tag",    u"Targets", u"Simple", u"TargetTypeValue", u"TargetType",
                                                 u"TrackUID", u"Name",  u"String", u"Binary",          u"TagLanguageIETF",
                                                 u"TagLanguage", u"DefaultLanguage", u"EBMLVoid"};
        return kNames[kind];
    }

private:
    static QStringView ValueName(TTagsChild kind) { return KindName(kind); }

    bool KindOf(QStringView name, TTagsChild &kind) const
    {
        static const struct
        {
            TTagsParent parent;
            QStringView name;
            TTagsChild kind;
        } kChildren[] = {
            {tpTags, u"Tag", tcTag},
            {tpTag, u"Targets", tcTargets},
            {tpTag, u"Simple", tcSimple},
            {tpTargets, u"TargetTypeValue", tcTargetTypeValue},
            {tpTargets, u"TargetType", tcTargetType},
            {tpSimple, u"Name", tcName},
            {tpSimple, u"String", tcString},
            {tpSimple, u"Binary", tcBinary},
            {tpSimple, u"TagLanguageIETF", tcIETF},
            {tpSimple, u"TagLanguage", tcLegacy},
            {tpSimple, u"DefaultLanguage", tcDefault},
            {tpSimple, u"Simple", tcSimple},
        };
        for (const auto &c : kChildren)
            if (c.parent == m_parent && c.name == name) {
                kind = c.kind;
                return true;
            }
        TUIDType uid = utTrack;
        if (m_parent == tpTargets && TargetUIDKind(name, uid)) {
            kind = tcUID;
            return true;
        }
        return false;
    }

    TTagsParent m_parent;
    quint32 m_seen = 0;
};

// A Binary element's text as the hex text the tree keeps, read in the form its format attribute
// names; false with the message when mkvmerge would refuse it.
bool ReadBinaryValue(QStringView element, const QString &text, QStringView format, qint64 line, QString &value,
                     QString &errorText)
{
    const TXmlBinaryFault fault = XmlBinaryToHex(text, XmlBinaryFormOf(format), value);
    if (fault == xbkNone)
        return true;
    errorText = XmlBinaryFaultText(fault, element, line, format);
    return false;
}

// What the reading of a simple tag gathers besides its fields in the tree.
struct TSimpleRead
{
    QString legacy;
    bool nested = false; // beneath another simple tag, where mkvmerge keeps the languages as written
    bool hasLegacy = false, hasIETF = false, hasName = false, hasValue = false;
    qint64 legacyLine = 0, ietfLine = 0;
};

bool IsValueKind(TTagsChild kind)
{
    return kind == tcTargetTypeValue || kind == tcTargetType || kind == tcUID || kind == tcName || kind == tcString
        || kind == tcBinary || kind == tcIETF || kind == tcLegacy || kind == tcDefault;
}

// A value of Targets (element as written, its line, the text mkvmerge takes): into targets; false
// with the message when mkvmerge refuses it.
bool TakeTargetsValue(TTargetsClass *targets, TTagsChild kind, QStringView element, qint64 line, const QString &text,
                      QString &errorText)
{
    TUIDType uid = utTrack;
    if (kind == tcTargetTypeValue) {
        if (!TargetTypeValueOf(text, targets->TargetTypeValue)) {
            errorText = NoTargetTypeValueText(element, line);
            return false;
        }
    } else if (kind == tcTargetType) {
        targets->TargetType = text;
    } else if (TargetUIDKind(element, uid)) {
        // Any number mkvmerge reads, 0 included; written as it writes it.
        const std::optional<quint64> number = MkvmergeUnsigned(text);
        if (!number) {
            errorText = NoUnsignedText(element, line, text);
            return false;
        }
        targets->AppendTarget(uid, QString::number(*number));
    }
    return true;
}

// A value of a simple tag: into simple and read; false with the message when mkvmerge refuses it.
bool TakeSimpleValue(TSimpleTagClass *simple, TSimpleRead &read, TTagsChild kind, QStringView element, qint64 line,
                     const QString &text, QStringView format, QString &errorText)
{
    switch (kind) {
    case tcName:
        simple->Name = text;
        read.hasName = true;
        break;
    case tcString:
        simple->Value = text;
        simple->IsString = true;
        read.hasValue = true;
        break;
    case tcBinary:
        if (!ReadBinaryValue(element, text, format, line, simple->Value, errorText))
            return false;
        simple->IsString = false;
        read.hasValue = true;
        break;
    case tcIETF:
    case tcLegacy: {
        // mkvmerge reads both as language tags in a simple tag of the tag itself.
        const std::optional<QString> tag = read.nested ? text : MkvmergeLanguageTag(text);
        if (!tag) {
            errorText = BlankInLanguageTagText(element, line, text);
            return false;
        }
        if (kind == tcIETF) {
            simple->TagLanguageIETF = *tag;
            read.hasIETF = true;
            read.ietfLine = line;
        } else {
            read.legacy = *tag;
            read.hasLegacy = true;
            read.legacyLine = line;
        }
        break;
    }
    case tcDefault: {
        // The file format's name is a flag to mkvmerge; the short one any number, which it keeps.
        const std::optional<quint64> number = MkvmergeUnsigned(text);
        const bool flag = element == QLatin1String("TagDefault");
        if (!number || (flag && *number > 1)) {
            errorText = flag ? NoFlagText(element, line, text) : NoUnsignedText(element, line, text);
            return false;
        }
        simple->DefaultLanguage = *number;
        break;
    }
    default: break;
    }
    return true;
}

// The end of a simple tag (its line, its level: 1 for those of a tag): what mkvmerge requires of
// it, then its language.
bool EndSimple(TSimpleTagClass *simple, const TSimpleRead &read, qint64 line, int level, QString &errorText)
{
    if (!read.hasName) {
        errorText = MissingChildText(u"Simple", line, u"Name");
        return false;
    }
    // mkvmerge wants a value only of a simple tag of the tag itself that holds no nested ones.
    if (!read.hasValue && simple->Count() == 0 && level == 1) {
        errorText = OwnText(QStringLiteral("<Simple> in line %1 holds neither <String> nor <Binary> nor a nested "
                                           "<Simple>; mkvmerge refuses such a file."))
                        .arg(line);
        return false;
    }
    simple->HasValue = read.hasValue;
    // mkvmerge keeps the languages of a nested simple tag as written, empty ones included.
    if (level > 1) {
        KeepNestedLanguages(simple, read.hasLegacy, read.legacy, read.hasIETF);
        return true;
    }
    return SettleLanguage(simple, read.hasIETF, read.ietfLine, read.hasLegacy, read.legacy, read.legacyLine,
                          errorText);
}

// ---- the document route

// A child of an element as mkvmerge takes it: an element, or an attribute of an element that
// holds others (read as a child of its name holding the value).
struct TDomChild
{
    QString name;
    qint64 line = 0;
    QDomElement element; // null for an attribute
    QString value;       // of an attribute
};

// The first piece of a value's text, as mkvmerge takes it: a comment, an instruction or a CDATA
// section ends it, a CDATA section is a piece of its own, and blank text on its own is none.
QString FirstTextPiece(const QDomNode &value)
{
    QString text;
    bool in = false;
    for (QDomNode n = value.firstChild(); !n.isNull(); n = n.nextSibling()) {
        switch (n.nodeType()) {
        case QDomNode::TextNode: {
            const QString piece = n.nodeValue();
            if (!in && piece.trimmed().isEmpty())
                break;
            text += piece;
            in = true;
            break;
        }
        case QDomNode::EntityReferenceNode:
            for (QDomNode part = n.firstChild(); !part.isNull(); part = part.nextSibling())
                text += part.nodeValue();
            in = true;
            break;
        case QDomNode::CDATASectionNode: return in ? text : n.nodeValue();
        case QDomNode::CommentNode:
        case QDomNode::ProcessingInstructionNode:
            if (in)
                return text;
            break;
        default: break;
        }
    }
    return text;
}

// The children of parent in their places: its attributes first, then its elements, each taken
// by place (the padding passed over) and handed to take with its kind; a value's text is its
// first piece. false with the message when mkvmerge refuses one or take fails.
// defaults: the attributes the document type gives, which mkvmerge does not see.
template <class Take>
bool ReadDomChildren(const QDomElement &parent, const TDeclaredDefaults &defaults, TTagsChildren &place,
                     QString &errorText, Take &&take)
{
    TTagsChild kind = tcVoid;
    const QDomNamedNodeMap attributes = parent.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomNode attribute = attributes.item(i);
        if (defaults.Has(parent.tagName(), attribute.nodeName()))
            continue;
        TDomChild child{attribute.nodeName(), parent.lineNumber(), QDomElement(), attribute.nodeValue()};
        if (!place.Take(child.name, child.line, kind, errorText, true))
            return false;
        if (kind != tcVoid && !take(kind, child, child.value))
            return false;
    }
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        TDomChild child{e.tagName(), e.lineNumber(), e, QString()};
        if (!place.Take(child.name, child.line, kind, errorText))
            return false;
        if (kind == tcVoid)
            continue;
        if (IsValueKind(kind)) {
            // A value's element holds text only, and no attribute but the format of binary data.
            if (const QDomElement inner = e.firstChildElement(); !inner.isNull()) {
                errorText = NoValidChildText(inner.tagName(), inner.lineNumber(), TTagsChildren::KindName(kind));
                return false;
            }
            const QDomNamedNodeMap own = e.attributes();
            for (int i = 0; i < own.count(); ++i)
                if (!(kind == tcBinary && own.item(i).nodeName() == QLatin1String("format"))
                    && !defaults.Has(child.name, own.item(i).nodeName())) {
                    errorText = RefusedAttributeText(child.name, child.line, own.item(i).nodeName());
                    return false;
                }
        }
        if (!take(kind, child, IsValueKind(kind) ? FirstTextPiece(e) : QString()))
            return false;
    }
    return true;
}

bool ReadTargets(const QDomElement &element, const TDeclaredDefaults &defaults, TTargetsClass *targets,
                 QString &errorText)
{
    TTagsChildren children(tpTargets);
    return ReadDomChildren(element, defaults, children, errorText, [&](TTagsChild kind, const TDomChild &child, const QString &text) {
        return TakeTargetsValue(targets, kind, child.name, child.line, text, errorText);
    });
}

// level: that of the simple tag (1 for those of a tag), nesting the deepest level taken; element
// null for one made of an attribute (line its line). false with the message in errorText.
bool ReadSimple(const QDomElement &element, const TDeclaredDefaults &defaults, qint64 line, TSimpleTagClass *simple,
                int level, int nesting, QString &errorText)
{
    if (level > nesting) {
        errorText = NestedTooDeepText(false, line);
        return false;
    }
    // Matroska's default is 1, and mkvextract leaves the element out when it is 1: absent must
    // not turn into "not default" on the next save.
    simple->DefaultLanguage = 1;
    TSimpleRead read;
    read.nested = level > 1;
    TTagsChildren children(tpSimple);
    if (!element.isNull()
        && !ReadDomChildren(element, defaults, children, errorText, [&](TTagsChild kind, const TDomChild &child, const QString &text) {
               if (kind == tcSimple)
                   return ReadSimple(child.element, defaults, child.line, simple->AppendChild(), level + 1, nesting,
                                     errorText);
               const QString format = kind == tcBinary && !child.element.isNull()
                                          ? child.element.attribute(QStringLiteral("format"))
                                          : QString();
               return TakeSimpleValue(simple, read, kind, child.name, child.line, text, format, errorText);
           }))
        return false;
    return EndSimple(simple, read, line, level, errorText);
}

// The tags set of a document that is tags XML; false with the message when the reading refuses
// it.
bool ReadTagsDocument(const QDomElement &root, const TDeclaredDefaults &defaults, TTagsClass *set, int nesting,
                      QString &errorText)
{
    TTagsChildren tags(tpTags);
    return ReadDomChildren(root, defaults, tags, errorText, [&](TTagsChild, const TDomChild &tagChild, const QString &) {
        TTagClass *tag = set->AppendTag();
        TTagsChildren children(tpTag);
        const bool read = tagChild.element.isNull()
            || ReadDomChildren(tagChild.element, defaults, children, errorText,
                               [&](TTagsChild kind, const TDomChild &child, const QString &) {
                                   if (kind == tcTargets)
                                       return child.element.isNull()
                                           || ReadTargets(child.element, defaults, tag->GetTargets(), errorText);
                                   return ReadSimple(child.element, defaults, child.line, tag->AppendSimpleTag(), 1,
                                                     nesting, errorText);
                               });
        if (read && tag->SimpleTagCount() == 0) {
            errorText = MissingChildText(u"Tag", tagChild.line, u"Simple");
            return false;
        }
        return read;
    });
}

// One pass over the text with the stream reader, read as the document route reads the
// document: the same elements, the same texts (whitespace-only pieces left out, as the document
// leaves them out). Anything that route would refuse or read in its own way (not well-formed,
// too deep or large, no tags XML, a document type inside the root or an entity reference it
// cannot resolve) gives up, and the document route reads the file again and gives its answer.
// A document type before the root (mkvextract writes one) is read alike: the document is built
// of the same tokens, its entities and defaults resolved the same.
class TTagsStreamReader
{
public:
    TTagsStreamReader(QXmlStreamReader &xml, const TXmlLimits &limits) : m_xml(xml), m_limits(limits)
    {
        m_xml.setNamespaceProcessing(false);
    }

    // Why the file is refused when Read gave none for it and the document route need not look:
    // a value, an element or a nesting every route refuses alike, in a file that is tags XML.
    const QString &Refusal() const { return m_refusal; }

    // The one set of the document; none when the document route has to read it.
    std::unique_ptr<TTagsClass> Read()
    {
        std::unique_ptr<TTagsClass> set = ReadSet();
        if (!set && !m_refusal.isEmpty())
            Refused();
        return set;
    }

private:
    std::unique_ptr<TTagsClass> ReadSet()
    {
        auto set = std::make_unique<TTagsClass>();
        if (!Next(QXmlStreamReader::StartElement) || m_xml.qualifiedName() != QLatin1String("Tags"))
            return nullptr;
        m_child = {m_xml.qualifiedName().toString(), m_xml.lineNumber(), false, QString(), m_xml.attributes()};
        Enter();
        TTagsChildren tags(tpTags);
        TTagsChild kind = tcVoid;
        while (NextChild(tags, kind)) {
            TTagClass *tag = set->AppendTag();
            const qint64 tagLine = m_child.line;
            Enter();
            TTagsChildren children(tpTag);
            while (NextChild(children, kind)) {
                if (kind == tcTargets) {
                    if (!ReadTargets(tag->GetTargets()))
                        return nullptr;
                } else if (kind == tcSimple) {
                    if (!ReadSimple(tag->AppendSimpleTag(), 1))
                        return nullptr;
                } else if (!Skip()) {
                    return nullptr;
                }
            }
            Leave();
            if (m_failed)
                return nullptr;
            if (tag->SimpleTagCount() == 0) {
                m_refusal = MissingChildText(u"Tag", tagLine, u"Simple");
                Fail();
                return nullptr;
            }
        }
        // After the root: only comments, instructions and whitespace up to the end.
        if (m_failed || !m_firstTagHasSimple || Next(QXmlStreamReader::StartElement) || m_failed)
            return nullptr;
        return set;
    }

    // After a refusal, the rest is read only to tell what the document route would answer
    // first: a file that is no tags XML or not well-formed is its affair, and so is one whose
    // rest this pass gives up on (a document type inside an element, which the document route
    // finds not well-formed).
    void Refused()
    {
        m_failed = false;
        while (!m_failed && !m_xml.atEnd())
            Next(QXmlStreamReader::StartElement);
        if (m_failed || m_xml.hasError() || !m_firstTagHasSimple)
            m_refusal.clear();
    }

    // The child handed out last: an element read from the stream, or an attribute of the element
    // that holds it (mkvmerge reads such an attribute as a child of its name holding the value).
    struct TChild
    {
        QString name;
        qint64 line = 0;
        bool fromAttribute = false;
        QString value; // of an attribute
        QXmlStreamAttributes attributes; // of an element
    };
    // An element whose children are being read: its attributes not yet taken.
    struct TLevel
    {
        QXmlStreamAttributes attributes;
        qsizetype next = 0;
        qint64 line = 0;
        bool fromAttribute = false; // no tokens of its own
    };

    // Into the child handed out last, as the element whose children come next.
    void Enter()
    {
        m_levels.push_back({m_child.fromAttribute ? QXmlStreamAttributes() : m_child.attributes, 0, m_child.line,
                            m_child.fromAttribute});
    }
    void Leave() { m_levels.pop_back(); }

    // Up to the next child of the current element that is not padding (skipped), taken in its
    // place: its attributes first, then its elements. false at the element's end, or refused or
    // given up (m_failed).
    bool NextChild(TTagsChildren &place, TTagsChild &kind)
    {
        TLevel &level = m_levels.back();
        while (level.next < level.attributes.size()) {
            const QXmlStreamAttribute &attribute = level.attributes.at(level.next++);
            if (attribute.isDefault()) // from the document type, which mkvmerge does not read
                continue;
            if (!place.Take(attribute.qualifiedName(), level.line, kind, m_refusal, true))
                return Fail();
            if (kind == tcVoid)
                continue;
            m_child = {attribute.qualifiedName().toString(), level.line, true, attribute.value().toString(), {}};
            return true;
        }
        if (level.fromAttribute)
            return false;
        while (Next(QXmlStreamReader::StartElement)) {
            if (!place.Take(m_xml.qualifiedName(), m_xml.lineNumber(), kind, m_refusal))
                return Fail();
            if (kind != tcVoid) {
                m_child = {m_xml.qualifiedName().toString(), m_xml.lineNumber(), false, QString(), m_xml.attributes()};
                return true;
            }
            // Padding, in millions in some files: passed over without a copy of its name.
            QString ignored;
            if (!Text(ignored))
                return false;
        }
        return false;
    }

    // A start element read: counted against the limits (false, given up, past them), and what
    // tells tags XML from other files (the first Tag holds a Simple) followed through every
    // element the reading passes, also after a refusal.
    bool Entered()
    {
        m_nodes += m_xml.attributes().size();
        if (++m_depth > m_limits.Depth || ++m_nodes > m_limits.Nodes)
            return Fail();
        if (m_depth == 2 && !m_firstTagSeen && m_xml.qualifiedName() == QLatin1String("Tag")) {
            m_firstTagSeen = true;
            m_inFirstTag = true;
        } else if (m_depth == 3 && m_inFirstTag && IsSimpleName(m_xml.qualifiedName())) {
            m_firstTagHasSimple = true;
        }
        return true;
    }
    void Left()
    {
        --m_depth;
        if (m_depth == 1)
            m_inFirstTag = false;
    }

    // Reads up to the next start element of the current level (true) or the end of the current
    // element or document (false). Gives up (m_failed) on what the document route must read.
    bool Next(QXmlStreamReader::TokenType want)
    {
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                if (!Entered())
                    return false;
                if (want == QXmlStreamReader::StartElement)
                    return true;
                break;
            case QXmlStreamReader::EndElement:
                Left();
                return false;
            case QXmlStreamReader::EndDocument: return false;
            case QXmlStreamReader::Characters:
                if (!m_xml.isWhitespace() && ++m_nodes > m_limits.Nodes)
                    return Fail();
                break;
            case QXmlStreamReader::DTD:
                if (m_depth > 0)
                    return Fail();
                [[fallthrough]];
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
            case QXmlStreamReader::StartDocument:
                if (++m_nodes > m_limits.Nodes)
                    return Fail();
                break;
            default: return Fail(); // entity reference, invalid
            }
        }
        return Fail();
    }

    bool Fail()
    {
        m_failed = true;
        return false;
    }

    // The text of the current element up to its end: its first piece, as mkvmerge takes a value
    // (a comment, an instruction or a CDATA section ends it, a CDATA section is a piece of its
    // own, blank text on its own is none). A value's element (value names it) holds no elements:
    // mkvmerge refuses one in it; the padding's may.
    bool Text(QString &text, QStringView value = {})
    {
        enum { kNone, kIn, kPast } piece = kNone;
        text.clear();
        const int depth = m_depth;
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                if (!Entered())
                    return false;
                if (!value.isEmpty()) {
                    m_refusal = NoValidChildText(m_xml.qualifiedName(), m_xml.lineNumber(), value);
                    return Fail();
                }
                break;
            case QXmlStreamReader::EndElement:
                Left();
                if (m_depth < depth)
                    return true;
                break;
            case QXmlStreamReader::Characters:
                if (!m_xml.isWhitespace() && ++m_nodes > m_limits.Nodes)
                    return Fail();
                if (m_xml.isCDATA()) {
                    if (piece == kNone)
                        text = m_xml.text().toString();
                    piece = kPast;
                } else if (!m_xml.isWhitespace() && piece != kPast) {
                    if (text.isEmpty())
                        text = m_xml.text().toString();
                    else
                        text += m_xml.text();
                    piece = kIn;
                }
                break;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                if (++m_nodes > m_limits.Nodes)
                    return Fail();
                if (piece == kIn)
                    piece = kPast;
                break;
            default: return Fail();
            }
        }
        return Fail();
    }

    // The value of the child handed out last (of kind): an attribute's, or the element's first
    // piece of text. mkvmerge refuses any attribute on a value's element but the format of
    // binary data.
    bool Value(QString &text, TTagsChild kind)
    {
        if (m_child.fromAttribute) {
            text = m_child.value;
            return true;
        }
        for (const QXmlStreamAttribute &attribute : std::as_const(m_child.attributes))
            if (!attribute.isDefault() && !(kind == tcBinary && attribute.qualifiedName() == QLatin1String("format"))) {
                m_refusal = RefusedAttributeText(m_child.name, m_child.line, attribute.qualifiedName());
                return Fail();
            }
        return Text(text, TTagsChildren::KindName(kind));
    }

    bool Skip()
    {
        if (m_child.fromAttribute)
            return true;
        QString ignored;
        return Text(ignored);
    }

    bool ReadTargets(TTargetsClass *targets)
    {
        Enter();
        QString text;
        TTagsChildren children(tpTargets);
        TTagsChild kind = tcVoid;
        while (NextChild(children, kind)) {
            // The name is gone once the text is read.
            const TChild child = m_child;
            if (!Value(text, kind))
                return false;
            if (!TakeTargetsValue(targets, kind, child.name, child.line, text, m_refusal))
                return Fail();
        }
        Leave();
        return !m_failed;
    }

    // level: that of the simple tag (1 for those of a tag).
    bool ReadSimple(TSimpleTagClass *simple, int level)
    {
        const qint64 line = m_child.line;
        if (level > NestingOf(m_limits)) {
            m_refusal = NestedTooDeepText(false, line);
            return Fail();
        }
        Enter();
        simple->DefaultLanguage = 1;
        TSimpleRead read;
        read.nested = level > 1;
        QString text;
        TTagsChildren children(tpSimple);
        TTagsChild kind = tcVoid;
        while (NextChild(children, kind)) {
            if (kind == tcSimple) {
                if (!ReadSimple(simple->AppendChild(), level + 1))
                    return false;
                continue;
            }
            // The name is gone once the text is read.
            const TChild child = m_child;
            const QString format = kind == tcBinary && !child.fromAttribute
                                       ? child.attributes.value(QLatin1StringView("format")).toString()
                                       : QString();
            if (!Value(text, kind))
                return false;
            if (!TakeSimpleValue(simple, read, kind, child.name, child.line, text, format, m_refusal))
                return Fail();
        }
        Leave();
        if (m_failed)
            return false;
        if (!EndSimple(simple, read, line, level, m_refusal))
            return Fail();
        return true;
    }

    QXmlStreamReader &m_xml;
    const TXmlLimits &m_limits;
    QString m_refusal;
    TChild m_child;
    std::vector<TLevel> m_levels;
    int m_depth = 0;
    qint64 m_nodes = 0;
    bool m_failed = false;
    bool m_firstTagSeen = false;
    bool m_inFirstTag = false;
    bool m_firstTagHasSimple = false;
};

// Carriage returns go out as character references: a raw one would be read back as a line feed.
void WriteCharacters(QXmlStreamWriter &w, const QString &text)
{
    const QString safe = XmlSafeText(text);
    qsizetype from = 0;
    for (qsizetype cr = safe.indexOf(QLatin1Char('\r')); cr >= 0;
         cr = safe.indexOf(QLatin1Char('\r'), from)) {
        if (cr > from)
            w.writeCharacters(safe.mid(from, cr - from));
        w.writeEntityReference(QStringLiteral("#13"));
        from = cr + 1;
    }
    if (from < safe.size() || safe.isEmpty())
        w.writeCharacters(safe.mid(from));
}

void WriteText(QXmlStreamWriter &w, const QString &name, const QString &text)
{
    w.writeStartElement(name);
    WriteCharacters(w, text);
    w.writeEndElement();
}

QString UIDElementName(TUIDType kind)
{
    switch (kind) {
    case utTrack:
        return QStringLiteral("TrackUID");
    case utEdition:
        return QStringLiteral("EditionUID");
    case utChapter:
        return QStringLiteral("ChapterUID");
    case utAttachment:
        return QStringLiteral("AttachmentUID");
    }
    return QStringLiteral("TrackUID");
}

void WriteSimple(QXmlStreamWriter &w, const TSimpleTagClass *simple, bool nested = false)
{
    w.writeStartElement(QStringLiteral("Simple"));
    WriteText(w, QStringLiteral("Name"), simple->Name);
    // A simple tag of the tag itself that holds no nested ones needs a value (mkvmerge refuses it
    // without): one whose nested ones the user removed gets an empty one.
    const bool value = simple->HasValue || !simple->Value.isEmpty() || (!nested && simple->Count() == 0);
    if (value && simple->IsString) {
        WriteText(w, QStringLiteral("String"), simple->Value);
    } else if (value) {
        w.writeStartElement(QStringLiteral("Binary"));
        w.writeAttribute(QStringLiteral("format"), QStringLiteral("hex"));
        WriteCharacters(w, simple->Value);
        w.writeEndElement();
    }
    if (nested && simple->LanguagesAsRead()) {
        if (simple->ReadLanguages.HasLegacy)
            WriteText(w, QStringLiteral("TagLanguage"), simple->ReadLanguages.Legacy);
        if (simple->ReadLanguages.HasIETF)
            WriteText(w, QStringLiteral("TagLanguageIETF"), simple->TagLanguageIETF);
    } else if (!simple->TagLanguageIETF.isEmpty()) {
        WriteText(w, QStringLiteral("TagLanguage"), IETFToLegacyLanguage(simple->TagLanguageIETF));
        WriteText(w, QStringLiteral("TagLanguageIETF"), simple->TagLanguageIETF);
    }
    w.writeTextElement(QStringLiteral("DefaultLanguage"), QString::number(simple->DefaultLanguage));
    for (int c = 0; c < simple->Count(); ++c)
        WriteSimple(w, simple->GetChild(c), true);
    w.writeEndElement();
}

QByteArray WriteTagsDocument(const TMkTags *tags)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeComment(QStringLiteral("<!DOCTYPE Tags SYSTEM \"matroskatags.dtd\">"));
    w.writeStartElement(QStringLiteral("Tags"));
    for (int s = 0; s < tags->Count(); ++s) {
        const TTagsClass *set = tags->GetTags(s);
        if (set->Count() > 0 && tags->Count() > 1)
            w.writeComment(QStringLiteral("______Tags %1______").arg(s + 1));
        for (int t = 0; t < set->Count(); ++t) {
            const TTagClass *tag = set->GetTag(t);
            if (tag->SimpleTagCount() == 0)
                continue;
            const TTargetsClass *targets = tag->GetTargets();
            w.writeStartElement(QStringLiteral("Tag"));
            w.writeStartElement(QStringLiteral("Targets"));
            if (!targets->TargetTypeValue.isEmpty())
                WriteText(w, QStringLiteral("TargetTypeValue"), targets->TargetTypeValue);
            if (!targets->TargetType.isEmpty())
                WriteText(w, QStringLiteral("TargetType"), targets->TargetType);
            for (int u = 0; u < targets->Count(); ++u)
                WriteText(w, UIDElementName(targets->GetTarget(u)->Kind), targets->GetTarget(u)->UID);
            w.writeEndElement();
            for (int k = 1; k < tag->Count(); ++k)
                WriteSimple(w, tag->GetSimpleTag(k));
            w.writeEndElement();
        }
    }
    w.writeEndElement();
    w.writeEndDocument();
    return bytes;
}

void AdoptTagsSet(TMkTags *tags, std::unique_ptr<TTagsClass> set, bool append)
{
    if (!append)
        tags->Clear();
    tags->AdoptTags(std::move(set));
}

} // namespace

bool IsTagsXml(const QDomDocument &document)
{
    const QDomElement root = FirstChildNamed(document, QStringLiteral("Tags"));
    if (root.isNull())
        return false;
    const QDomElement tag = FirstChildNamed(document.documentElement(), QStringLiteral("Tag"));
    if (tag.isNull())
        return false;
    for (QDomElement child = tag.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        if (IsSimpleName(child.tagName()))
            return true;
    return false;
}

void LoadTagsXml(TMkTags *tags, QString &errorText, const QString &fileName, bool append,
                 std::unique_ptr<QDomDocument> document, const TXmlLimits &limits)
{
    errorText.clear();
    if (!tags) {
        errorText = OwnText(QStringLiteral("No tags list to read into"));
        return;
    }
    if (!document) {
        QByteArray bytes;
        if (!ReadFileBytes(fileName, bytes, errorText, MaxXmlFileBytes))
            return;
        QString refused;
        TXmlInput input;
        if (!OpenXml(std::move(bytes), input, refused, limits)) {
            errorText = QStringLiteral("%1: %2").arg(fileName, refused);
            return;
        }
        // A simple tag of some 125 bytes in the file becomes about twice that in records and texts.
        const THeapReserve room(qint64(input.Size()) * 2);
        QXmlStreamReader xml;
        input.Feed(xml);
        TTagsStreamReader reader(xml, limits);
        if (std::unique_ptr<TTagsClass> set = reader.Read()) {
            AdoptTagsSet(tags, std::move(set), append);
            return;
        }
        if (!reader.Refusal().isEmpty()) {
            errorText = QStringLiteral("%1: %2").arg(fileName, reader.Refusal());
            return;
        }
        // Not well-formed within the limits: the stream says where, as the document parser (which
        // reads through the same reader) would, without a document of millions of nodes first.
        if (xml.hasError()) {
            errorText = QStringLiteral("%1: %2").arg(fileName, OwnText(QStringLiteral("%1 (line %2, column %3)"))
                                                                   .arg(xml.errorString())
                                                                   .arg(xml.lineNumber())
                                                                   .arg(xml.columnNumber()));
            return;
        }
        document = std::make_unique<QDomDocument>();
        QString message;
        if (!ParseXmlDocument(input, *document, message)) {
            errorText = QStringLiteral("%1: %2").arg(fileName, message);
            return;
        }
    }
    // The reading below and every later walk over the tags recurse once per level.
    if (XmlElementDepth(*document, limits.Depth) > limits.Depth) {
        errorText = OwnText(QStringLiteral("Elements nested deeper than %1 levels")).arg(limits.Depth);
        return;
    }
    if (!IsTagsXml(*document)) {
        errorText = kInvalidTags;
        return;
    }
    // Taken whole or not at all, as from the stream.
    auto set = std::make_unique<TTagsClass>();
    QString refusal;
    if (!ReadTagsDocument(document->documentElement(), TDeclaredDefaults(*document), set.get(), NestingOf(limits),
                          refusal)) {
        errorText = fileName.isEmpty() ? refusal : QStringLiteral("%1: %2").arg(fileName, refusal);
        return;
    }
    AdoptTagsSet(tags, std::move(set), append);
}

bool LoadTagsXmlText(TMkTags *tags, const QString &xml, QString &errorText, const TXmlLimits &limits)
{
    errorText.clear();
    // Through the gate of a file: the readers get what it checked.
    TXmlInput input;
    if (!OpenXmlText(xml, input, errorText, limits))
        return false;
    if (tags) {
        QXmlStreamReader stream;
        input.Feed(stream);
        TTagsStreamReader reader(stream, limits);
        if (std::unique_ptr<TTagsClass> set = reader.Read()) {
            AdoptTagsSet(tags, std::move(set), false);
            return true;
        }
        if (!reader.Refusal().isEmpty()) {
            errorText = reader.Refusal();
            return false;
        }
    }
    auto document = std::make_unique<QDomDocument>();
    if (!ParseXmlDocument(input, *document, errorText))
        return false;
    LoadTagsXml(tags, errorText, QString(), false, std::move(document), limits);
    return errorText.isEmpty();
}

void SaveTagsXml(TMkTags *tags, QString &errorText, const QString &fileName, const TSaveOver &over)
{
    errorText.clear();
    if (!tags) {
        errorText = OwnText(QStringLiteral("No tags list to write"));
        return;
    }
    const QByteArray bytes = WriteTagsDocument(tags);
    if (tags->WriteToText) {
        tags->XmlText = QString::fromUtf8(bytes);
        return;
    }
    SaveTextFileBytes(fileName, bytes, errorText, over);
}

bool SaveTagsXmlText(TMkTags *tags, QString &text)
{
    if (!tags) {
        text = OwnText(QStringLiteral("No tags list to write"));
        return false;
    }
    QString error;
    tags->WriteToText = true;
    SaveTagsXml(tags, error, QString());
    tags->WriteToText = false;
    if (!error.isEmpty()) {
        text = error;
        return false;
    }
    text = tags->XmlText;
    tags->XmlText.clear();
    return true;
}
