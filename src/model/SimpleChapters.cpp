/*
 * Keeps a flat list of chapters and writes it out as text. The list owns each chapter through a
 * pointer of its own and answers positions outside it with null or false. Saving picks a builder
 * by Format, the builder appends its lines to the list's Text, and that text then goes to the
 * file. The format names are made from the same macro list as the enum, so a value and its name
 * can be turned into each other.
 */
#include "SimpleChapters.h"
#include "base/Texts.h"

#include "base/TextFiles.h"

#include <array>

namespace {

// Indexed by the enum value. The size comes from cfAppleFile, so a format placed after that entry
// in the macro list no longer fits until the count is changed too.
constexpr std::array<const char *, ChapterFormatCount> kChapterFormatNames = {
#define MORVANE_CF_NAME(name) #name,
    MORVANE_CHAPTER_FORMATS(MORVANE_CF_NAME)
#undef MORVANE_CF_NAME
};

void AppendNumber2(QString &out, int n)
{
    // At least two digits, not exactly two: 7 gives "07", 100 gives "100".
    if (n < 10)
        out += QLatin1Char('0');
    out += QString::number(n);
}

} // namespace

QString ChapterFormatName(TChapterFormat format)
{
    const int i = int(format);
    return i >= 0 && i < ChapterFormatCount ? QString::fromLatin1(kChapterFormatNames[i]) : QString();
}

TChapterFormat ChapterFormatFromName(const QString &name, bool *ok)
{
    // The match is exact, including case. The name "cfUnknown" is itself in the list, so only ok
    // tells it apart from an unknown name.
    for (int i = 0; i < ChapterFormatCount; ++i) {
        if (name == QLatin1String(kChapterFormatNames[i])) {
            if (ok)
                *ok = true;
            return TChapterFormat(i);
        }
    }
    if (ok)
        *ok = false;
    return cfUnknown;
}

TChapterData *CopyChapterData(const TChapterData *source, TChapterData *target)
{
    if (!target)
        target = new TChapterData;
    if (source)
        *target = *source;
    return target;
}

// ---------------------------------------------------------------------------------------------

TSimpleChaps::TSimpleChaps(const TSimpleChaps &other) { *this = other; }

TSimpleChaps &TSimpleChaps::operator=(const TSimpleChaps &other)
{
    if (this == &other)
        return *this;
    // The chapters are copied into a local list first, so the old ones stay in place if an
    // allocation throws. The fields below are listed by hand, and the copy constructor runs
    // through here as well: a new field needs its line here or copies lose it.
    std::vector<std::unique_ptr<TChapterData>> chapters;
    chapters.reserve(other.m_chapters.size());
    for (const auto &c : other.m_chapters)
        chapters.push_back(std::make_unique<TChapterData>(*c));
    m_chapters = std::move(chapters);
    Format = other.Format;
    Text = other.Text;
    FileName = other.FileName;
    Extension = other.Extension;
    DurationNs = other.DurationNs;
    Fps = other.Fps;
    DurationText = other.DurationText;
    FpsText = other.FpsText;
    Language = other.Language;
    ErrorText = other.ErrorText;
    Title = other.Title;
    EditionIndex = other.EditionIndex;
    Ordered = other.Ordered;
    SourceName = other.SourceName;
    ChapterNames = other.ChapterNames;
    return *this;
}

TChapterData *TSimpleChaps::GetChapter(int index)
{
    return index >= 0 && index < Count() ? m_chapters[size_t(index)].get() : nullptr;
}

const TChapterData *TSimpleChaps::GetChapter(int index) const
{
    return index >= 0 && index < Count() ? m_chapters[size_t(index)].get() : nullptr;
}

TChapterData *TSimpleChaps::AddChapter()
{
    // The vector holds pointers, so a chapter handed out earlier keeps its address when the list
    // grows; it ends with DeleteChapter, Clear or an assignment.
    m_chapters.push_back(std::make_unique<TChapterData>());
    return m_chapters.back().get();
}

TChapterData *TSimpleChaps::InsertChapter(int index)
{
    // An index equal to Count() is allowed and appends.
    if (index < 0 || index > Count())
        return nullptr;
    auto it = m_chapters.insert(m_chapters.begin() + index, std::make_unique<TChapterData>());
    return it->get();
}

bool TSimpleChaps::DeleteChapter(int index)
{
    if (index < 0 || index >= Count())
        return false;
    m_chapters.erase(m_chapters.begin() + index);
    return true;
}

bool TSimpleChaps::SaveToFile(const QString &fileName, const TSaveOver &over)
{
    // The builders append to Text, so whatever it held has to go first.
    Text.clear();
    const QString target = fileName.isEmpty() ? FileName : fileName;
    switch (Format) {
    case cfOGG_txt: BuildOggChapterText(*this); break;
    case cfmultiAVCHD_txt: BuildMultiAvchdText(*this); break;
    default:
        // A failed save with no message would leave the user nothing to go on.
        ErrorText = OwnText(QStringLiteral("Chapters in the format %1 cannot be saved as a text file: "
                                   "only OGG and multiAVCHD chapter lists can."))
                        .arg(ChapterFormatName(Format));
        return false;
    }
    // Drops the message of an earlier save before the new one is tried.
    ErrorText.clear();
    return SaveTextFile(target, Text, ErrorText, over);
}

void BuildOggChapterText(TSimpleChaps &list)
{
    QString &out = list.Text;
    for (int i = 0; i < list.Count(); ++i) {
        const TChapterData *c = list.GetChapter(i);
        const int n = i + 1;
        // Two lines for each chapter, numbered from 1: "CHAPTER01=" with the time, then
        // "CHAPTER01NAME=" with the name.
        out += QLatin1String("CHAPTER");
        AppendNumber2(out, n);
        out += QLatin1Char('=');
        out += c->TimeText;
        out += QLatin1Char('\n');
        out += QLatin1String("CHAPTER");
        AppendNumber2(out, n);
        out += QLatin1String("NAME=");
        out += c->Name1;
        out += QLatin1Char('\n');
    }
}

void BuildMultiAvchdText(TSimpleChaps &list)
{
    // The names are joined by the two characters backslash and n, not by a line break.
    const QLatin1String sep("\\n");
    QString &out = list.Text;
    for (int i = 0; i < list.Count(); ++i) {
        const TChapterData *c = list.GetChapter(i);
        out += c->TimeText;
        out += QLatin1String("\t \t");
        out += c->Name1;
        out += sep;
        out += c->Name2;
        out += sep;
        out += c->Name3;
        out += sep;
        out += c->Name4;
        out += QLatin1Char('\t');
        out += c->EndTimeText;
        out += QLatin1Char('\n');
    }
}
