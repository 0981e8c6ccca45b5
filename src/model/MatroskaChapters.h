#pragma once
// The in-memory Matroska chapter tree: editions holding nested chapter atoms with their
// displays, tracks and processes, plus the unit's shared state (remembered name source, the UID
// digit settings) and the UID helpers.
//
// Ownership: every list below owns its elements (std::unique_ptr inside TOwningList). Pointers
// handed out by accessors are borrowed and stay valid until the element is removed from its
// list or the tree is destroyed. Trees and elements cannot be copied; Clone* make deep copies
// with new UIDs.
#include "model/OwningList.h"
#include "model/SimpleChapters.h"
#include "model/TimesEx.h"
#include "model/ChapterEditOptions.h"
#include "model/TreeClipboard.h"
#include "model/TreeNodes.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class TMkChapters;
class TChapterNode;
class TEditionEntry;
class TChapterAtom;

// A chapter copy buffer (the Matroska editor owns one). It never keeps a usable reference to its
// item: it watches the source tree's life and the item's serial number, and finds the item again
// in the live source tree when asked. An item that was deleted, or whose tree was cleared or
// replaced, is not found, so a paste cannot reach freed memory or another chapter.
using TChapterClipboard = TTreeClipboard<TMkChapters, TChapterNode>;

enum TNumberingType { ntNone, ntNumbered, ntNestedNum, ntIndexed };
enum TUIDHexType { uhUnknown, uhEmpty, uhNormal, uhNormalSpace, uhHex, uhHexSpace };


// ---------------------------------------------------------------------------------------------
// Common base of editions and atoms, so that a path resolves to one type.
class TChapterNode : public TTreeNode<TDataType>
{
public:
    TEditionEntry *AsEdition();
    TChapterAtom *AsAtom();

protected:
    explicit TChapterNode(TDataType kind) : TTreeNode(kind) {}
    ~TChapterNode() = default;
};

class TChapterDisplay
{
public:
    QString ChapterString;
    // Unsorted, looked up case-insensitively.
    QStringList LanguagesIETF;
    QStringList Languages; // legacy ISO 639-2 codes, only while reading or writing
    QStringList Countries; // legacy country codes, likewise

    void AddLanguageIETF(const QString &tag);
    void RemoveLanguageIETF(const QString &tag);
    void AddLanguage(const QString &code);
    void AddCountry(const QString &code);
};

class TChapterTrackNumber
{
public:
    QString Comment;
    QString TrackUID;
    quint8 TrackKind = 0; // 0 video, 1 audio, 2 subtitles; never written
};

class TChapterProcessCommand
{
public:
    QString Comment;
    QString Time; // "0", "1" or "2"
    QString Data; // hexadecimal text
};

class TChapterProcess
{
public:
    QString Comment;
    QString CodecID; // "0" or "1"
    QString PrivateData; // hexadecimal text
    TOwningList<TChapterProcessCommand> Commands;

    TChapterProcessCommand *GetCommand(int index) const { return Commands.At(index); }
    TChapterProcessCommand *AddCommand(const QString &time, const QString &data);
    bool DeleteCommand(int index) { return Commands.Delete(index); }
};

class TChapterAtom : public TChapterNode
{
public:
    TChapterAtom();
    ~TChapterAtom() = default;

    QString Comment;
    QString NumberText;
    QString Name; // copy of display 0's string
    QString ChapterUID;
    QString ChapterStringUID;
    qint64 Start = 0;
    QString StartText = QStringLiteral("00:00:00.000000000");
    qint64 End = 0;
    QString EndText; // empty: no end time
    bool FlagHidden = false;
    bool FlagEnabled = true;
    bool EditionOrdered = false;
    QString SegmentUID;
    QString SegmentEditionUID;
    QString PhysicalEquiv;
    TOwningList<TChapterTrackNumber> Tracks;
    TOwningList<TChapterDisplay> Displays;
    TOwningList<TChapterProcess> Processes;
    TOwningList<TChapterAtom> Atoms;
    long double TimeFactor = 1.0L; // factor of the last time scaling

    void SetStart(qint64 ns);
    void SetEnd(qint64 ns);
    void SetStartText(const QString &text);
    void SetEndText(const QString &text);
    QString SetTimeAsText(qint64 ns, bool isEnd);

    TChapterDisplay *GetDisplay(int index) const { return Displays.At(index); }
    TChapterProcess *GetProcess(int index) const { return Processes.At(index); }
    TChapterDisplay *AddDisplay(int index, const QString &name, const QString &languageIETF,
                                TNumberingType numberingType, bool nameFirst, int digits);
    // Each entry: an IETF tag and its list of names.
    void AddDisplaysByLanguage(const QList<QPair<QString, QStringList>> &table, int index);
    void MoveDisplay(int from, int to);
    bool DeleteDisplay(int index);
    void CopyDisplaysTo(TChapterAtom *target) const;

    TChapterTrackNumber *AddTrack(const QString &uid);
    bool DeleteTrack(int index) { return Tracks.Delete(index); }
    TChapterProcess *AddProcess(const QString &codecID, const QString &privateData);
    // [p] a process, [p, c] command c of process p; both paths of the same length.
    void MoveProcessItem(const TXMLIndex &fromPath, const TXMLIndex &toPath);
};

class TEditionEntry : public TChapterNode
{
public:
    TEditionEntry();
    ~TEditionEntry() = default;

    QString NumberText;
    QString EditionUID;
    bool FlagHidden = false;
    bool FlagDefault = false;
    bool FlagOrdered = false;
    TOwningList<TChapterAtom> Atoms;
    QString Name; // label in the editor, not part of the XML
    qint64 Duration = 0;
    QString DurationText;
    QString Comment;

    TChapterAtom *GetAtom(int index) const { return Atoms.At(index); }
    // New chapters and editions get a UID of options' digits.
    TChapterAtom *AppendAtom(const TChapterEditOptions &options = {});
    void SetDuration(qint64 ns);
    void SetDurationText(const QString &text);
    QString SetDurationAsText(qint64 ns);
    void RemoveOrdering();
    // Lays the enabled top-level atoms end to end from 0 into target (which is emptied first).
    void MakeLinearChapters(TEditionEntry *target, const TChapterEditOptions &options = {}) const;
};

// Outcome of PasteItem.
enum TPasteStatus {
    psPasted,
    psNothing, // an empty buffer path or target path
    psBufferEmpty,
    psSourceChanged, // the buffered element no longer exists in its tree
    psIntoItself, // target inside the buffered element
    psInvalidTarget, // the target path addresses nothing usable
};

// Records of BuildPartEditions.
struct TPartRange
{
    qint64 Start = 0;
    qint64 End = 0;
    QString Name;
};
struct TPartEditionPlan
{
    QList<qint32> PartIndexes;
    QList<qint64> ChapterTimes;
    qint64 Duration = 0;
    QString Comment;
};
struct TPartEditionOptions
{
    bool HideChapters = false;
    QString NamePrefix;
    QString Language;
    bool UsePartNames = false;
};

class TMkChapters
{
public:
    TMkChapters();
    // A reader's working tree, which hands its chapters on: it leaves a remembered name source
    // (TDisplaySource) remembered.
    struct TScratch {};
    explicit TMkChapters(TScratch);
    ~TMkChapters();
    TMkChapters(const TMkChapters &) = delete;
    TMkChapters &operator=(const TMkChapters &) = delete;

    QString FileComment;
    // What the last read of chapters XML changed so that the chapters can be muxed (UIDs
    // renewed, entries left out), one sentence each; empty when nothing.
    QStringList LoadNotes;
    bool NumberingActive = true;
    bool Loading = false;
    bool WriteToString = false;
    QString XmlText;
    TOwningList<TEditionEntry> Editions;

    quint64 Serial() const { return m_serial; }
    const TTreeLife &Life() const { return m_life; }
    int Count() const { return Editions.Count(); }
    // Frees every edition (a reload); the copy buffer can no longer find items of them.
    void Clear();

    // Paths
    TChapterNode *ResolvePath(const TXMLIndex &path, bool editionOnly, bool parent) const;
    TEditionEntry *GetEditionOfPath(const TXMLIndex &path) const;
    TChapterNode *GetItemAtPath(const TXMLIndex &path) const;
    TChapterAtom *GetAtomAtPath(const TXMLIndex &path) const;
    bool IsOrderedAt(const TXMLIndex &path) const;
    TEditionEntry *GetEdition(int index) const { return Editions.At(index); }
    // The path of an element of this tree, empty when it is not in it.
    TXMLIndex PathOf(const TChapterNode *node) const;
    // The element with this serial number, none when it is not in the tree.
    TChapterNode *FindBySerial(quint64 serial, TXMLIndex *path = nullptr) const;

    // Bookkeeping
    void SetLoading(bool loading, bool renumber);
    void UpdateNumbering();
    void Renumber() { UpdateNumbering(); }
    bool IsUIDDuplicate(const QString &uid) const;

    // Structural edits
    TEditionEntry *AddEdition(int index, quint64 uid, bool ordered, bool isDefault, bool hidden,
                              const TChapterEditOptions &options = {});
    TChapterAtom *AddAtom(const TXMLIndex &path, quint64 uid, qint64 start, qint64 end,
                          bool enabled, bool hidden, const TChapterEditOptions &options = {});
    void MoveItemUpDown(const TXMLIndex &path, bool up, bool wrap);
    bool MoveItem(const TXMLIndex &from, const TXMLIndex &to);
    void DuplicateItem(const TXMLIndex &path, int position, const TChapterEditOptions &options = {});
    // A new tree with clones of every edition, or none when this tree is empty.
    std::unique_ptr<TMkChapters> Clone() const;
    // A copy of the tree as it is, UIDs kept, for a write made elsewhere (another
    // thread): its elements are its own, its texts shared until changed. Not renumbered.
    std::unique_ptr<TMkChapters> CopyForWriting() const;
    // Clones every edition in front of target's editions; none (target untouched) when this
    // tree is empty, else target.
    TMkChapters *CloneInto(TMkChapters *target) const;
    bool DeleteEdition(int index);
    bool DeleteAtom(const TXMLIndex &path, bool closeGap);
    // Pastes the buffered item (a cut one moves and empties the buffer).
    TPasteStatus PasteItem(const TXMLIndex &target, bool asChild, TChapterClipboard &clipboard,
                           const TChapterEditOptions &options = {});
    // onlyOne: the editor's DefaultEdition_Only1 (setting one clears the others).
    void SetEditionDefault(int index, bool value, bool onlyOne);
    // calcEndTimes: the editor's CalcOrderedEndTimes, or the caller's own rule.
    TEditionEntry *SetEditionOrdered(int index, bool value, bool calcEndTimes);
    void SetEditionProperties(int first, int last, qint64 duration, const QString &name,
                              const QString &comment);
    void RemoveOrdering();
    bool TakeNamesFrom(const TMkChapters *other);
    int CountTopChapters(bool stopAtFirst, int editionIndex) const;
    void CountEditionsAndChapters(int &editions, int &chapters, bool nested) const;
    QString GetFirstDisplayLanguages() const;
    TChapterCompareDiffs CompareWith(const TMkChapters *other) const;

    // Operations over an action range
    void SetDisplayLanguages(const TXMLIndex &path, const QStringList *languages,
                             TActionRange range, int count);
    void ScaleTimes(const TXMLIndex &path, TActionRange range, int count, qint64 offset,
                    long double factor);
    void CutTimes(const TXMLIndex &path, qint64 cutStart, qint64 cutEnd, TActionRange range,
                  int count);
    void MoveTimes(const TXMLIndex &path, qint64 offset, TActionRange range, int count);

    // Generators
    void InsertChapterSeries(const TXMLIndex &path, int count, qint64 interval,
                             qint64 editionDuration, bool newEdition, bool asChildren,
                             bool shiftLater, bool addNames, bool nameFirst, const QString &name,
                             const QString &language, TNumberingType numberingType, int digits,
                             int position, const TChapterEditOptions &options = {});
    bool BuildPartEditions(const QList<TPartRange> &parts, QList<TPartEditionPlan> &editions,
                           const TPartEditionOptions &options, const TMkChapters *source);

private:
    // The list that holds the element at path (edition Atoms or parent atom Atoms).
    TOwningList<TChapterAtom> *AtomListOf(const TXMLIndex &path) const;
    template <class Fn>
    void WalkRange(const TXMLIndex &path, TActionRange range, int count, Fn &&fn);
    void InsertAtomCopy(std::unique_ptr<TChapterAtom> atom, const TXMLIndex &target,
                        bool asChild, TPasteStatus &status);

    quint64 m_serial;
    TTreeLife m_life;
    TTreeLife m_existence; // never renewed: gone only with the tree
    friend class TDisplaySource;
};

// The tree an editor remembers as the source of chapter names (TakeNamesFrom). It is forgotten
// when that tree is destroyed and whenever another tree is created (a reader's working tree
// aside). The editor owns it.
class TDisplaySource
{
public:
    void Remember(TMkChapters *tree);
    void Forget() { m_tree = nullptr; }
    // The remembered tree, none when it was forgotten.
    TMkChapters *Tree() const;

private:
    TMkChapters *m_tree = nullptr;
    std::weak_ptr<const void> m_alive;
    quint64 m_created = 0;
};

std::unique_ptr<TEditionEntry> CloneEditionEntry(const TEditionEntry *edition, const TChapterEditOptions &options = {});
std::unique_ptr<TChapterAtom> CloneChapterAtom(const TChapterAtom *atom, const TChapterEditOptions &options = {});

// ---------------------------------------------------------------------------------------------
// UIDs

// The generator is seeded once per run (from the clock on first use unless seeded before);
// every UID of the run comes from that one sequence. Tests seed it for repeatable draws.
void SeedChapterUIDGenerator(quint64 seed);
QString GenerateChapterUID(const TChapterEditOptions &options = {});
bool IsValidUIDText(const QString &text);
TUIDHexType DetectUIDHexType(const QString &text);
QString NormalizeUIDHex(const QString &text, TUIDHexType type);

QString FormatChapterName(const QString &name, const QString &numberText,
                          TNumberingType numberingType, int digits, bool nameFirst);
// Lower-case hex ASCII of "GotoAndPlay(<uid>);".
QString MakeGotoAndPlayCommand(const QString &uid);

