#pragma once
// Checks of the Matroska editor's edition and chapter fields: text in, verdict out. The panel
// only shows the verdict (colour) and writes what the verdict says into the model; nothing here
// touches a widget or a model element.
#include <QString>
#include <QtGlobal>

enum TFieldState { fsAccepted, fsError, fsWarning };

// What the model takes from a text while it is typed.
enum TFieldStore {
    fstNothing,    // the model keeps its value
    fstText,       // Text as it stands (times: stored character for character)
    fstTime,       // Ns, the model writes its own text for it
    fstClear,      // the value is removed (empty text)
    fstRestoreEdit // a dropped file's address: the edit gets the stored value back, nothing else
};

struct TFieldCheck
{
    TFieldState State = fsAccepted;
    TFieldStore Store = fstNothing;
    QString Text;
    qint64 Ns = 0;

    bool operator==(const TFieldCheck &) const = default;
};

// What leaving a UID edit does.
enum TUIDLeave {
    ulKeep,          // the text stays
    ulInvalid,       // the invalid-UID question (LeftUID)
    ulDuplicate      // the duplicate-UID question (LeftUID)
};

// Edition UID: empty or a valid UID. An invalid text is never stored: the model keeps the last
// valid value until the edit is left.
TFieldCheck CheckEditionUID(const QString &text);
// Chapter UID: a valid UID; empty is invalid.
TFieldCheck CheckChapterUID(const QString &text);
// Leaving: `duplicate` says whether the (valid) text occurs more than once in the tab.
TUIDLeave LeaveEditionUID(const QString &text, bool duplicate);
TUIDLeave LeaveChapterUID(const QString &text, bool duplicate);
// The UID an edit holds once it was left with `typed`: the text when it may stay; else the UID
// it held before the typing (a typo never throws a UID away, which tags may target), or a new
// one only when the user asked for it (`asked`, empty when not).
QString LeftUID(TUIDLeave leave, const QString &typed, const QString &before, const QString &asked);

TFieldCheck CheckEditionDuration(const QString &text);
// ordered: the edition holding the atom is ordered; end: the atom's end in ns.
TFieldCheck CheckChapterStart(const QString &text, bool ordered, qint64 end);
TFieldCheck CheckChapterEnd(const QString &text, bool ordered, qint64 start);

// Segment UID in any of the four hex forms, stored as 32 lower-case digits.
TFieldCheck CheckSegmentUID(const QString &text);
// Segment edition UID: empty or a valid UID, no duplicate check.
TFieldCheck CheckSegmentEditionUID(const QString &text);
