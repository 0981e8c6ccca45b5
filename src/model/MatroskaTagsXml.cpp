#include "model/MatroskaTagsXml.h"

#include "base/TextFiles.h"
#include "base/XmlGuard.h"
#include "langtags/LegacyLanguages.h"
#include "model/MatroskaChaptersXml.h"

#include <QXmlStreamWriter>

// The XML keeps a legacy TagLanguage beside TagLanguageIETF; the tree keeps only the IETF tag,
// so the legacy code is converted at this boundary in both directions.

namespace {

const QString kInvalidTags = QStringLiteral("invalid");

QDomElement FirstChildNamed(const QDomNode &node, const QString &name)
{
    return node.firstChildElement(name);
}

void ReadTargets(const QDomElement &element, TTargetsClass *targets)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString name = child.tagName();
        if (name == QLatin1String("TargetTypeValue"))
            targets->TargetTypeValue = child.text();
        else if (name == QLatin1String("TargetType"))
            targets->TargetType = child.text();
        else if (name == QLatin1String("TrackUID"))
            targets->AppendTarget(utTrack, child.text());
        else if (name == QLatin1String("EditionUID"))
            targets->AppendTarget(utEdition, child.text());
        else if (name == QLatin1String("ChapterUID"))
            targets->AppendTarget(utChapter, child.text());
        else if (name == QLatin1String("AttachmentUID"))
            targets->AppendTarget(utAttachment, child.text());
    }
}

void ReadSimple(const QDomElement &element, TSimpleTagClass *simple)
{
    QString legacy = QStringLiteral("und");
    // Matroska's default is 1, and mkvextract leaves the element out when it is 1: absent must
    // not turn into "not default" on the next save.
    simple->DefaultLanguage = true;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString name = child.tagName();
        if (name == QLatin1String("Name")) {
            simple->Name = child.text();
        } else if (name == QLatin1String("String")) {
            simple->Value = child.text();
            simple->IsString = true;
        } else if (name == QLatin1String("Binary")) {
            simple->Value = child.text();
            simple->IsString = false;
        } else if (name == QLatin1String("TagLanguageIETF")) {
            simple->TagLanguageIETF = child.text();
        } else if (name == QLatin1String("TagLanguage")) {
            legacy = child.text();
        } else if (name == QLatin1String("DefaultLanguage")) {
            simple->DefaultLanguage = XmlTextToBool(child.text(), true);
        } else if (name == QLatin1String("Simple")) {
            ReadSimple(child, simple->AppendChild());
        }
    }
    if (simple->TagLanguageIETF.isEmpty())
        simple->TagLanguageIETF = legacy == QLatin1String("und") ? legacy : LanguageToBCP47(legacy);
}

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

} // namespace

bool IsTagsXml(const QDomDocument &document)
{
    const QDomElement root = FirstChildNamed(document, QStringLiteral("Tags"));
    if (root.isNull())
        return false;
    const QDomElement tag = FirstChildNamed(document.documentElement(), QStringLiteral("Tag"));
    return !tag.isNull() && !FirstChildNamed(tag, QStringLiteral("Simple")).isNull();
}

void LoadTagsXml(TMkTags *tags, QString &errorText, const QString &fileName, bool append,
                 std::unique_ptr<QDomDocument> document)
{
    errorText.clear();
    if (!tags) {
        errorText = QStringLiteral("No tags list to read into");
        return;
    }
    if (!document) {
        QByteArray bytes;
        if (!ReadFileBytes(fileName, bytes, errorText, MaxXmlFileBytes))
            return;
        document = std::make_unique<QDomDocument>();
        QString message;
        if (!ParseXmlDocument(bytes, *document, message)) {
            errorText = QStringLiteral("%1: %2").arg(fileName, message);
            return;
        }
    }
    // The reading below and every later walk over the tags recurse once per level.
    if (XmlElementDepth(*document) > MaxXmlDepth) {
        errorText = QStringLiteral("Elements nested deeper than %1 levels").arg(MaxXmlDepth);
        return;
    }
    if (!IsTagsXml(*document)) {
        errorText = kInvalidTags;
        return;
    }
    if (!append)
        tags->Clear();
    for (QDomElement root = document->firstChildElement(); !root.isNull();
         root = root.nextSiblingElement()) {
        TTagsClass *set = tags->AppendTags();
        for (QDomElement tagElement = root.firstChildElement(); !tagElement.isNull();
             tagElement = tagElement.nextSiblingElement()) {
            TTagClass *tag = set->AppendTag();
            for (QDomElement child = tagElement.firstChildElement(); !child.isNull();
                 child = child.nextSiblingElement()) {
                if (child.tagName() == QLatin1String("Targets"))
                    ReadTargets(child, tag->GetTargets());
                else if (child.tagName() == QLatin1String("Simple"))
                    ReadSimple(child, tag->AppendSimpleTag());
            }
        }
    }
}

bool LoadTagsXmlText(TMkTags *tags, const QString &xml, QString &errorText)
{
    errorText.clear();
    auto document = std::make_unique<QDomDocument>();
    if (!ParseXmlDocument(xml, *document, errorText))
        return false;
    LoadTagsXml(tags, errorText, QString(), false, std::move(document));
    return errorText.isEmpty();
}

void SaveTagsXml(TMkTags *tags, QString &errorText, const QString &fileName)
{
    errorText.clear();
    if (!tags) {
        errorText = QStringLiteral("No tags list to write");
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
        text = QStringLiteral("No tags list to write");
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
