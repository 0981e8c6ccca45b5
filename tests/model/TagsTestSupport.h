#pragma once
// Tags trees for the tree-operation tests, written and read as compact text: sets separated by
// "|", tags by ";", simple tags by "," (names), nested children in parentheses: "A(a1,a2),B;C|D".
#include "model/MatroskaTags.h"

#include <QString>

#include <memory>

namespace tagstest {

// An empty set text makes a set without tags.
std::unique_ptr<TMkTags> Make(const QString &text);
// The inverse of Make.
QString Shape(const TMkTags &tags);

} // namespace tagstest
