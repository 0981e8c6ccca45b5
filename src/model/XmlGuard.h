#pragma once
// Limits on XML from outside: the recursive walks over a document (and the document's own
// clean-up) would overflow the stack on hostile nesting.
#include <QtGlobal>

class QDomNode;

// Deepest element nesting taken from outside: four elements per level of the deepest chapter
// tree the chapters reader takes.
inline constexpr int MaxXmlDepth = 1024;
// Deepest nesting of chapters the readers take.
inline constexpr int MaxChapterNesting = MaxXmlDepth / 4;

// Deepest element nesting below node (node's own children at 1), found without recursion;
// stops counting at limit + 1.
int XmlElementDepth(const QDomNode &node, int limit = MaxXmlDepth);
