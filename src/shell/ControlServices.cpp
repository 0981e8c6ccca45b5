/*
 * Works out answers for combo boxes, lists and trees as plain values. The list of rate texts and
 * the table of exact values run in parallel by index, and the frame-rate choice relies on that.
 * The two step functions take the looping setting as a parameter instead of reading the shared
 * flag, and differ in what they answer at an end.
 */
#include "ControlServices.h"

#include "model/TimesEx.h"

bool Looping = true;
bool AutoFocusValues = true;

const QStringList &StandardFrameRates()
{
    static const QStringList rates = {"24000/1001", "24", "25000/1001", "25", "30000/1001", "30",
                                      "48000/1001", "48", "50000/1001", "50", "60000/1001", "60"};
    return rates;
}

namespace {
// Exact values of the standard rates: NTSC fractions are divided in long double, not read back
// from a rounded decimal.
long double standardValue(int index)
{
    // The order must match StandardFrameRates() entry by entry, as one index serves both; index 0
    // gives about 23.976. The caller keeps the index within 0 to 11.
    static const long double values[] = {24000.0L / 1001, 24, 25000.0L / 1001, 25, 30000.0L / 1001, 30,
                                         48000.0L / 1001, 48, 50000.0L / 1001, 50, 60000.0L / 1001, 60};
    return values[index];
}
} // namespace

TFpsChoice FpsChoice(const QString &text)
{
    TFpsChoice c;
    const int index = int(StandardFrameRates().indexOf(text));
    // Only the exact text matches: "24.0" is not item 1 and goes on to the format detection.
    if (index >= 0) {
        c.Index = index;
        c.Text = text;
        c.Value = standardValue(index);
        return c;
    }
    const TFPSFormat format = DetectFPSFormat(text);
    if (format != fpsUnknown) {
        // Index stays at -1, which tells this rate apart from a standard one.
        c.Text = text;
        c.Value = FPSTextToFloat(text, format);
        return c;
    }
    c.Text = StandardFrameRates().first();
    c.Value = standardValue(0);
    return c;
}

QList<TTargetTypeItem> TargetTypeNames(int value)
{
    const int audio = 57;
    const int video = 58;
    auto items = [](std::initializer_list<std::pair<const char *, int>> list) {
        QList<TTargetTypeItem> out;
        for (const auto &e : list)
            out.append({QString::fromLatin1(e.first), e.second});
        return out;
    };
    switch (value) {
    // The names of cases 1 to 7 together. PART occurs in cases 4 and 6 but is listed once here,
    // with the video image, which leaves 21 items.
    case 0:
        return items({{"COLLECTION", video}, {"EDITION", audio},  {"ISSUE", audio},   {"OPUS", audio},
                      {"VOLUME", video},     {"SEASON", video},   {"SEQUEL", video},  {"ALBUM", audio},
                      {"OPERA", audio},      {"CONCERT", video},  {"EPISODE", video}, {"MOVIE", video},
                      {"PART", video},       {"SESSION", video},  {"TRACK", audio},   {"SONG", audio},
                      {"CHAPTER", video},    {"SUBTRACK", audio}, {"MOVEMENT", audio}, {"SCENE", video},
                      {"SHOT", video}});
    case 1: return items({{"COLLECTION", video}});
    case 2:
        return items({{"EDITION", audio}, {"ISSUE", audio}, {"OPUS", audio}, {"VOLUME", video},
                      {"SEASON", video}, {"SEQUEL", video}});
    case 3:
        return items({{"ALBUM", audio}, {"OPERA", audio}, {"CONCERT", video}, {"EPISODE", video},
                      {"MOVIE", video}});
    case 4: return items({{"PART", video}, {"SESSION", video}});
    case 5: return items({{"TRACK", audio}, {"SONG", audio}, {"CHAPTER", video}});
    case 6: return items({{"SUBTRACK", audio}, {"PART", audio}, {"MOVEMENT", audio}, {"SCENE", video}});
    case 7: return items({{"SHOT", video}});
    default: return {};
    }
}

int TargetTypeSelectionAfter(int previousIndex) { return previousIndex == 0 ? 0 : 1; }

int DropDownListWidth(const QList<int> &textWidths, int visibleItems)
{
    if (textWidths.isEmpty())
        return 1;
    int widest = 0;
    for (int w : textWidths)
        widest = qMax(widest, w);
    // Widths 40 and 100 give 108, or 132 when only one item is visible at a time.
    int width = widest + 8;
    if (textWidths.size() > visibleItems)
        width += 24;
    return width;
}

int StepListIndex(int current, int count, bool forward, bool wrapForward, bool looping)
{
    if (count <= 0)
        return current;
    if (forward) {
        // With no selection (-1) this leads to item 0.
        if (current + 1 < count)
            return current + 1;
        return looping || wrapForward ? 0 : current;
    }
    if (current > 0)
        return current - 1;
    if (current < 0)
        return looping ? count - 1 : current;
    return looping ? count - 1 : current;
}

int StepTreeIndex(int current, int count, bool forward, bool looping)
{
    if (count <= 0)
        return -1;
    // Unlike StepListIndex, an end without looping answers -1, so the caller can tell that no node
    // follows: forward from 4 of 5 gives -1, with looping 0.
    if (forward) {
        if (current + 1 < count)
            return current + 1;
        return looping ? 0 : -1;
    }
    if (current > 0)
        return current - 1;
    if (current < 0)
        return looping ? count - 1 : -1;
    return looping ? count - 1 : -1;
}

// The strip is 23 pixels wide: a control at 100 accepts 100 to 122.
bool IsOnControlStart(int mouseX, int controlLeft) { return mouseX >= controlLeft && mouseX <= controlLeft + 22; }
