#pragma once
// Decisions of the Matroska editor's saving: which extensions it writes, the names it proposes,
// where the chapters XML handed to mkvpropedit lives, and whether a tree can be written at all.
#include <QString>

class TChapterAtom;
struct TChapterEditOptions;
class TMkChapters;

enum TMatroskaSaveKind { mskNone, mskXml, mskMatroska };

// ".xml" is chapters XML; ".mkv", ".mka", ".mks", ".mk3d", ".webm", ".webma" and ".webmv" are
// Matroska files (compared without case).
TMatroskaSaveKind MatroskaSaveKind(const QString &fileName);
// Save all writes into these Matroska files only (not ".webma" and ".webmv").
bool SaveAllWritesMatroska(const QString &fileName);

// The name the save dialog proposes for a tab caption: the caption itself for a chapters XML or
// Matroska name, else with ".xml" in place of its extension; characters that cannot stand in a
// file name are removed.
QString ProposedSaveName(const QString &caption);

// The hand-over XML that stays beside a Matroska file: "<folder>/<name>.xml" with the
// configured name, else "<file>.chapters.xml".
QString KeptHandOverXmlName(const QString &matroskaFile, const QString &configuredName);

// The first value the chapters XML writer could not write as it stands or mkvmerge would refuse
// in what it writes (an invalid UID, hex data of odd length or with other characters, a time
// that is no time mkvmerge reads, a number that is none, a language tag mkvmerge does not take), as
// its place and value, or an edition without chapters, said in the user's language; empty when the
// tree can be written.
QString UnwritableChapterValue(const TMkChapters &chapters);
// The same for one chapter and those nested in it.
QString UnwritableAtomValue(const TChapterAtom &atom);

// What a save would write of the tree, for telling whether a tab changed since it was loaded
// or saved: a hash of every value the chapters XML writer reads (an atom without a UID hashes
// as such; the tree is left as it was). Empty for an empty tree.
QString ChaptersFingerprint(const TMkChapters &chapters);

// Why the chapters a Matroska file holds now cannot be read whole by the built-in reader (its
// error). Empty when they can (also past a repaired size), when the file holds none, and for a
// file that is no Matroska file (the writing tool says so itself). dropped, when given: for
// chapters that can be read, what of them the chapter tree has no place for (the reader's note
// of the elements left out), which a save of chapters into the file drops; else empty.
QString UnreadableMatroskaChapters(const QString &matroskaFile, QString *dropped = nullptr);
// The same for a chapters XML file: its reader's error; empty when it is read whole and for an
// XML file of another kind (its loader decides about it).
QString UnreadableChaptersXml(const QString &xmlFile, const TChapterEditOptions &options);
