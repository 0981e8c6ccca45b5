#pragma once
// XML from outside is checked by a streaming pass before a document is built from it: the
// document parser slows with the square of the nesting depth, and the recursive walks over a
// document (and the document's own clean-up) would overflow the stack.
#include <QByteArray>
#include <QString>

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

// Streams through xml; false with a message when it nests deeper than MaxXmlDepth or holds
// more than MaxXmlNodes nodes. Not well-formed input passes: the document parser reports it.
bool CheckXmlShape(const QByteArray &xml, QString &errorText);
bool CheckXmlShape(const QString &xml, QString &errorText);

// CheckXmlShape, then the document. false with the message ("message (line L, column C)" when
// not well-formed) in errorText.
bool ParseXmlDocument(const QByteArray &xml, QDomDocument &document, QString &errorText);
bool ParseXmlDocument(const QString &xml, QDomDocument &document, QString &errorText);

// Deepest element nesting below node (node's own children at 1), found without recursion;
// stops counting at limit + 1.
int XmlElementDepth(const QDomNode &node, int limit = MaxXmlDepth);
