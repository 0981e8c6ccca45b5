#pragma once
// Matroska chapters XML: reading into a chapter tree, writing a tree back (to a file or a
// text), reading only the chapter names of such a file, and the conversions between the tree
// and the flat chapter list of every other chapter format.
//
// None of these functions throws: failures come back as an error text (empty on success).
#include "base/TextFiles.h"
#include "base/XmlGuard.h"
#include "model/MatroskaChapters.h"

#include <QDomDocument>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class TSimpleChaps;

// Names of a Blu-ray playlist's chapters by language: each entry an IETF tag and its names.
using TChapterNamesTable = QList<QPair<QString, QStringList>>;

// True when the document's root element is "Chapters" with at least one "EditionEntry" child.
bool IsChaptersXml(const QDomDocument &document);
// The same answer for input the gate let through (OpenXml), without building the document, for
// the plain files programs write: true when the quick reader takes the whole text (so it is
// well-formed), it stays within the limits of the gate and CheckXmlShape and its root is
// "Chapters" with an "EditionEntry" child. False decides nothing: the document parser has to
// look.
bool IsPlainChaptersXml(const TXmlInput &input, const TXmlLimits &limits = {});
// The same for a file's bytes: OpenXml first (false when it refuses them).
bool IsPlainChaptersXml(const QByteArray &bytes);
// IsPlainChaptersXml, reading the chapters in the same pass: when it answers true, `read` holds
// the file's editions and comment as the reader left them (not yet numbered) and failure the
// reader's message (empty when none), for LoadReadChaptersXml. Also true for a Chapters root
// without an edition, read whole, with failure saying why it gives no chapters. On false both are
// empty.
bool ReadPlainChaptersXml(const TXmlInput &input, TMkChapters &read, QString &failure,
                          const TChapterEditOptions &options = {}, const TXmlLimits &limits = {});
bool ReadPlainChaptersXml(const QByteArray &bytes, TMkChapters &read, QString &failure,
                          const TChapterEditOptions &options = {}, const TXmlLimits &limits = {});
// For input the quick pass does not take, opened by OpenXml: whether its root is "Chapters"
// with an "EditionEntry" child, as IsChaptersXml answers for its document. Streams up to that
// child and builds nothing; false when the root is another, when the root ends first, and at a
// fault or nesting deeper than MaxXmlDepth before it (the document route says why).
bool IsChaptersXmlInput(TXmlInput &input);
// Reads such input as LoadChaptersXml's stream route reads a file, the shape check first: true
// with `read` and `failure` as ReadPlainChaptersXml gives them (a Chapters root without an
// edition included); false with the message
// ("\"fileName\": ...") in errorText when the check refuses it or it is not well-formed.
bool ReadChaptersXmlInput(TXmlInput &input, const QString &fileName, TMkChapters &read, QString &failure,
                          QString &errorText, const TChapterEditOptions &options = {});
// What LoadChaptersXml does with a file, for chapters ReadPlainChaptersXml read: they are taken
// over (read is left empty), after the present editions with append, and errorText is the
// reader's failure; with append and a failure nothing is taken.
void LoadReadChaptersXml(TMkChapters &chapters, QString &errorText, TMkChapters &read,
                         const QString &failure, bool append);

// Reads a chapters XML file, or the already parsed document when one is given (it is taken
// over and freed), into the tree. With append the file's editions go after the present ones,
// otherwise the tree is emptied first. errorText: empty on success; "invalid" when the
// document is not chapters XML (unless skipCheck), the tree then untouched (a Chapters root
// without an edition is said so, or what mkvmerge refuses in it); otherwise the
// failure's message, the tree keeping what was read before it; with append the tree then
// stays as it was (a file is added whole or not at all). An element mkvmerge refuses where it
// stands (one it does not know there, a second of one it allows once, any element in a value)
// is such a failure, named with its line; the padding mkvmerge takes anywhere is passed over,
// and what it takes that the tree has no place for (edition names, skip types) is left out with
// a note.
void LoadChaptersXml(TMkChapters &chapters, QString &errorText, const QString &fileName,
                     bool append, std::unique_ptr<QDomDocument> document = nullptr,
                     bool skipCheck = false, const TChapterEditOptions &options = {});

// Parses XML held in a text (chapters stored in the database, downloads) and reads it without
// the root check, through the same checks and limits as a file. A text they refuse, one that is
// not well-formed and one the reader fails on give false and the message; the tree is then
// untouched. True when errorText is empty.
// limits: the gate's and the quick reader's (smaller ones for the fuzz target).
bool LoadChaptersXmlText(TMkChapters &chapters, const QString &text, QString &errorText,
                         bool append = false, const TChapterEditOptions &options = {},
                         const TXmlLimits &limits = {});
// The same through the platform's stream reader alone, without the quick tokenizer (for the
// checks that both read every text alike).
bool LoadChaptersXmlTextStreamed(TMkChapters &chapters, const QString &text, QString &errorText,
                                 const TChapterEditOptions &options = {}, const TXmlLimits &limits = {});

// Writes the tree as chapters XML, UTF-8 without byte-order mark, replacing the file
// atomically; or, while chapters.WriteToString is set, into chapters.XmlText. errorText:
// empty on success, else the failure's message. Before each display is written its legacy
// language lists are refilled from its IETF tags; an atom without ChapterUID receives a new
// one (an empty ChapterUID element is refused by the muxer). over: what the file may replace.
void SaveChaptersXml(TMkChapters &chapters, QString &errorText, const QString &fileName,
                     bool writeComments, const TSaveOver &over = {});

// The tree with comments as XML text: true with the XML in text, or false with the error
// message in text.
bool SaveChaptersXmlText(TMkChapters &chapters, QString &text);

// Reads only the chapter names (non-empty ChapterString texts under EditionEntry/ChapterAtom/
// ChapterDisplay, each atom's own displays before its nested atoms) of a chapters XML file.
// names is cleared first; errorText is "invalid" for another kind of file, or the failure's
// message.
void LoadChapterNamesXml(QString &errorText, const QString &fileName, QStringList &names);

// Adds the flat list as one new edition of chapters: the first edition of an emptied tree, or
// with append the last edition. chapterNames, when given, are the names by language of a
// Blu-ray playlist list (cfBluray_mpls) and become displays in front of Name1.
void ImportSimpleChapters(TMkChapters &chapters, const TSimpleChaps &list, bool append,
                          const TChapterNamesTable *chapterNames = nullptr);

// Appends the edition's top-level chapters (and with recurse their nested ones) to list,
// then marks the list as coming from chapters XML and takes over the edition's ordered flag.
void ExportToSimpleChaps(const TEditionEntry &edition, TSimpleChaps &list, bool includeHidden,
                         bool includeDisabled, bool recurse);

// Appends one chapter (and with recurse its nested ones) to list; nested marks the entry as
// a sub-chapter. A disabled chapter is skipped with everything below it unless
// includeDisabled; a hidden one is left out unless includeHidden, its nested ones still
// visited.
void ToSimpleChapter(const TChapterAtom &atom, TSimpleChaps &list, bool includeHidden,
                     bool includeDisabled, bool recurse, bool nested);

// The comment text as it may stand inside an XML comment: every "--" becomes "__" and a final
// "-" becomes "_".
QString SafeXmlCommentText(const QString &text);

// The text without what XML 1.0 cannot carry (C0 controls other than tab, LF and CR, lone
// surrogates, U+FFFE and U+FFFF), so that a written file always parses.
QString XmlSafeText(const QString &text);

// A ChapterTrackNumber as the writer writes it and mkvmerge takes it: blanks and tabs around it
// and leading zeros do not count (MkvmergeUnsigned). Empty for an empty text (the writer leaves it out) and for a text
// that is no track UID (then refused before a save, left out with a note when read).
QString MuxableTrackUID(const QString &text);
// Within an edition mkvmerge merges the chapters of one UID into the first of them: every later
// one (in file order, nested ones included) gets a UID of its own, made by options. atoms: how
// many the edition holds, when known. The count renewed.
int RenewDuplicateChapterUIDs(TEditionEntry &edition, const TChapterEditOptions &options = {}, int atoms = 0);
// The note of a load that renewed count UIDs so.
QString RenewedChapterUIDsNote(int count);
