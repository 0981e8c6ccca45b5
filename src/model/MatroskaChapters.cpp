#include "MatroskaChapters.h"

#include "model/RegEx.h"

#include <QDateTime>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace {

const QString ZeroTimeText = QStringLiteral("00:00:00.000000000");

std::atomic<quint64> NextSerial{1};

quint64 NewSerial() { return NextSerial.fetch_add(1, std::memory_order_relaxed); }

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

// Delphi-style comma text: items with blanks, control characters, quotes or commas are quoted.
QString CommaText(const QStringList &list)
{
    QStringList out;
    for (const QString &item : list) {
        bool quote = item.isEmpty();
        for (QChar c : item)
            if (c.unicode() <= ' ' || c == QLatin1Char('"') || c == QLatin1Char(',')) {
                quote = true;
                break;
            }
        if (quote) {
            QString q = item;
            q.replace(QLatin1String("\""), QLatin1String("\"\""));
            out.append(QLatin1Char('"') + q + QLatin1Char('"'));
        } else {
            out.append(item);
        }
    }
    return out.join(QLatin1Char(','));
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

constexpr TChapterCompareDiffs AllButEditions =
    ccdBit(ccdChapters) | ccdBit(ccdChapNames) | ccdBit(ccdLanguages);

void CompareAtomLists(const TOwningList<TChapterAtom> &a, const TOwningList<TChapterAtom> &b,
                      TChapterCompareDiffs &diff)
{
    if (a.Count() != b.Count())
        diff |= ccdBit(ccdChapters);
    const int n = std::min(a.Count(), b.Count());
    for (int i = 0; i < n; ++i) {
        if ((diff & AllButEditions) == AllButEditions)
            return;
        const TChapterAtom *x = a.At(i);
        const TChapterAtom *y = b.At(i);
        const TChapterCompareDiffs namesAndLangs = ccdBit(ccdChapNames) | ccdBit(ccdLanguages);
        if ((diff & namesAndLangs) != namesAndLangs) {
            if (x->Displays.Count() != y->Displays.Count())
                diff |= ccdBit(ccdChapNames);
            const int k = std::min(x->Displays.Count(), y->Displays.Count());
            for (int j = 0; j < k; ++j) {
                const TChapterDisplay *dx = x->Displays.At(j);
                const TChapterDisplay *dy = y->Displays.At(j);
                if (!(diff & ccdBit(ccdChapNames)) && dx->ChapterString != dy->ChapterString)
                    diff |= ccdBit(ccdChapNames);
                if (!(diff & ccdBit(ccdLanguages)) &&
                    dx->LanguagesIETF.join(QLatin1Char('\n')) !=
                        dy->LanguagesIETF.join(QLatin1Char('\n')))
                    diff |= ccdBit(ccdLanguages);
            }
        }
        CompareAtomLists(x->Atoms, y->Atoms, diff);
    }
}

} // namespace

// =============================================================================================
// Shared state

TChapterClipboard ChapterClipboard;
std::atomic<TMkChapters *> DisplaySource{nullptr};

quint8 UIDDigitsMin = 10;
quint8 UIDDigitsMax = 20;
bool autoChapTime_itLast = true;
qint64 autoChapTimeDuration = 300000000000LL;
bool CalcOrderedEndTimes = true;
BoolTri LastEndTimeAsDuration = btTrue;
bool DefaultEdition_Only1 = true;

void SetUIDDigitsMin(int value)
{
    const quint8 v = quint8(ClampDigits(value));
    UIDDigitsMin = v;
    if (ClampDigits(UIDDigitsMax) < v)
        UIDDigitsMax = v;
}

void SetUIDDigitsMax(int value)
{
    const quint8 v = quint8(ClampDigits(value));
    UIDDigitsMax = v;
    if (ClampDigits(UIDDigitsMin) > v)
        UIDDigitsMin = v;
}

void TChapterClipboard::Fill(TMkChapters *source, const TXMLIndex &path, bool cut)
{
    TChapterNode *item = source ? source->GetItemAtPath(path) : nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!item) {
        m_source = nullptr;
        m_sourceSerial = 0;
        m_itemSerial = 0;
        m_path.clear();
        m_cut = false;
        return;
    }
    m_source = source;
    m_sourceSerial = source->Serial();
    m_itemSerial = item->Serial();
    m_path = path;
    m_cut = cut;
}

void TChapterClipboard::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_source = nullptr;
    m_sourceSerial = 0;
    m_itemSerial = 0;
    m_path.clear();
    m_cut = false;
}

bool TChapterClipboard::IsEmpty() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_source == nullptr;
}

TMkChapters *TChapterClipboard::Source() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_source;
}

bool TChapterClipboard::Cut() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_cut;
}

TXMLIndex TChapterClipboard::Path() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_path;
}

TChapterNode *TChapterClipboard::Item(TXMLIndex *currentPath)
{
    TMkChapters *source;
    quint64 itemSerial;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A destroyed source empties the buffer, so a set source is alive.
        if (!m_source || m_source->Serial() != m_sourceSerial)
            return nullptr;
        source = m_source;
        itemSerial = m_itemSerial;
    }
    TXMLIndex path;
    TChapterNode *item = source->FindBySerial(itemSerial, &path);
    if (!item) {
        Clear();
        return nullptr;
    }
    if (currentPath)
        *currentPath = path;
    return item;
}

void TChapterClipboard::SourceGone(const TMkChapters *tree)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_source != tree)
        return;
    m_source = nullptr;
    m_sourceSerial = 0;
    m_itemSerial = 0;
    m_path.clear();
    m_cut = false;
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

QString GenerateChapterUID()
{
    // Settings may be written from outside; out-of-range digit counts would give an empty UID
    // or one beyond 64 bits.
    const int lo = ClampDigits(UIDDigitsMin);
    const int hi = std::max(lo, ClampDigits(UIDDigitsMax));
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

TChapterNode::TChapterNode(TDataType kind) : m_kind(kind), m_serial(NewSerial()) {}

TEditionEntry *TChapterNode::AsEdition()
{
    return m_kind == dtEdition ? static_cast<TEditionEntry *>(this) : nullptr;
}

TChapterAtom *TChapterNode::AsAtom()
{
    return m_kind == dtChapter ? static_cast<TChapterAtom *>(this) : nullptr;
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

void TChapterAtom::SetStart(qint64 ns)
{
    if (ns == Start)
        return;
    Start = ns;
    StartText = NsToTimeText(ns, tfHHMMSSNS);
}

void TChapterAtom::SetEnd(qint64 ns)
{
    if (ns == End)
        return;
    End = ns;
    EndText = NsToTimeText(ns, tfHHMMSSNS);
}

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
    for (int i = 0; i < Displays.Count(); ++i) {
        const TChapterDisplay *src = Displays.At(i);
        auto d = std::make_unique<TChapterDisplay>();
        d->ChapterString = src->ChapterString;
        d->LanguagesIETF = src->LanguagesIETF;
        const int at = std::min(i, target->Displays.Count());
        target->Displays.Insert(at, std::move(d));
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

TChapterAtom *TEditionEntry::AppendAtom()
{
    auto atom = std::make_unique<TChapterAtom>();
    atom->ChapterUID = GenerateChapterUID();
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

void TEditionEntry::MakeLinearChapters(TEditionEntry *target) const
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
            TChapterAtom *n = target->AppendAtom();
            n->SetStart(t);
            atom->CopyDisplaysTo(n);
        }
        t += len;
    }
}

std::unique_ptr<TChapterAtom> CloneChapterAtom(const TChapterAtom *atom)
{
    if (!atom)
        return nullptr;
    auto c = std::make_unique<TChapterAtom>();
    c->ChapterUID = GenerateChapterUID();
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
        c->Atoms.Append(CloneChapterAtom(sub));
    return c;
}

std::unique_ptr<TEditionEntry> CloneEditionEntry(const TEditionEntry *edition)
{
    if (!edition)
        return nullptr;
    auto c = std::make_unique<TEditionEntry>();
    c->EditionUID = GenerateChapterUID();
    c->Name = edition->Name;
    c->Comment = edition->Comment;
    c->FlagHidden = edition->FlagHidden;
    c->FlagDefault = edition->FlagDefault;
    c->FlagOrdered = edition->FlagOrdered;
    c->Duration = edition->Duration;
    c->DurationText = edition->DurationText;
    for (const TChapterAtom *atom : edition->Atoms)
        c->Atoms.Append(CloneChapterAtom(atom));
    return c;
}

// =============================================================================================
// Tree: paths and bookkeeping

TMkChapters::TMkChapters() : m_serial(NewSerial()) { DisplaySource.store(nullptr); }

TMkChapters::~TMkChapters()
{
    ChapterClipboard.SourceGone(this);
    TMkChapters *self = this;
    DisplaySource.compare_exchange_strong(self, nullptr);
}

void TMkChapters::Clear()
{
    Editions.Clear();
    // A reloaded tree holds other chapters; a buffered path into it means nothing now.
    ChapterClipboard.SourceGone(this);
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
    std::function<void(TOwningList<TChapterAtom> &, int, bool)> walk =
        [&](TOwningList<TChapterAtom> &list, int start, bool ordered) {
            for (int i = std::max(start, 0); i < list.Count() && !stop; ++i) {
                if (counted && ++counter > count) {
                    stop = true;
                    return;
                }
                TChapterAtom *atom = list.At(i);
                fn(atom, ordered);
                walk(atom->Atoms, 0, ordered);
            }
        };
    switch (range) {
    case arAll:
        for (TEditionEntry *edition : Editions)
            walk(edition->Atoms, 0, edition->FlagOrdered);
        break;
    case arEdition:
        if (TEditionEntry *edition = GetEditionOfPath(path))
            walk(edition->Atoms, 0, edition->FlagOrdered);
        break;
    case arEditionFromChapter:
    case arCounted: {
        TEditionEntry *edition = GetEditionOfPath(path);
        if (!edition)
            break;
        if (path.size() == 1) {
            // A counted range on an edition counts from its first chapter.
            walk(edition->Atoms, 0, edition->FlagOrdered);
            break;
        }
        TOwningList<TChapterAtom> *list = AtomListOf(path);
        if (list && list->InRange(path.last()))
            walk(*list, path.last(), edition->FlagOrdered);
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
    WalkRange(path, range, count, [languages](TChapterAtom *atom, bool) {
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
    WalkRange(path, range, count, [&](TChapterAtom *atom, bool) {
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
    WalkRange(path, range, count, [&](TChapterAtom *atom, bool) {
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
    WalkRange(path, range, count, [offset](TChapterAtom *atom, bool ordered) {
        qint64 start = atom->Start + offset;
        if (offset < 0 && start < 0)
            start = 0;
        atom->SetStart(start);
        if (ordered) {
            qint64 end = atom->End + offset;
            if (end < 0)
                end = 0;
            atom->SetEnd(std::max(end, start));
        }
    });
}
