/*
 * Finds the chapter name XML files that belong to a playlist, reads one list of names per language
 * and joins the names of one chapter into display text. LoadTnmtFiles is the way in: it derives
 * the disc folder from the playlist path and has LanguageOfFile and ReadNames fill one entry per
 * file. GetNames and GetNameSlots then only read Languages, by chapter index. LanguageConverter is
 * static and is asked while the files load, so setting it later does not change tags already
 * stored.
 */
#include "sources/MplsChapterNames.h"

#include "base/TextFiles.h"
#include "base/Texts.h"
#include "base/XmlGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

std::function<QString(const QString &)> Ttnmt_Parser::LanguageConverter;

namespace {

QString toTag(const QString &code)
{
    // Calling an empty std::function throws, so an unset converter has to be tested for first.
    return Ttnmt_Parser::LanguageConverter ? Ttnmt_Parser::LanguageConverter(code) : code;
}

} // namespace

std::unique_ptr<Ttnmt_Parser> Ttnmt_Parser::LoadTnmtFiles(const QString &playlistFile)
{
    // "PLAYLIST", a delimiter and "nnnnn.mpls" are 19 characters; what stays is the BDMV folder.
    if (playlistFile.size() < 19)
        return nullptr;
    // The delimiter before "PLAYLIST" stays: "D:/BDMV/PLAYLIST/00001.mpls" has 27 characters, so
    // the first 8, "D:/BDMV/", are kept.
    const QString bdmv = playlistFile.left(playlistFile.size() - 19);
    const QDir meta(QDir(bdmv).filePath(QStringLiteral("META")));
    // A bare "PLAYLIST/00001.mpls" leaves bdmv empty; META would then be looked up in the current
    // directory, so that case ends here.
    if (bdmv.isEmpty() || !meta.exists() || !QFileInfo(meta.filePath(QStringLiteral("TN"))).isDir())
        return nullptr;
    const QDir tn(meta.filePath(QStringLiteral("TN")));
    // Each ? stands for exactly one character, which is what lets LanguageOfFile cut the code at a
    // fixed place.
    const QString pattern =
        QStringLiteral("tnmt_???_") + QFileInfo(playlistFile).completeBaseName() + QStringLiteral(".xml");
    // Sorting by name fixes the order of the languages in the joined texts.
    const QStringList files = tn.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System,
                                           QDir::Name);
    if (files.isEmpty())
        return nullptr;
    auto parser = std::make_unique<Ttnmt_Parser>();
    for (const QString &file : files) {
        TtnmtLanguage lang;
        LanguageOfFile(lang.Tag, file);
        // A file that fails is left out and its message dropped with lang, so the returned parser
        // can have an empty Languages.
        if (ReadNames(tn.filePath(file), lang.Names))
            parser->Languages.append(lang);
    }
    return parser;
}

// There are three outcomes: true with the names, false with one message, or false with an empty
// list when the XML is well-formed but is not a name file.
bool Ttnmt_Parser::ReadNames(const QString &fileName, QStringList &names)
{
    names.clear();
    QByteArray bytes;
    QString error;
    if (!ReadFileBytes(fileName, bytes, error)) {
        names.append(error);
        return false;
    }
    TXmlInput input;
    if (!OpenXml(std::move(bytes), input, error)) {
        names.append(QStringLiteral("%1: %2").arg(fileName, error));
        return false;
    }
    QXmlStreamReader xml;
    input.Feed(xml);
    // Attribute order matters below, and the xmlns declaration has to show up as an attribute.
    xml.setNamespaceProcessing(false);
    QStringList found;
    bool rootSeen = false;
    bool hasName = false;
    bool formatOk = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (!rootSeen) {
            rootSeen = true;
            if (xml.qualifiedName() != QLatin1String("chapters")) {
                // Not a name file; the rest of the document still has to be well-formed.
                xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes attrs = xml.attributes();
            if (attrs.size() < 2) {
                names.append(OwnText(QStringLiteral("%1: the root element \"chapters\" lacks its attributes"))
                                 .arg(fileName));
                return false;
            }
            // The two attributes are compared by position, so the same pair in reverse order is
            // refused.
            formatOk = attrs.at(0).qualifiedName() == QLatin1String("xmlns:xsi")
                       && attrs.at(1).qualifiedName() == QLatin1String("xsi:noNamespaceSchemaLocation");
            // Every child element of the root is one name, in document order.
            while (xml.readNextStartElement()) {
                // At least one child must be called "name", but the others are appended too, so
                // they also take up a chapter position.
                if (xml.qualifiedName() == QLatin1String("name"))
                    hasName = true;
                // Without IncludeChildElements a nested element inside a name would be an XML
                // error and the whole file would be lost.
                found.append(xml.readElementText(QXmlStreamReader::IncludeChildElements));
            }
            // Without an error the outer loop reads on to the end of the document, so damage
            // behind the root element still fails the file.
            if (xml.hasError())
                break;
        }
    }
    if (xml.hasError()) {
        names.append(OwnText(QStringLiteral("%1 (line %2, column %3): %4"))
                         .arg(fileName)
                         .arg(xml.lineNumber())
                         .arg(xml.columnNumber())
                         .arg(xml.errorString()));
        return false;
    }
    if (!formatOk || !hasName)
        return false;
    // Names are handed over only now, so a file that breaks off halfway never yields a partial
    // list.
    names = found;
    return true;
}

void Ttnmt_Parser::LanguageOfFile(QString &language, const QString &fileName)
{
    language = toTag(QFileInfo(fileName).fileName().mid(5, 3));
}

// With "Intro" (eng), "Start" (deu) and clip 00001.m2ts the text becomes "Intro(eng) Start(deu)
// [00001.m2ts]". A language with too few names is passed over; if no name is found, the clip file
// stands alone without brackets.
void Ttnmt_Parser::GetNames(QString &text, int index, const QString &clipFile) const
{
    text.clear();
    for (const TtnmtLanguage &lang : Languages) {
        if (index < 0 || lang.Names.size() <= index)
            continue;
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += lang.Names.at(index) + QLatin1Char('(') + lang.Tag + QLatin1Char(')');
    }
    if (!clipFile.isEmpty())
        text = text.isEmpty() ? clipFile : text + QStringLiteral(" [") + clipFile + QLatin1Char(']');
}

void Ttnmt_Parser::GetNameSlots(int index, QString &name1, QString &name2, QString &name3,
                                QString &name4, const QString &clipFile) const
{
    QString *targets[4] = {&name1, &name2, &name3, &name4};
    for (QString *s : targets)
        s->clear();
    // Slots fill from the first on, and nullptr means all four are taken. An item is never empty
    // because of its parentheses, so a filled slot is not picked again; a fifth language is added
    // to name4.
    auto firstEmpty = [&]() -> QString * {
        for (QString *s : targets)
            if (s->isEmpty())
                return s;
        return nullptr;
    };
    for (const TtnmtLanguage &lang : Languages) {
        if (index < 0 || lang.Names.size() <= index)
            continue;
        const QString item = lang.Names.at(index) + QLatin1Char('(') + lang.Tag + QLatin1Char(')');
        if (QString *s = firstEmpty())
            *s = item;
        else
            name4 += QLatin1Char(' ') + item;
    }
    // The clip file comes last so that it takes a slot of its own only when the languages leave
    // one free.
    if (!clipFile.isEmpty()) {
        if (QString *s = firstEmpty())
            *s = clipFile;
        else
            name4 += QStringLiteral(" [") + clipFile + QLatin1Char(']');
    }
}
