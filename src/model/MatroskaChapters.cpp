#include "MatroskaChapters.h"

#include "base/RegEx.h"
#include "base/Texts.h"
#include "langtags/LanguageLists.h"

#include <QDateTime>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace {

const QString ZeroTimeText = QStringLiteral("00:00:00.000000000");

// One generator for the whole run; worker threads build trees too, so it is locked.
struct TUIDRandom
{
    std::mutex lock;
    std::mt19937_64 engine;
    bool seeded = false;

    // Uniform in [0, n - 1]; n > 0.
    quint64 Below(quint64 n)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!seeded) {
            engine.seed(quint64(QDateTime::currentMSecsSinceEpoch()) ^
                        (quint64(QDateTime::currentMSecsSinceEpoch()) << 21));
            seeded = true;
        }
        std::uniform_int_distribution<quint64> dist(0, n - 1);
        return dist(engine);
    }
};

TUIDRandom &UIDRandom()
{
    static TUIDRandom r;
    return r;
}

int ClampDigits(int v) { return std::clamp(v, 1, 20); }

bool IsRecognisedHexData(const QString &text)
{
    switch (DetectHexDataType(text, true)) {
    case dhEmpty:
    case dhNormal:
    case dhNormalSpace:
    case dhHex:
    case dhHexSpace:
        return true;
    default:
        return false;
    }
}

// Extended-precision value to nanoseconds, rounded half to even, kept inside the type.
qint64 RoundToNs(long double v)
{
    v = std::nearbyint(v);
    if (!(v == v))
        return 0;
    if (v >= static_cast<long double>(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    if (v <= static_cast<long double>(std::numeric_limits<qint64>::min()))
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(v);
}

void NumberAtoms(TOwningList<TChapterAtom> &list, const QString &prefix)
{
    int i = 0;
    for (TChapterAtom *atom : list) {
        ++i;
        atom->NumberText = prefix + QLatin1Char('.') + QString::number(i);
        NumberAtoms(atom->Atoms, atom->NumberText);
    }
}

// Depth-first search through an atom list; path receives the positions below the list.
bool FindInAtoms(const TOwningList<TChapterAtom> &list,
                 const std::function<bool(const TChapterNode *)> &match, TChapterNode *&found,
                 TXMLIndex &path)
{
    for (int i = 0; i < list.Count(); ++i) {
        TChapterAtom *atom = list.At(i);
        path.append(i);
        if (match(atom)) {
            found = atom;
            return true;
        }
        if (FindInAtoms(atom->Atoms, match, found, path))
            return true;
        path.removeLast();
    }
    return false;
}

void ClearEndTimes(TOwningList<TChapterAtom> &list)
{
    for (TChapterAtom *atom : list) {
        atom->End = 0;
        atom->EndText.clear();
        ClearEndTimes(atom->Atoms);
    }
}

// Ordered end times from the following sibling's start; the last one from the upper bound.
void CalcEndTimes(TOwningList<TChapterAtom> &list, qint64 upper, const QString &upperText)
{
    for (int i = 0; i < list.Count(); ++i) {
        TChapterAtom *atom = list.At(i);
        TChapterAtom *next = list.At(i + 1);
        if (next) {
            if (next->Start > atom->Start) {
                atom->End = next->Start;
                atom->EndText = next->StartText;
            } else {
                atom->End = atom->Start;
                atom->EndText = atom->StartText;
            }
        } else if (upper > atom->Start) {
            atom->End = upper;
            atom->EndText = upperText;
        } else {
            atom->End = atom->Start;
            atom->EndText = atom->StartText;
        }
        CalcEndTimes(atom->Atoms, atom->End, atom->EndText);
    }
}

void FillMissingEndTimes(TOwningList<TChapterAtom> &list)
{
    for (TChapterAtom *atom : list) {
        if (atom->EndText.isEmpty() || atom->End < atom->Start) {
            atom->End = atom->Start;
            atom->EndText = atom->StartText;
        }
        FillMissingEndTimes(atom->Atoms);
    }
}

void TakeNamesOfList(const TOwningList<TChapterAtom> &source, TOwningList<TChapterAtom> &target)
{
    const int n = std::min(source.Count(), target.Count());
    for (int i = 0; i < n; ++i) {
        const TChapterAtom *src = source.At(i);
        TChapterAtom *dst = target.At(i);
        for (int j = 0; j < src->Displays.Count(); ++j) {
            const TChapterDisplay *sd = src->Displays.At(j);
            TChapterDisplay *td = dst->Displays.At(j);
            if (!td)
                td = dst->AddDisplay(j, QStringLiteral("Chapter"), QString(), ntNone, false, 0);
            td->ChapterString = sd->ChapterString;
            td->LanguagesIETF = sd->LanguagesIETF;
            if (j == 0)
                dst->Name = td->ChapterString;
        }
        if (!src->Atoms.IsEmpty() && !dst->Atoms.IsEmpty())
            TakeNamesOfList(src->Atoms, dst->Atoms);
    }
}

int CountAtomsDeep(const TOwningList<TChapterAtom> &list)
{
    int n = list.Count();
    for (const TChapterAtom *atom : list)
        n += CountAtomsDeep(atom->Atoms);
    return n;
}

bool HasAll(const TChapterCompareDiffs &diff, std::initializer_list<TChapterCompareDiff> members)
{
    for (TChapterCompareDiff m : members)
        if (!diff.Contains(m))
            return false;
    return true;
}

void CompareAtomLists(const TOwningList<TChapterAtom> &a, const TOwningList<TChapterAtom> &b,
                      TChapterCompareDiffs &diff)
{
    if (a.Count() != b.Count())
        diff.Include(ccdChapters);
    const int n = std::min(a.Count(), b.Count());
    for (int i = 0; i < n; ++i) {
        if (HasAll(diff, {ccdChapters, ccdChapNames, ccdLanguages}))
            return;
        const TChapterAtom *x = a.At(i);
        const TChapterAtom *y = b.At(i);
        if (!HasAll(diff, {ccdChapNames, ccdLanguages})) {
            if (x->Displays.Count() != y->Displays.Count())
                diff.Include(ccdChapNames);
            const int k = std::min(x->Displays.Count(), y->Displays.Count());
            for (int j = 0; j < k; ++j) {
                const TChapterDisplay *dx = x->Displays.At(j);
                const TChapterDisplay *dy = y->Displays.At(j);
                if (!diff.Contains(ccdChapNames) && dx->ChapterString != dy->ChapterString)
                    diff.Include(ccdChapNames);
                if (!diff.Contains(ccdLanguages) &&
                    dx->LanguagesIETF.join(QLatin1Char('\n')) !=
                        dy->LanguagesIETF.join(QLatin1Char('\n')))
                    diff.Include(ccdLanguages);
            }
        }
        CompareAtomLists(x->Atoms, y->Atoms, diff);
    }
}

} // namespace

// =============================================================================================
// Options and the name source

void TChapterEditOptions::SetUIDDigitsMin(int value)
{
    const quint8 v = quint8(ClampDigits(value));
    UIDDigitsMin = v;
    if (ClampDigits(UIDDigitsMax) < v)
        UIDDigitsMax = v;
}

void TChapterEditOptions::SetUIDDigitsMax(int value)
{
    const quint8 v = quint8(ClampDigits(value));
    UIDDigitsMax = v;
    if (ClampDigits(UIDDigitsMin) > v)
        UIDDigitsMin = v;
}

namespace {
// Only the UID digits of options; the rest at their defaults.
TChapterEditOptions UIDDigitsOf(const TChapterEditOptions &options)
{
    TChapterEditOptions o;
    o.UIDDigitsMin = options.UIDDigitsMin;
    o.UIDDigitsMax = options.UIDDigitsMax;
    return o;
}

// Trees created so far, reader working trees aside: a remembered name source is forgotten when
// this moves on.
std::atomic<quint64> g_treesCreated{0};
} // namespace

void TDisplaySource::Remember(TMkChapters *tree)
{
    m_tree = tree;
    m_alive = tree ? tree->m_existence.Watch() : std::weak_ptr<const void>();
    m_created = g_treesCreated.load();
}

TMkChapters *TDisplaySource::Tree() const
{
    return m_tree && !m_alive.expired() && m_created == g_treesCreated.load() ? m_tree : nullptr;
}

// =============================================================================================
// UIDs and names

void SeedChapterUIDGenerator(quint64 seed)
{
    TUIDRandom &r = UIDRandom();
    std::lock_guard<std::mutex> guard(r.lock);
    r.engine.seed(seed);
    r.seeded = true;
}

QString GenerateChapterUID(const TChapterEditOptions &options)
{
    // The fields may be written directly; out-of-range digit counts would give an empty UID or
    // one beyond 64 bits.
    const int lo = ClampDigits(options.UIDDigitsMin);
    const int hi = std::max(lo, ClampDigits(options.UIDDigitsMax));
    TUIDRandom &rnd = UIDRandom();
    const int len = (hi == lo) ? lo : lo + int(rnd.Below(quint64(hi - lo) + 1));
    if (len >= 20)
        return QLatin1Char('1') +
               QString::number(1000000000000000000ULL + rnd.Below(7446744073709551616ULL));
    const QString a = QString::number(1000000000ULL + rnd.Below(9999999999ULL));
    const QString b = QString::number(100000000ULL + rnd.Below(999999999ULL));
    return (a + b).left(len);
}

bool IsValidUIDText(const QString &text)
{
    if (text.isEmpty() || text.startsWith(QLatin1Char('0')))
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok);
    return ok && v != 0;
}

TUIDHexType DetectUIDHexType(const QString &text)
{
    if (text.isEmpty())
        return uhEmpty;
    // Hex digits only: a comma is not a digit.
    static const struct { const char *pattern; TUIDHexType type; } forms[] = {
        {"^[0-9a-fA-F]{32}$", uhNormal},
        {"^([0-9a-fA-F]{2} ){15}[0-9a-fA-F]{2}$", uhNormalSpace},
        {"^(0x[0-9a-fA-F]{2}){16}$", uhHex},
        {"^(0x[0-9a-fA-F]{2} ){15}(0x[0-9a-fA-F]{2})$", uhHexSpace},
    };
    for (const auto &f : forms) {
        TRegEx re(QString::fromLatin1(f.pattern));
        if (!re.isValid())
            return uhUnknown;
        if (re.exec(text))
            return f.type;
    }
    return uhUnknown;
}

QString NormalizeUIDHex(const QString &text, TUIDHexType type)
{
    if (type == uhUnknown)
        return text;
    QString s = text;
    switch (type) {
    case uhNormalSpace:
        s.remove(QLatin1Char(' '));
        break;
    case uhHex:
        s.remove(QLatin1String("0x"));
        break;
    case uhHexSpace:
        s.remove(QLatin1Char(' '));
        s.remove(QLatin1String("0x"));
        break;
    default:
        break;
    }
    return s.toLower();
}

QString FormatChapterName(const QString &name, const QString &numberText,
                          TNumberingType numberingType, int digits, bool nameFirst)
{
    if (numberingType == ntNone)
        return name;
    QString n;
    switch (numberingType) {
    case ntNumbered: {
        const qsizetype dot = numberText.lastIndexOf(QLatin1Char('.'));
        n = dot < 0 ? numberText : numberText.mid(dot + 1);
        if (n.size() < digits)
            n = QString(digits - n.size(), QLatin1Char('0')) + n;
        break;
    }
    case ntNestedNum: {
        const qsizetype dot = numberText.indexOf(QLatin1Char('.'));
        n = dot < 0 ? numberText : numberText.mid(dot + 1);
        break;
    }
    default:
        n = numberText;
        break;
    }
    if (name.isEmpty())
        return n;
    return nameFirst ? name + QLatin1Char(' ') + n : n + QLatin1String(". ") + name;
}

QString MakeGotoAndPlayCommand(const QString &uid)
{
    QString digits;
    for (QChar c : uid) {
        digits += QLatin1Char('3');
        digits += c;
    }
    QString s = QStringLiteral("476f746f416e64506c617928_293b");
    const qsizetype at = s.indexOf(QLatin1Char('_'));
    if (at >= 0)
        s.replace(at, 1, digits);
    return s;
}

// =============================================================================================
// Elements

TEditionEntry *TChapterNode::AsEdition()
{
    return Kind() == dtEdition ? static_cast<TEditionEntry *>(this) : nullptr;
}

TChapterAtom *TChapterNode::AsAtom()
{
    return Kind() == dtChapter ? static_cast<TChapterAtom *>(this) : nullptr;
}

void TChapterDisplay::AddLanguageIETF(const QString &tag)
{
    if (!tag.isEmpty() && !LanguagesIETF.contains(tag, Qt::CaseInsensitive))
        LanguagesIETF.append(tag);
}

void TChapterDisplay::RemoveLanguageIETF(const QString &tag)
{
    for (qsizetype i = 0; i < LanguagesIETF.size(); ++i)
        if (LanguagesIETF.at(i).compare(tag, Qt::CaseInsensitive) == 0) {
            LanguagesIETF.removeAt(i);
            return;
        }
}

void TChapterDisplay::AddLanguage(const QString &code)
{
    if (!Languages.contains(code, Qt::CaseInsensitive))
        Languages.append(code);
}

void TChapterDisplay::AddCountry(const QString &code)
{
    if (!Countries.contains(code, Qt::CaseInsensitive))
        Countries.append(code);
}

TChapterProcessCommand *TChapterProcess::AddCommand(const QString &time, const QString &data)
{
    auto cmd = std::make_unique<TChapterProcessCommand>();
    cmd->Time = (time == QLatin1String("0") || time == QLatin1String("1") ||
                 time == QLatin1String("2"))
                    ? time
                    : QStringLiteral("2");
    cmd->Data = IsRecognisedHexData(data) ? data : QString();
    return Commands.Append(std::move(cmd));
}

TChapterAtom::TChapterAtom() : TChapterNode(dtChapter) {}

void TChapterAtom::SetStart(qint64 ns) { SetNsAndText(Start, StartText, ns); }

void TChapterAtom::SetEnd(qint64 ns) { SetNsAndText(End, EndText, ns); }

void TChapterAtom::SetStartText(const QString &text)
{
    if (text == StartText)
        return;
    StartText = text;
    Start = TimeTextToNs(text, tfHHMMSSNS);
}

void TChapterAtom::SetEndText(const QString &text)
{
    if (text == EndText)
        return;
    EndText = text;
    End = text.isEmpty() ? 0 : TimeTextToNs(text, tfHHMMSSNS);
}

QString TChapterAtom::SetTimeAsText(qint64 ns, bool isEnd)
{
    if (ns < 0)
        ns = 0;
    if (isEnd) {
        SetEnd(ns);
        return EndText;
    }
    SetStart(ns);
    return StartText;
}

TChapterDisplay *TChapterAtom::AddDisplay(int index, const QString &name,
                                          const QString &languageIETF,
                                          TNumberingType numberingType, bool nameFirst,
                                          int digits)
{
    auto disp = std::make_unique<TChapterDisplay>();
    disp->ChapterString = FormatChapterName(name, NumberText, numberingType, digits, nameFirst);
    disp->AddLanguageIETF(languageIETF);
    if (index < 0 || index > Displays.Count())
        index = Displays.Count();
    TChapterDisplay *d = Displays.Insert(index, std::move(disp));
    if (index == 0)
        Name = d->ChapterString;
    return d;
}

void TChapterAtom::AddDisplaysByLanguage(const QList<QPair<QString, QStringList>> &table,
                                         int index)
{
    if (index < 0)
        return;
    for (const auto &entry : table)
        if (entry.second.size() > index)
            AddDisplay(-1, entry.second.at(index), entry.first, ntNone, false, 0);
}

void TChapterAtom::MoveDisplay(int from, int to)
{
    if (from < 0 || to < 0)
        return;
    if (!Displays.Move(from, to))
        return;
    if (from == 0 || to == 0)
        Name = Displays.First()->ChapterString;
}

bool TChapterAtom::DeleteDisplay(int index)
{
    if (!Displays.Delete(index))
        return false;
    if (index == 0)
        Name = Displays.IsEmpty() ? QString() : Displays.First()->ChapterString;
    return true;
}

void TChapterAtom::CopyDisplaysTo(TChapterAtom *target) const
{
    if (!target || Displays.IsEmpty())
        return;
    // Copies first: the target may be this atom, whose list grows with every insert.
    std::vector<std::unique_ptr<TChapterDisplay>> copies;
    copies.reserve(size_t(Displays.Count()));
    for (const TChapterDisplay *src : Displays) {
        auto d = std::make_unique<TChapterDisplay>();
        d->ChapterString = src->ChapterString;
        d->LanguagesIETF = src->LanguagesIETF;
        copies.push_back(std::move(d));
    }
    for (size_t i = 0; i < copies.size(); ++i) {
        const int at = std::min(int(i), target->Displays.Count());
        target->Displays.Insert(at, std::move(copies[i]));
    }
    target->Name = target->Displays.First()->ChapterString;
}

TChapterTrackNumber *TChapterAtom::AddTrack(const QString &uid)
{
    auto t = std::make_unique<TChapterTrackNumber>();
    t->TrackUID = uid;
    return Tracks.Append(std::move(t));
}

TChapterProcess *TChapterAtom::AddProcess(const QString &codecID, const QString &privateData)
{
    auto p = std::make_unique<TChapterProcess>();
    p->CodecID = (codecID == QLatin1String("0") || codecID == QLatin1String("1"))
                     ? codecID
                     : QStringLiteral("0");
    p->PrivateData = IsRecognisedHexData(privateData) ? privateData : QString();
    return Processes.Append(std::move(p));
}

void TChapterAtom::MoveProcessItem(const TXMLIndex &fromPath, const TXMLIndex &toPath)
{
    if (fromPath.isEmpty() || toPath.isEmpty() || fromPath.size() != toPath.size())
        return;
    if (fromPath.size() == 1) {
        Processes.Move(fromPath[0], toPath[0]);
        return;
    }
    if (fromPath.size() != 2)
        return;
    TChapterProcess *src = Processes.At(fromPath[0]);
    TChapterProcess *dst = Processes.At(toPath[0]);
    if (!src || !dst)
        return;
    if (src == dst) {
        src->Commands.Move(fromPath[1], toPath[1]);
        return;
    }
    if (!src->Commands.InRange(fromPath[1]) || toPath[1] < 0 || toPath[1] > dst->Commands.Count())
        return;
    dst->Commands.Insert(toPath[1], src->Commands.Take(fromPath[1]));
}

TEditionEntry::TEditionEntry() : TChapterNode(dtEdition) {}

TChapterAtom *TEditionEntry::AppendAtom(const TChapterEditOptions &options)
{
    auto atom = std::make_unique<TChapterAtom>();
    atom->ChapterUID = GenerateChapterUID(options);
    atom->EditionOrdered = FlagOrdered;
    atom->NumberText = NumberText + QLatin1Char('.') + QString::number(Atoms.Count() + 1);
    return Atoms.Append(std::move(atom));
}

void TEditionEntry::SetDuration(qint64 ns)
{
    if (ns == Duration)
        return;
    Duration = ns;
    DurationText = ns == 0 ? QString() : NsToTimeText(ns, tfHHMMSSNS);
}

void TEditionEntry::SetDurationText(const QString &text)
{
    if (text == DurationText)
        return;
    DurationText = text;
    Duration = text.isEmpty() ? 0 : TimeTextToNs(text, tfHHMMSSNS);
}

QString TEditionEntry::SetDurationAsText(qint64 ns)
{
    SetDuration(ns <= 0 ? 0 : ns);
    return DurationText;
}

void TEditionEntry::RemoveOrdering()
{
    FlagOrdered = false;
    ClearEndTimes(Atoms);
}

void TEditionEntry::MakeLinearChapters(TEditionEntry *target, const TChapterEditOptions &options) const
{
    if (!target || target == this)
        return;
    target->Atoms.Clear();
    qint64 t = 0;
    for (const TChapterAtom *atom : Atoms) {
        if (!atom->FlagEnabled)
            continue;
        const qint64 len = atom->End - atom->Start;
        if (!atom->FlagHidden) {
            TChapterAtom *n = target->AppendAtom(options);
            n->SetStart(t);
            atom->CopyDisplaysTo(n);
        }
        t += len;
    }
}

namespace {
// newUIDs: the digits of the UIDs a clone gets; none for a copy that keeps them.
std::unique_ptr<TChapterAtom> copyAtom(const TChapterAtom *atom, const TChapterEditOptions *newUIDs)
{
    auto c = std::make_unique<TChapterAtom>();
    c->ChapterUID = newUIDs ? GenerateChapterUID(*newUIDs) : atom->ChapterUID;
    c->Comment = atom->Comment;
    c->Name = atom->Name;
    c->ChapterStringUID = atom->ChapterStringUID;
    c->Start = atom->Start;
    c->StartText = atom->StartText;
    c->End = atom->End;
    c->EndText = atom->EndText;
    c->FlagHidden = atom->FlagHidden;
    c->FlagEnabled = atom->FlagEnabled;
    c->EditionOrdered = atom->EditionOrdered;
    c->SegmentUID = atom->SegmentUID;
    c->SegmentEditionUID = atom->SegmentEditionUID;
    c->PhysicalEquiv = atom->PhysicalEquiv;
    c->TimeFactor = atom->TimeFactor;
    atom->CopyDisplaysTo(c.get());
    c->Name = atom->Name;
    for (const TChapterTrackNumber *t : atom->Tracks) {
        auto n = std::make_unique<TChapterTrackNumber>();
        n->Comment = t->Comment;
        n->TrackUID = t->TrackUID;
        n->TrackKind = t->TrackKind;
        c->Tracks.Append(std::move(n));
    }
    for (const TChapterProcess *p : atom->Processes) {
        auto n = std::make_unique<TChapterProcess>();
        n->Comment = p->Comment;
        n->CodecID = p->CodecID;
        n->PrivateData = p->PrivateData;
        for (const TChapterProcessCommand *cmd : p->Commands) {
            auto nc = std::make_unique<TChapterProcessCommand>();
            nc->Comment = cmd->Comment;
            nc->Time = cmd->Time;
            nc->Data = cmd->Data;
            n->Commands.Append(std::move(nc));
        }
        c->Processes.Append(std::move(n));
    }
    for (const TChapterAtom *sub : atom->Atoms)
        c->Atoms.Append(copyAtom(sub, newUIDs));
    return c;
}

std::unique_ptr<TEditionEntry> copyEdition(const TEditionEntry *edition, const TChapterEditOptions *newUIDs)
{
    auto c = std::make_unique<TEditionEntry>();
    c->EditionUID = newUIDs ? GenerateChapterUID(*newUIDs) : edition->EditionUID;
    c->Name = edition->Name;
    c->Comment = edition->Comment;
    c->FlagHidden = edition->FlagHidden;
    c->FlagDefault = edition->FlagDefault;
    c->FlagOrdered = edition->FlagOrdered;
    c->Duration = edition->Duration;
    c->DurationText = edition->DurationText;
    for (const TChapterAtom *atom : edition->Atoms)
        c->Atoms.Append(copyAtom(atom, newUIDs));
    return c;
}
} // namespace

std::unique_ptr<TChapterAtom> CloneChapterAtom(const TChapterAtom *atom, const TChapterEditOptions &options)
{
    return atom ? copyAtom(atom, &options) : nullptr;
}

std::unique_ptr<TEditionEntry> CloneEditionEntry(const TEditionEntry *edition, const TChapterEditOptions &options)
{
    return edition ? copyEdition(edition, &options) : nullptr;
}

// =============================================================================================
// Tree: paths and bookkeeping

TMkChapters::TMkChapters() : m_serial(NewTreeSerial()) { g_treesCreated.fetch_add(1); }

TMkChapters::TMkChapters(TScratch) : m_serial(NewTreeSerial()) {}

TMkChapters::~TMkChapters() = default;

void TMkChapters::Clear()
{
    Editions.Clear();
    // A reloaded tree holds other chapters; a buffered path into it means nothing now.
    m_life.Renew();
}

TChapterNode *TMkChapters::ResolvePath(const TXMLIndex &path, bool editionOnly, bool parent) const
{
    qsizetype len = path.size();
    if (parent && !editionOnly)
        --len;
    if (len <= 0)
        return nullptr;
    TEditionEntry *edition = Editions.At(path.at(0));
    if (!edition || editionOnly || len == 1)
        return edition;
    TChapterAtom *atom = edition->Atoms.At(path.at(1));
    for (qsizetype i = 2; atom && i < len; ++i)
        atom = atom->Atoms.At(path.at(i));
    return atom;
}

TEditionEntry *TMkChapters::GetEditionOfPath(const TXMLIndex &path) const
{
    TChapterNode *n = ResolvePath(path, true, false);
    return n ? n->AsEdition() : nullptr;
}

TChapterNode *TMkChapters::GetItemAtPath(const TXMLIndex &path) const
{
    return ResolvePath(path, false, false);
}

TChapterAtom *TMkChapters::GetAtomAtPath(const TXMLIndex &path) const
{
    TChapterNode *n = ResolvePath(path, false, false);
    return n ? n->AsAtom() : nullptr;
}

bool TMkChapters::IsOrderedAt(const TXMLIndex &path) const
{
    const TEditionEntry *e = GetEditionOfPath(path);
    return e && e->FlagOrdered;
}

TOwningList<TChapterAtom> *TMkChapters::AtomListOf(const TXMLIndex &path) const
{
    if (path.size() < 2)
        return nullptr;
    TChapterNode *owner = ResolvePath(path, false, true);
    if (!owner)
        return nullptr;
    if (TEditionEntry *e = owner->AsEdition())
        return &e->Atoms;
    return &owner->AsAtom()->Atoms;
}

TChapterNode *TMkChapters::FindBySerial(quint64 serial, TXMLIndex *path) const
{
    const auto match = [serial](const TChapterNode *n) { return n->Serial() == serial; };
    for (int e = 0; e < Editions.Count(); ++e) {
        TEditionEntry *edition = Editions.At(e);
        TXMLIndex p{e};
        TChapterNode *found = nullptr;
        if (match(edition))
            found = edition;
        else
            FindInAtoms(edition->Atoms, match, found, p);
        if (found) {
            if (path)
                *path = p;
            return found;
        }
    }
    return nullptr;
}

TXMLIndex TMkChapters::PathOf(const TChapterNode *node) const
{
    if (!node)
        return {};
    // Compared by address only; node is never dereferenced here.
    const auto match = [node](const TChapterNode *n) { return n == node; };
    for (int e = 0; e < Editions.Count(); ++e) {
        TEditionEntry *edition = Editions.At(e);
        TXMLIndex p{e};
        TChapterNode *found = nullptr;
        if (match(edition))
            return p;
        if (FindInAtoms(edition->Atoms, match, found, p))
            return p;
    }
    return {};
}

void TMkChapters::SetLoading(bool loading, bool renumber)
{
    if (loading) {
        Loading = true;
        NumberingActive = false;
        return;
    }
    Loading = false;
    NumberingActive = true;
    if (renumber)
        UpdateNumbering();
}

void TMkChapters::UpdateNumbering()
{
    if (!NumberingActive)
        return;
    int i = 0;
    for (TEditionEntry *edition : Editions) {
        ++i;
        edition->NumberText = QString::number(i);
        NumberAtoms(edition->Atoms, edition->NumberText);
    }
}

bool TMkChapters::IsUIDDuplicate(const QString &uid) const
{
    int seen = 0;
    std::function<bool(const TOwningList<TChapterAtom> &)> walk =
        [&](const TOwningList<TChapterAtom> &list) {
            for (const TChapterAtom *atom : list) {
                if (atom->ChapterUID == uid && ++seen >= 2)
                    return true;
                if (walk(atom->Atoms))
                    return true;
            }
            return false;
        };
    for (const TEditionEntry *edition : Editions) {
        if (edition->EditionUID == uid && ++seen >= 2)
            return true;
        if (walk(edition->Atoms))
            return true;
    }
    return false;
}

// =============================================================================================
// Tree: operations over an action range

template <class Fn>
void TMkChapters::WalkRange(const TXMLIndex &path, TActionRange range, int count, Fn &&fn)
{
    if (path.size() == 1 && range == arEditionFromChapter)
        range = arEdition;
    const bool counted = range == arCounted;
    int counter = 0;
    bool stop = false;
    std::function<void(TOwningList<TChapterAtom> &, int)> walk =
        [&](TOwningList<TChapterAtom> &list, int start) {
            for (int i = std::max(start, 0); i < list.Count() && !stop; ++i) {
                if (counted && ++counter > count) {
                    stop = true;
                    return;
                }
                TChapterAtom *atom = list.At(i);
                fn(atom);
                walk(atom->Atoms, 0);
            }
        };
    switch (range) {
    case arAll:
        for (TEditionEntry *edition : Editions)
            walk(edition->Atoms, 0);
        break;
    case arEdition:
        if (TEditionEntry *edition = GetEditionOfPath(path))
            walk(edition->Atoms, 0);
        break;
    case arEditionFromChapter:
    case arCounted: {
        TEditionEntry *edition = GetEditionOfPath(path);
        if (!edition)
            break;
        if (path.size() == 1) {
            // A counted range on an edition counts from its first chapter.
            walk(edition->Atoms, 0);
            break;
        }
        TOwningList<TChapterAtom> *list = AtomListOf(path);
        if (list && list->InRange(path.last()))
            walk(*list, path.last());
        break;
    }
    default:
        break;
    }
}

void TMkChapters::SetDisplayLanguages(const TXMLIndex &path, const QStringList *languages,
                                      TActionRange range, int count)
{
    if (!languages)
        return;
    WalkRange(path, range, count, [languages](TChapterAtom *atom) {
        for (TChapterDisplay *d : atom->Displays)
            d->LanguagesIETF = *languages;
    });
}

void TMkChapters::ScaleTimes(const TXMLIndex &path, TActionRange range, int count,
                             qint64 offset, long double factor)
{
    if (!(factor >= 1e-9L) || factor > 10000.0L)
        return;
    const auto scaled = [offset, factor](qint64 value, long double previous) {
        qint64 v = value;
        const bool marked = offset > 0 && v >= offset;
        if (marked)
            v -= offset;
        // A factor is only ever stored from this range; anything else counts as unscaled.
        const long double f = previous > 0.0L ? previous : 1.0L;
        v = RoundToNs(static_cast<long double>(v) / f * factor);
        if (v < 0)
            v = 0;
        if (marked)
            v += offset;
        return v;
    };
    WalkRange(path, range, count, [&](TChapterAtom *atom) {
        if (atom->Start > 0)
            atom->SetStart(scaled(atom->Start, atom->TimeFactor));
        if (atom->End > 0)
            atom->SetEnd(std::max(scaled(atom->End, atom->TimeFactor), atom->Start));
        atom->TimeFactor = factor;
    });
}

void TMkChapters::CutTimes(const TXMLIndex &path, qint64 cutStart, qint64 cutEnd,
                           TActionRange range, int count)
{
    if (cutStart >= cutEnd)
        return;
    const qint64 len = cutEnd - cutStart;
    const auto cut = [&](qint64 v) { return std::max({v - len, qint64(0), cutStart}); };
    WalkRange(path, range, count, [&](TChapterAtom *atom) {
        if (atom->Start > cutStart)
            atom->SetStart(cut(atom->Start));
        if (atom->End > cutStart)
            atom->SetEnd(cut(atom->End));
    });
}

void TMkChapters::MoveTimes(const TXMLIndex &path, qint64 offset, TActionRange range, int count)
{
    if (offset == 0)
        return;
    // An end moves with its start in every edition, ordered or not: a chapter left behind by
    // its own start would end before it begins. An end the chapter does not have stays absent.
    WalkRange(path, range, count, [offset](TChapterAtom *atom) {
        qint64 start = atom->Start + offset;
        if (offset < 0 && start < 0)
            start = 0;
        atom->SetStart(start);
        if (!atom->EndText.isEmpty())
            atom->SetEnd(std::max({atom->End + offset, qint64(0), start}));
    });
}

// =============================================================================================
// Tree: structural edits

TEditionEntry *TMkChapters::AddEdition(int index, quint64 uid, bool ordered, bool isDefault,
                                       bool hidden, const TChapterEditOptions &options)
{
    if (index < 0 || index > Editions.Count())
        return nullptr;
    auto e = std::make_unique<TEditionEntry>();
    e->EditionUID = uid == 0 ? GenerateChapterUID(options) : QString::number(uid);
    e->FlagOrdered = ordered;
    e->FlagDefault = isDefault;
    e->FlagHidden = hidden;
    e->NumberText = QString::number(index + 1);
    e->Name = LangComponentText(79); // in the language of the moment, like every new name
    TEditionEntry *edition = Editions.Insert(index, std::move(e));
    UpdateNumbering();
    return edition;
}

TChapterAtom *TMkChapters::AddAtom(const TXMLIndex &path, quint64 uid, qint64 start, qint64 end,
                                   bool enabled, bool hidden, const TChapterEditOptions &options)
{
    TOwningList<TChapterAtom> *list = AtomListOf(path);
    TEditionEntry *edition = GetEditionOfPath(path);
    const int pos = path.isEmpty() ? -1 : path.last();
    if (!list || !edition || pos < 0 || pos > list->Count())
        return nullptr;
    auto a = std::make_unique<TChapterAtom>();
    a->ChapterUID = uid == 0 ? GenerateChapterUID(options) : QString::number(uid);
    a->EditionOrdered = edition->FlagOrdered;
    a->FlagEnabled = enabled;
    a->FlagHidden = hidden;
    if (Loading) {
        a->SetStart(start);
        a->SetEnd(end);
    } else if (path.size() == 2 && !list->IsEmpty() && pos == list->Count() &&
               options.autoChapTime_itLast) {
        const TChapterAtom *previous = list->Last();
        if (edition->FlagOrdered) {
            a->SetStart(previous->End);
            a->SetEnd(a->Start + options.autoChapTimeDuration);
        } else {
            a->SetStart(previous->Start + options.autoChapTimeDuration);
        }
    } else if (edition->FlagOrdered) {
        a->End = 0;
        a->EndText = ZeroTimeText;
    }
    TChapterAtom *atom = list->Insert(pos, std::move(a));
    UpdateNumbering();
    return atom;
}

void TMkChapters::MoveItemUpDown(const TXMLIndex &path, bool up, bool wrap)
{
    if (path.isEmpty())
        return;
    const auto shift = [&](auto &list) {
        const int i = path.last();
        const int last = list.Count() - 1;
        if (!list.InRange(i))
            return;
        if (up) {
            if (i > 0)
                list.Move(i, i - 1);
            else if (wrap)
                list.Move(i, last);
        } else {
            if (i < last)
                list.Move(i, i + 1);
            else if (wrap)
                list.Move(i, 0);
        }
    };
    if (path.size() == 1)
        shift(Editions);
    else if (TOwningList<TChapterAtom> *list = AtomListOf(path))
        shift(*list);
    UpdateNumbering();
}

bool TMkChapters::MoveItem(const TXMLIndex &from, const TXMLIndex &to)
{
    if (from.isEmpty() || to.isEmpty())
        return false;
    if (from.size() == 1 && to.size() == 1) {
        const bool moved = Editions.Move(from[0], to[0]);
        UpdateNumbering();
        return moved;
    }
    if (from.size() < 2 || to.size() < 2)
        return false;
    TChapterNode *f = ResolvePath(from, false, true);
    TChapterNode *t = ResolvePath(to, false, true);
    if (!f || !t)
        return false;
    const auto listOf = [](TChapterNode *n) -> TOwningList<TChapterAtom> & {
        if (TEditionEntry *e = n->AsEdition())
            return e->Atoms;
        return n->AsAtom()->Atoms;
    };
    TOwningList<TChapterAtom> &fromList = listOf(f);
    if (!fromList.InRange(from.last()))
        return false;
    bool moved = false;
    if (f == t) {
        moved = fromList.Move(from.last(), to.last());
    } else {
        // After the removal the to path is resolved again; the moved atom is no longer in the
        // tree, so it can never end up inside itself.
        std::unique_ptr<TChapterAtom> atom = fromList.Take(from.last());
        t = ResolvePath(to, false, true);
        TOwningList<TChapterAtom> *toList = t ? &listOf(t) : nullptr;
        if (toList && to.last() >= 0 && to.last() <= toList->Count()) {
            toList->Insert(to.last(), std::move(atom));
            moved = true;
        } else {
            // Nothing usable at the target: put the atom back where it was.
            fromList.Insert(from.last(), std::move(atom));
        }
    }
    UpdateNumbering();
    return moved;
}

void TMkChapters::DuplicateItem(const TXMLIndex &path, int position, const TChapterEditOptions &options)
{
    if (path.isEmpty())
        return;
    if (path.size() == 1) {
        if (const TEditionEntry *e = Editions.At(path[0]))
            Editions.Insert(std::clamp(position, 0, Editions.Count()), CloneEditionEntry(e, options));
    } else if (TOwningList<TChapterAtom> *list = AtomListOf(path)) {
        if (const TChapterAtom *a = list->At(path.last()))
            list->Insert(std::clamp(position, 0, list->Count()), CloneChapterAtom(a, options));
    }
    UpdateNumbering();
}

std::unique_ptr<TMkChapters> TMkChapters::Clone() const
{
    if (Editions.IsEmpty())
        return nullptr;
    auto target = std::make_unique<TMkChapters>();
    CloneInto(target.get());
    return target;
}

std::unique_ptr<TMkChapters> TMkChapters::CopyForWriting() const
{
    // A scratch tree: making it must not make the editor forget its remembered name source.
    auto copy = std::make_unique<TMkChapters>(TScratch{});
    copy->FileComment = FileComment;
    copy->NumberingActive = false;
    for (const TEditionEntry *edition : Editions)
        copy->Editions.Append(copyEdition(edition, nullptr));
    return copy;
}

TMkChapters *TMkChapters::CloneInto(TMkChapters *target) const
{
    if (Editions.IsEmpty() || !target || target == this)
        return nullptr;
    for (int i = 0; i < Editions.Count(); ++i)
        target->Editions.Insert(i, CloneEditionEntry(Editions.At(i)));
    target->FileComment = FileComment;
    target->UpdateNumbering();
    return target;
}

bool TMkChapters::DeleteEdition(int index)
{
    const bool done = Editions.Delete(index);
    UpdateNumbering();
    return done;
}

bool TMkChapters::DeleteAtom(const TXMLIndex &path, bool closeGap)
{
    TOwningList<TChapterAtom> *list = AtomListOf(path);
    const TEditionEntry *edition = GetEditionOfPath(path);
    if (!list || !edition || !list->InRange(path.last())) {
        UpdateNumbering();
        return false;
    }
    const int i = path.last();
    if (closeGap && !edition->FlagOrdered && list->Count() > 1 && i < list->Count() - 1) {
        const qint64 offset = list->At(i)->Start - list->At(i + 1)->Start;
        // The follower's path, taken from the path itself: number texts may be stale in bulk
        // mode.
        TXMLIndex next = path;
        next.last() = i + 1;
        MoveTimes(next, offset, arEditionFromChapter, 0);
    }
    list->Delete(i);
    UpdateNumbering();
    return true;
}

void TMkChapters::InsertAtomCopy(std::unique_ptr<TChapterAtom> atom, const TXMLIndex &target,
                                 bool asChild, TPasteStatus &status)
{
    TOwningList<TChapterAtom> *list = target.size() >= 2 ? AtomListOf(target) : nullptr;
    if (!list) {
        status = psInvalidTarget;
        return;
    }
    const int at = (asChild && target.size() >= 3) ? list->Count() : target.last();
    status = list->Insert(at, std::move(atom)) ? psPasted : psInvalidTarget;
}

TPasteStatus TMkChapters::PasteItem(const TXMLIndex &target, bool asChild,
                                    TChapterClipboard &clipboard, const TChapterEditOptions &options)
{
    if (clipboard.IsEmpty())
        return psBufferEmpty;
    if (clipboard.Path().isEmpty() || target.isEmpty())
        return psNothing;
    TXMLIndex itemPath;
    TChapterNode *item = clipboard.Item(&itemPath);
    if (!item)
        return psSourceChanged;
    TMkChapters *source = clipboard.Source();
    const bool cut = clipboard.Cut();
    TPasteStatus status = psInvalidTarget;

    if (TEditionEntry *edition = item->AsEdition()) {
        const int to = target[0];
        if (source == this) {
            if (cut)
                status = Editions.Move(itemPath[0], to) ? psPasted : psInvalidTarget;
            else if (to >= 0 && to <= Editions.Count())
                status = Editions.Insert(to, CloneEditionEntry(edition, options)) ? psPasted
                                                                        : psInvalidTarget;
        } else if (to >= 0 && to <= Editions.Count()) {
            Editions.Insert(to, CloneEditionEntry(edition, options));
            status = psPasted;
            if (cut) {
                source->Editions.Delete(itemPath[0]);
                source->UpdateNumbering();
            }
        }
    } else {
        TChapterAtom *atom = item->AsAtom();
        if (source == this) {
            const TXMLIndex into = target.mid(0, target.size() - 1);
            if (into == itemPath || PathIsBelow(into, itemPath))
                return psIntoItself;
            if (cut)
                status = MoveItem(itemPath, target) ? psPasted : psInvalidTarget;
            else
                InsertAtomCopy(CloneChapterAtom(atom, options), target, asChild, status);
        } else {
            InsertAtomCopy(CloneChapterAtom(atom, options), target, asChild, status);
            if (status == psPasted && cut) {
                if (TOwningList<TChapterAtom> *list = source->AtomListOf(itemPath))
                    list->Delete(itemPath.last());
                source->UpdateNumbering();
            }
        }
    }
    if (status == psPasted && cut)
        clipboard.Clear();
    UpdateNumbering();
    return status;
}

void TMkChapters::SetEditionDefault(int index, bool value, bool onlyOne)
{
    TEditionEntry *edition = Editions.At(index);
    if (!edition)
        return;
    if (value && onlyOne)
        for (TEditionEntry *e : Editions)
            e->FlagDefault = false;
    edition->FlagDefault = value;
}

TEditionEntry *TMkChapters::SetEditionOrdered(int index, bool value, bool calcEndTimes)
{
    TEditionEntry *edition = Editions.At(index);
    if (!edition)
        return nullptr;
    if (value) {
        if (calcEndTimes)
            CalcEndTimes(edition->Atoms, edition->Duration, edition->DurationText);
        else
            FillMissingEndTimes(edition->Atoms);
    }
    edition->FlagOrdered = value;
    return edition;
}

void TMkChapters::SetEditionProperties(int first, int last, qint64 duration, const QString &name,
                                       const QString &comment)
{
    if (first == -1 || Editions.IsEmpty())
        return;
    first = std::clamp(first, 0, Editions.Count() - 1);
    last = std::clamp(last, 0, Editions.Count() - 1);
    const QString keep = QStringLiteral(" ");
    for (int i = first; i <= last; ++i) {
        TEditionEntry *e = Editions.At(i);
        if (name != keep)
            e->Name = name;
        if (duration > 0) {
            e->SetDuration(duration);
        } else if (duration == 0) {
            e->Duration = 0;
            e->DurationText.clear();
        }
        if (comment != keep)
            e->Comment = comment;
    }
}

void TMkChapters::RemoveOrdering()
{
    for (TEditionEntry *e : Editions)
        e->RemoveOrdering();
}

bool TMkChapters::TakeNamesFrom(const TMkChapters *other)
{
    if (!other || other->Editions.IsEmpty() || Editions.IsEmpty())
        return false;
    const int n = std::min(Editions.Count(), other->Editions.Count());
    for (int e = 0; e < n; ++e) {
        const TEditionEntry *src = other->Editions.At(e);
        TEditionEntry *dst = Editions.At(e);
        if (!src->Atoms.IsEmpty() && !dst->Atoms.IsEmpty())
            TakeNamesOfList(src->Atoms, dst->Atoms);
    }
    return true;
}

int TMkChapters::CountTopChapters(bool stopAtFirst, int editionIndex) const
{
    if (Editions.IsEmpty() || editionIndex >= Editions.Count())
        return 0;
    if (editionIndex >= 0)
        return Editions.At(editionIndex)->Atoms.Count();
    int n = 0;
    for (const TEditionEntry *e : Editions) {
        n += e->Atoms.Count();
        if (stopAtFirst && n > 0)
            break;
    }
    return n;
}

void TMkChapters::CountEditionsAndChapters(int &editions, int &chapters, bool nested) const
{
    editions = Editions.Count();
    chapters = 0;
    for (const TEditionEntry *e : Editions)
        chapters += nested ? CountAtomsDeep(e->Atoms) : e->Atoms.Count();
}

QString TMkChapters::GetFirstDisplayLanguages() const
{
    const TEditionEntry *e = Editions.First();
    const TChapterAtom *a = e ? e->Atoms.First() : nullptr;
    const TChapterDisplay *d = a ? a->Displays.First() : nullptr;
    return d ? JoinCommaText(d->LanguagesIETF) : QString();
}

TChapterCompareDiffs TMkChapters::CompareWith(const TMkChapters *other) const
{
    const int mine = Editions.Count();
    const int theirs = other ? other->Editions.Count() : 0;
    TChapterCompareDiffs diff;
    if (mine == 0 && theirs == 0) {
        diff.Include(ccdIdentical);
        return diff;
    }
    if (mine != theirs)
        diff.Include(ccdEditions);
    const int n = std::min(mine, theirs);
    if (n == 0) {
        diff.Include(ccdChapters);
        return diff;
    }
    for (int e = 0; e < n; ++e) {
        CompareAtomLists(Editions.At(e)->Atoms, other->Editions.At(e)->Atoms, diff);
        // Everything that can differ already does (with or without the edition count).
        if (HasAll(diff, {ccdChapters, ccdChapNames, ccdLanguages}))
            break;
    }
    if (diff.IsEmpty())
        diff.Include(ccdIdentical);
    return diff;
}

// =============================================================================================
// Tree: generators

void TMkChapters::InsertChapterSeries(const TXMLIndex &path, int count, qint64 interval,
                                      qint64 editionDuration, bool newEdition, bool asChildren,
                                      bool shiftLater, bool addNames, bool nameFirst,
                                      const QString &name, const QString &language,
                                      TNumberingType numberingType, int digits, int position, const TChapterEditOptions &options)
{
    Loading = true;
    TOwningList<TChapterAtom> *list = nullptr;
    TXMLIndex owner; // path of the element whose Atoms receive the chapters
    int insertAt = 0;
    qint64 t = 0;
    bool inFront = false;
    bool ordered = false;
    const qint64 shift = qint64(count) * interval;
    const auto endOfList = [&](const TOwningList<TChapterAtom> &l) {
        const TChapterAtom *z = l.Last();
        return ordered ? z->End : z->Start + interval;
    };

    if (newEdition) {
        if (TEditionEntry *e = AddEdition(Editions.Count(), 0, false, false, false, options)) {
            if (editionDuration > 0)
                e->SetDuration(editionDuration);
            if (!path.isEmpty())
                e->NumberText = NodePathToText(path);
            list = &e->Atoms;
            owner = {Editions.Count() - 1};
        }
    } else if (path.size() == 1) {
        if (TEditionEntry *e = Editions.At(path[0])) {
            ordered = e->FlagOrdered;
            list = &e->Atoms;
            owner = path;
            if (position == 1 || position == 2) {
                if (!e->Atoms.IsEmpty() && shiftLater)
                    MoveTimes(path, shift, arEdition, 0);
                inFront = true;
            } else if (position == 3 || position == 4) {
                t = e->Atoms.IsEmpty() ? 0 : endOfList(e->Atoms);
                insertAt = e->Atoms.Count();
            } else {
                list = nullptr;
            }
        }
    } else if (TChapterAtom *a = GetAtomAtPath(path)) {
        ordered = IsOrderedAt(path);
        if (asChildren) {
            list = &a->Atoms;
            owner = path;
            if (position == 1 || position == 2) {
                t = a->Start;
                if (!a->Atoms.IsEmpty() && shiftLater)
                    MoveTimes(owner + TXMLIndex{0}, shift, arEditionFromChapter, 0);
                inFront = true;
            } else if (position == 3 || position == 4) {
                t = a->Atoms.IsEmpty() ? a->Start : endOfList(a->Atoms);
                insertAt = a->Atoms.Count();
            } else {
                list = nullptr;
            }
        } else {
            list = AtomListOf(path);
            owner = path.mid(0, path.size() - 1);
            const int i = path.last();
            switch (position) {
            case 1: {
                const TChapterAtom *parent = GetAtomAtPath(owner);
                t = parent ? parent->Start : 0;
                if (shiftLater)
                    MoveTimes(owner + TXMLIndex{0}, shift, arEditionFromChapter, 0);
                inFront = true;
                break;
            }
            case 2:
                t = a->Start;
                if (shiftLater)
                    MoveTimes(path, shift, arEditionFromChapter, 0);
                insertAt = i;
                inFront = true;
                break;
            case 3:
                t = a->Start + interval;
                if (shiftLater && list->InRange(i + 1))
                    MoveTimes(owner + TXMLIndex{i + 1}, shift, arEditionFromChapter, 0);
                insertAt = i + 1;
                inFront = true;
                break;
            case 4:
                t = endOfList(*list);
                insertAt = list->Count();
                break;
            default:
                list = nullptr;
                break;
            }
        }
    }

    if (list && count > 0) {
        NumberingActive = false;
        for (int k = 0; k < count; ++k) {
            const TXMLIndex p = owner + TXMLIndex{insertAt + k};
            TChapterAtom *atom = AddAtom(p, 0, t, ordered ? t + interval : 0, true, false, UIDDigitsOf(options));
            if (!atom)
                break;
            atom->NumberText = NodePathToText(p);
            if (addNames)
                atom->AddDisplay(0, name, language, numberingType, nameFirst, digits);
            t += interval;
        }
        NumberingActive = true;
        if (inFront)
            UpdateNumbering();
    }
    NumberingActive = true;
    Loading = false;
}

bool TMkChapters::BuildPartEditions(const QList<TPartRange> &parts,
                                    QList<TPartEditionPlan> &editions,
                                    const TPartEditionOptions &options, const TMkChapters *source)
{
    for (int e = 0; e < editions.size(); ++e) {
        TPartEditionPlan &plan = editions[e];
        TEditionEntry *edition =
            AddEdition(std::min(e, Editions.Count()), 0, true, false, false);
        edition->Comment = plan.Comment;
        edition->SetDurationAsText(plan.Duration);

        const TEditionEntry *srcEdition = source ? source->GetEdition(e) : nullptr;
        const bool fromSource = srcEdition && !srcEdition->Atoms.IsEmpty();
        if (fromSource) {
            plan.ChapterTimes.clear();
            for (const TChapterAtom *a : srcEdition->Atoms)
                plan.ChapterTimes.append(a->Start);
        } else if (plan.ChapterTimes.isEmpty()) {
            qint64 total = 0;
            plan.ChapterTimes.append(0);
            for (qint32 pi : plan.PartIndexes) {
                if (pi >= 0 && pi < parts.size())
                    total += parts.at(pi).End - parts.at(pi).Start;
                plan.ChapterTimes.append(total);
            }
        }
        const QList<qint64> &times = plan.ChapterTimes;
        const int n = int(times.size());

        int next = 0; // index of the next chapter to lay
        int hiddenNumber = 0;
        bool leadInDone = false;
        qint64 sum = 0;
        qint64 carry = 0;
        const auto addHidden = [&](const TPartRange &part, qint64 from, qint64 to) {
            TChapterAtom *h = edition->AppendAtom();
            h->FlagHidden = true;
            h->SetStart(from);
            h->SetEnd(to);
            h->AddDisplay(-1,
                          options.NamePrefix + QLatin1Char(' ') + QString::number(++hiddenNumber) +
                              QLatin1String(" (") + part.Name + QLatin1Char(')'),
                          options.Language, ntNone, false, 0);
        };

        for (int k = 0; k < plan.PartIndexes.size(); ++k) {
            const qint32 pi = plan.PartIndexes.at(k);
            if (pi < 0 || pi >= parts.size())
                continue;
            const TPartRange &part = parts.at(pi);
            qint64 pos = part.Start;
            qint64 remaining = part.End - part.Start;
            sum += remaining;

            if (next >= n) {
                if (carry > 0) {
                    addHidden(part, pos, part.End);
                    carry -= part.End - part.Start;
                }
                continue;
            }
            while (next < n) {
                if (carry > 0) {
                    if (carry >= remaining) {
                        addHidden(part, pos, part.End);
                        carry -= remaining;
                        break;
                    }
                    addHidden(part, pos, pos + carry);
                    pos += carry;
                    remaining -= carry;
                    carry = 0;
                }
                if (k == 0 && next == 0 && !leadInDone && times.at(0) > 0) {
                    leadInDone = true;
                    const qint64 lead = times.at(0);
                    if (lead >= remaining) {
                        addHidden(part, pos, part.End);
                        carry = lead - remaining;
                        break;
                    }
                    addHidden(part, pos, pos + lead);
                    pos += lead;
                    remaining -= lead;
                }
                const int i = next++;
                const qint64 chapterStart = times.at(i);
                const qint64 chapterEnd = i + 1 < n ? times.at(i + 1) : plan.Duration;
                if (chapterStart > plan.Duration)
                    continue;
                const qint64 length = chapterEnd - chapterStart;
                TChapterAtom *atom = edition->AppendAtom();
                atom->FlagHidden = options.HideChapters && !fromSource;
                atom->SetStart(pos);
                const TChapterAtom *srcAtom = fromSource ? srcEdition->Atoms.At(i) : nullptr;
                if (srcAtom && !srcAtom->Displays.IsEmpty()) {
                    srcAtom->CopyDisplaysTo(atom);
                } else {
                    const QString chapterName =
                        (options.UsePartNames && !fromSource)
                            ? part.Name
                            : options.NamePrefix + QLatin1Char(' ') + QString::number(i + 1) +
                                  QLatin1String(" (") + part.Name + QLatin1Char(')');
                    atom->AddDisplay(-1, chapterName, options.Language, ntNone, false, 0);
                }
                if (chapterEnd > sum) {
                    atom->SetEnd(part.End);
                    carry = chapterEnd - sum;
                    break;
                }
                atom->SetEnd(pos + length);
                carry = 0;
                if (chapterEnd == sum)
                    break;
                pos += length;
                remaining -= length;
            }
        }
    }
    return true;
}
