#pragma once
// XML from outside is checked by a streaming pass before a document is built from it: the
// document parser slows with the square of the nesting depth, and the recursive walks over a
// document (and the document's own clean-up) would overflow the stack.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

class QDomDocument;
class QDomNode;

// Deepest element nesting taken from outside: four elements per level of the deepest chapter
// tree the chapters reader takes.
inline constexpr int MaxXmlDepth = 1024;
// Deepest nesting of chapters (and of simple tags) the readers take.
inline constexpr int MaxChapterNesting = MaxXmlDepth / 4;
// Largest XML file read (chapters, tags, playlists, extracted chapters and tags): a chapters file
// of the most chapters a file may give (model/ChapterLimits.h), several displays each, fits.
inline constexpr qint64 MaxXmlFileBytes = 256LL * 1024 * 1024;
// Most elements, texts and other nodes a document is built of: a document takes some 300 bytes
// a node (2.5 GB at this limit), and its parse time grows with nodes times depth. A real file of
// MaxXmlFileBytes holds fewer (some 28 bytes a node).
inline constexpr qint64 MaxXmlNodes = 8'000'000;
// Most attributes one element may carry. Real files carry a few (ffprobe's stream elements some
// forty); the platform's XML readers check each attribute against every earlier one of its
// element, so one element of 200,000 attributes took a minute.
inline constexpr int MaxXmlAttributes = 256;

// One linear pass over the markup, nothing built: false with a message (naming the line) when an
// element carries more than MaxXmlAttributes attributes. Input that is not well-formed passes:
// the parser reports it. Every route runs it before the platform's readers see the text.
bool CheckXmlAttributes(QByteArrayView xml, QString &errorText);
bool CheckXmlAttributes(QStringView xml, QString &errorText);
// The line of a byte offset in xml (UTF-8 or another encoding that writes line ends as ASCII
// does), counted as the XML readers count: CR LF, CR and LF each end a line.
qint64 XmlLineOf(QByteArrayView xml, qsizetype offset);

// CheckXmlAttributes, then streams through xml; false with a message when it nests deeper than
// MaxXmlDepth or holds more than MaxXmlNodes nodes (attributes count: the document makes a node
// of each). Not well-formed input passes: the document parser reports it.
bool CheckXmlShape(const QByteArray &xml, QString &errorText);
bool CheckXmlShape(const QString &xml, QString &errorText);

// CheckXmlShape, then the document. false with the message ("message (line L, column C)" when
// not well-formed) in errorText.
bool ParseXmlDocument(const QByteArray &xml, QDomDocument &document, QString &errorText);
bool ParseXmlDocument(const QString &xml, QDomDocument &document, QString &errorText);

// Deepest element nesting below node (node's own children at 1), found without recursion;
// stops counting at limit + 1.
int XmlElementDepth(const QDomNode &node, int limit = MaxXmlDepth);
