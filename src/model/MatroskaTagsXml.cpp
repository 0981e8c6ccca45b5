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

// The XML keeps a legacy TagLanguage beside TagLanguageIETF; the tree keeps only the IETF tag,
// so the legacy code is converted at this boundary in both directions.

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

// mkvmerge refuses an empty language element, unless a TagLanguageIETF makes the TagLanguage
// unused; read as it stands, the empty language would be left out by the writer and come back
// as "und".
QString EmptyLanguageText(QStringView element, qint64 line)
{
    return OwnText(QStringLiteral("%1 in line %2 holds no language; mkvmerge refuses an empty language."))
        .arg(element.toString())
        .arg(line);
}

// The language of a simple tag once its children are read: the IETF tag, else the one made of
// the legacy code. false with the message when the language that counts is empty.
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
    bool Take(QStringView name, qint64 line, TTagsChild &kind, QString &refusal)
    {
        const QStringView shortName = ShortTagsName(name);
        if (!KindOf(shortName, kind)) {
            if (IsXmlVoidElement(name)) {
                kind = tcVoid;
                return true;
            }
            refusal = m_parent == tpSimple && name == QLatin1String("TagDefaultBogus")
                          ? OwnText(QStringLiteral("<%1> in line %2 is an element mkvmerge takes but the tags editor "
                                                   "cannot keep; the file is not read, so that a save loses nothing."))
                                .arg(name.toString())
                                .arg(line)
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

// The element of a value (of kind) holds text only: the message for the first element in it,
// or none.
QString ElementInValueText(const QDomElement &value, TTagsChild kind)
{
    const QDomElement child = value.firstChildElement();
    return child.isNull() ? QString()
                          : NoValidChildText(child.tagName(), child.lineNumber(), TTagsChildren::KindName(kind));
}

// Moves child (an element or null) on to the first sibling from it that is not padding, its kind
// taken in its place: false at the end (child null), or with child left on the element mkvmerge
// refuses there (errorText says).
bool TakeChild(TTagsChildren &place, QDomElement &child, TTagsChild &kind, QString &errorText)
{
    for (; !child.isNull(); child = child.nextSiblingElement()) {
        if (!place.Take(child.tagName(), child.lineNumber(), kind, errorText))
            return false;
        if (kind != tcVoid)
            return true;
    }
    return false;
}

bool ReadTargets(const QDomElement &element, TTargetsClass *targets, QString &errorText)
{
    TTagsChildren children(tpTargets);
    TTagsChild kind = tcVoid;
    QDomElement child = element.firstChildElement();
    for (; TakeChild(children, child, kind, errorText); child = child.nextSiblingElement()) {
        const QString tagName = child.tagName();
        errorText = ElementInValueText(child, kind);
        if (!errorText.isEmpty())
            return false;
        TUIDType uid = utTrack;
        if (kind == tcTargetTypeValue) {
            if (!TargetTypeValueOf(child.text(), targets->TargetTypeValue)) {
                errorText = NoTargetTypeValueText(tagName, child.lineNumber());
                return false;
            }
        } else if (kind == tcTargetType) {
            targets->TargetType = child.text();
        } else if (TargetUIDKind(tagName, uid)) {
            targets->AppendTarget(uid, child.text());
        }
    }
    return child.isNull();
}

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

// level: that of the simple tag (1 for those of a tag), nesting the deepest level taken. false
// with the message in errorText.
bool ReadSimple(const QDomElement &element, TSimpleTagClass *simple, int level, int nesting, QString &errorText)
{
    if (level > nesting) {
        errorText = NestedTooDeepText(false, element.lineNumber());
        return false;
    }
    QString legacy;
    bool hasLegacy = false, hasIETF = false;
    qint64 legacyLine = 0, ietfLine = 0;
    // Matroska's default is 1, and mkvextract leaves the element out when it is 1: absent must
    // not turn into "not default" on the next save.
    simple->DefaultLanguage = true;
    TTagsChildren children(tpSimple);
    TTagsChild kind = tcVoid;
    QDomElement child = element.firstChildElement();
    for (; TakeChild(children, child, kind, errorText); child = child.nextSiblingElement()) {
        const QString tagName = child.tagName();
        if (kind == tcSimple) {
            if (!ReadSimple(child, simple->AppendChild(), level + 1, nesting, errorText))
                return false;
            continue;
        }
        errorText = ElementInValueText(child, kind);
        if (!errorText.isEmpty())
            return false;
        switch (kind) {
        case tcName: simple->Name = child.text(); break;
        case tcString:
            simple->Value = child.text();
            simple->IsString = true;
            break;
        case tcBinary:
            if (!ReadBinaryValue(tagName, child.text(), child.attribute(QStringLiteral("format")), child.lineNumber(),
                                 simple->Value, errorText))
                return false;
            simple->IsString = false;
            break;
        case tcIETF:
            simple->TagLanguageIETF = child.text();
            hasIETF = true;
            ietfLine = child.lineNumber();
            break;
        case tcLegacy:
            legacy = child.text();
            hasLegacy = true;
            legacyLine = child.lineNumber();
            break;
        case tcDefault: simple->DefaultLanguage = XmlTextToBool(child.text(), true); break;
        default: break;
        }
    }
    if (!child.isNull())
        return false;
    return SettleLanguage(simple, hasIETF, ietfLine, hasLegacy, legacy, legacyLine, errorText);
}

// The tags set of a document that is tags XML; false with the message when the reading refuses
// it.
bool ReadTagsDocument(const QDomElement &root, TTagsClass *set, int nesting, QString &errorText)
{
    TTagsChildren tags(tpTags);
    TTagsChild kind = tcVoid;
    QDomElement tagElement = root.firstChildElement();
    for (; TakeChild(tags, tagElement, kind, errorText); tagElement = tagElement.nextSiblingElement()) {
        TTagClass *tag = set->AppendTag();
        TTagsChildren children(tpTag);
        QDomElement child = tagElement.firstChildElement();
        for (; TakeChild(children, child, kind, errorText); child = child.nextSiblingElement()) {
            if (kind == tcTargets && !ReadTargets(child, tag->GetTargets(), errorText))
                return false;
            if (kind == tcSimple && !ReadSimple(child, tag->AppendSimpleTag(), 1, nesting, errorText))
                return false;
        }
        if (!child.isNull())
            return false;
    }
    return tagElement.isNull();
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
        TTagsChildren tags(tpTags);
        TTagsChild kind = tcVoid;
        while (NextChild(tags, kind)) {
            TTagClass *tag = set->AppendTag();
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
            if (m_failed)
                return nullptr;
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

    // The next child's kind in its place; false (refused) when mkvmerge refuses it there.
    bool Take(TTagsChildren &place, TTagsChild &kind)
    {
        if (place.Take(m_xml.qualifiedName(), m_xml.lineNumber(), kind, m_refusal))
            return true;
        return Fail();
    }

    // Up to the next child of the current element that is not padding (skipped), taken in its
    // place; false at the element's end, or refused or given up (m_failed).
    bool NextChild(TTagsChildren &place, TTagsChild &kind)
    {
        while (Next(QXmlStreamReader::StartElement)) {
            if (!Take(place, kind))
                return false;
            if (kind != tcVoid)
                return true;
            if (!Skip())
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

    // The text of the current element (what the document's text() gives). A value's element
    // (value names it) holds no elements: mkvmerge refuses one in it; the padding's may.
    bool Text(QString &text, QStringView value = {})
    {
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
                if (!m_xml.isWhitespace()) {
                    if (++m_nodes > m_limits.Nodes)
                        return Fail();
                    if (text.isEmpty())
                        text = m_xml.text().toString();
                    else
                        text += m_xml.text();
                }
                break;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                if (++m_nodes > m_limits.Nodes)
                    return Fail();
                break;
            default: return Fail();
            }
        }
        return Fail();
    }

    bool Skip()
    {
        QString ignored;
        return Text(ignored);
    }

    bool ReadTargets(TTargetsClass *targets)
    {
        QString text;
        TTagsChildren children(tpTargets);
        TTagsChild kind = tcVoid;
        while (NextChild(children, kind)) {
            // The name is gone once the text is read.
            const QString element = m_xml.qualifiedName().toString();
            const qint64 line = m_xml.lineNumber();
            if (!Text(text, TTagsChildren::KindName(kind)))
                return false;
            TUIDType uid = utTrack;
            if (kind == tcTargetTypeValue) {
                if (!TargetTypeValueOf(text, targets->TargetTypeValue)) {
                    m_refusal = NoTargetTypeValueText(element, line);
                    return Fail();
                }
            } else if (kind == tcTargetType) {
                targets->TargetType = text;
            } else if (TargetUIDKind(element, uid)) {
                targets->AppendTarget(uid, text);
            }
        }
        return !m_failed;
    }

    // level: that of the simple tag (1 for those of a tag).
    bool ReadSimple(TSimpleTagClass *simple, int level)
    {
        if (level > NestingOf(m_limits)) {
            m_refusal = NestedTooDeepText(false, m_xml.lineNumber());
            return Fail();
        }
        QString legacy;
        bool hasLegacy = false, hasIETF = false;
        qint64 legacyLine = 0, ietfLine = 0;
        simple->DefaultLanguage = true;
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
            QString format, element;
            const qint64 line = m_xml.lineNumber();
            if (kind == tcBinary) {
                format = m_xml.attributes().value(QLatin1StringView("format")).toString();
                element = m_xml.qualifiedName().toString();
            }
            if (!Text(text, TTagsChildren::KindName(kind)))
                return false;
            switch (kind) {
            case tcName: simple->Name = text; break;
            case tcString:
                simple->Value = text;
                simple->IsString = true;
                break;
            case tcBinary:
                if (!ReadBinaryValue(element, text, format, line, simple->Value, m_refusal))
                    return Fail();
                simple->IsString = false;
                break;
            case tcIETF:
                simple->TagLanguageIETF = text;
                hasIETF = true;
                ietfLine = line;
                break;
            case tcLegacy:
                legacy = text;
                hasLegacy = true;
                legacyLine = line;
                break;
            case tcDefault: simple->DefaultLanguage = XmlTextToBool(text, true); break;
            default: break;
            }
        }
        if (m_failed)
            return false;
        if (!SettleLanguage(simple, hasIETF, ietfLine, hasLegacy, legacy, legacyLine, m_refusal))
            return Fail();
        return true;
    }

    QXmlStreamReader &m_xml;
    const TXmlLimits &m_limits;
    QString m_refusal;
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

void WriteSimple(QXmlStreamWriter &w, const TSimpleTagClass *simple)
{
    w.writeStartElement(QStringLiteral("Simple"));
    WriteText(w, QStringLiteral("Name"), simple->Name);
    if (simple->IsString) {
        WriteText(w, QStringLiteral("String"), simple->Value);
    } else {
        w.writeStartElement(QStringLiteral("Binary"));
        w.writeAttribute(QStringLiteral("format"), QStringLiteral("hex"));
        WriteCharacters(w, simple->Value);
        w.writeEndElement();
    }
    if (!simple->TagLanguageIETF.isEmpty()) {
        WriteText(w, QStringLiteral("TagLanguage"), IETFToLegacyLanguage(simple->TagLanguageIETF));
        WriteText(w, QStringLiteral("TagLanguageIETF"), simple->TagLanguageIETF);
    }
    w.writeTextElement(QStringLiteral("DefaultLanguage"),
                       simple->DefaultLanguage ? QStringLiteral("1") : QStringLiteral("0"));
    for (int c = 0; c < simple->Count(); ++c)
        WriteSimple(w, simple->GetChild(c));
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
    if (!ReadTagsDocument(document->documentElement(), set.get(), NestingOf(limits), refusal)) {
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

void SaveTagsXml(TMkTags *tags, QString &errorText, const QString &fileName)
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
    SaveTextFileBytes(fileName, bytes, errorText);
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
