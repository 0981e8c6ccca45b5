#pragma once
#include "model/TimesEx.h" // BoolTri

#include <QtGlobal>

// The Matroska chapter editor's switches (section "ChapEdit_Matroska") for the operations that
// follow them; the editor fills it from its settings, other callers keep the defaults or take
// the editor's.
struct TChapterEditOptions
{
    // A chapter appended at the end of an edition follows the one before it by
    // autoChapTimeDuration (AddAtom).
    bool autoChapTime_itLast = true;
    qint64 autoChapTimeDuration = 300000000000LL; // 300 s
    // Ordering an edition computes its end times (SetEditionOrdered).
    bool CalcOrderedEndTimes = true;
    // An edition read gets its last chapter's end as duration (the readers): btTrue, btFalse,
    // or btUndetermined (the chapters XML reader sets it, the Matroska reader does not).
    BoolTri LastEndTimeAsDuration = btTrue;
    // Only one edition is the default (SetEditionDefault).
    bool DefaultEdition_Only1 = true;
    // Digits of the UIDs given to editions and chapters made without one (GenerateChapterUID).
    quint8 UIDDigitsMin = 10;
    quint8 UIDDigitsMax = 20;
    // Set through these, which clamp to 1..20 and keep minimum <= maximum: a minimum above the
    // maximum raises the maximum to it, a maximum below the minimum lowers the minimum.
    void SetUIDDigitsMin(int value);
    void SetUIDDigitsMax(int value);
};
