/*
 * Converts between texts, nanoseconds, frame numbers, frame rates, raw bytes and hex or bit texts.
 * Time and rate texts are handled in two steps: a detector names the form of the text, and a
 * converter reads it in that form. Times meet in a qint64 of nanoseconds, where 0 also stands for
 * an unreadable text and a negative value is written as an empty text. The stream readers share
 * one seek-and-read helper and report failure through an optional flag. Expressions are kept per
 * thread, and the one piece of state shared by all threads, the document opener, is guarded by a
 * mutex.
 */
#include "TimesEx.h"

#include "base/CodePages.h"
#include "base/RegEx.h"

#include <QIODevice>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

constexpr qint64 kNsPerSec = 1000000000LL;

// Each thread keeps its own compiled expressions: TRegEx carries match state, so sharing one
// between threads is not possible, and compiling on every call is needlessly slow.
#define THREAD_REGEX(var, pattern) thread_local TRegEx var(QStringLiteral(pattern))

// (hours * 3600 + minutes * 60 + seconds) * 1e9 + fraction; false when it leaves qint64.
bool ComposeNs(qint64 hours, qint64 minutes, qint64 seconds, qint64 fraction, qint64 &out)
{
    // Each step is checked, as hours within 32 bits can still be too many: 2562047 hours fit into
    // qint64 nanoseconds, 2562048 do not. out is written only on success.
    qint64 secs = 0;
    qint64 part = 0;
    if (__builtin_mul_overflow(hours, qint64(3600), &secs))
        return false;
    if (__builtin_mul_overflow(minutes, qint64(60), &part) || __builtin_add_overflow(secs, part, &secs))
        return false;
    if (__builtin_add_overflow(secs, seconds, &secs))
        return false;
    if (__builtin_mul_overflow(secs, kNsPerSec, &secs) || __builtin_add_overflow(secs, fraction, &secs))
        return false;
    out = secs;
    return true;
}

// Decimal digits padded with zeros and cut to nine: the nanoseconds of a fraction.
qint64 FractionToNs(const QString &digits)
{
    // The position of a digit gives its weight, so "5" is 500000000 and "04" is 40000000. Digits
    // after the ninth are dropped. The text must hold digits only, since nothing is checked here.
    qint64 ns = 0;
    for (int i = 0; i < 9; ++i) {
        ns *= 10;
        if (i < digits.size())
            ns += digits.at(i).unicode() - '0';
    }
    return ns;
}

bool ReadInt32(const QString &text, qint64 &out)
{
    // Limits a number to 32 bits even though it is handed on as 64; out is 0 when the text does
    // not fit.
    bool ok = false;
    const int v = text.toInt(&ok);
    out = ok ? v : 0;
    return ok;
}

// Clock times are read for every chapter of a file, so their usual forms are matched by hand
// instead of by the expressions (which give the same answers, only slower).
struct TClockText
{
    // hours stays 0 when hoursFit is false, so a caller that calculates has to test the flag
    // first.
    qint64 hours = 0, minutes = 0, seconds = 0;
    bool hoursFit = false;     // hours within 32 bits
    QChar separator;           // after the seconds; null when none
    qsizetype fraction = 0;    // first fraction digit
    qsizetype fractionDigits = 0;
    bool endsAfterFraction = false;
};

// ASCII digits only; QChar::isDigit would also accept the digits of other scripts, which the
// arithmetic on '0' cannot read.
inline bool IsDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// "^[0-9]{2,18}:[0-5][0-9]:[0-5][0-9]" and what follows it.
bool ScanClock(const QString &text, TClockText &out)
{
    const QChar *c = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    quint64 hours = 0;
    while (i < n && IsDigit(c[i])) {
        // Once the value has passed the 32-bit limit no more digits are added, so even 18 digits
        // cannot overflow it. It then stays above the limit, which is what hoursFit tests.
        if (hours <= quint64(std::numeric_limits<qint32>::max()))
            hours = hours * 10 + (c[i].unicode() - '0');
        ++i;
    }
    // Six characters must be left for ":MM:SS"; this is what allows the fixed offsets up to i + 5
    // below.
    if (i < 2 || i > 18 || n - i < 6)
        return false;
    auto sixty = [&](qsizetype k) { return c[k].unicode() >= '0' && c[k].unicode() <= '5' && IsDigit(c[k + 1]); };
    if (c[i] != u':' || !sixty(i + 1) || c[i + 3] != u':' || !sixty(i + 4))
        return false;
    out.hoursFit = hours <= quint64(std::numeric_limits<qint32>::max());
    out.hours = out.hoursFit ? qint64(hours) : 0;
    out.minutes = (c[i + 1].unicode() - '0') * 10 + (c[i + 2].unicode() - '0');
    out.seconds = (c[i + 4].unicode() - '0') * 10 + (c[i + 5].unicode() - '0');
    i += 6;
    // Any character is accepted as separator, and the fraction may have no digits: "00:00:01."
    // gives fractionDigits 0 with endsAfterFraction true. Callers therefore test the separator and
    // the digit count themselves.
    if (i < n) {
        out.separator = c[i];
        out.fraction = ++i;
        while (i < n && IsDigit(c[i]))
            ++i;
        out.fractionDigits = i - out.fraction;
        out.endsAfterFraction = i == n;
    }
    return true;
}

// The nanoseconds of the first digits of the fraction (cut to nine).
qint64 ClockFractionNs(const QString &text, const TClockText &clock, qsizetype digits)
{
    // Works like FractionToNs but reads from the full text, without cutting out a part. digits
    // must not be larger than clock.fractionDigits, or characters after the fraction are read as
    // numbers. For "00:00:01.25" and 2 digits the result is 250000000.
    qint64 ns = 0;
    for (qsizetype i = 0; i < 9; ++i)
        ns = ns * 10 + (i < digits ? text.at(clock.fraction + i).unicode() - '0' : 0);
    return ns;
}

// Appends value with at least minDigits digits (leading zeros).
void AppendNumber(QString &out, qint64 value, int minDigits)
{
    // The longest qint64 takes 20 characters with its sign, so to_chars cannot run out of room. A
    // sign would count as a digit and come after the zeros; values are expected to be 0 or more.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    const int len = int(res.ptr - buf);
    for (int i = len; i < minDigits; ++i)
        out += QLatin1Char('0');
    out += QLatin1String(buf, len);
}

// Keeps zero, negative, infinite and NaN rates out of the divisions and multiplications of the
// frame conversions.
double UsableFps(double fps) { return IsUsableFPS(fps) ? fps : DefaultFPS; }

template <typename E, size_t N>
QString NameOf(const std::array<const char *, N> &names, E value)
{
    // A negative value becomes a very large size_t, so the one comparison covers both ends of the
    // table.
    const auto i = static_cast<size_t>(value);
    return i < N ? QString::fromLatin1(names[i]) : QString();
}

// In these tables the position is the enum value, so their order has to follow the enums; a name
// in the wrong place would be written and read back as another value.
constexpr std::array<const char *, 3> kBoolTriNames = {"btFalse", "btTrue", "btUndetermined"};
constexpr std::array<const char *, 9> kTimeFormatNames = {
    "tfUnknown", "tfHHMMSS", "tfHHMMSSMS", "tfHHMMSSNS", "tfHHMMSScc",
    "tfFloatPoint", "tfFloatKomma", "tfSec", "tfMinute"};
constexpr std::array<const char *, 7> kTimeFrameFormatNames = {
    "tffUnknown", "tffHHMMSSFFnormal", "tffHHMMSSFFpoint", "tffHHMMSSFFsemicolon",
    "tffHHMMSSFFcommas", "tffCueSheet", "tffFrames"};
constexpr std::array<const char *, 5> kFPSFormatNames = {"fpsUnknown", "fpsInt", "fpsSlash", "fpsComma",
                                                         "fpsPoint"};
constexpr std::array<const char *, 8> kActionRangeNames = {
    "arNone", "arAll", "arEdition", "arSelected", "arEditionFromChapter", "arCounted", "arTags", "arTag"};

// Held only while g_opener is replaced or copied, not while it runs.
std::mutex g_openerMutex;
TDocumentOpener g_opener;

} // namespace

// ---------------------------------------------------------------------------------------------
// Names

QString BoolTriName(BoolTri value) { return NameOf(kBoolTriNames, value); }

BoolTri BoolTriFromName(const QString &name, BoolTri def)
{
    // Exact match, including case; the caller chooses through def what an unknown name means.
    for (size_t i = 0; i < kBoolTriNames.size(); ++i)
        if (name == QLatin1String(kBoolTriNames[i]))
            return static_cast<BoolTri>(i);
    return def;
}

QString TimeFormatName(TTimeFormat value) { return NameOf(kTimeFormatNames, value); }
QString TimeFrameFormatName(TTimeFrameFormat value) { return NameOf(kTimeFrameFormatNames, value); }
QString FPSFormatName(TFPSFormat value) { return NameOf(kFPSFormatNames, value); }
QString ActionRangeName(TActionRange value) { return NameOf(kActionRangeNames, value); }

TActionRange ActionRangeFromName(const QString &name, bool *ok)
{
    // arNone is a valid name too, so ok is needed to tell it from a failure.
    for (size_t i = 0; i < kActionRangeNames.size(); ++i) {
        if (name == QLatin1String(kActionRangeNames[i])) {
            if (ok)
                *ok = true;
            return static_cast<TActionRange>(i);
        }
    }
    if (ok)
        *ok = false;
    return arNone;
}

// ---------------------------------------------------------------------------------------------
// Clock times

bool IsUsableFPS(double fps) { return std::isfinite(fps) && fps > 0.0; }

TTimeFormat DetectTimeFormat(const QString &text)
{
    if (text.isEmpty())
        return tfUnknown;
    TClockText clock;
    // Clock times with a fraction are settled here, before any expression is built or run. One to
    // three digits count as milliseconds, 4 to 18 as nanoseconds: "00:00:01.5" is tfHHMMSSMS,
    // "00:00:01.5000" is tfHHMMSSNS. A comma as separator is not taken here, and no pattern below
    // fits it, so such a text is tfUnknown.
    if (ScanClock(text, clock) && clock.separator == u'.' && clock.endsAfterFraction) {
        if (clock.fractionDigits >= 4 && clock.fractionDigits <= 18)
            return tfHHMMSSNS;
        if (clock.fractionDigits >= 1 && clock.fractionDigits <= 3)
            return tfHHMMSSMS;
    }
    // No two of these patterns fit the same text, so the order of the tests does not change the
    // answer.
    THREAD_REGEX(reSec, "^[0-9]{1,19}$");
    THREAD_REGEX(rePoint, "^[0-9]{1,19}[\\.][0-9]{1,19}$");
    THREAD_REGEX(reKomma, "^[0-9]{1,19}[\\,][0-9]{1,19}$");
    THREAD_REGEX(reMinute, "^[0-9]{1,19}[m]$");
    THREAD_REGEX(reHMS, "^[0-9]{2,19}[:][0-5][0-9][:][0-5][0-9]$");
    THREAD_REGEX(reCC, "^[0-9]{2,19}[:][0-5][0-9][:][0-5][0-9]:[0-9][0-9]$");
    if (reSec.exec(text))
        return tfSec;
    if (rePoint.exec(text))
        return tfFloatPoint;
    if (reKomma.exec(text))
        return tfFloatKomma;
    if (reMinute.exec(text))
        return tfMinute;
    if (reHMS.exec(text))
        return tfHHMMSS;
    if (reCC.exec(text))
        return tfHHMMSScc;
    return tfUnknown;
}

bool IsExactTimeFormat(const QString &text, TTimeFormat format)
{
    // Stricter than the detection: the fraction must have exactly 3 or exactly 9 digits, and other
    // formats are answered with false.
    if (format != tfHHMMSSMS && format != tfHHMMSSNS)
        return false;
    TClockText clock;
    return ScanClock(text, clock) && clock.separator == u'.' && clock.endsAfterFraction
           && clock.fractionDigits == (format == tfHHMMSSMS ? 3 : 9);
}

qint64 TimeTextToNs(const QString &text, TTimeFormat format)
{
    if (format == tfHHMMSSMS || format == tfHHMMSSNS) {
        // "^HH:MM:SS[.,]" and 1..3 or 4..18 digits; what follows them does not matter.
        TClockText clock;
        // The minimum keeps the formats apart: fewer than four digits do not pass as nanoseconds.
        // The other way round is allowed, and the fraction is then cut: "00:00:01.2345" read as
        // tfHHMMSSMS gives 1234000000.
        const qsizetype least = format == tfHHMMSSMS ? 1 : 4;
        if (!ScanClock(text, clock) || (clock.separator != u'.' && clock.separator != u',')
            || clock.fractionDigits < least || !clock.hoursFit)
            return 0;
        const qint64 frac = ClockFractionNs(text, clock, qMin<qsizetype>(clock.fractionDigits, format == tfHHMMSSMS ? 3 : 9));
        qint64 result = 0;
        return ComposeNs(clock.hours, clock.minutes, clock.seconds, frac, result) ? result : 0;
    }
    // The digit counts here are wider than what can be converted; ReadInt32 and ComposeNs decide
    // whether the value fits, and a value that does not gives 0.
    THREAD_REGEX(reHMS, "^([0-9]{2,18})[:]([0-5][0-9])[:]([0-5][0-9])$");
    THREAD_REGEX(reCC, "^([0-9]{2,19}):([0-5][0-9]):([0-5][0-9]):([0-9][0-9])$");
    THREAD_REGEX(reFloat, "^([0-9]{1,18})[\\.,]([0-9]{1,18})$");
    THREAD_REGEX(reSec, "^[0-9]{1,19}$");
    THREAD_REGEX(reMinute, "^([0-9]{1,19})[m]$");

    qint64 h = 0, m = 0, s = 0, frac = 0, result = 0;
    TRegEx *re = nullptr;
    switch (format) {
    case tfHHMMSS: re = &reHMS; break;
    case tfHHMMSScc: re = &reCC; break;
    case tfFloatPoint:
    case tfFloatKomma:
        // Both formats accept a point or a comma, so "1.5" and "1,5" each give 1500000000. The
        // whole seconds must fit into 32 bits.
        if (!reFloat.exec(text) || !ReadInt32(reFloat.group(1), s))
            return 0;
        return ComposeNs(0, 0, s, FractionToNs(reFloat.group(2)), result) ? result : 0;
    case tfSec: {
        if (!reSec.exec(text))
            return 0;
        bool ok = false;
        // Read as 64 bits, unlike the seconds of a decimal number; ComposeNs then refuses anything
        // above 9223372036 seconds.
        s = text.toLongLong(&ok);
        return ok && ComposeNs(0, 0, s, 0, result) ? result : 0;
    }
    case tfMinute: {
        if (!reMinute.exec(text))
            return 0;
        bool ok = false;
        m = reMinute.group(1).toLongLong(&ok);
        return ok && ComposeNs(0, m, 0, 0, result) ? result : 0;
    }
    case tfUnknown:
    default:
        return 0;
    }
    if (!re->exec(text))
        return 0;
    // Hours beyond 32 bits would overflow the total anyway: such a text reads as 0.
    if (!ReadInt32(re->group(1), h) || !ReadInt32(re->group(2), m) || !ReadInt32(re->group(3), s))
        return 0;
    // Only the pattern of tfHHMMSScc has a fourth group. Its two digits are a decimal fraction, so
    // hundredths and not frames: "00:00:01:50" gives 1500000000.
    if (re->groupCount() >= 4)
        frac = FractionToNs(re->group(4));
    return ComposeNs(h, m, s, frac, result) ? result : 0;
}

qint64 AnyTimeTextToNs(const QString &text) { return TimeTextToNs(text, DetectTimeFormat(text)); }

void SetNsAndText(qint64 &ns, QString &text, qint64 value)
{
    // An unchanged value leaves the text as it was written, so "00:00:01.5" is not turned into
    // nine digits without need. A negative value empties the text.
    if (value == ns)
        return;
    ns = value;
    text = NsToTimeText(value, tfHHMMSSNS);
}

QString NsToTimeText(qint64 ns, TTimeFormat format)
{
    if (ns < 0)
        return QString();
    // Integer arithmetic throughout, so no digit is lost: 3723004005006 gives
    // "01:02:03.004005006". Only tfHHMMSSMS shortens this, to "01:02:03.004"; every other format
    // value gets nine digits. Hours grow past two digits when needed.
    const qint64 hours = ns / 3600000000000LL;
    qint64 rest = ns % 3600000000000LL;
    const qint64 minutes = rest / 60000000000LL;
    rest %= 60000000000LL;
    const qint64 seconds = rest / kNsPerSec;
    qint64 fraction = rest % kNsPerSec;
    int digits = 9;
    if (format == tfHHMMSSMS) {
        fraction /= 1000000; // cut, not rounded
        digits = 3;
    }
    QString out;
    out.reserve(24);
    AppendNumber(out, hours, 2);
    out += QLatin1Char(':');
    AppendNumber(out, minutes, 2);
    out += QLatin1Char(':');
    AppendNumber(out, seconds, 2);
    out += QLatin1Char('.');
    AppendNumber(out, fraction, digits);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Frame times

TTimeFrameFormat DetectFrameTimeFormat(const QString &text)
{
    if (text.isEmpty())
        return tffUnknown;
    // Frames have two digits and are not compared with a frame rate here. Three fields with colons
    // are a cue sheet time, minutes first, with frames from 00 to 74; four fields have hours
    // first. "01:02:03" is therefore 1 minute, 2 seconds and 3 frames.
    THREAD_REGEX(reNormal, "^[\\d]{2,18}:[0-5][\\d]:[0-5][\\d]:[\\d]{2}$");
    THREAD_REGEX(reFrames, "^[\\d]{1,18}$");
    THREAD_REGEX(rePoint, "^[0-9]{2,18}:[0-5][0-9]:[0-5][0-9]\\.[0-9]{2}$");
    THREAD_REGEX(reCue, "^[\\d]{2,18}:[0-5][\\d]:(([0-6][\\d])|([7][0-4]))$");
    THREAD_REGEX(reCommas, "^[\\d]{2,18},[0-5][\\d],[0-5]\\d,\\d{2}$");
    THREAD_REGEX(reSemicolon, "^\\d{2,18}:[0-5]\\d:[0-5]\\d;\\d{2}$");
    if (reNormal.exec(text))
        return tffHHMMSSFFnormal;
    if (reFrames.exec(text))
        return tffFrames;
    if (rePoint.exec(text))
        return tffHHMMSSFFpoint;
    if (reCue.exec(text))
        return tffCueSheet;
    if (reCommas.exec(text))
        return tffHHMMSSFFcommas;
    if (reSemicolon.exec(text))
        return tffHHMMSSFFsemicolon;
    return tffUnknown;
}

qint64 FrameTimeTextToNs(const QString &text, double fps)
{
    const TTimeFrameFormat format = DetectFrameTimeFormat(text);
    if (format == tffUnknown)
        return 0;
    // These expressions have no anchors and simply fetch one number after the other. That works
    // because the detection has already fixed the number of fields and what stands between them. A
    // plain frame count may be a single digit, hence its own expression.
    THREAD_REGEX(reFrameCount, "([\\d]{1,18})");
    THREAD_REGEX(reNumber, "([\\d]{2,18})");
    TRegEx &re = format == tffFrames ? reFrameCount : reNumber;

    const int wanted = format == tffFrames ? 1 : format == tffCueSheet ? 3 : 4;
    qint64 numbers[4] = {0, 0, 0, 0};
    bool found = re.exec(text);
    // The next number is fetched at the end of each pass, so the test at the top always looks at
    // the match for the current field.
    for (int i = 0; i < wanted; ++i) {
        if (!found || !ReadInt32(re.group(1), numbers[i]))
            return 0; // a number beyond 32 bits is not supported
        found = re.execNext();
    }
    qint64 hours = 0, minutes = 0, seconds = 0, frame = 0;
    switch (format) {
    case tffFrames: frame = numbers[0]; break;
    case tffCueSheet:
        minutes = numbers[0];
        seconds = numbers[1];
        frame = numbers[2];
        break;
    default:
        hours = numbers[0];
        minutes = numbers[1];
        seconds = numbers[2];
        frame = numbers[3];
        break;
    }
    const long double rate = UsableFps(fps);
    // The frame counts as a part of a second: "00:00:10:12" at 25 frames is 10 + 12 / 25 = 10.48
    // seconds, so 10480000000.
    const long double total = (long double)(hours * 3600 + minutes * 60 + seconds) + (long double)frame / rate;
    // Nearest tenth of a nanosecond first, then cut: 1.04 s must not become 1,039,999,999 ns.
    const long double ns = std::trunc(std::round(total * 1e9L * 10.0L) / 10.0L);
    // The limit is 2 to the power of 63; casting a value that large to qint64 would be undefined.
    // Written with the negation, the test also catches NaN.
    if (!(ns < 9.2233720368547758e18L))
        return 0;
    return static_cast<qint64>(ns);
}

QString NsToFrameTimeText(qint64 ns, TTimeFrameFormat format, double fps)
{
    if (ns < 0 || format == tffUnknown)
        return QString();
    fps = UsableFps(fps);
    const double time = double(ns) / 1e9;
    QString out;
    if (format == tffFrames) {
        // A frame count is the whole time times the rate, rounded to the nearest frame: 1040000000
        // ns at 25 gives 26.
        const double frames = std::nearbyint(time * fps);
        if (!(frames < 9.2233720368547758e18))
            return QString();
        AppendNumber(out, static_cast<qint64>(frames), 1);
        return out;
    }
    qint64 hours = static_cast<qint64>(std::trunc(time)) / 3600;
    qint64 minutes = static_cast<qint64>(std::trunc(time - double(hours) * 3600.0)) / 60;
    qint64 seconds = static_cast<qint64>(std::trunc(time - double(hours) * 3600.0 - double(minutes) * 60.0));
    // Subtracting doubles leaves small errors, so the frame is rounded from this value and not
    // cut. Rounding can reach a full second, which is why both branches below need a carry.
    const double fraction = time - double(hours) * 3600.0 - double(minutes) * 60.0 - double(seconds);

    if (format == tffCueSheet) {
        // Cue sheet times have no hours, so these move into the minutes, which may grow without
        // limit. The frame is always one of 75 to the second, whatever fps says.
        minutes += hours * 60;
        qint64 frame = static_cast<qint64>(std::nearbyint(fraction * 75.0));
        // A fraction of 0.995 is 74.625 frames and rounds to 75, which is not a valid frame.
        // 59.995 seconds therefore becomes "01:00:00", not "00:59:75".
        if (frame > 74) {
            frame = 0;
            if (++seconds > 59) {
                seconds = 0;
                ++minutes;
            }
        }
        AppendNumber(out, minutes, 2);
        out += QLatin1Char(':');
        AppendNumber(out, seconds, 2);
        out += QLatin1Char(':');
        AppendNumber(out, frame, 2);
        return out;
    }

    // Half goes to the even neighbour (default rounding mode).
    const double frameValue = std::nearbyint(fraction * fps);
    if (!(frameValue < 9.2233720368547758e18)) // absurd rates: no text rather than overflow
        return QString();
    qint64 frame = static_cast<qint64>(frameValue);
    // Compared with the exact rate, which need not be whole: at 23.976 a fraction of 0.99 rounds
    // to 24, and that is already the next second, so 23 is the highest frame written. The carry
    // may run through seconds and minutes into the hours.
    if (frameValue >= fps) {
        frame = 0;
        if (++seconds > 59) {
            seconds = 0;
            if (++minutes > 59) {
                minutes = 0;
                ++hours;
            }
        }
    }
    // Only the comma format changes all three separators; the point and semicolon formats keep the
    // colons and differ before the frame alone.
    const QLatin1Char sep(format == tffHHMMSSFFcommas ? ',' : ':');
    AppendNumber(out, hours, 2);
    out += sep;
    AppendNumber(out, minutes, 2);
    out += sep;
    AppendNumber(out, seconds, 2);
    switch (format) {
    case tffHHMMSSFFpoint: out += QLatin1Char('.'); break;
    case tffHHMMSSFFsemicolon: out += QLatin1Char(';'); break;
    default: out += sep; break;
    }
    AppendNumber(out, frame, 2);
    return out;
}

qint64 Ticks45kToNs(qint32 ticks)
{
    // 45000 ticks are one second. One tick is 22222.22 ns, first rounded to 22222.2 and then cut
    // to 22222; rounding to a tenth first keeps a result just below a whole number from losing a
    // nanosecond.
    const double ns = double(ticks) * 1e9 / 45000.0;
    return static_cast<qint64>(std::trunc(std::round(ns * 10.0) / 10.0));
}

// ---------------------------------------------------------------------------------------------
// Frame rates

TFPSFormat DetectFPSFormat(const QString &text)
{
    if (text.isEmpty())
        return fpsUnknown;
    // These four patterns exclude each other. The denominator has no upper digit count here, but
    // FPSTextToFloat reads both sides as 32-bit numbers.
    THREAD_REGEX(reInt, "^[0-9]{1,19}$");
    THREAD_REGEX(reSlash, "^[0-9]{1,19}[/][0-9]{1,}$");
    THREAD_REGEX(reComma, "^[0-9]{1,19}[\\,][0-9]{1,19}$");
    THREAD_REGEX(rePoint, "^[0-9]{1,19}[\\.][0-9]{1,19}$");
    if (reInt.exec(text))
        return fpsInt;
    if (reSlash.exec(text))
        return fpsSlash;
    if (reComma.exec(text))
        return fpsComma;
    if (rePoint.exec(text))
        return fpsPoint;
    return fpsUnknown;
}

double FPSTextToFloat(const QString &text, TFPSFormat format)
{
    // Two fallbacks are in use: a text of unknown form gives DefaultFPS, while a known form with
    // an unreadable number gives 1.0.
    double rate = 1.0;
    switch (format) {
    case fpsUnknown:
        return DefaultFPS;
    case fpsInt: {
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        rate = ok ? double(v) : 1.0;
        break;
    }
    case fpsSlash: {
        // Each side falls back to 1 on its own. "24000/1001" gives about 23.976.
        const qsizetype slash = text.indexOf(QLatin1Char('/'));
        bool okNum = false, okDen = false;
        int num = slash < 0 ? 0 : text.left(slash).toInt(&okNum);
        int den = slash < 0 ? 0 : text.mid(slash + 1).toInt(&okDen);
        if (!okNum)
            num = 1;
        if (!okDen || den == 0) // a zero denominator counts as unreadable
            den = 1;
        rate = double(num) / double(den);
        break;
    }
    case fpsComma:
    case fpsPoint: {
        QString t = text;
        if (format == fpsComma)
            t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = t.toDouble(&ok); // QString::toDouble ignores the user's locale
        rate = ok ? v : 1.0;
        break;
    }
    }
    // A rate of 0 (or anything unusable) would only ever be a divisor: treat it as unreadable.
    return IsUsableFPS(rate) ? rate : 1.0;
}

double AnyFPSTextToFloat(const QString &text) { return FPSTextToFloat(text, DetectFPSFormat(text)); }

QString FPSFractionToDecimal(const QString &text)
{
    // Looked up by the exact text, not calculated; any other text, such as "25" or "24/1", comes
    // back unchanged.
    static constexpr std::array<std::pair<const char *, const char *>, 6> kNames = {{
        {"24000/1001", "23.976"},
        {"25000/1001", "24.975"},
        {"30000/1001", "29.97"},
        {"48000/1001", "47.952"},
        {"50000/1001", "49.95"},
        {"60000/1001", "59.94"},
    }};
    for (const auto &[fraction, decimal] : kNames)
        if (text == QLatin1String(fraction))
            return QString::fromLatin1(decimal);
    return text;
}

// ---------------------------------------------------------------------------------------------
// DVD BCD times

namespace {
bool Bcd(int value, qint64 &out)
{
    // Each half byte is one decimal digit: 0x59 is 59, while 0x5A is refused. The test for
    // negative values matters for the frame, which is the result of a subtraction.
    if (value < 0 || value > 0xFF || (value >> 4) > 9 || (value & 0x0F) > 9)
        return false;
    out = (value >> 4) * 10 + (value & 0x0F);
    return true;
}
} // namespace

qint64 DvdBcdTimeToNs(const uchar bytes[4], bool *ok)
{
    qint64 h = 0, m = 0, s = 0, frame = 0;
    // The frame byte also carries the rate: with an offset of 0x40 it is 25 frames, with 0xC0 it
    // is 30. The bytes 01 02 03 52 (hex) give 01:02:03 and frame 12 at 25, so 3723480000000 ns.
    const int frameByte = bytes[3];
    const bool fps25 = frameByte < 150;
    const int frameBcd = fps25 ? frameByte - 0x40 : frameByte - 0xC0;
    if (!Bcd(bytes[0], h) || !Bcd(bytes[1], m) || !Bcd(bytes[2], s) || !Bcd(frameBcd, frame)) {
        if (ok)
            *ok = false;
        return 0;
    }
    const qint64 frameNs = std::llround(double(frame) * 1e9 / (fps25 ? 25.0 : 30.0));
    return (h * 3600 + m * 60 + s) * kNsPerSec + frameNs;
}

namespace {
bool ReadAt(QIODevice &stream, qint64 position, char *buf, int count)
{
    // Seeks to an absolute position, so the device must allow random access, and its position is
    // moved afterwards. A read that ends early counts as a failure, even if some bytes arrived.
    if (count <= 0 || position < 0 || !stream.seek(position))
        return false;
    return stream.read(buf, count) == count;
}

void Fail(bool *ok)
{
    // The flag is touched only on failure and never set to true, so a caller has to start it with
    // true, as ReadBigEndianFloat does.
    if (ok)
        *ok = false;
}
} // namespace

qint64 ReadDvdBcdTime(QIODevice &stream, qint32 position, bool *ok)
{
    uchar bytes[4];
    if (!ReadAt(stream, position, reinterpret_cast<char *>(bytes), 4)) {
        Fail(ok);
        return 0;
    }
    return DvdBcdTimeToNs(bytes, ok);
}

// ---------------------------------------------------------------------------------------------
// Stream readers

quint64 ReadBigEndianInt64(QIODevice &stream, qint64 position, int count, bool *ok)
{
    uchar buf[8];
    // The count is tested first, since buf has room for eight bytes only.
    if (count < 1 || count > 8 || !ReadAt(stream, position, reinterpret_cast<char *>(buf), count)) {
        Fail(ok);
        return 0;
    }
    // The first byte is the highest: 01 02 gives 258.
    quint64 v = 0;
    for (int i = 0; i < count; ++i)
        v = (v << 8) | buf[i];
    return v;
}

quint32 ReadBigEndian(QIODevice &stream, qint32 position, int count, bool *ok)
{
    // The limit of four bytes is what lets the cast to 32 bits lose nothing.
    if (count < 1 || count > 4) {
        Fail(ok);
        return 0;
    }
    return static_cast<quint32>(ReadBigEndianInt64(stream, position, count, ok));
}

quint32 ReadBigEndianInt(QIODevice &stream, qint64 position, int count, bool *ok)
{
    if (count < 1 || count > 4) {
        Fail(ok);
        return 0;
    }
    return static_cast<quint32>(ReadBigEndianInt64(stream, position, count, ok));
}

double ReadBigEndianFloat(QIODevice &stream, qint64 position, int count, bool *ok)
{
    if (count != 4 && count != 8) {
        Fail(ok);
        return 0.0;
    }
    // A flag of its own is needed because ok may be null, and because a value of 0 alone does not
    // show a failure.
    bool good = true;
    const quint64 v = ReadBigEndianInt64(stream, position, count, &good);
    if (!good) {
        Fail(ok);
        return 0.0;
    }
    // The bytes are taken over as the bit pattern of a floating-point number, not converted as an
    // integer; for four bytes the pattern lies in the low half of v.
    if (count == 4)
        return double(std::bit_cast<float>(static_cast<quint32>(v)));
    return std::bit_cast<double>(v);
}

QByteArray ReadStreamText(QIODevice &stream, qint64 position, int count, bool *ok)
{
    // Nothing to read is a success here and leaves the stream alone; ReadAt would refuse a count
    // of 0.
    if (count == 0)
        return QByteArray();
    QByteArray out(count > 0 ? count : 0, Qt::Uninitialized);
    if (count < 0 || !ReadAt(stream, position, out.data(), count)) {
        Fail(ok);
        return QByteArray();
    }
    return out;
}

QString ReadBytesAsHex(QIODevice &stream, qint64 position, int count, bool *ok)
{
    // Unlike in ReadStreamText, a count of 0 is a failure.
    bool good = count >= 1;
    const QByteArray bytes = good ? ReadStreamText(stream, position, count, &good) : QByteArray();
    if (!good) {
        Fail(ok);
        return QString();
    }
    return BytesAsHex(reinterpret_cast<const uchar *>(bytes.constData()), count);
}

QString BytesAsHex(const uchar *bytes, int count)
{
    // More than eight bytes do not fit into the quint64 used below. This path gives lower-case
    // digits, the one below upper-case ones.
    if (count > 8)
        return QString::fromLatin1(QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), count).toHex());
    quint64 v = 0;
    for (int i = 0; i < count; ++i)
        v = (v << 8) | bytes[i];
    // The number drops leading zeros, so they are put back to two digits a byte: 00 0A gives
    // "000A".
    return QString::number(v, 16).toUpper().rightJustified(2 * count, QLatin1Char('0'));
}

quint32 BitsToInt(const QString &bits)
{
    quint32 v = 0;
    // Only the first 32 characters count, and any character other than '1' is taken as 0. "101"
    // gives 5.
    const qsizetype n = qMin<qsizetype>(bits.size(), 32);
    for (qsizetype i = 0; i < n; ++i)
        v = (v << 1) | (bits.at(i) == QLatin1Char('1') ? 1u : 0u);
    return v;
}

qint64 BitsToInt64(const QString &bits)
{
    quint64 v = 0;
    // One bit less than the type holds, so the result is never negative.
    const qsizetype n = qMin<qsizetype>(bits.size(), 63);
    for (qsizetype i = 0; i < n; ++i)
        v = (v << 1) | (bits.at(i) == QLatin1Char('1') ? 1u : 0u);
    return static_cast<qint64>(v);
}

// ---------------------------------------------------------------------------------------------
// Hex data

TDataHexType DetectHexDataType(const QString &text, bool pairsOnly)
{
    if (text.isEmpty())
        return dhEmpty;
    // Hex digits only: a comma is not one ("1,2," is no hex data).
    THREAD_REGEX(reNormalPairs, "^([0-9a-fA-F]{2}){1,}$");
    THREAD_REGEX(reNormalAny, "^[0-9a-fA-F]*$");
    THREAD_REGEX(reNormalSpace, "^([0-9a-fA-F]{2} ){1,}[0-9a-fA-F]{2}$");
    THREAD_REGEX(reHex, "^(0x[0-9a-fA-F]{2}){1,}$");
    THREAD_REGEX(reHexSpace, "^(0x[0-9a-fA-F]{2} ){1,}(0x[0-9a-fA-F]{2})$");
    // Without pairsOnly an odd number of digits such as "ABC" passes as well. A single pair is
    // settled here, so the spaced form needs at least two.
    if ((pairsOnly ? reNormalPairs : reNormalAny).exec(text))
        return dhNormal;
    if (reNormalSpace.exec(text))
        return dhNormalSpace;
    if (reHex.exec(text))
        return dhHex;
    if (reHexSpace.exec(text))
        return dhHexSpace;
    return dhUnknown;
}

QString StringToHex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

QByteArray HexToString(const QString &hex)
{
    auto digit = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        return -1;
    };
    // The result always has half the length of the text, filled with zeros. Reading stops at the
    // first pair that is not hex and the rest stays zero: "41zz42" gives 41 00 00. An odd last
    // digit is ignored, and spaces or "0x" are not skipped.
    QByteArray out(hex.size() / 2, '\0');
    for (qsizetype i = 0; i < out.size(); ++i) {
        const int hi = digit(hex.at(2 * i));
        const int lo = digit(hex.at(2 * i + 1));
        if (hi < 0 || lo < 0)
            break;
        out[i] = char((hi << 4) | lo);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Text and file utilities

namespace {
constexpr char16_t kInvalidFileNameChars[] = u"\\/:*?<>|";
}

bool HasInvalidFileNameChars(const QString &text)
{
    // The view made from the array stops before its closing null, so a null character in the text
    // is not reported.
    for (const QChar c : text)
        for (const char16_t bad : std::u16string_view(kInvalidFileNameChars))
            if (c.unicode() == bad)
                return true;
    return false;
}

void ReplaceInvalidFileNameChars(QString &text, const QString &replacement)
{
    // The characters are replaced one after the other over the whole text, so a replacement that
    // contains a later one of them would be changed again. An empty replacement removes them.
    for (const char16_t bad : std::u16string_view(kInvalidFileNameChars))
        text.replace(QChar(bad), replacement);
}

QString RandomHexText(int count)
{
    // Brings the count into 0 to 255, so a negative one gives an empty text.
    count = qBound(0, count, 255);
    static constexpr char kDigits[] = "0123456789abcdef";
    QString out(count, Qt::Uninitialized);
    QRandomGenerator *gen = QRandomGenerator::global();
    for (int i = 0; i < count; ++i)
        out[i] = QLatin1Char(kDigits[gen->bounded(16)]);
    return out;
}

int BoolToInt(bool value) { return value ? 1 : 0; }

bool EnoughFreeSpace(qint64 freeBytes, qint32 gib)
{
    if (freeBytes < 0)
        return false;
    // The free space is cut to whole GiB and must be larger than gib, not equal: 5.9 GiB free is
    // enough for 4 but not for 5.
    return qint64(gib) < freeBytes / 1073741824LL;
}

bool HasEnoughFreeSpace(const QString &path, qint32 gib)
{
    QStorageInfo info(path);
    if (!info.isValid())
        return false;
    return EnoughFreeSpace(info.bytesAvailable(), gib);
}

void SetDocumentOpener(TDocumentOpener opener)
{
    std::lock_guard<std::mutex> lock(g_openerMutex);
    g_opener = std::move(opener);
}

bool TryOpenDocument(const QString &target)
{
    TDocumentOpener opener;
    {
        // The opener is copied under the lock and called after it is released. Calling it under
        // the lock would block other threads for as long as it runs, and an opener that itself
        // calls SetDocumentOpener would lock up.
        std::lock_guard<std::mutex> lock(g_openerMutex);
        opener = g_opener;
    }
    if (!opener)
        return false;
    // Whatever the opener throws ends here and counts as not opened.
    try {
        return opener(target);
    } catch (...) {
        return false;
    }
}

// To be run once on a text: a second run would take each byte of a UTF-8 sequence for a character
// of its own and garble everything beyond ASCII.
void Cp1250ToUtf8InPlace(QByteArray &text) { text = DecodeCodePage(text, TCodePage::Cp1250).toUtf8(); }
