#pragma once
// Time, frame-rate and small text/stream helpers shared by the models, readers and parsers.
// Everything here is a plain function without shared state: safe to call from worker threads.
// Numbers are always read and written with "." / "," as given, never through the user's locale.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

class QIODevice;

// ---------------------------------------------------------------------------------------------
// Enumerations (order fixed: the values are stored by name or position elsewhere)

enum TTimeFormat {
    tfUnknown,
    tfHHMMSS,     // 01:02:03
    tfHHMMSSMS,   // 01:02:03.5 (1 to 3 decimals)
    tfHHMMSSNS,   // 01:02:03.5000 (4 to 18 decimals)
    tfHHMMSScc,   // 01:02:03:50 (hundredths)
    tfFloatPoint, // 3723.5
    tfFloatKomma, // 3723,5
    tfSec,        // 3723
    tfMinute      // 62m
};

enum TTimeFrameFormat {
    tffUnknown,
    tffHHMMSSFFnormal,    // HH:MM:SS:FF
    tffHHMMSSFFpoint,     // HH:MM:SS.FF
    tffHHMMSSFFsemicolon, // HH:MM:SS;FF
    tffHHMMSSFFcommas,    // HH,MM,SS,FF
    tffCueSheet,          // MM:SS:FF, FF 00..74
    tffFrames             // plain frame count
};

enum TFPSFormat { fpsUnknown, fpsInt, fpsSlash, fpsComma, fpsPoint };

enum BoolTri { btFalse, btTrue, btUndetermined };

// Which elements a chapter or tag operation reaches relative to a path.
enum TActionRange { arNone, arAll, arEdition, arSelected, arEditionFromChapter, arCounted, arTags, arTag };

enum TDataHexType { dhUnknown, dhEmpty, dhNormal, dhNormalSpace, dhHex, dhHexSpace };

// Value names as stored in settings ("btTrue", ...). BoolTriFromName gives def for other texts.
QString BoolTriName(BoolTri value);
BoolTri BoolTriFromName(const QString &name, BoolTri def = btTrue);
QString TimeFormatName(TTimeFormat value);
QString TimeFrameFormatName(TTimeFrameFormat value);
QString FPSFormatName(TFPSFormat value);
QString ActionRangeName(TActionRange value);
// ok (when given) is false for an unknown name; the result is then arNone.
TActionRange ActionRangeFromName(const QString &name, bool *ok = nullptr);

// ---------------------------------------------------------------------------------------------
// Times: signed 64-bit nanoseconds. Frame rates: frames per second as double.

// The rate used wherever a rate text cannot be classified (24000/1001).
inline constexpr double DefaultFPS = 24000.0 / 1001.0;

// A rate of 0, below 0 or not finite cannot be used as a divisor; the frame-time conversions
// then fall back to DefaultFPS.
bool IsUsableFPS(double fps);

TTimeFormat DetectTimeFormat(const QString &text);
// Exactly three (tfHHMMSSMS) or nine (tfHHMMSSNS) decimals; other formats give false.
bool IsExactTimeFormat(const QString &text, TTimeFormat format);
// 0 for tfUnknown, for a text that does not fit the form, and for a total beyond qint64.
qint64 TimeTextToNs(const QString &text, TTimeFormat format);
// Detects the form and parses it in one go.
qint64 AnyTimeTextToNs(const QString &text);
// HH:MM:SS.mmm (tfHHMMSSMS) or HH:MM:SS.nnnnnnnnn (any other format); decimals are cut,
// never rounded; hours have at least two digits; negative ns give an empty text.
QString NsToTimeText(qint64 ns, TTimeFormat format = tfHHMMSSNS);
// A time kept in ns beside its HH:MM:SS.nnnnnnnnn text: both take value, the text written only
// when the time changes (an unchanged time keeps a text typed in another form).
void SetNsAndText(qint64 &ns, QString &text, qint64 value);

TTimeFrameFormat DetectFrameTimeFormat(const QString &text);
// 0 for an unrecognised or empty text and for numbers beyond the 32-bit range.
qint64 FrameTimeTextToNs(const QString &text, double fps);
// Empty for negative ns and tffUnknown. tffCueSheet always counts 75 frames per second.
QString NsToFrameTimeText(qint64 ns, TTimeFrameFormat format, double fps);

// Blu-ray playlist clock (45 kHz) to nanoseconds.
qint64 Ticks45kToNs(qint32 ticks);

TFPSFormat DetectFPSFormat(const QString &text);
// fpsUnknown: DefaultFPS; an unreadable number, a zero denominator or a rate that comes out
// as 0 counts as unreadable and gives 1.
double FPSTextToFloat(const QString &text, TFPSFormat format);
// Detects the form and reads it in one go.
double AnyFPSTextToFloat(const QString &text);
// "24000/1001" -> "23.976" and the other NTSC fractions; any other text unchanged.
QString FPSFractionToDecimal(const QString &text);

// DVD playback time (BCD hours, minutes, seconds, frame byte) at a byte position. ok is false
// when the bytes cannot be read or are not valid BCD (the result is then 0).
qint64 ReadDvdBcdTime(QIODevice &stream, qint32 position, bool *ok = nullptr);
// The same from four bytes in memory.
qint64 DvdBcdTimeToNs(const uchar bytes[4], bool *ok = nullptr);

// ---------------------------------------------------------------------------------------------
// Big-endian stream readers. Each seeks to the byte position first. A failed seek, a short read
// or an unsupported count sets *ok to false (when given) and gives 0 / empty; *ok is left
// untouched on success, so one flag can collect a whole sequence of reads.

quint32 ReadBigEndian(QIODevice &stream, qint32 position, int count, bool *ok = nullptr); // 1..4
quint32 ReadBigEndianInt(QIODevice &stream, qint64 position, int count, bool *ok = nullptr); // 1..4
quint64 ReadBigEndianInt64(QIODevice &stream, qint64 position, int count, bool *ok = nullptr); // 1..8
double ReadBigEndianFloat(QIODevice &stream, qint64 position, int count, bool *ok = nullptr); // 4 or 8
QByteArray ReadStreamText(QIODevice &stream, qint64 position, int count, bool *ok = nullptr);
// count > 8: lower-case hex of the bytes; count 1..8: the big-endian value as exactly
// 2 x count upper-case hex digits.
QString ReadBytesAsHex(QIODevice &stream, qint64 position, int count, bool *ok = nullptr);
// The same on bytes in memory (count >= 1).
QString BytesAsHex(const uchar *bytes, int count);

// Bit texts, first character most significant; anything but "1" is 0.
// BitsToInt uses the first 32 characters, BitsToInt64 the first 63.
quint32 BitsToInt(const QString &bits);
qint64 BitsToInt64(const QString &bits);

// ---------------------------------------------------------------------------------------------
// Hex data texts

TDataHexType DetectHexDataType(const QString &text, bool pairsOnly);
// Two upper-case hex digits per byte.
QString StringToHex(const QByteArray &bytes);
// Bytes of a text of digit pairs; the result has half the text's length, conversion stops at
// the first non-hex character and the bytes after that stay 0.
QByteArray HexToString(const QString &hex);

// ---------------------------------------------------------------------------------------------
// Text and file utilities

// Any of \ / : * ? < > |
bool HasInvalidFileNameChars(const QString &text);
void ReplaceInvalidFileNameChars(QString &text, const QString &replacement);
// count (0..255) random lower-case hex digits.
QString RandomHexText(int count);
int BoolToInt(bool value);
// True when gib is smaller than the whole GiB free on the file system holding path.
bool HasEnoughFreeSpace(const QString &path, qint32 gib);
// The comparison itself, for a known free byte count (negative: unknown -> false).
bool EnoughFreeSpace(qint64 freeBytes, qint32 gib);

// Opens a file, folder or URL with the desktop's default application. The core library has no
// desktop access: the window side installs the opener (SetDocumentOpener); without one, or when
// the opener throws or answers false, the result is false.
using TDocumentOpener = std::function<bool(const QString &target)>;
void SetDocumentOpener(TDocumentOpener opener);
bool TryOpenDocument(const QString &target);

// Bytes read as code page 1250, replaced by their UTF-8 form.
void Cp1250ToUtf8InPlace(QByteArray &text);
