/*
 * Turns the colour texts of the settings file into 32-bit values and back. Parsing reads into 64
 * bits first, so that a number above $FFFFFFFF is refused instead of cut off; the fallback form
 * rests on the pointer form.
 */
#include "Colors.h"

bool ColorFromText(const QString &text, TColor *color)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    qulonglong v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toULongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toULongLong(&ok, 16);
    else if (t.startsWith(QLatin1Char('-'))) {
        // Negative decimals are how some writers store system colours.
        const qlonglong s = t.toLongLong(&ok, 10);
        // -2147483633 becomes $8000000F; anything below -2147483648 has no 32-bit form and is
        // refused.
        if (ok && s >= -qlonglong(0x80000000LL))
            v = qulonglong(quint32(qint32(s)));
        else
            ok = false;
    } else
        v = t.toULongLong(&ok, 10);
    if (!ok || v > 0xFFFFFFFFull)
        return false;
    if (color)
        *color = TColor(v);
    return true;
}

TColor ColorFromText(const QString &text, TColor fallback)
{
    TColor c = fallback;
    return ColorFromText(text, &c) ? c : fallback;
}

QString ColorToText(TColor color)
{
    const int digits = (color & 0xFF000000u) ? 8 : 6;
    return QLatin1Char('$') + QString::number(color, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}
