/*
 * Judges the text of each edition and chapter field and returns a state for the display together
 * with what the model should store. The two are independent: a warning still stores its value,
 * while an error stores nothing. The Check functions run on the text being typed; for UIDs, a
 * Leave function then classifies the final text and LeftUID picks the UID that remains.
 */
#include "MatroskaFieldChecks.h"

#include "model/MatroskaChapters.h"
#include "model/TimesEx.h"

namespace {
// The Store value fstNothing is what protects the model's last good value while a half-typed text
// is invalid.
TFieldCheck error() { return {fsError, fstNothing, {}, 0}; }

// A dropped file arrives in an edit as its address; the edit shows its stored value again.
bool isDroppedFile(const QString &text) { return text.contains(QLatin1String("file:///")); }
} // namespace

TFieldCheck CheckEditionUID(const QString &text)
{
    if (text.isEmpty())
        return {fsAccepted, fstClear, {}, 0};
    if (!IsValidUIDText(text))
        return error();
    return {fsAccepted, fstText, text, 0};
}

TFieldCheck CheckChapterUID(const QString &text)
{
    if (!IsValidUIDText(text))
        return error();
    return {fsAccepted, fstText, text, 0};
}

// Empty is settled first, so editions without a UID never count as duplicates of one another.
// Validity comes before the duplicate flag, which only means something for a valid text.
TUIDLeave LeaveEditionUID(const QString &text, bool duplicate)
{
    if (text.isEmpty())
        return ulKeep;
    if (!IsValidUIDText(text))
        return ulInvalid;
    return duplicate ? ulDuplicate : ulKeep;
}

TUIDLeave LeaveChapterUID(const QString &text, bool duplicate)
{
    if (!IsValidUIDText(text))
        return ulInvalid;
    return duplicate ? ulDuplicate : ulKeep;
}

QString LeftUID(TUIDLeave leave, const QString &typed, const QString &before, const QString &asked)
{
    if (leave == ulKeep)
        return typed;
    return asked.isEmpty() ? before : asked;
}

TFieldCheck CheckEditionDuration(const QString &text)
{
    if (text.isEmpty())
        return {fsAccepted, fstClear, {}, 0};
    const TTimeFormat format = DetectTimeFormat(text);
    // The file address is looked for only once no time format matches. It counts as accepted, so a
    // drop on the field shows no error.
    if (format == tfUnknown) {
        if (isDroppedFile(text))
            return {fsAccepted, fstRestoreEdit, {}, 0};
        return error();
    }
    if (format == tfHHMMSSNS)
        return {fsAccepted, fstText, text, TimeTextToNs(text, format)};
    return {fsAccepted, fstTime, {}, TimeTextToNs(text, format)};
}

TFieldCheck CheckChapterStart(const QString &text, bool ordered, qint64 end)
{
    const TTimeFormat format = DetectTimeFormat(text);
    if (format == tfUnknown)
        return error();
    const qint64 ns = TimeTextToNs(text, format);
    // In an ordered edition a start behind the end only warns and is still stored, so both times
    // can be changed one after the other. Equal times pass: with end 5000000000, a start of
    // 6000000000 warns and 5000000000 does not.
    return {ordered && end < ns ? fsWarning : fsAccepted, fstTime, {}, ns};
}

TFieldCheck CheckChapterEnd(const QString &text, bool ordered, qint64 start)
{
    // An ordered edition needs an end for each chapter, so clearing it is an error there and the
    // old end stays in the model.
    if (text.isEmpty())
        return ordered ? error() : TFieldCheck{fsAccepted, fstClear, {}, 0};
    const TTimeFormat format = DetectTimeFormat(text);
    if (format == tfUnknown)
        return error();
    const qint64 ns = TimeTextToNs(text, format);
    const TFieldState state = ordered && start > ns ? fsWarning : fsAccepted;
    // The typed characters are kept only if they match the format exactly; otherwise the model
    // writes its own text from the nanoseconds. CheckEditionDuration keeps such text without this
    // second test.
    if (format == tfHHMMSSNS && IsExactTimeFormat(text, format))
        return {state, fstText, text, ns};
    return {state, fstTime, {}, ns};
}

TFieldCheck CheckSegmentUID(const QString &text)
{
    const TUIDHexType type = DetectUIDHexType(text);
    switch (type) {
    case uhEmpty:
        return {fsAccepted, fstClear, {}, 0};
    case uhUnknown:
        if (isDroppedFile(text))
            return {fsAccepted, fstRestoreEdit, {}, 0};
        return error();
    // Each recognised hex form ends up here, and the detected type tells NormalizeUIDHex which
    // notation it has to undo.
    default:
        return {fsAccepted, fstText, NormalizeUIDHex(text, type), 0};
    }
}

TFieldCheck CheckSegmentEditionUID(const QString &text)
{
    if (text.isEmpty())
        return {fsAccepted, fstClear, {}, 0};
    if (!IsValidUIDText(text))
        return error();
    return {fsAccepted, fstText, text, 0};
}
