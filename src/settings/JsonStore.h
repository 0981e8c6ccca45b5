#pragma once
// The one text form of the JSON stores (key bindings, favourites): one member per line as
// "name" : value, a comma after every member but the last, two blanks per level, LF line ends,
// {} for an empty object, UTF-8 without byte-order mark. Member order stays as read.
#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

using StoreJson = nlohmann::ordered_json;

// The document as the stores write it (the last line ends with LF too).
QByteArray FormatStoreJson(const StoreJson &document);

// Parses text as JSON; false with the parser's message in errorText.
bool ParseStoreJson(const QString &text, StoreJson &document, QString &errorText);

// Reads a store file through the text-file reader (encoding guessed) and parses it; false with
// a message in errorText (a missing file is an error here).
bool ReadStoreFile(const QString &fileName, StoreJson &document, QString &errorText);

// Writes the formatted document, replacing the file atomically; false with a message.
bool WriteStoreFile(const QString &fileName, const StoreJson &document, QString &errorText);
