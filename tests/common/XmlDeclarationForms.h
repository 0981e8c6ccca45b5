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

// A document hidden a byte a character: a UTF-16 file (with its byte-order mark) whose characters
// are the bytes of `document` in UTF-16 ("<", U+0000, "?", U+0000, ...), which a reader that looks
// at the first bytes of the decoded text takes for UTF-16 once more.
QByteArray HiddenUtf16Document(const QByteArray &document);
// What the gate says of such a file (or any that holds U+0000 in line 1).
QString NulInLineOneSays();

} // namespace testsupport
