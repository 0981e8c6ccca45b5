#pragma once
// Declarations that named two encodings, so that the checks read a file in one and the platform's
// readers (which decode by the last one named) in the other: the routes of XML files are tried
// with each.
#include <QByteArray>
#include <QList>
#include <QString>

namespace testsupport {

struct TTwoEncodingsForm
{
    const char *name;
    QByteArray bytes; // the declaration and the document in the encoding named last
    int line;         // where the grammar refuses the declaration
};

// document (ASCII) behind each form of declaration.
QList<TTwoEncodingsForm> TwoEncodingsForms(const QByteArray &document);
// The start of the message of a declaration refused in line.
QString DeclarationRefusedSays(int line);

} // namespace testsupport
