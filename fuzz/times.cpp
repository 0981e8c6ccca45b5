// Every time, frame-time, frame-rate and hex parser on arbitrary text: no crash, no undefined
// behaviour, and what a parser accepts formats back to a text that parses to the same value; a
// chapter time or number as mkvmerge reads it likewise, and never below 0.
#include "model/TimesEx.h"
#include "model/XmlElementRules.h"

#include <QBuffer>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    const TTimeFormat tf = DetectTimeFormat(text);
    const qint64 ns = TimeTextToNs(text, tf);
    if (ns < 0)
        abort();
    if (ns > 0 && TimeTextToNs(NsToTimeText(ns, tfHHMMSSNS), tfHHMMSSNS) != ns)
        abort();
    for (int f = tfUnknown; f <= tfMinute; ++f)
        (void)TimeTextToNs(text, TTimeFormat(f));

    if (const std::optional<qint64> chapter = MkvmergeTime(text)) {
        if (*chapter < 0 || MkvmergeTime(NsToTimeText(*chapter, tfHHMMSSNS)) != chapter)
            abort();
    }
    const std::optional<quint64> number = MkvmergeUnsigned(text);
    if (number && MkvmergeUnsigned(QString::number(*number)) != number)
        abort();
    if (MkvmergeFlag(text).has_value() != (number && *number <= 1)
        || MkvmergeUID(text).has_value() != (number && *number >= 1))
        abort();

    const double fps = AnyFPSTextToFloat(text);
    if (!IsUsableFPS(fps))
        abort();
    const qint64 fns = FrameTimeTextToNs(text, fps);
    for (int f = tffUnknown; f <= tffFrames; ++f)
        (void)NsToFrameTimeText(fns, TTimeFrameFormat(f), fps);
    (void)FPSFractionToDecimal(text);

    (void)DetectHexDataType(text, true);
    (void)DetectHexDataType(text, false);
    (void)HexToString(text);
    (void)BitsToInt64(text);

    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    bool ok = true;
    const int pos = size ? data[0] % 16 : 0;
    (void)ReadBigEndianInt64(buf, pos, 8, &ok);
    (void)ReadBytesAsHex(buf, pos, 16, &ok);
    (void)ReadBigEndianFloat(buf, pos, 8, &ok);
    (void)ReadDvdBcdTime(buf, pos, &ok);
    return 0;
}
