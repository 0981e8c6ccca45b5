#include "model/MatroskaTagsXml.h"
#include "base/Texts.h"

#include "base/ProgramHeap.h"
#include "base/TextFiles.h"
#include "base/XmlGuard.h"
#include "langtags/LegacyLanguages.h"
#include "model/ChapterLimits.h"
#include "model/MatroskaChaptersXml.h"
#include "model/XmlBinaryValues.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// The XML keeps a legacy TagLanguage beside TagLanguageIETF; the tree keeps only the IETF tag,
// so the legacy code is converted at this boundary in both directions.

namespace {

const QString kInvalidTags = QStringLiteral("invalid");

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

// A TargetTypeValue as mkvmerge reads it: blanks and tabs around, an optional plus sign, decimal
// digits up to 2^64 - 1 (line feeds around the number, as any other character, make it refuse
// the file). The number without plus sign and leading zeros; false when the text is none, since
// a value the writer left out or wrote as it stands would come back as 50 or be refused.
bool TargetTypeValueOf(QStringView text, QString &value)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.mid(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    if (text.startsWith(u'+'))
        text = text.mid(1);
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    bool ok = false;
    const qulonglong number = text.toULongLong(&ok, 10);
    if (!ok)
        return false;
    value = QString::number(number);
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
    simple->TagLanguageIETF = legacy == QLatin1String("und") ? legacy : LanguageToBCP47(legacy);
    return true;
}

bool ReadTargets(const QDomElement &element, TTargetsClass *targets, QString &errorText)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString tagName = child.tagName();
        const QStringView name = ShortTagsName(tagName);
        TUIDType kind = utTrack;
        if (name == QLatin1String("TargetTypeValue")) {
            if (!TargetTypeValueOf(child.text(), targets->TargetTypeValue)) {
                errorText = NoTargetTypeValueText(tagName, child.lineNumber());
                return false;
            }
        } else if (name == QLatin1String("TargetType")) {
            targets->TargetType = child.text();
        } else if (TargetUIDKind(name, kind)) {
            targets->AppendTarget(kind, child.text());
        }
    }
    return true;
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

// level: that of the simple tag (1 for those of a tag). false with the message in errorText.
bool ReadSimple(const QDomElement &element, TSimpleTagClass *simple, int level, QString &errorText)
{
    if (level > MaxChapterNesting) {
        errorText = NestedTooDeepText(false, element.lineNumber());
        return false;
    }
    QString legacy;
    bool hasLegacy = false, hasIETF = false;
    qint64 legacyLine = 0, ietfLine = 0;
    // Matroska's default is 1, and mkvextract leaves the element out when it is 1: absent must
    // not turn into "not default" on the next save.
    simple->DefaultLanguage = true;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString tagName = child.tagName();
        const QStringView name = ShortTagsName(tagName);
        if (name == QLatin1String("Name")) {
            simple->Name = child.text();
        } else if (name == QLatin1String("String")) {
            simple->Value = child.text();
            simple->IsString = true;
        } else if (name == QLatin1String("Binary")) {
            if (!ReadBinaryValue(tagName, child.text(), child.attribute(QStringLiteral("format")), child.lineNumber(),
                                 simple->Value, errorText))
                return false;
            simple->IsString = false;
        } else if (name == QLatin1String("TagLanguageIETF")) {
            simple->TagLanguageIETF = child.text();
            hasIETF = true;
            ietfLine = child.lineNumber();
        } else if (name == QLatin1String("TagLanguage")) {
            legacy = child.text();
            hasLegacy = true;
            legacyLine = child.lineNumber();
        } else if (name == QLatin1String("DefaultLanguage")) {
            simple->DefaultLanguage = XmlTextToBool(child.text(), true);
        } else if (name == QLatin1String("Simple")) {
            if (!ReadSimple(child, simple->AppendChild(), level + 1, errorText))
                return false;
        }
    }
    return SettleLanguage(simple, hasIETF, ietfLine, hasLegacy, legacy, legacyLine, errorText);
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
    explicit TTagsStreamReader(QXmlStreamReader &xml) : m_xml(xml) { m_xml.setNamespaceProcessing(false); }

    // Why the file is refused when Read gave none for it and the document route need not look:
    // a value or a nesting every route refuses alike.
    const QString &Refusal() const { return m_refusal; }

    // The one set of the document; none when the document route has to read it.
    std::unique_ptr<TTagsClass> Read()
    {
        auto set = std::make_unique<TTagsClass>();
        if (!Next(QXmlStreamReader::StartElement) || m_xml.qualifiedName() != QLatin1String("Tags"))
            return nullptr;
        bool firstTag = true;
        bool tagsXml = false;
        while (Next(QXmlStreamReader::StartElement)) {
            const bool isTag = m_xml.qualifiedName() == QLatin1String("Tag");
            TTagClass *tag = set->AppendTag();
            bool simple = false;
            while (Next(QXmlStreamReader::StartElement)) {
                const QStringView name = ShortTagsName(m_xml.qualifiedName());
                if (name == QLatin1String("Targets")) {
                    if (!ReadTargets(tag->GetTargets()))
                        return nullptr;
                } else if (name == QLatin1String("Simple")) {
                    simple = true;
                    if (!ReadSimple(tag->AppendSimpleTag(), 1))
                        return nullptr;
                } else if (!Skip()) {
                    return nullptr;
                }
            }
            if (m_failed)
                return nullptr;
            if (isTag && firstTag) {
                firstTag = false;
                tagsXml = simple;
            }
        }
        // After the root: only comments, instructions and whitespace up to the end.
        if (m_failed || !tagsXml || Next(QXmlStreamReader::StartElement) || m_failed)
            return nullptr;
        return set;
    }

private:
    // Reads up to the next start element of the current level (true) or the end of the current
    // element or document (false). Gives up (m_failed) on what the document route must read.
    bool Next(QXmlStreamReader::TokenType want)
    {
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                m_nodes += m_xml.attributes().size();
                if (++m_depth > MaxXmlDepth || ++m_nodes > MaxXmlNodes)
                    return Fail();
                if (want == QXmlStreamReader::StartElement)
                    return true;
                break;
            case QXmlStreamReader::EndElement: --m_depth; return false;
            case QXmlStreamReader::EndDocument: return false;
            case QXmlStreamReader::Characters:
                if (!m_xml.isWhitespace() && ++m_nodes > MaxXmlNodes)
                    return Fail();
                break;
            case QXmlStreamReader::DTD:
                if (m_depth > 0)
                    return Fail();
                [[fallthrough]];
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
            case QXmlStreamReader::StartDocument:
                if (++m_nodes > MaxXmlNodes)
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

    // The text of the current element and every element in it (what the document's text() gives).
    bool Text(QString &text)
    {
        text.clear();
        const int depth = m_depth;
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                m_nodes += m_xml.attributes().size();
                if (++m_depth > MaxXmlDepth || ++m_nodes > MaxXmlNodes)
                    return Fail();
                break;
            case QXmlStreamReader::EndElement:
                if (--m_depth < depth)
                    return true;
                break;
            case QXmlStreamReader::Characters:
                if (!m_xml.isWhitespace()) {
                    if (++m_nodes > MaxXmlNodes)
                        return Fail();
                    if (text.isEmpty())
                        text = m_xml.text().toString();
                    else
                        text += m_xml.text();
                }
                break;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                if (++m_nodes > MaxXmlNodes)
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
        while (Next(QXmlStreamReader::StartElement)) {
            const QStringView name = ShortTagsName(m_xml.qualifiedName());
            if (name == QLatin1String("TargetTypeValue")) {
                // The name is gone once the text is read.
                const QString element = m_xml.qualifiedName().toString();
                const qint64 line = m_xml.lineNumber();
                if (!Text(text))
                    return false;
                if (!TargetTypeValueOf(text, targets->TargetTypeValue)) {
                    m_refusal = NoTargetTypeValueText(element, line);
                    return Fail();
                }
                continue;
            }
            if (name == QLatin1String("TargetType")) {
                if (!Text(targets->TargetType))
                    return false;
                continue;
            }
            TUIDType kind = utTrack;
            const bool uid = TargetUIDKind(name, kind);
            if (!Text(text))
                return false;
            if (uid)
                targets->AppendTarget(kind, text);
        }
        return !m_failed;
    }

    // level: that of the simple tag (1 for those of a tag).
    bool ReadSimple(TSimpleTagClass *simple, int level)
    {
        if (level > MaxChapterNesting) {
            m_refusal = NestedTooDeepText(false, m_xml.lineNumber());
            return Fail();
        }
        QString legacy;
        bool hasLegacy = false, hasIETF = false;
        qint64 legacyLine = 0, ietfLine = 0;
        simple->DefaultLanguage = true;
        QString text;
        enum { kOther, kName, kString, kBinary, kIETF, kLegacy, kDefault };
        while (Next(QXmlStreamReader::StartElement)) {
            // The name is gone once the text is read.
            const QStringView name = ShortTagsName(m_xml.qualifiedName());
            if (name == QLatin1String("Simple")) {
                if (!ReadSimple(simple->AppendChild(), level + 1))
                    return false;
                continue;
            }
            const int kind = name == QLatin1String("Name")              ? kName
                             : name == QLatin1String("String")          ? kString
                             : name == QLatin1String("Binary")          ? kBinary
                             : name == QLatin1String("TagLanguageIETF") ? kIETF
                             : name == QLatin1String("TagLanguage")     ? kLegacy
                             : name == QLatin1String("DefaultLanguage") ? kDefault
                                                                        : kOther;
            QString format, element;
            const qint64 line = m_xml.lineNumber();
            if (kind == kBinary) {
                format = m_xml.attributes().value(QLatin1StringView("format")).toString();
                element = m_xml.qualifiedName().toString();
            }
            if (!Text(text))
                return false;
            switch (kind) {
            case kName: simple->Name = text; break;
            case kString:
                simple->Value = text;
                simple->IsString = true;
                break;
            case kBinary:
                if (!ReadBinaryValue(element, text, format, line, simple->Value, m_refusal))
                    return Fail();
                simple->IsString = false;
                break;
            case kIETF:
                simple->TagLanguageIETF = text;
                hasIETF = true;
                ietfLine = line;
                break;
            case kLegacy:
                legacy = text;
                hasLegacy = true;
                legacyLine = line;
                break;
            case kDefault: simple->DefaultLanguage = XmlTextToBool(text, true); break;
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
    QString m_refusal;
    int m_depth = 0;
    qint64 m_nodes = 0;
    bool m_failed = false;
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
                 std::unique_ptr<QDomDocument> document)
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
        if (!OpenXml(std::move(bytes), input, refused)) {
            errorText = QStringLiteral("%1: %2").arg(fileName, refused);
            return;
        }
        // A simple tag of some 125 bytes in the file becomes about twice that in records and texts.
        const THeapReserve room(qint64(input.Size()) * 2);
        QXmlStreamReader xml;
        input.Feed(xml);
        TTagsStreamReader reader(xml);
        if (std::unique_ptr<TTagsClass> set = reader.Read()) {
            AdoptTagsSet(tags, std::move(set), append);
            return;
        }
        if (!reader.Refusal().isEmpty()) {
            errorText = QStringLiteral("%1: %2").arg(fileName, reader.Refusal());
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
    if (XmlElementDepth(*document) > MaxXmlDepth) {
        errorText = OwnText(QStringLiteral("Elements nested deeper than %1 levels")).arg(MaxXmlDepth);
        return;
    }
    if (!IsTagsXml(*document)) {
        errorText = kInvalidTags;
        return;
    }
    // Taken whole or not at all, as from the stream.
    auto set = std::make_unique<TTagsClass>();
    const QDomElement root = document->documentElement();
    for (QDomElement tagElement = root.firstChildElement(); !tagElement.isNull();
         tagElement = tagElement.nextSiblingElement()) {
        TTagClass *tag = set->AppendTag();
        for (QDomElement child = tagElement.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            const QString tagName = child.tagName();
            const QStringView name = ShortTagsName(tagName);
            QString refusal;
            if (name == QLatin1String("Targets")) {
                if (!ReadTargets(child, tag->GetTargets(), refusal)) {
                    errorText = fileName.isEmpty() ? refusal : QStringLiteral("%1: %2").arg(fileName, refusal);
                    return;
                }
            } else if (name == QLatin1String("Simple")) {
                if (!ReadSimple(child, tag->AppendSimpleTag(), 1, refusal)) {
                    errorText = fileName.isEmpty() ? refusal : QStringLiteral("%1: %2").arg(fileName, refusal);
                    return;
                }
            }
        }
    }
    AdoptTagsSet(tags, std::move(set), append);
}

bool LoadTagsXmlText(TMkTags *tags, const QString &xml, QString &errorText)
{
    errorText.clear();
    // Through the gate of a file: the readers get what it checked.
    TXmlInput input;
    if (!OpenXmlText(xml, input, errorText))
        return false;
    if (tags) {
        QXmlStreamReader stream;
        input.Feed(stream);
        TTagsStreamReader reader(stream);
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
    LoadTagsXml(tags, errorText, QString(), false, std::move(document));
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
