/*
 * Keeps an INI file as a list of sections made of raw lines, so that lines nobody edits are
 * written back as they were read. LoadFromFile fetches the bytes, turns away damaged UTF-16 and
 * hands the rest to SetText, which converts to UTF-8, splits the lines and builds the lookup
 * indexes. Reads go through those indexes, which lead to the first section or key of a name; edits
 * change the raw text of a line or insert a new one and have to keep the indexes in step. ToBytes
 * joins the lines again and restores the byte-order mark and encoding.
 */
#include "IniDocument.h"
#include "base/Texts.h"

#include "base/StoreFiles.h"
#include "base/TextFiles.h"

#include <QFile>
#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <sys/stat.h>

namespace {
bool isSectionLine(const QByteArray &trimmed) { return trimmed.startsWith('['); }

// Text after the bracket is ignored and blanks inside are cut, so "[ Main ] x" gives "Main".
// Without a closing bracket the rest of the line is the name.
QString sectionName(const QByteArray &trimmed)
{
    const qsizetype close = trimmed.indexOf(']');
    return QString::fromUtf8(close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
}

QString valueOf(const QByteArray &raw, qsizetype eq) { return QString::fromUtf8(raw.mid(eq + 1)).trimmed(); }
} // namespace

// Blank lines, comments and lines without a key keep only their raw text, and an empty key marks
// them as no entry. The first "=" divides the line, so "a=b=c" has the key "a" and the value
// "b=c". eq is an offset into the untrimmed raw bytes, because setLineValue cuts the line there.
TIniDocument::Line TIniDocument::parseLine(const QByteArray &raw)
{
    Line l;
    l.raw = raw;
    const QByteArray t = raw.trimmed();
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('#'))
        return l;
    const qsizetype eq = raw.indexOf('=');
    if (eq < 0)
        return l;
    l.key = QString::fromUtf8(raw.left(eq)).trimmed();
    if (!l.key.isEmpty())
        l.eq = eq;
    return l;
}

namespace {
// The text of UTF-16 bytes with their byte-order mark, when it holds a section line: 8-bit text
// can start with the same two bytes, but never spells a section in UTF-16 (it would need a zero
// byte beside the bracket). whole: the bytes decode without a fault and end with a whole unit.
std::optional<QString> utf16Text(const QByteArray &bytes, bool bigEndian, bool &whole)
{
    QStringDecoder decoder(bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE,
                           QStringDecoder::Flag::Stateless);
    // Skips the two mark bytes and drops an odd last byte: of 7 bytes 4 are decoded, and the odd
    // size makes whole false. Callers must have found the mark first, or the length could be
    // negative.
    const QString text = decoder.decode(QByteArrayView(bytes).sliced(2, (bytes.size() - 2) & ~qsizetype(1)));
    whole = !decoder.hasError() && bytes.size() % 2 == 0;
    // The decoder passes a surrogate without its partner, which no encoder writes back.
    for (qsizetype i = 0; whole && i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            whole = false;
    }
    for (QStringView line : QStringView(text).tokenize(u'\n'))
        for (QStringView part : line.tokenize(u'\r'))
            if (part.trimmed().startsWith(u'['))
                return text;
    return std::nullopt;
}

std::optional<QString> wholeUtf16Text(const QByteArray &bytes, bool bigEndian)
{
    bool whole = false;
    std::optional<QString> text = utf16Text(bytes, bigEndian, whole);
    return whole ? text : std::nullopt;
}
} // namespace

// Broken means that a section line was found, so the text really is UTF-16, but it could not be
// written back unchanged. Bytes with the mark and no section line count as 8-bit text and give
// false.
bool TIniDocument::IsBrokenUtf16(const QByteArray &bytes)
{
    for (const bool bigEndian : {false, true}) {
        if (!bytes.startsWith(bigEndian ? "\xFE\xFF" : "\xFF\xFE"))
            continue;
        bool whole = false;
        return utf16Text(bytes, bigEndian, whole) && !whole;
    }
    return false;
}

QString TIniDocument::BrokenUtf16Text(const QString &path)
{
    return OwnText(QStringLiteral("\"%1\" is UTF-16 text with a stray byte or a broken character; it is not read, "
                                  "and nothing is written over it."))
        .arg(path);
}

void TIniDocument::SetText(const QByteArray &bytes)
{
    QByteArray b = bytes;
    m_utf16 = 0;
    for (const bool bigEndian : {false, true}) {
        if (!b.startsWith(bigEndian ? "\xFE\xFF" : "\xFF\xFE"))
            continue;
        // Only text that can be restored in full is converted; otherwise the bytes stay as they
        // are and are split as 8-bit text. From here on all lines are UTF-8, and m_utf16 tells
        // ToBytes what to return to.
        if (const std::optional<QString> text = wholeUtf16Text(b, bigEndian)) {
            m_utf16 = bigEndian ? 2 : 1;
            b = text->toUtf8();
        }
        break;
    }
    // Left in place, the mark would stand before the first line's bracket or key and hide it.
    // ToBytes puts it back.
    m_bom = b.startsWith("\xEF\xBB\xBF");
    if (m_bom)
        b.remove(0, 3);
    // New lines end as the file's first line does.
    const qsizetype firstEnd = b.indexOf('\n'), firstCR = b.indexOf('\r');
    // "a\r\nb" has CR at 1 and LF at 2, which gives CR LF; "a\rb\n" has them at 1 and 3, which
    // gives CR alone. Text without any line end gets LF.
    if (firstCR >= 0 && (firstEnd < 0 || firstCR < firstEnd))
        m_eol = firstCR + 1 == firstEnd ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\r");
    else
        m_eol = QByteArrayLiteral("\n");
    m_sections.clear();
    // Section 0 takes the lines before the first header and has no header or name of its own,
    // which is why loops over named sections start at 1.
    m_sections.append(Section());
    qsizetype pos = 0;
    while (pos < b.size()) {
        // A line ends at LF, CR LF or a CR alone.
        qsizetype end = pos;
        while (end < b.size() && b.at(end) != '\n' && b.at(end) != '\r')
            ++end;
        QByteArray raw = b.mid(pos, end - pos);
        QByteArray eol;
        // A last line without a line end keeps an empty eol, so saving does not add one.
        if (end < b.size()) {
            eol = b.at(end) == '\r' && end + 1 < b.size() && b.at(end + 1) == '\n' ? QByteArrayLiteral("\r\n")
                                                                                 : QByteArray(1, b.at(end));
        }
        pos = end + eol.size();
        if (eol.isEmpty())
            pos = b.size();
        Line l = parseLine(raw);
        l.eol = eol;
        const QByteArray t = raw.trimmed();
        if (isSectionLine(t)) {
            Section s;
            s.name = sectionName(t);
            // A header such as "[a=b]" was parsed as a key line above; its key is removed so that
            // it counts as a header only.
            l.key.clear();
            l.eq = -1;
            s.header = l;
            m_sections.append(s);
        } else {
            m_sections.last().lines.append(l);
        }
    }
    reindex();
}

// For repeated sections or keys the first one wins, and later ones stay in the file without being
// found by Value. Section 0 is left out, so its lines cannot be reached by name.
void TIniDocument::reindex()
{
    m_sectionIndex.clear();
    for (int i = 0; i < m_sections.size(); ++i) {
        Section &s = m_sections[i];
        s.keyIndex.clear();
        for (int j = 0; j < s.lines.size(); ++j)
            if (!s.lines.at(j).key.isEmpty() && !s.keyIndex.contains(s.lines.at(j).key))
                s.keyIndex.insert(s.lines.at(j).key, j);
        if (i > 0 && !m_sectionIndex.contains(s.name))
            m_sectionIndex.insert(s.name, i);
    }
}

QByteArray TIniDocument::ToBytes() const
{
    QByteArray out;
    if (m_bom)
        out += "\xEF\xBB\xBF";
    for (int i = 0; i < m_sections.size(); ++i) {
        const Section &s = m_sections.at(i);
        if (i > 0)
            out += s.header.raw + s.header.eol;
        for (const Line &l : s.lines)
            out += l.raw + l.eol;
    }
    if (!m_utf16)
        return out;
    // Back into the file's own encoding: its lines were read from UTF-16 and new ones are text.
    QStringEncoder encoder(m_utf16 == 2 ? QStringEncoder::Utf16BE : QStringEncoder::Utf16LE,
                           QStringEncoder::Flag::WriteBom);
    return encoder.encode(QString::fromUtf8(out));
}

// The last line of the whole document, which may be the header of a section that has no lines.
// Null only when there is no line at all.
TIniDocument::Line *TIniDocument::lastLine()
{
    for (int i = m_sections.size() - 1; i >= 0; --i) {
        Section &s = m_sections[i];
        if (!s.lines.isEmpty())
            return &s.lines.last();
        if (i > 0)
            return &s.header;
    }
    return nullptr;
}

TIniDocument::Line TIniDocument::makeLine(const QByteArray &raw) const
{
    Line l = parseLine(raw);
    l.eol = m_eol;
    return l;
}

// Gives the old last line its missing line end first; without it "a=1" and a new "b=2" would be
// saved as "a=1b=2". Must be called before the new line is inserted, while lastLine still finds
// the old one.
TIniDocument::Line TIniDocument::newLastLine(const QByteArray &raw)
{
    if (Line *last = lastLine(); last && last->eol.isEmpty())
        last->eol = m_eol;
    return makeLine(raw);
}

bool TIniDocument::LoadFromFile(const QString &path, QString *errorText, std::optional<TFileIdentity> *identity)
{
    // Cleared first, so a failed load never leaves an identity behind. The document itself is
    // replaced only after every check has passed.
    if (identity)
        identity->reset();
    TStoreFileBytes file;
    QString error;
    if (!ReadStoreFileBytes(path, file, error)) {
        if (errorText)
            *errorText = error;
        return false;
    }
    // Read as 8-bit text its keys would be missed, and a save would add 8-bit lines to it.
    if (IsBrokenUtf16(file.Bytes)) {
        if (errorText)
            *errorText = BrokenUtf16Text(path);
        return false;
    }
    if (identity)
        *identity = file.Identity;
    SetText(file.Bytes);
    return true;
}

// Needs a line with a key, as it cuts at eq. An equal value leaves the bytes alone and returns
// false; otherwise "Name =  old " set to "new" becomes "Name =  new", with blanks after the old
// value dropped.
bool TIniDocument::setLineValue(Line &l, const QString &value)
{
    if (valueOf(l.raw, l.eq) == value)
        return false;
    // Blanks the user put after "=" stay.
    const QByteArray old = l.raw.mid(l.eq + 1);
    qsizetype lead = 0;
    while (lead < old.size() && (old.at(lead) == ' ' || old.at(lead) == '\t'))
        ++lead;
    l.raw = l.raw.left(l.eq + 1) + old.left(lead) + value.toUtf8();
    return true;
}

// Unlike SetValue, this reaches repeated sections and repeated keys too. Keys and positions stay
// the same, so the indexes need no rebuild.
bool TIniDocument::ClearEveryValue(const QString &section, const QString &key)
{
    bool changed = false;
    for (int i = 1; i < m_sections.size(); ++i) {
        Section &s = m_sections[i];
        if (s.name != section)
            continue;
        // The call stands before "|| changed" on purpose: the other way round, it would be skipped
        // after the first change.
        for (Line &l : s.lines)
            if (l.key == key)
                changed = setLineValue(l, QString()) || changed;
    }
    return changed;
}

int TIniDocument::sectionIndex(const QString &section) const { return m_sectionIndex.value(section, -1); }

bool TIniDocument::HasSection(const QString &section) const { return sectionIndex(section) >= 0; }

bool TIniDocument::HasKey(const QString &section, const QString &key) const
{
    const int i = sectionIndex(section);
    return i >= 0 && m_sections.at(i).keyIndex.contains(key);
}

std::optional<QString> TIniDocument::Value(const QString &section, const QString &key) const
{
    const int i = sectionIndex(section);
    if (i < 0)
        return std::nullopt;
    const Section &s = m_sections.at(i);
    const auto it = s.keyIndex.constFind(key);
    if (it == s.keyIndex.constEnd())
        return std::nullopt;
    const Line &l = s.lines.at(*it);
    return valueOf(l.raw, l.eq);
}

QString TIniDocument::Value(const QString &section, const QString &key, const QString &fallback) const
{
    const std::optional<QString> v = Value(section, key);
    return v ? *v : fallback;
}

bool TIniDocument::SetValue(const QString &section, const QString &key, const QString &value)
{
    // A line break in the value would turn into extra lines of the file on the next load.
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        return false;
    // A document that was never loaded has no sections yet, and the headerless one must come
    // first.
    if (m_sections.isEmpty())
        m_sections.append(Section());
    int si = sectionIndex(section);
    if (si < 0) {
        // A blank line before a new section, unless the file is empty or ends with one.
        const Line *last = lastLine();
        if (last && !last->raw.trimmed().isEmpty())
            m_sections.last().lines.append(newLastLine(QByteArray()));
        Section s;
        s.name = section;
        s.header = newLastLine('[' + section.toUtf8() + ']');
        m_sections.append(s);
        si = m_sections.size() - 1;
        m_sectionIndex.insert(section, si);
    }
    Section &s = m_sections[si];
    const auto it = s.keyIndex.constFind(key);
    if (it != s.keyIndex.constEnd()) {
        setLineValue(s.lines[*it], value);
        return true;
    }
    // After the last non-blank line of the section, so a blank separator stays in front of the
    // next section.
    int at = s.lines.size();
    while (at > 0 && s.lines.at(at - 1).raw.trimmed().isEmpty())
        --at;
    const QByteArray raw = key.toUtf8() + '=' + value.toUtf8();
    // Only a line that ends the document can follow one without a line end; anywhere else the line
    // before already has its own.
    const bool becomesLast = at == s.lines.size() && si == m_sections.size() - 1;
    s.lines.insert(at, becomesLast ? newLastLine(raw) : makeLine(raw));
    if (at == s.lines.size() - 1) {
        s.keyIndex.insert(key, at);
    } else {
        // keyIndex stores line positions, so any entry from the insertion point on has to move by
        // one.
        for (auto k = s.keyIndex.begin(); k != s.keyIndex.end(); ++k)
            if (*k >= at)
                ++*k;
        s.keyIndex.insert(key, at);
    }
    return true;
}

// Names in file order, each once: a repeated section is skipped because the index points to its
// first occurrence. Keys does the same for the keys of a section.
QStringList TIniDocument::Sections() const
{
    QStringList names;
    for (int i = 1; i < m_sections.size(); ++i)
        if (m_sectionIndex.value(m_sections.at(i).name) == i)
            names.append(m_sections.at(i).name);
    return names;
}

QStringList TIniDocument::Keys(const QString &section) const
{
    QStringList keys;
    const int i = sectionIndex(section);
    if (i < 0)
        return keys;
    const Section &s = m_sections.at(i);
    for (int j = 0; j < s.lines.size(); ++j) {
        const QString &k = s.lines.at(j).key;
        if (!k.isEmpty() && s.keyIndex.value(k) == j)
            keys.append(k);
    }
    return keys;
}
