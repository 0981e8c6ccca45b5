/*
 * Converts setting values between their typed form and the text kept in the settings file. The
 * number and colour readers trim the text, check its form and return nothing when it doesn't fit,
 * which leaves the choice of a default to the caller; the Boolean reader takes its fallback as an
 * argument instead. The 32-bit reader builds on the 64-bit one, and decimal colours share its
 * digit check. One colour table serves both directions, so a named colour written by
 * SettingColorText() reads back as the same value. The functions keep no state and can be called
 * in any order.
 */
#include "SettingsValues.h"

#include <limits>

namespace {
struct ColorName
{
    const char *name;
    TColor value;
};

// The colour identifiers of the settings file: the sixteen basic colours, four extra named
// colours, the two special values and the system colours ($80000000 + the system colour index).
constexpr ColorName kColorNames[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", 0x80000000},
    {"clBackground", 0x80000001},
    {"clActiveCaption", 0x80000002},
    {"clInactiveCaption", 0x80000003},
    {"clMenu", 0x80000004},
    {"clWindow", 0x80000005},
    {"clWindowFrame", 0x80000006},
    {"clMenuText", 0x80000007},
    {"clWindowText", 0x80000008},
    {"clCaptionText", 0x80000009},
    {"clActiveBorder", 0x8000000A},
    {"clInactiveBorder", 0x8000000B},
    {"clAppWorkspace", 0x8000000C},
    {"clHighlight", 0x8000000D},
    {"clHighlightText", 0x8000000E},
    {"clBtnFace", 0x8000000F},
    {"clBtnShadow", 0x80000010},
    {"clGrayText", 0x80000011},
    {"clBtnText", 0x80000012},
    {"clInactiveCaptionText", 0x80000013},
    {"clBtnHighlight", 0x80000014},
    {"cl3DDkShadow", 0x80000015},
    {"cl3DLight", 0x80000016},
    {"clInfoText", 0x80000017},
    {"clInfoBk", 0x80000018},
    {"clHotLight", 0x8000001A},
    {"clGradientActiveCaption", 0x8000001B},
    {"clGradientInactiveCaption", 0x8000001C},
    {"clMenuHighlight", 0x8000001D},
    {"clMenuBar", 0x8000001E},
};

// Accepts one optional sign followed by at least one ASCII digit, so "+7" passes while "", "-" and
// "1 2" fail. Size isn't checked here; callers rely on the conversion's ok flag for that.
bool isDecimal(const QString &t)
{
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        ++i;
    if (i == t.size())
        return false;
    for (; i < t.size(); ++i)
        if (t.at(i) < QLatin1Char('0') || t.at(i) > QLatin1Char('9'))
            return false;
    return true;
}
} // namespace

QString SettingBoolText(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

bool SettingBoolFromText(const std::optional<QString> &text, bool fallback)
{
    // The text isn't trimmed, so " 1" reads as false, not as the fallback.
    if (!text || text->isEmpty())
        return fallback;
    return text->at(0) == QLatin1Char('1');
}

std::optional<qint64> SettingInt64FromText(const QString &text)
{
    const QString t = text.trimmed();
    if (!isDecimal(t))
        return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, 10);
    // Catches overflow: 9223372036854775808 is all digits but one above the 64-bit maximum.
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<qint32> SettingInt32FromText(const QString &text)
{
    const std::optional<qint64> v = SettingInt64FromText(text);
    // Checked before narrowing, because 3000000000 fits 64 bits and the cast would turn it into a
    // negative number.
    if (!v || *v < std::numeric_limits<qint32>::min() || *v > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(*v);
}

QStringList SettingListFromText(const QString &text)
{
    QStringList items;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        // SkipEmptyParts drops only parts of zero length. In "a, ,b" the middle part is a blank,
        // which becomes empty after trimming and is dropped here.
        if (!t.isEmpty())
            items.append(t);
    }
    return items;
}

// Commas inside items aren't escaped: an item "a,b" would read back as two items.
QString SettingListText(const QStringList &items) { return items.join(QLatin1Char(',')); }

QString ColorIdentifier(TColor color)
{
    for (const ColorName &c : kColorNames)
        if (c.value == color)
            return QString::fromLatin1(c.name);
    return {};
}

QString SettingColorText(TColor color)
{
    const QString name = ColorIdentifier(color);
    if (!name.isEmpty())
        return name;
    // Pads to eight digits: 0x1234AB becomes "$001234AB".
    return QLatin1Char('$') + QString::number(color, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

std::optional<TColor> SettingColorFromText(const QString &text)
{
    const QString t = text.trimmed();
    for (const ColorName &c : kColorNames)
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.value;
    if (t.startsWith(QLatin1Char('$'))) {
        const QString hex = t.mid(1);
        // One to eight digits, so the value always fits 32 bits.
        bool ok = !hex.isEmpty() && hex.size() <= 8;
        // Keeps out signs, blanks and non-ASCII digits before the conversion. A letter such as "G"
        // passes this test and is refused by toUInt() below.
        for (const QChar ch : hex)
            ok = ok && ch.isLetterOrNumber() && ch.unicode() < 128;
        const uint v = ok ? hex.toUInt(&ok, 16) : 0;
        if (ok)
            return TColor(v);
        return std::nullopt;
    }
    if (isDecimal(t)) {
        // Negative numbers are how system colours look as signed 32-bit values.
        bool ok = false;
        const qint64 v = t.toLongLong(&ok, 10);
        // The range covers both the signed and the unsigned spelling of a 32-bit value:
        // -2147483633 and 2147483663 both become 0x8000000F, which is clBtnFace. Anything above
        // 4294967295 is refused.
        if (ok && v >= std::numeric_limits<qint32>::min() && v <= qint64(0xFFFFFFFFu))
            return TColor(quint32(v));
    }
    return std::nullopt;
}
