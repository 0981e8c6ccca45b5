#pragma once
// The files the program keeps its settings in (the settings file, the key bindings, the
// favourites, the disc title profiles, the order of the tags profiles) are read with the
// identity of the file they came from and saved by merging what this run changed over the file
// as it is at the save: what another program wrote into it meanwhile stays. The merged text
// takes the file's place only while the file is still the one the save read; another
// program's save in between gives another reading and another merge.
#include "base/TextFiles.h"
#include "base/Texts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string_view>

// Far above any store's file; keeps a wrong path (a video) from filling the memory.
inline constexpr qint64 MaxStoreFileBytes = 16 * 1024 * 1024;

// Far deeper than any store's document nests (a few levels). A deeper one is refused before it is
// built: copying, comparing and writing a document go down it level by level, and 100,000 levels
// overflow the stack.
inline constexpr int MaxStoreJsonNesting = 64;

// Whether the arrays and objects of a JSON text nest at most MaxStoreJsonNesting deep (brackets
// inside strings do not count). Anything else in the text is the parser's to judge.
bool StoreJsonNestingWithin(std::string_view text);
// The refusal of a deeper text, in the language of each moment.
TLangText StoreJsonTooDeepText();

// A store's file as read.
struct TStoreFileBytes
{
    bool Exists = false; // false: nothing at the path (also a link to nothing)
    std::optional<TFileIdentity> Identity;
    QByteArray Bytes;
};

// Whether nothing is at the path (also a link to nothing): such a file is made anew. A loop of
// links, a file that cannot be looked at, and every kind of file are something.
bool StorePathMissing(const QString &path);

// Reads a store's file. Nothing there: Exists false, and true. A folder, a device, a pipe or a
// socket (refused without waiting), a loop of links, a file larger than MaxStoreFileBytes: false with the
// reason, naming the file, in errorText.
bool ReadStoreFileBytes(const QString &path, TStoreFileBytes &file, QString &errorText);
// The same with the reason as a text made again in the language of each moment (the key bindings
// are read before the settings name the language).
bool ReadStoreFileBytes(const QString &path, TStoreFileBytes &file, TLangText &error);

// Makes the new bytes of the file from the file as it is now; false with errorText stops the save.
using TStoreMerge = std::function<bool(const TStoreFileBytes &now, QByteArray &bytes, QString &errorText)>;

// Reads the file as it is now, merges, and writes the result aside; it takes the file's place
// only over the file read, or only as a new name where there was none. When another program
// saved or made the file in between, the file is read and merged again, a few times at most.
// Bytes equal to the file's are not written. false with errorText: the file stays as it is.
bool SaveMergedStoreFile(const QString &path, const TStoreMerge &merge, QString &errorText);

// The three-way merge of a document: base as this run read or last wrote it, mine as the run
// holds it now, theirs as the file holds it now. What this run did not change comes from theirs;
// what it changed, added or removed is its own. Objects are merged member by member (in
// theirs' order, or in mine's where this run moved members); an object of plain values only (a
// key binding, a list of texts), an array and an object that names one member twice are replaced
// whole.
nlohmann::ordered_json MergeJsonChanges(const nlohmann::ordered_json &base, const nlohmann::ordered_json &mine,
                                        const nlohmann::ordered_json &theirs);
// The same for a list of distinct names kept in an order.
QStringList MergeListChanges(const QStringList &base, const QStringList &mine, const QStringList &theirs);

// How a JSON store's file is read and written.
struct TJsonStoreForm
{
    // false with the reason when the bytes are no document of the store.
    std::function<bool(const QByteArray &bytes, nlohmann::ordered_json &document, QString &errorText)> Parse;
    std::function<QByteArray(const nlohmann::ordered_json &document)> Format;
};

// Saves what this run changed in a JSON store (mine against base) over the file as it is now
// (SaveMergedStoreFile, MergeJsonChanges); where there is no file, mine is written whole. merged
// receives the document the file then holds. false with errorText, and the file stays; with
// unreadable set when the file as it is now cannot be parsed.
bool SaveJsonStoreChanges(const QString &path, const TJsonStoreForm &form, const nlohmann::ordered_json &base,
                          const nlohmann::ordered_json &mine, nlohmann::ordered_json &merged, QString &errorText,
                          bool *unreadable = nullptr);
