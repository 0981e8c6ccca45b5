#include "base/XmlGuard.h"

#include "base/Texts.h"

#include <QDomDocument>
#include <QHash>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <iconv.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <cerrno>
#include <optional>
#include <type_traits>
#include <vector>

namespace {

// What the pass refuses.
enum class TCrowding { None, Element, DeclaredAttributes, Entity, Expansion, Defaults, Nodes, Text };

// More than any text: the expansion of an entity that refers to itself.
constexpr qint64 Unbounded = qint64(1) << 60;

qint64 Sum(qint64 a, qint64 b)
{
    return qMin(a + b, Unbounded);
}

// The most characters one reference may add: the readers stop at one whose expansion, nested
// references included, grows the text by more.
qint64 ReaderExpansionLimit()
{
    static const qint64 limit = QXmlStreamReader().entityExpansionLimit();
    return limit;
}

bool IsPredefinedEntity(QStringView name)
{
    return name == u"amp" || name == u"lt" || name == u"gt" || name == u"quot" || name == u"apos";
}

// The character of a character reference, `body` being what stands between "&#" and ";";
// 0x110000 when there is none.
char32_t CharacterOf(QStringView body)
{
    const bool hex = body.startsWith(u'x');
    if (body.size() < (hex ? 2 : 1))
        return 0x110000;
    char32_t value = 0;
    for (qsizetype k = hex ? 1 : 0; k < body.size(); ++k) {
        const char16_t c = body[k].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return 0x110000;
        value = qMin<char32_t>(value * (hex ? 16 : 10) + char32_t(digit), 0x110000);
    }
    return value;
}

// Where the name of a reference whose "&" stands before `from` ends: at its ";", or -1 when a
// character comes first that ends no reference (the readers stop there).
template <class At> qsizetype ReferenceEnd(At &&at, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = at(i);
        if (c == u';')
            return i > from ? i : -1;
        if (c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'' || c == u' ' || c == u'\t' || c == u'\r'
            || c == u'\n')
            return -1;
    }
    return -1;
}

// The replacement text of an entity value, as the readers keep it: its character references
// read, the references to entities left as they stand.
QString ReplacementText(QStringView value)
{
    QString out;
    out.reserve(value.size());
    const auto at = [&value](qsizetype i) { return value[i].unicode(); };
    for (qsizetype i = 0; i < value.size();) {
        if (value[i] == u'&' && i + 1 < value.size() && value[i + 1] == u'#') {
            const qsizetype end = ReferenceEnd(at, i + 2, value.size());
            const char32_t c = end < 0 ? 0x110000 : CharacterOf(value.sliced(i + 2, end - i - 2));
            if (c > 0 && c < 0x110000) {
                out += QChar::fromUcs4(c);
                i = end + 1;
                continue;
            }
        }
        out += value[i++];
    }
    return out;
}

// Follows the markup as the platform's readers read it, nothing built, and finds what would make
// them slow: start tags with too many attributes, and what a document type adds to them. A
// document type may stand anywhere (the stream reader takes one inside the root too) and its
// declarations count for the elements after it: the attributes it declares with a default value
// join each element of their name, and every element is compared with every declared attribute.
// Entities with markup and parameter entities are refused where they are declared: the readers
// put their text into the stream as markup, where a declaration or a start tag may begin in one
// text and end in another. Comments, CDATA, instructions and quoted values are skipped whole.
// What entity references add to the text is counted, as the readers expand them (the
// replacement text of each reference read again, with the references in it), and so are the
// defaults an attribute list gives each element of its name; all together must stay within
// XmlExpansionBound.
// The nodes are counted as the shape check counts the stream reader's tokens (elements with
// their attributes and defaults, comments, instructions, sections, the document type, texts),
// a few of them less: a text that is blank but for references, each piece of a text that
// references split. So is the length of each text the readers take as one: the characters
// between two tags of elements, whatever stands between them, and each attribute value,
// default and entity value.
// Where the markup is not what XML allows, the reader stops with an error at or before that
// point; the pass goes on with the next "<" (or stops where a comment, section, instruction or
// value never ends: the reader reads up to the end of the text in it).
template <class View>
class TMarkupScan
{
public:
    TMarkupScan(View text, const TXmlLimits &limits)
        : m_d(text), m_n(text.size()), m_limits(limits), m_bound(XmlExpansionBound(text.size(), limits))
    {
    }

    // The first thing refused, its kind and the offset of its "<"; None when nothing is.
    TCrowding Run()
    {
        qsizetype pos = 0;
        qsizetype lt = 0;
        while (pos >= 0 && m_found == TCrowding::None) {
            lt = FindUnit(u'<', pos);
            if (lt < 0) {
                // The readers hand on what stands after the last tag before they find the fault.
                if (TextBefore(pos, m_n))
                    EndOfText(m_n);
                break;
            }
            if (!TextBefore(pos, lt))
                break;
            // Told by the character after the "<": most tags are an element's, and the scan
            // goes through millions of them.
            const char16_t second = lt + 1 < m_n ? U(lt + 1) : u'\0';
            if (second == u'!' && StartsAt(lt, "<!--")) {
                pos = Past(lt + 4, "-->");
                Node(lt);
            } else if (second == u'!' && StartsAt(lt, "<![CDATA[")) {
                pos = Past(lt + 9, "]]>");
                if (pos >= 0 && !IsBlankOnly(lt + 9, pos - 3))
                    Node(lt);
            } else if (second == u'!' && StartsAt(lt, "<!DOCTYPE")) {
                // The readers hand on the comments and instructions of its declarations with the
                // text before it; the rest is no text of the document.
                pos = Declaration(lt + 9, true);
                Node(lt);
                if (pos >= 0 && !EndOfText(lt))
                    break;
                m_runStart = pos;
            } else if (second == u'?') {
                pos = Past(lt + 2, "?>");
                Node(lt);
            } else if (second == u'/') {
                if (!EndOfText(lt))
                    break;
                pos = PastName(lt + 2);
                pos = PastTagEnd(SkipBlanks(pos));
                m_runStart = pos;
            } else if (second == u'!') {
                pos = lt + 2;
            } else {
                if (!EndOfText(lt))
                    break;
                pos = PastTagEnd(StartTag(lt));
                m_runStart = pos;
            }
        }
        // Markup that never ends: the readers hand on what came before it.
        if (pos < 0 && m_found == TCrowding::None)
            EndOfText(lt);
        return m_found;
    }
    qsizetype FoundAt() const { return m_foundAt; }

    // The line of offset, counted as the XML readers count: CR LF, CR and LF each end one.
    qint64 LineOf(qsizetype offset) const
    {
        qint64 line = 1;
        for (qsizetype i = 0; i < offset; ++i) {
            const char16_t c = U(i);
            if (c == u'\n' || (c == u'\r' && (i + 1 >= m_n || U(i + 1) != u'\n')))
                ++line;
        }
        return line;
    }

private:
    // The defaults an element of a name gets: how many, and their characters.
    struct TDefaults
    {
        int Count = 0;
        qint64 Text = 0;
    };
    struct TEntity
    {
        QString Replacement; // the value with its character references read
        bool External = false;
        // Counted when first referred to: the characters of its expansion, and whether a name
        // in it was not declared then.
        qint64 Length = -1;
        bool Open = false;
        bool Visiting = false;
    };

    char16_t U(qsizetype i) const
    {
        if constexpr (std::is_same_v<View, QStringView>)
            return m_d[i].unicode();
        else
            return uchar(m_d[i]);
    }
    qsizetype Find(const char *text, qsizetype from) const
    {
        if constexpr (std::is_same_v<View, QStringView>)
            return m_d.indexOf(QLatin1StringView(text), from);
        else
            return m_d.indexOf(QByteArrayView(text), from);
    }
    qsizetype FindUnit(char16_t c, qsizetype from) const
    {
        if constexpr (std::is_same_v<View, QStringView>) {
            return m_d.indexOf(QChar(c), from);
        } else {
            // memchr itself: the view's search costs as much again around it, once a tag.
            if (from >= m_n)
                return -1;
            const void *at = std::memchr(m_d.data() + from, char(c), size_t(m_n - from));
            return at ? static_cast<const char *>(at) - m_d.data() : -1;
        }
    }
    // The same before `to`.
    qsizetype FindUnit(char16_t c, qsizetype from, qsizetype to) const
    {
        const View part = m_d.sliced(from, to - from);
        qsizetype at = -1;
        if constexpr (std::is_same_v<View, QStringView>)
            at = part.indexOf(QChar(c));
        else
            at = part.indexOf(char(c));
        return at < 0 ? -1 : from + at;
    }
    // The characters (UTF-16 units) of from..to, as the readers count them.
    qint64 Units(qsizetype from, qsizetype to) const
    {
        if constexpr (std::is_same_v<View, QStringView>) {
            return to - from;
        } else {
            qint64 units = 0;
            for (qsizetype i = from; i < to; ++i) {
                const uchar c = uchar(m_d[i]);
                units += ((c & 0xC0) != 0x80) + (c >= 0xF0);
            }
            return units;
        }
    }
    QString Text(qsizetype from, qsizetype to) const
    {
        if constexpr (std::is_same_v<View, QStringView>)
            return m_d.sliced(from, to - from).toString();
        else
            return QString::fromUtf8(m_d.sliced(from, to - from));
    }
    // Past the first end at or after from; -1 when there is none.
    qsizetype Past(qsizetype from, const char *end) const
    {
        const qsizetype at = Find(end, from);
        return at < 0 ? -1 : at + qsizetype(qstrlen(end));
    }
    bool StartsAt(qsizetype i, const char *text) const
    {
        for (; *text; ++text, ++i)
            if (i >= m_n || U(i) != char16_t(uchar(*text)))
                return false;
        return true;
    }
    // What a character is to the scan, looked up once (the files run to hundreds of megabytes).
    enum : quint8 { kBlank = 1, kTagEnd = 2 };
    static constexpr std::array<quint8, 128> kClass = [] {
        std::array<quint8, 128> t{};
        t[' '] = t['\t'] = t['\r'] = t['\n'] = kBlank;
        t['>'] = t['/'] = t['<'] = kTagEnd;
        return t;
    }();
    quint8 Class(qsizetype i) const
    {
        const char16_t c = U(i);
        return c < 128 ? kClass[c] : 0;
    }
    bool IsBlank(qsizetype i) const { return Class(i) & kBlank; }
    bool IsQuote(qsizetype i) const { return U(i) == u'"' || U(i) == u'\''; }
    bool IsTagEnd(qsizetype i) const { return Class(i) & kTagEnd; }
    // Past the name that begins at i: up to a blank, the end of the tag or the next "<".
    qsizetype PastName(qsizetype i) const
    {
        while (i < m_n && !(Class(i) & (kBlank | kTagEnd)))
            ++i;
        return i;
    }
    // Past the "/>" or ">" at i, if one stands there.
    qsizetype PastTagEnd(qsizetype i) const
    {
        if (i >= 0 && i < m_n && U(i) == u'/')
            ++i;
        if (i >= 0 && i < m_n && U(i) == u'>')
            ++i;
        return i;
    }
    qsizetype SkipBlanks(qsizetype i) const
    {
        while (i < m_n && IsBlank(i))
            ++i;
        return i;
    }
    // Past the quoted text that begins at i; -1 when it never ends.
    qsizetype PastQuoted(qsizetype i) const
    {
        const qsizetype close = FindUnit(U(i), i + 1);
        return close < 0 ? -1 : close + 1;
    }
    qsizetype Refuse(TCrowding what, qsizetype at)
    {
        m_found = what;
        m_foundAt = at;
        return -1;
    }

    // Counts nodes; false, refused at `at`, past the limit.
    bool Node(qsizetype at, qint64 nodes = 1)
    {
        m_nodes += nodes;
        if (m_nodes <= m_limits.Nodes)
            return true;
        Refuse(TCrowding::Nodes, at);
        return false;
    }

    // Whether from..to holds only blanks and references (which may stand for blanks).
    bool IsBlankOnly(qsizetype from, qsizetype to) const
    {
        const auto at = [this](qsizetype i) { return U(i); };
        for (qsizetype i = from; i < to; ++i) {
            if (IsBlank(i))
                continue;
            if (U(i) != u'&')
                return false;
            const qsizetype end = ReferenceEnd(at, i + 1, to);
            if (end < 0)
                return false;
            i = end;
        }
        return true;
    }

    // Whether from..to, `extra` characters added by references, holds more characters than
    // the limit of a text (a character takes at least one unit of the view). Counted as
    // written, but for what references to declared entities add.
    bool LongerThanText(qsizetype from, qsizetype to, qint64 extra) const
    {
        if (to - from + extra <= m_limits.TextLength)
            return false;
        const qint64 most = m_limits.TextLength - extra;
        if constexpr (std::is_same_v<View, QStringView>) {
            qint64 characters = 0;
            for (qsizetype i = from; i < to && characters <= most; ++i)
                characters += !(m_d[i].isLowSurrogate() && i > from && m_d[i - 1].isHighSurrogate());
            return characters > most;
        } else {
            return most < 0 || LongerThanXmlText(m_d.sliced(from, to - from), most);
        }
    }

    // The text from..to before the markup at `to`: a node unless blank; what its references
    // add counts towards the expansion and its run. false when refused.
    bool TextBefore(qsizetype from, qsizetype to)
    {
        if (from >= to)
            return true;
        if (!m_entities.isEmpty()) {
            qint64 extra = 0;
            if (!References(from, to, nullptr, &extra))
                return false;
            m_runExtra = Sum(m_runExtra, extra);
        }
        return IsBlankOnly(from, to) || Node(from);
    }

    // An element's tag at `at` ends the run of text before it; false when that is too long.
    bool EndOfText(qsizetype at)
    {
        if (LongerThanText(m_runStart, at, m_runExtra)) {
            Refuse(TCrowding::Text, m_runStart);
            return false;
        }
        m_runExtra = 0;
        return true;
    }

    qsizetype StartTag(qsizetype lt)
    {
        qsizetype i = PastName(lt + 1);
        int allowed = m_limits.Attributes;
        TDefaults defaults;
        if (!m_defaults.isEmpty()) {
            defaults = m_defaults.value(Text(lt + 1, i));
            allowed -= defaults.Count;
        }
        int count = 0;
        i = Attributes(i, count, allowed);
        if (count > allowed)
            return Refuse(TCrowding::Element, lt);
        if (m_found != TCrowding::None)
            return -1;
        m_defaultsGiven += defaults.Count;
        if (m_defaultsGiven > m_limits.Defaults)
            return Refuse(TCrowding::Defaults, lt);
        if (!Node(lt, 1 + count + defaults.Count))
            return -1;
        return Expanded(defaults.Text) ? Refuse(TCrowding::Expansion, lt) : i;
    }

    // From the element's name on: past the last attribute read, with their number in count (it
    // stops one past limit); -1 when a value never ends or the references in one are refused.
    qsizetype Attributes(qsizetype i, int &count, int limit)
    {
        for (;;) {
            i = SkipBlanks(i);
            if (i >= m_n || IsTagEnd(i))
                return i;
            while (i < m_n && !IsBlank(i) && !IsTagEnd(i) && U(i) != u'=')
                ++i;
            i = SkipBlanks(i);
            if (i >= m_n || U(i) != u'=')
                return i;
            i = SkipBlanks(i + 1);
            if (i >= m_n || !IsQuote(i))
                return i;
            const qsizetype value = i + 1;
            i = PastQuoted(i);
            if (i < 0 || ++count > limit)
                return i;
            qint64 extra = 0;
            if (!m_entities.isEmpty() && !References(value, i - 1, nullptr, &extra))
                return -1;
            if (LongerThanText(value, i - 1, extra))
                return Refuse(TCrowding::Text, value);
        }
    }

    // From behind the "[": past the "]" that ends the declarations.
    qsizetype InternalSubset(qsizetype i)
    {
        while (i >= 0 && i < m_n) {
            if (U(i) == u']')
                return i + 1;
            if (StartsAt(i, "<!--") || StartsAt(i, "<?")) {
                // Handed on as comments and instructions: counted with the text before the
                // document type.
                const qsizetype at = i;
                i = StartsAt(i, "<?") ? Past(i + 2, "?>") : Past(i + 4, "-->");
                if (i >= 0)
                    m_runExtra = Sum(m_runExtra, Units(at, i));
            } else if (StartsAt(i, "<!ENTITY"))
                i = Entity(i);
            else if (StartsAt(i, "<!ATTLIST"))
                i = AttributeList(i);
            else if (StartsAt(i, "<!"))
                i = Declaration(i + 2);
            else
                ++i; // blanks; anything else stops the reader
        }
        return -1;
    }

    // Past the ">" of a declaration whose quoted texts may hold one; of the document type
    // (whose identifiers may hold "[" too) past the declarations in its "[...]" as well. -1 when
    // it never ends or something in it is refused.
    qsizetype Declaration(qsizetype i, bool documentType = false)
    {
        while (i >= 0 && i < m_n) {
            if (IsQuote(i))
                i = PastQuoted(i);
            else if (documentType && U(i) == u'[')
                i = InternalSubset(i + 1);
            else if (U(i) == u'>')
                return i + 1;
            else
                ++i;
        }
        return -1;
    }

    // An entity that holds markup (a "<", as it stands or as a character reference, which the
    // replacement text gets in its place) is refused. The first declaration of a name counts, as
    // for the readers; an external one expands to nothing (they do not fetch it).
    qsizetype Entity(qsizetype lt)
    {
        qsizetype i = SkipBlanks(lt + 8);
        if (i < m_n && U(i) == u'%')
            return Refuse(TCrowding::Entity, lt);
        const qsizetype name = i;
        while (i < m_n && !IsBlank(i) && !IsQuote(i) && U(i) != u'>')
            ++i;
        const QString entityName = Text(name, i);
        i = SkipBlanks(i);
        TEntity entity;
        entity.External = true;
        if (i < m_n && IsQuote(i)) {
            const qsizetype end = PastQuoted(i);
            if (end < 0)
                return -1;
            if (LongerThanText(i + 1, end - 1, 0))
                return Refuse(TCrowding::Text, i + 1);
            entity.Replacement = ReplacementText(Text(i + 1, end - 1));
            if (entity.Replacement.contains(u'<'))
                return Refuse(TCrowding::Entity, lt);
            entity.External = false;
            i = end;
        }
        if (!m_entities.contains(entityName)) {
            m_entities.insert(entityName, std::move(entity));
            m_lastKnown = false; // a name not declared before may be now
        }
        return Declaration(i);
    }

    // The characters a reference to the entity of `name` puts in place of its own, as the
    // readers expand it; nothing for one they replace by one character or leave as it is.
    qint64 ReferenceCost(const QString &name)
    {
        if (name.startsWith(u'#') || IsPredefinedEntity(name))
            return 0;
        const auto it = m_entities.find(name);
        if (it == m_entities.end())
            return 0; // not declared (yet): the readers stop at it or leave it
        Expand(*it);
        // The readers stop at a reference that grows the text by more than their limit; one that
        // reaches a name not declared yet may grow up to it.
        const qint64 most = name.size() + 2 + ReaderExpansionLimit();
        return it->Open ? most : qMin(it->Length, most);
    }

    // Counts the characters of the entity's expansion: those of its replacement text, each
    // reference in it replaced by its own expansion. Without recursion: a chain of entities may
    // be as long as the file allows.
    void Expand(TEntity &top)
    {
        if (top.Length >= 0)
            return;
        struct TFrame
        {
            TEntity *Entity;
            qsizetype Pos = 0;
            qint64 Length = 0;
            bool Open = false;
        };
        std::vector<TFrame> stack{{&top}};
        top.Visiting = true;
        while (!stack.empty()) {
            TFrame &f = stack.back();
            const QStringView text(f.Entity->Replacement);
            const auto at = [&text](qsizetype i) { return text[i].unicode(); };
            TEntity *next = nullptr;
            while (!next && f.Pos < text.size()) {
                const qsizetype amp = text.indexOf(u'&', f.Pos);
                if (amp < 0) {
                    f.Length = Sum(f.Length, text.size() - f.Pos);
                    break;
                }
                f.Length = Sum(f.Length, amp - f.Pos);
                const qsizetype end = ReferenceEnd(at, amp + 1, text.size());
                if (end < 0) {
                    f.Length = Sum(f.Length, 1);
                    f.Pos = amp + 1;
                    continue;
                }
                f.Pos = end + 1;
                const QStringView name = text.sliced(amp + 1, end - amp - 1);
                if (name.startsWith(u'#') || IsPredefinedEntity(name)) {
                    f.Length = Sum(f.Length, name.startsWith(u'#') && CharacterOf(name.sliced(1)) > 0xFFFF ? 2 : 1);
                    continue;
                }
                const auto it = m_entities.find(name.toString());
                if (it == m_entities.end()) {
                    f.Open = true;
                } else if (it->Visiting) {
                    f.Length = Unbounded; // it refers to itself: the readers stop there
                } else if (it->Length >= 0) {
                    f.Length = Sum(f.Length, it->Length);
                    f.Open = f.Open || it->Open;
                } else {
                    next = &*it;
                }
            }
            if (next) {
                next->Visiting = true;
                stack.push_back({next});
                continue;
            }
            const TFrame done = stack.back();
            stack.pop_back();
            done.Entity->Visiting = false;
            done.Entity->Length = done.Length;
            done.Entity->Open = done.Open;
            if (!stack.empty()) {
                TFrame &parent = stack.back();
                parent.Length = Sum(parent.Length, done.Length);
                parent.Open = parent.Open || done.Open;
            }
        }
    }

    // Counts what the references to entities in from..to (a text or a quoted value) add to the
    // text; false, refused at the reference, when the sum passes the bound. With `text` (the
    // characters of from..to): less those of each reference, plus those it is replaced by. With
    // `added`: plus what each reference to a declared entity adds to the characters written.
    bool References(qsizetype from, qsizetype to, qint64 *text = nullptr, qint64 *added = nullptr)
    {
        const auto at = [this](qsizetype i) { return U(i); };
        for (qsizetype amp = FindUnit(u'&', from, to); amp >= 0; amp = FindUnit(u'&', amp + 1, to)) {
            const qsizetype end = ReferenceEnd(at, amp + 1, to);
            if (end < 0)
                continue;
            // Most references name the same few entities: their cost is looked up once.
            const QString &name = Name(amp + 1, end);
            if (!m_lastKnown || name != m_lastName) {
                m_lastCost = ReferenceCost(name);
                m_lastName.resize(name.size()); // a copy of its own, so that neither buffer is made anew
                std::copy(name.cbegin(), name.cend(), m_lastName.begin());
                m_lastKnown = true;
            }
            if (Expanded(m_lastCost)) {
                Refuse(TCrowding::Expansion, amp);
                return false;
            }
            if (text) {
                qint64 by = m_lastCost;
                if (name.startsWith(u'#'))
                    by = CharacterOf(QStringView(name).sliced(1)) > 0xFFFF ? 2 : 1;
                else if (IsPredefinedEntity(name))
                    by = 1;
                *text = Sum(*text - Units(amp, end + 1), by);
            }
            if (added && m_lastCost > 0)
                *added = Sum(*added, qMax<qint64>(0, m_lastCost - Units(amp, end + 1)));
            amp = end;
        }
        return true;
    }

    // The text of from..to in a buffer used again and again.
    const QString &Name(qsizetype from, qsizetype to)
    {
        m_name.resize(to - from);
        QChar *out = m_name.data();
        for (qsizetype i = from; i < to; ++i) {
            const char16_t c = U(i);
            if (!std::is_same_v<View, QStringView> && c >= 0x80) {
                m_name = Text(from, to);
                break;
            }
            out[i - from] = QChar(c);
        }
        return m_name;
    }

    // Adds characters to the expansion; whether it passed the bound.
    bool Expanded(qint64 characters)
    {
        m_expanded = Sum(m_expanded, characters);
        return m_expanded > m_bound;
    }

    // An attribute list: its element's name, then for each attribute a name, a type and either
    // #REQUIRED, #IMPLIED or a default value in quotes (after #FIXED or not); the types hold no
    // quotes. Each attribute counts towards the declared ones, each default towards its element,
    // with its text: the readers give it to every element of the name (the document parser a
    // copy each). The references in a default are expanded here, once.
    qsizetype AttributeList(qsizetype lt)
    {
        qsizetype i = SkipBlanks(lt + 9);
        const qsizetype name = i;
        while (i < m_n && !IsBlank(i) && U(i) != u'>')
            ++i;
        const qsizetype nameEnd = i;
        TDefaults defaults;
        while (i >= 0 && i < m_n) {
            if (U(i) == u'>') {
                if (defaults.Count > 0) {
                    TDefaults &element = m_defaults[Text(name, nameEnd)];
                    element.Count += defaults.Count;
                    element.Text = Sum(element.Text, defaults.Text);
                }
                return i + 1;
            }
            const bool quoted = IsQuote(i);
            const bool keyword = StartsAt(i, "#REQUIRED") || StartsAt(i, "#IMPLIED");
            if (quoted || keyword) {
                defaults.Count += quoted;
                if (++m_declared > m_limits.Attributes)
                    return Refuse(TCrowding::DeclaredAttributes, lt);
            }
            if (!quoted) {
                ++i;
                continue;
            }
            const qsizetype value = i + 1;
            i = PastQuoted(i);
            if (i < 0)
                return -1;
            qint64 text = Units(value, i - 1);
            if (!References(value, i - 1, &text))
                return -1;
            if (text > m_limits.TextLength)
                return Refuse(TCrowding::Text, value);
            defaults.Text = Sum(defaults.Text, text);
        }
        return -1;
    }

    View m_d;
    qsizetype m_n;
    const TXmlLimits &m_limits;
    const qint64 m_bound;
    // Declared so far: attributes with a default by element name, and all of them.
    QHash<QString, TDefaults> m_defaults;
    int m_declared = 0;
    // Declared so far: the entities by name; what their references and the defaults added.
    QHash<QString, TEntity> m_entities;
    qint64 m_expanded = 0;
    // Nodes and defaults given so far; where the text before the next tag of an element began,
    // and what references added to it.
    qint64 m_nodes = 0;
    qint64 m_defaultsGiven = 0;
    qsizetype m_runStart = 0;
    qint64 m_runExtra = 0;
    QString m_name;
    QString m_lastName;
    qint64 m_lastCost = 0;
    bool m_lastKnown = false;
    TCrowding m_found = TCrowding::None;
    qsizetype m_foundAt = -1;
};

template <class View> bool CheckAttributes(View xml, QString &errorText, const TXmlLimits &limits)
{
    TMarkupScan<View> scan(xml, limits);
    const TCrowding found = scan.Run();
    if (found == TCrowding::None)
        return true;
    const qint64 line = scan.LineOf(scan.FoundAt());
    switch (found) {
    case TCrowding::Element:
        errorText = OwnText(QStringLiteral("The element in line %1 carries more than %2 attributes, more than any file of "
                                           "chapters or tags needs; the file is not read."))
                        .arg(line)
                        .arg(limits.Attributes);
        break;
    case TCrowding::Defaults:
        errorText = OwnText(QStringLiteral("Up to line %1, the defaults of attribute lists give the elements more than %2 "
                                           "attributes, more than any file of chapters or tags needs; the file is not "
                                           "read."))
                        .arg(line)
                        .arg(limits.Defaults);
        break;
    case TCrowding::Nodes:
        errorText = OwnText(QStringLiteral("More than %1 XML nodes (line %2)")).arg(limits.Nodes).arg(line);
        break;
    case TCrowding::Text:
        errorText = OwnText(QStringLiteral("The text that begins in line %1 is longer than %2 characters as the file "
                                           "writes them, longer than any chapter name or tag value needs; the file is "
                                           "not read."))
                        .arg(line)
                        .arg(limits.TextLength);
        break;
    case TCrowding::DeclaredAttributes:
        errorText = OwnText(QStringLiteral("The document type in line %1 declares more than %2 attributes, more than any "
                                           "file of chapters or tags needs; the file is not read."))
                        .arg(line)
                        .arg(limits.Attributes);
        break;
    case TCrowding::Expansion:
        errorText = OwnText(QStringLiteral("Up to line %1, entity references and the defaults of attribute lists add "
                                           "more than %2 characters to the text, more than any file of chapters or "
                                           "tags needs; the file is not read."))
                        .arg(line)
                        .arg(XmlExpansionBound(xml.size(), limits));
        break;
    default:
        errorText = OwnText(QStringLiteral("The document type in line %1 declares an entity that holds markup, or a "
                                           "parameter entity, which no file of chapters or tags needs; the file is not "
                                           "read."))
                        .arg(line);
        break;
    }
    return false;
}

QString DeclarationRefusedText(qint64 line)
{
    return OwnText(QStringLiteral("The XML declaration in line %1 is not written as XML prescribes (the version, then "
                                  "the encoding, then standalone, each at most once); the file is not read."))
        .arg(line);
}

// What decoding a file found wrong, and the line where.
struct TDecodingFault
{
    enum TKind { None, Unpaired, NoCharacter };
    TKind Kind = None;
    qint64 Line = 0;
};

// bytes decoded by decoder and written as UTF-8, a block at a time: the whole file as text took
// twice its size on top of the bytes and the UTF-8. Both converters keep what a block leaves
// open (the first bytes of a character, the first half of a surrogate pair) for the next.
// Half a surrogate pair has no UTF-8: the readers, reading UTF-16 or UTF-32 themselves, keep it
// as it stands, the UTF-8 would carry a replacement character. So such a file is refused, and so
// is one where the decoder (made with ConvertInvalidToNull) met bytes that are no character of
// its encoding: `fault` says which and where. (A sequence the end of the file cuts off stays in
// the decoder unseen: FirstByteNoCharacter finds it.)
QByteArray TranscodedToUtf8(QByteArrayView bytes, QStringDecoder &decoder, TDecodingFault &fault)
{
    constexpr qsizetype block = qsizetype(1) << 20;
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 16);
    QStringEncoder utf8(QStringConverter::Utf8);
    QString text;
    bool openHigh = false; // the last block ended in a first half
    fault = {};
    // The index in text of the first half that stands alone, or -1.
    auto unpaired = [&openHigh](QStringView t) -> qsizetype {
        if (!openHigh && !t.front().isLowSurrogate() && !t.back().isHighSurrogate() && t.isValidUtf16())
            return -1;
        for (qsizetype i = 0; i < t.size(); ++i) {
            const bool afterHigh = i == 0 ? openHigh : t[i - 1].isHighSurrogate();
            if (afterHigh != t[i].isLowSurrogate())
                return i == 0 ? 0 : i - (afterHigh ? 1 : 0);
        }
        return -1;
    };
    // The decoder puts U+0000 where a byte is no character; a real U+0000 before it is refused
    // as well, so its line is the fault's.
    const auto noCharacter = [&](QStringView t) {
        const qsizetype at = t.indexOf(QChar(0));
        const QByteArray head = out + (at < 0 ? t : t.first(at)).toUtf8();
        fault = {TDecodingFault::NoCharacter, XmlLineOf(head, head.size())};
        return QByteArray();
    };
    for (qsizetype at = 0; at < bytes.size(); at += block) {
        text = decoder.decode(bytes.sliced(at, qMin(block, bytes.size() - at)));
        if (decoder.hasError())
            return noCharacter(text);
        if (text.isEmpty())
            continue;
        if (const qsizetype i = unpaired(text); i >= 0) {
            const QByteArray head = out + QStringView(text).first(i).toUtf8();
            fault = {TDecodingFault::Unpaired, XmlLineOf(head, head.size())};
            return {};
        }
        const qsizetype size = out.size();
        out.resize(size + utf8.requiredSpace(text.size()));
        out.truncate(utf8.appendToBuffer(out.data() + size, text) - out.constData());
        openHigh = text.back().isHighSurrogate();
    }
    if (openHigh) {
        fault = {TDecodingFault::Unpaired, XmlLineOf(out, out.size())};
        return {};
    }
    out.squeeze(); // the room asked for a block at a time
    return out;
}

// The offset of the first byte of `bytes` that iconv finds to be no character of `encoding` (a
// sequence the end cuts off included, where it begins); bytes.size() when there is none, and
// when iconv does not know the encoding. mkvmerge decodes a file by iconv: what it refuses is
// refused here too, at the same byte, though the platform's decoder reads some such bytes (it
// makes windows-1252's 0x81 a control character).
qsizetype FirstByteNoCharacter(QByteArrayView bytes, const char *encoding)
{
    const iconv_t convert = iconv_open("UTF-8", encoding);
    if (convert == iconv_t(-1))
        return bytes.size();
    char out[64 * 1024];
    char *in = const_cast<char *>(bytes.data());
    size_t left = size_t(bytes.size());
    while (left > 0) {
        char *to = out;
        size_t room = sizeof out;
        if (iconv(convert, &in, &left, &to, &room) == size_t(-1) && errno != E2BIG)
            break; // EILSEQ, or EINVAL at the end: `in` stands at the sequence
    }
    iconv_close(convert);
    return in - bytes.data();
}

QString UnpairedSurrogateText(qint64 line)
{
    return OwnText(QStringLiteral("Line %1 of the file holds half of a UTF-16 surrogate pair, which is no character; "
                                  "the file is not read."))
        .arg(line);
}

QString NoCharacterText(qint64 line, const QByteArray &encoding)
{
    return OwnText(QStringLiteral("Line %1 of the file holds a byte that is no character of the encoding %2; the file "
                                  "is not read."))
        .arg(line)
        .arg(QString::fromLatin1(encoding));
}

QString DecodingFaultText(const TDecodingFault &fault, const QByteArray &encoding)
{
    return fault.Kind == TDecodingFault::Unpaired ? UnpairedSurrogateText(fault.Line) : NoCharacterText(fault.Line, encoding);
}

QString EncodingNotReadText(const QByteArray &name)
{
    return OwnText(QStringLiteral("The file is written in the encoding %1, which the program does not read; the file "
                                  "is not read."))
        .arg(QString::fromLatin1(name));
}

// Stands for a byte that begins no UTF-8 character in what FirstCharacterNotXml answers.
constexpr char32_t NoUtf8 = 0x110000;

// The length of the UTF-8 character at d[i] (of n bytes) and the character, or 0 when the bytes
// there are no UTF-8 (a stray continuation byte, a long form, half a surrogate pair, past
// U+10FFFF, a sequence cut off by another byte or by the end). The platform's readers refuse the
// same bytes, but only as "incorrectly encoded content" somewhere near the start of the file.
int Utf8Character(const uchar *d, qsizetype i, qsizetype n, char32_t *character)
{
    const uchar c = d[i];
    int length = 0;
    uchar low = 0x80, high = 0xBF; // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (n - i < length || d[i + 1] < low || d[i + 1] > high)
        return 0;
    char32_t value = c & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((d[i + k] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (d[i + k] & 0x3F);
    }
    *character = value;
    return length;
}

// How many bytes from d[i] on (of n) are printable ASCII, tabs and line ends; some of them at
// least, a block at a time: the files run to hundreds of megabytes, a line end every few dozen
// bytes.
qsizetype PlainAsciiFrom(const uchar *d, qsizetype i, qsizetype n)
{
    const qsizetype from = i;
#if defined(__SSE2__)
    // A signed comparison with 0x20 finds the controls and the bytes of 0x80 or more at once.
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    while (n - i >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
        const __m128i blanks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lineFeed)),
                                            _mm_cmpeq_epi8(v, carriageReturn));
        const int other = _mm_movemask_epi8(_mm_andnot_si128(blanks, _mm_cmplt_epi8(v, space)));
        if (other != 0)
            return i + __builtin_ctz(unsigned(other)) - from;
        i += 16;
    }
#else
    // Eight bytes of printable ASCII at a time: a byte below 0x20 borrows into its own high bit
    // when 0x20 is taken from it, one of 0x80 or more has it set.
    constexpr quint64 kSpaces = 0x2020202020202020ULL;
    constexpr quint64 kHighBits = 0x8080808080808080ULL;
    while (n - i >= 8) {
        quint64 word;
        std::memcpy(&word, d + i, 8);
        if (((word - kSpaces) | word) & kHighBits)
            break;
        i += 8;
    }
#endif
    return i - from;
}

// The offset of the first character of UTF-8 bytes that XML does not allow (a control other than
// tab, line feed and carriage return; U+FFFE; U+FFFF), or of the first byte that is no UTF-8
// (the character is then NoUtf8); -1 when there is none; *character is it.
qsizetype FirstCharacterNotXml(QByteArrayView utf8, char32_t *character)
{
    const qsizetype n = utf8.size();
    const uchar *d = reinterpret_cast<const uchar *>(utf8.data());
    for (qsizetype i = 0; i < n; ++i) {
        i += PlainAsciiFrom(d, i, n);
        if (i >= n)
            break;
        const uchar c = d[i];
        if (c >= 0x20 && c < 0x80)
            continue;
        if (c < 0x20) {
            if (c != '\t' && c != '\n' && c != '\r') {
                *character = c;
                return i;
            }
            continue;
        }
        char32_t value = 0;
        const int length = Utf8Character(d, i, n, &value);
        if (length == 0) {
            *character = NoUtf8;
            return i;
        }
        if (value == 0xFFFE || value == 0xFFFF) {
            *character = value;
            return i;
        }
        i += length - 1;
    }
    return -1;
}

QString CharacterNotXmlText(qint64 line, char32_t character)
{
    return OwnText(QStringLiteral("Line %1 of the file holds the character U+%2, which XML does not allow; the file is "
                                  "not read."))
        .arg(line)
        .arg(QString::number(character, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

bool CheckStream(QXmlStreamReader &xml, QString &errorText, const TXmlLimits &limits)
{
    errorText.clear();
    // With namespaces the reader looks each prefix up through every declaration in scope: a
    // thousand levels of 256 declarations each made every later prefixed name cost 256,000
    // comparisons. Nothing here needs them.
    xml.setNamespaceProcessing(false);
    int depth = 0;
    qint64 nodes = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            nodes += xml.attributes().size();
            if (++depth > limits.Depth) {
                errorText = OwnText(QStringLiteral("Elements nested deeper than %1 levels (line %2)"))
                                .arg(limits.Depth)
                                .arg(xml.lineNumber());
                return false;
            }
            break;
        case QXmlStreamReader::EndElement: --depth; continue;
        case QXmlStreamReader::Invalid: return true; // the document parser gives the message
        case QXmlStreamReader::Characters:
            if (xml.isWhitespace())
                continue; // the document leaves these out
            break;
        default: break;
        }
        if (++nodes > limits.Nodes) {
            errorText = OwnText(QStringLiteral("More than %1 XML nodes (line %2)")).arg(limits.Nodes).arg(xml.lineNumber());
            return false;
        }
    }
    return true;
}

// parse(message, line, column) sets the document's content; false with the message and where.
template <class Parse> bool SetContentBy(QDomDocument &document, QString &errorText, Parse &&parse)
{
    QString message;
    int line = 0;
    int column = 0;
    if (parse(&message, &line, &column))
        return true;
    errorText = OwnText(QStringLiteral("%1 (line %2, column %3)")).arg(message).arg(line).arg(column);
    document = QDomDocument();
    return false;
}

} // namespace

TXmlDeclaration ReadXmlDeclaration(QByteArrayView text)
{
    TXmlDeclaration declaration;
    const qsizetype n = text.size();
    const auto blank = [&](qsizetype i) {
        return i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n');
    };
    // "<?xml" and a blank, "?" or the end: the reader takes it for a declaration (another name
    // that begins so is an instruction).
    if (!text.startsWith("<?xml") || !(n == 5 || blank(5) || text[5] == '?'))
        return declaration;
    declaration.Kind = TXmlDeclaration::Refused;
    qsizetype i = 5;
    const auto blanks = [&] {
        const qsizetype from = i;
        while (blank(i))
            ++i;
        return i > from;
    };
    const auto word = [&](QByteArrayView w) {
        if (!text.sliced(i).startsWith(w))
            return false;
        i += w.size();
        return true;
    };
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // Eq and a quoted value whose characters all fit one of the three values' forms; ok then
    // checks the form. The value is left in `value`.
    QByteArray value;
    const auto quoted = [&](auto &&ok) {
        blanks();
        if (!word("="))
            return false;
        blanks();
        if (i >= n || (text[i] != '"' && text[i] != '\''))
            return false;
        const char quote = text[i++];
        const qsizetype from = i;
        while (i < n && (letter(text[i]) || (text[i] >= '0' && text[i] <= '9') || text[i] == '.' || text[i] == '_'
                         || text[i] == '-'))
            ++i;
        if (i >= n || text[i] != quote)
            return false;
        value = text.sliced(from, i - from).toByteArray();
        if (!ok(QByteArrayView(value))) {
            i = from;
            return false;
        }
        ++i;
        return true;
    };
    const auto fault = [&] {
        declaration.Fault = i;
        return declaration;
    };
    // VersionNum: "1." and digits.
    const auto version = [](QByteArrayView v) {
        return v.size() > 2 && v.startsWith("1.")
            && std::all_of(v.begin() + 2, v.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // EncName: a letter, then letters, digits, ".", "_" and "-".
    const auto encoding = [&letter](QByteArrayView v) { return !v.isEmpty() && letter(v[0]); };
    const auto yesNo = [](QByteArrayView v) { return v == "yes" || v == "no"; };
    if (!blanks() || !word("version") || !quoted(version))
        return fault();
    declaration.Version = value;
    bool blank1 = blanks();
    if (blank1 && text.sliced(i).startsWith("encoding")) {
        const qsizetype from = i;
        i += 8;
        if (!quoted(encoding))
            return fault();
        declaration.Encoding = value;
        declaration.EncodingFrom = from;
        declaration.EncodingTo = i;
        blank1 = blanks();
    }
    if (blank1 && word("standalone")) {
        if (!quoted(yesNo))
            return fault();
        blanks();
    }
    if (!word("?>"))
        return fault();
    declaration.Kind = TXmlDeclaration::Read;
    declaration.End = i;
    return declaration;
}

void TXmlInput::TDevice::Start(QByteArrayView bytes)
{
    close();
    m_bytes = bytes;
    m_mark = bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView() : QByteArrayView("\xEF\xBB\xBF");
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 TXmlInput::TDevice::readData(char *data, qint64 most)
{
    qint64 at = pos();
    qint64 done = 0;
    for (const QByteArrayView part : {m_mark, m_bytes}) {
        if (at < part.size()) {
            const qint64 n = qMin(most - done, part.size() - at);
            memcpy(data + done, part.data() + at, size_t(n));
            done += n;
            at = 0;
        } else {
            at -= part.size();
        }
    }
    return done;
}

void TXmlInput::Feed(QXmlStreamReader &reader) const
{
    m_device.Start(m_bytes);
    reader.setDevice(&m_device);
}

bool TXmlInput::SetContent(QDomDocument &document, QString *message, int *line, int *column) const
{
    QXmlStreamReader reader;
    Feed(reader);
    // As setContent reads bytes: no namespaces (the reader's own default processes them).
    reader.setNamespaceProcessing(false);
    return document.setContent(&reader, false, message, line, column);
}

bool TXmlInput::Open(QByteArray bytes, bool decoded, QString &errorText, const TXmlLimits &limits, bool deferred)
{
    errorText.clear();
    m_device.close();
    m_bytes.clear();
    m_size = bytes.size();
    m_transcoded = false;
    m_markupPending = false;
    m_limits = limits;
    // A byte-order mark (or the zero bytes around the first "<" of UTF-16 and UTF-32) decides.
    const std::optional<QStringConverter::Encoding> marked =
        decoded ? std::optional(QStringConverter::Utf8) : QStringConverter::encodingForData(bytes, u'<');
    if (marked && *marked != QStringConverter::Utf8) {
        const QByteArray name = QStringConverter::nameForEncoding(*marked);
        // What the file's end cuts off of a UTF-16 or UTF-32 unit is no character.
        const bool utf16 = *marked == QStringConverter::Utf16 || *marked == QStringConverter::Utf16LE
            || *marked == QStringConverter::Utf16BE;
        const int unit = utf16 ? 2 : 4;
        TDecodingFault fault;
        QStringDecoder decoder(*marked, QStringConverter::Flag::ConvertInvalidToNull);
        const qsizetype whole = bytes.size() - bytes.size() % unit;
        QByteArray utf8 = TranscodedToUtf8(QByteArrayView(bytes).first(whole), decoder, fault); // without the mark
        // A U+FEFF after the mark is a character: the readers would take it for the mark.
        if (utf8.startsWith("\xEF\xBB\xBF"))
            utf8.prepend("\xEF\xBB\xBF");
        if (fault.Kind == TDecodingFault::None && whole < bytes.size())
            fault = {TDecodingFault::NoCharacter, XmlLineOf(utf8, utf8.size())};
        if (fault.Kind != TDecodingFault::None) {
            errorText = DecodingFaultText(fault, name);
            return false;
        }
        bytes = std::move(utf8);
        m_transcoded = true;
    }
    const qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    TXmlDeclaration declaration = ReadXmlDeclaration(QByteArrayView(bytes).sliced(start));
    if (declaration.Kind == TXmlDeclaration::Refused) {
        errorText = DeclarationRefusedText(XmlLineOf(bytes, start + declaration.Fault));
        return false;
    }
    const QByteArray &name = declaration.Encoding;
    if (!name.isEmpty() && QStringConverter::encodingForName(name.constData()) != QStringConverter::Utf8) {
        if (!marked) {
            // Taken only where the declaration reads as itself in it, as it does in every
            // encoding that writes ASCII as ASCII (not in EBCDIC, or UTF-16 without its mark).
            const QByteArrayView head = QByteArrayView(bytes).first(declaration.End);
            QStringDecoder decoder(name.constData());
            if (!decoder.isValid() || QString(decoder.decode(head)) != QLatin1StringView(head)) {
                errorText = EncodingNotReadText(name);
                return false;
            }
            // Such an encoding writes line ends as ASCII too: the line of a byte is counted in
            // the bytes.
            if (QStringConverter::encodingForName(name.constData()) != QStringConverter::Latin1) {
                const char *known = decoder.name(); // the usual name of an alias; none for some
                if (const qsizetype at = FirstByteNoCharacter(bytes, known ? known : name.constData()); at < bytes.size()) {
                    errorText = NoCharacterText(XmlLineOf(bytes, at), name);
                    return false;
                }
            }
            QStringDecoder whole(name.constData(), QStringConverter::Flag::ConvertInvalidToNull);
            TDecodingFault fault;
            bytes = TranscodedToUtf8(bytes, whole, fault);
            if (fault.Kind != TDecodingFault::None) {
                errorText = DecodingFaultText(fault, name);
                return false;
            }
            m_transcoded = true;
            declaration = ReadXmlDeclaration(bytes);
        }
        // Decoded by the mark or the declaration, or a text: the name no longer holds, and the
        // readers must not decode by it.
        if (declaration.EncodingFrom >= 0)
            std::fill(bytes.begin() + start + declaration.EncodingFrom, bytes.begin() + start + declaration.EncodingTo,
                      ' ');
    }
    char32_t character = 0;
    if (const qsizetype at = FirstCharacterNotXml(bytes, &character); at >= 0) {
        // Only UTF-8 as read can hold bytes that are none: what was decoded here is written anew.
        errorText = character == NoUtf8 ? NoCharacterText(XmlLineOf(bytes, at), name.isEmpty() ? QByteArray("UTF-8") : name)
                                        : CharacterNotXmlText(XmlLineOf(bytes, at), character);
        return false;
    }
    m_bytes = std::move(bytes);
    m_markupPending = true;
    return deferred || CheckMarkup(errorText);
}

bool TXmlInput::CheckMarkup(QString &errorText)
{
    if (!m_markupPending)
        return true;
    if (!CheckAttributes(QByteArrayView(m_bytes), errorText, m_limits))
        return false; // and so again when asked again
    m_markupPending = false;
    return true;
}

bool OpenXml(QByteArray bytes, TXmlInput &input, QString &errorText, const TXmlLimits &limits)
{
    return input.Open(std::move(bytes), false, errorText, limits, false);
}

bool OpenXmlDeferred(QByteArray bytes, TXmlInput &input, QString &errorText, const TXmlLimits &limits)
{
    return input.Open(std::move(bytes), false, errorText, limits, true);
}

namespace {

// Whether a text has UTF-8: half a surrogate pair has none (it would become a "?"), refused with
// its line as in a file.
bool HasUtf8(const QString &text, QString &errorText)
{
    if (text.isValidUtf16())
        return true;
    const QStringView t(text);
    qsizetype i = 0;
    for (; i < t.size(); ++i) {
        if (t[i].isHighSurrogate() && i + 1 < t.size() && t[i + 1].isLowSurrogate())
            ++i;
        else if (t[i].isSurrogate())
            break;
    }
    errorText = UnpairedSurrogateText(TMarkupScan<QStringView>(t, TXmlLimits{}).LineOf(i));
    return false;
}

} // namespace

bool OpenXmlText(const QString &text, TXmlInput &input, QString &errorText, const TXmlLimits &limits)
{
    // As the readers take a text: as UTF-8.
    return HasUtf8(text, errorText) && input.Open(text.toUtf8(), true, errorText, limits, false);
}

bool OpenXmlTextDeferred(const QString &text, TXmlInput &input, QString &errorText, const TXmlLimits &limits)
{
    return HasUtf8(text, errorText) && input.Open(text.toUtf8(), true, errorText, limits, true);
}

qint64 XmlExpansionBound(qint64 size, const TXmlLimits &limits)
{
    return qMax(size * limits.ExpansionPerCharacter, limits.Expansion);
}

bool CheckXmlAttributes(QStringView xml, QString &errorText, const TXmlLimits &limits)
{
    errorText.clear();
    return CheckAttributes(xml, errorText, limits);
}

bool LongerThanXmlText(QByteArrayView utf8, qint64 limit)
{
    if (utf8.size() <= limit)
        return false;
    if (limit < 0)
        return true;
    // A character is one byte that is no continuation byte; counted a block at a time, up to
    // the limit.
    const uchar *d = reinterpret_cast<const uchar *>(utf8.data());
    const qsizetype n = utf8.size();
    qint64 characters = 0;
    for (qsizetype i = 0; i < n;) {
        const qsizetype end = qMin(n, i + 4096);
        for (; i < end; ++i)
            characters += (d[i] & 0xC0) != 0x80;
        if (characters > limit)
            return true;
        if (characters + (n - i) <= limit)
            return false;
    }
    return characters > limit;
}

qint64 XmlLineOf(QByteArrayView xml, qsizetype offset)
{
    return TMarkupScan<QByteArrayView>(xml, TXmlLimits{}).LineOf(qBound<qsizetype>(0, offset, xml.size()));
}

bool CheckXmlShape(TXmlInput &input, QString &errorText, const TXmlLimits &limits)
{
    if (!input.CheckMarkup(errorText))
        return false;
    QXmlStreamReader reader;
    input.Feed(reader);
    return CheckStream(reader, errorText, limits);
}

bool CheckXmlShape(const QString &xml, QString &errorText, const TXmlLimits &limits)
{
    TXmlInput input;
    return OpenXmlText(xml, input, errorText, limits) && CheckXmlShape(input, errorText, limits);
}

bool ParseXmlDocument(TXmlInput &input, QDomDocument &document, QString &errorText)
{
    document = QDomDocument();
    return CheckXmlShape(input, errorText) && SetContentBy(document, errorText, [&](QString *message, int *line, int *column) {
               return input.SetContent(document, message, line, column);
           });
}

bool ParseXmlDocument(QByteArray xml, QDomDocument &document, QString &errorText)
{
    document = QDomDocument();
    TXmlInput input;
    return OpenXml(std::move(xml), input, errorText) && ParseXmlDocument(input, document, errorText);
}

bool ParseXmlDocument(const QString &xml, QDomDocument &document, QString &errorText)
{
    document = QDomDocument();
    TXmlInput input;
    return OpenXmlText(xml, input, errorText) && ParseXmlDocument(input, document, errorText);
}

int XmlElementDepth(const QDomNode &node, int limit)
{
    int deepest = 0;
    int depth = 0;
    QDomNode n = node.firstChild();
    while (!n.isNull()) {
        if (n.isElement()) {
            deepest = qMax(deepest, depth + 1);
            if (deepest > limit)
                return deepest;
            const QDomNode child = n.firstChild();
            if (!child.isNull()) {
                ++depth;
                n = child;
                continue;
            }
        }
        // Next sibling, else up until an ancestor has one.
        while (!n.isNull() && n.nextSibling().isNull()) {
            n = n.parentNode();
            if (n == node)
                return deepest;
            --depth;
        }
        if (!n.isNull())
            n = n.nextSibling();
    }
    return deepest;
}
