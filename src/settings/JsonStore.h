#pragma once
// The one text form of the JSON stores (key bindings, favourites): one member per line as
// "name" : value, a comma after every member but the last, two blanks per level, LF line ends,
// {} for an empty object, UTF-8 without byte-order mark. Member order stays as read.
#include "base/StoreFiles.h"
#include "base/Texts.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

using StoreJson = nlohmann::ordered_json;

// The document as the stores write it (the last line ends with LF too).
QByteArray FormatStoreJson(const StoreJson &document);

// Parses text as JSON; false with a message in the user's language that says where the text
// breaks the form (line and column, counted in characters as an editor shows them), or that it
// nests deeper than MaxStoreJsonNesting (refused before any of it is built).
bool ParseStoreJson(const QString &text, StoreJson &document, QString &errorText);
bool ParseStoreJson(const QString &text, StoreJson &document, TLangText &error);

// Reads a store file (ReadStoreFileBytes: a folder, a device, a pipe, a loop of links are refused
// in words), its encoding guessed, and parses it; false with a message in errorText (a missing
// file is an error here). The TLangText form keeps the message so that it can be shown in a
// language chosen later (the stores are read before the settings).
bool ReadStoreFile(const QString &fileName, StoreJson &document, QString &errorText);
// notJson: set when the file was read but holds no JSON (a file that a save keeps aside).
bool ReadStoreFile(const QString &fileName, StoreJson &document, TLangText &error, bool *notJson = nullptr);

// The stores' text form for SaveJsonStoreChanges.
const TJsonStoreForm &StoreJsonForm();

// Saves what this run changed (mine against base, the document as read or last written) over
// the file as it is now; where there is none, mine whole. merged receives what the file then
// holds. false with a message; unreadable set when the file as it is now is no JSON.
bool SaveStoreChanges(const QString &fileName, const StoreJson &base, const StoreJson &mine, StoreJson &merged,
                      QString &errorText, bool *unreadable = nullptr);
