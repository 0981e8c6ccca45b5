/*
 * Finds the lines of given keys in a settings file's bytes and empties chosen values while copying
 * the other bytes. Feed holds back three bytes until decide has picked the encoding; feedUnits
 * then drives the state machine in unit, and endLine records each value with its byte range.
 * Finish must follow the last Feed, and the copies are final only after it. ReadSecretLines fills
 * a TSecretFile, and CutSecretLines turns its copies into ranges and streams the file past them,
 * scanning it a second time on the way.
 */
#include "SecretLines.h"

#include "base/CodePages.h"
#include "base/StoreFiles.h"
#include "base/TestStops.h"
#include "base/Texts.h"

#include <QFile>
#include <QStringDecoder>

namespace {
// The settings reader reads no larger file; a longer name or value is no key's.
constexpr qsizetype kMaxPiece = 16 * 1024 * 1024;
// Names, values and UTF-16 units may straddle two pieces of this size, so the scan carries its
// whole state from one Feed to the next.
constexpr qint64 kReadPiece = 1024 * 1024;

// What QByteArray::trimmed takes off a line, less the line ends.
bool isLineBlank(char32_t u) { return u == ' ' || u == '\t' || u == '\v' || u == '\f'; }
} // namespace

// The position of a key in this list is the index that copies and value tables carry, so the
// caller must look values up against the same order.
TSecretLineScan::TSecretLineScan(QList<TSecretKey> keys) : m_keys(std::move(keys)) {}
TSecretLineScan::~TSecretLineScan() = default;
TSecretLineScan::TSecretLineScan(TSecretLineScan &&) noexcept = default;
TSecretLineScan &TSecretLineScan::operator=(TSecretLineScan &&) noexcept = default;

// Gets a whole name or value, never a part of one, so a character split between two pieces of the
// file is complete again here.
QString TSecretLineScan::decode(const QByteArray &raw) const
{
    if (m_width == 1) {
        // UTF-8 where the bytes are; others are an 8-bit code page's, whose letters must reach
        // the holder as typed (a replacement character would be stored for good).
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The conversion runs when the result becomes a QString, so hasError may be asked only
        // after this line. Stateless makes a sequence cut off at the end an error instead of a
        // wait for more: a lone byte E9 fails here and is read as Cp1252.
        const QString text = utf8.decode(raw);
        return utf8.hasError() ? DecodeCodePage(raw, TCodePage::Cp1252) : text;
    }
    QString text(raw.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2) {
        const uchar a = uchar(raw.at(i)), b = uchar(raw.at(i + 1));
        // The bytes 41 00 give 0x0041, "A", in little-endian order; big-endian text holds the same
        // letter as 00 41.
        text[i / 2] = QChar(m_bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a));
    }
    return text;
}

// Stores the unit in the file's own byte order, which decode undoes with the same m_width and
// m_bigEndian.
void TSecretLineScan::keep(QByteArray &into, bool &tooLong, char32_t u) const
{
    if (tooLong)
        return;
    if (into.size() >= kMaxPiece) {
        // The flag stays set until the next name or value begins. Without it the text would start
        // to fill again after the clear, and its tail could pass for a short name.
        tooLong = true;
        into.clear();
        return;
    }
    if (m_width == 1)
        into.append(char(u));
    else if (m_bigEndian)
        into.append(char(u >> 8)).append(char(u & 0xFF));
    else
        into.append(char(u & 0xFF)).append(char(u >> 8));
}

// The same limit as in keep, for a run of single bytes: exactly kMaxPiece bytes are still kept,
// one more drops them all.
void TSecretLineScan::keepRun(QByteArray &into, bool &tooLong, const char *data, qsizetype size)
{
    if (tooLong || size == 0)
        return;
    if (into.size() + size > kMaxPiece) {
        tooLong = true;
        into.clear();
        return;
    }
    into.append(data, size);
}

void TSecretLineScan::sectionNamed(const QString &name)
{
    // Set for a name of any kind, even one too long: Finish takes a section line as the proof that
    // the UTF-16 guess was right.
    m_metSection = true;
    m_section = name;
    // A name too long for any key's section is none of them (a null name matches none).
    m_keysSection = false;
    // Several keys may share a section, so one match is enough. The comparison is exact, case
    // included.
    for (const TSecretKey &k : m_keys)
        m_keysSection = m_keysSection || (!name.isNull() && k.section == name);
}

// The offset is that of the line end itself, so a range never takes in the CR or LF. For "pw=  ab
// " at the start of a file, m_cutFrom is 5 and the end is 8: the value is "ab", and the blank
// behind it goes with the cut. A key line that ends without "=" leaves nothing.
void TSecretLineScan::endLine(qint64 at)
{
    if (m_mode == TMode::Section) {
        // "[name" without "]": the rest of the line names it, as for the reader.
        sectionNamed(m_headTooLong ? QString() : decode(m_head).trimmed());
    } else if (m_mode == TMode::Value) {
        const QString value = m_valueTooLong ? QString() : decode(m_value).trimmed();
        // Both tests are needed: a form feed sets m_cutFrom yet trims to nothing, and more than 16
        // MiB of spaces set m_valueTooLong while m_cutFrom is still -1.
        if ((m_valueTooLong || !value.isEmpty()) && m_cutFrom >= 0)
            m_copies.append({m_valueKey, m_cutFrom, at, value});
        m_value.clear();
    }
    // The section outlives the line; the mode and the collected name do not.
    m_mode = TMode::Lead;
    m_head.clear();
    m_headTooLong = false;
}

void TSecretLineScan::unit(char32_t u, qint64 at, qint64 size)
{
    (void)size;
    // The CR has already ended the line at its own offset. The flag lasts across pieces, so a CR
    // LF split between two reads still counts as one line end.
    if (m_afterCR) {
        m_afterCR = false;
        if (u == '\n')
            return; // CR LF ends one line
    }
    if (u == '\n' || u == '\r') {
        endLine(at);
        m_afterCR = u == '\r';
        return;
    }
    switch (m_mode) {
    case TMode::Lead:
        // Blanks before "[" or a key are passed over, so an indented line counts like any other.
        if (isLineBlank(u))
            return;
        if (u == '[') {
            m_mode = TMode::Section;
        } else if (u == ';' || u == '#' || u == '=' || !m_keysSection) {
            m_mode = TMode::Skip; // a comment, a key that is empty, or none of the keys' section
        } else {
            m_mode = TMode::Key;
            keep(m_head, m_headTooLong, u);
        }
        return;
    case TMode::Section:
        if (u != ']') {
            keep(m_head, m_headTooLong, u);
            return;
        }
        // The first "]" ends the name, and the rest of the line is skipped.
        sectionNamed(m_headTooLong ? QString() : decode(m_head).trimmed());
        m_mode = TMode::Skip;
        return;
    case TMode::Key: {
        if (u != '=') {
            keep(m_head, m_headTooLong, u);
            return;
        }
        m_mode = TMode::Skip;
        if (m_headTooLong || !m_keysSection)
            return;
        // Trimmed because blanks may stand between the key and "=": "pw =x" names "pw".
        const QString key = decode(m_head).trimmed();
        for (int k = 0; k < m_keys.size(); ++k) {
            // The current section is compared too, as m_keysSection only tells that some key
            // belongs to it; two keys of one name in different sections stay apart.
            if (m_keys.at(k).key != key || m_keys.at(k).section != m_section)
                continue;
            m_mode = TMode::Value;
            m_valueKey = k;
            // -1 means that only spaces and tabs were met so far. It is reset for each value, or
            // the range would begin at an earlier line's offset.
            m_cutFrom = -1;
            m_value.clear();
            m_valueTooLong = false;
            break;
        }
        return;
    }
    case TMode::Value:
        // The blanks after "=" stay, as when the reader empties a value.
        if (m_cutFrom < 0 && u != ' ' && u != '\t')
            m_cutFrom = at;
        keep(m_value, m_valueTooLong, u);
        return;
    case TMode::Skip:
        return;
    }
}

void TSecretLineScan::feedUnits(const char *data, qsizetype size)
{
    qsizetype i = 0;
    if (m_width == 1) {
        while (i < size) {
            // The bytes up to the next one that matters go in one step: most of a file is names
            // and the rest of lines that are no password's.
            const bool key = m_mode == TMode::Key, section = m_mode == TMode::Section;
            // While m_cutFrom is -1 the bytes must pass through unit one by one, as it alone finds
            // where the value begins behind the blanks.
            const bool value = m_mode == TMode::Value && m_cutFrom >= 0;
            if (!m_afterCR && (m_mode == TMode::Skip || key || section || value)) {
                qsizetype j = i;
                // Stops in front of a byte that changes the mode and leaves it to unit. In a key,
                // "wd=x" adds "wd" to m_head and stops at "=".
                while (j < size && data[j] != '\n' && data[j] != '\r' && !(key && data[j] == '=')
                       && !(section && data[j] == ']'))
                    ++j;
                if (key || section)
                    keepRun(m_head, m_headTooLong, data + i, j - i);
                else if (value)
                    keepRun(m_value, m_valueTooLong, data + i, j - i);
                m_offset += j - i;
                i = j;
                // The run reached the end of the piece, so there is no byte left at i to hand
                // over.
                if (i == size)
                    break;
            }
            unit(uchar(data[i]), m_offset, 1);
            ++m_offset;
            ++i;
        }
        return;
    }
    while (i < size) {
        // Keeps the odd last byte for the next piece. m_offset does not move for it, so the
        // finished unit gets the offset of its first byte. A lone byte at the end of the file
        // belongs to no value.
        if (m_carry < 0 && i + 1 >= size) {
            m_carry = uchar(data[i]);
            return;
        }
        const uchar a = m_carry >= 0 ? uchar(m_carry) : uchar(data[i++]);
        const uchar b = uchar(data[i++]);
        m_carry = -1;
        // A surrogate pair arrives as two units, and keep stores both unchanged.
        unit(m_bigEndian ? char32_t(a << 8 | b) : char32_t(b << 8 | a), m_offset, 2);
        m_offset += 2;
    }
}

void TSecretLineScan::decide()
{
    m_decided = true;
    qsizetype bom = 0;
    if (m_start.startsWith("\xEF\xBB\xBF")) {
        bom = 3;
    } else if (!m_bytesOnly && (m_start.startsWith("\xFF\xFE") || m_start.startsWith("\xFE\xFF"))) {
        bom = 2;
        m_width = 2;
        m_bigEndian = m_start.at(0) == '\xFE';
        // Only a guess: 8-bit text can start with these bytes too. The bytes are read both ways.
        m_asBytes.reset(new TSecretLineScan(m_keys));
        // Keeps the inner scan from taking the same two bytes for a mark and making yet another
        // scan.
        m_asBytes->m_bytesOnly = true;
        m_asBytes->Feed(m_start);
    }
    // Offsets count from the start of the file, mark included, so that the ranges can be cut from
    // the file directly. With a two-byte mark the third byte held back goes on into m_carry.
    m_offset = bom;
    feedUnits(m_start.constData() + bom, m_start.size() - bom);
    m_start.clear();
}

void TSecretLineScan::Feed(QByteArrayView bytes)
{
    qsizetype i = 0;
    if (!m_decided) {
        while (i < bytes.size() && m_start.size() < 3)
            m_start.append(bytes.at(i++));
        if (m_start.size() < 3)
            return;
        decide();
    }
    // The bytes before i reached the inner scan through m_start in decide; passing them again
    // would shift its offsets.
    if (m_asBytes)
        m_asBytes->Feed(bytes.sliced(i));
    feedUnits(bytes.data() + i, bytes.size() - i);
}

void TSecretLineScan::Finish()
{
    // A file of fewer than three bytes is decided only now.
    if (!m_decided)
        decide();
    // Ends a last line without a line end. After a proper line end the mode is Lead, and this adds
    // nothing.
    endLine(m_offset);
    if (!m_asBytes)
        return;
    m_asBytes->Finish();
    // A UTF-16 text that holds no section line holds no key either: the bytes were 8-bit text.
    if (!m_metSection)
        m_copies = m_asBytes->m_copies;
    m_asBytes.reset();
}

QHash<int, QString> SecretValues(const QVector<TSecretCopy> &copies)
{
    QHash<int, QString> values;
    for (const TSecretCopy &c : copies)
        if (!c.value.isNull() && !values.contains(c.key))
            values.insert(c.key, c.value);
    return values;
}

QList<int> SecretKeysWithOtherValues(const QVector<TSecretCopy> &copies, const QHash<int, QString> &values)
{
    QList<int> keys;
    // A key without an entry in values compares with an empty text, which no copy holds, so it is
    // listed as well.
    for (const TSecretCopy &c : copies)
        if ((c.value.isNull() || c.value != values.value(c.key)) && !keys.contains(c.key))
            keys.append(c.key);
    return keys;
}

// A line gives one copy at most, so the ranges ascend and never overlap; WithoutSecretLines and
// rewrite rely on both. A copy too long to read is never cut, as its text cannot be compared.
QVector<QPair<qint64, qint64>> SecretCuts(const QVector<TSecretCopy> &copies, const QHash<int, QString> &values)
{
    QVector<QPair<qint64, qint64>> cuts;
    for (const TSecretCopy &c : copies)
        if (const auto it = values.constFind(c.key); it != values.constEnd() && !c.value.isNull() && c.value == *it)
            cuts.append({c.from, c.to});
    return cuts;
}

QByteArray WithoutSecretLines(const QByteArray &bytes, const QVector<TSecretCopy> &copies,
                              const QHash<int, QString> &values)
{
    QByteArray out;
    qint64 from = 0;
    // The copies must come from a scan of these very bytes. For "pw=ab" the range is 3 to 5, and
    // "pw=" remains.
    for (const auto &[cutFrom, cutTo] : SecretCuts(copies, values)) {
        out += bytes.mid(from, cutFrom - from);
        from = cutTo;
    }
    return out + bytes.mid(from);
}

namespace {
bool scanFile(QFile &file, TSecretLineScan &scan, QString &errorText)
{
    QByteArray piece(kReadPiece, Qt::Uninitialized);
    qint64 n = 0;
    while ((n = file.read(piece.data(), piece.size())) > 0)
        scan.Feed(QByteArrayView(piece.constData(), n));
    scan.Finish();
    if (n < 0)
        errorText = file.errorString();
    return n == 0;
}

bool readOpen(QFile &file, const QString &path, const QList<TSecretKey> &keys, TSecretFile &read,
              QString &errorText)
{
    read = TSecretFile();
    // Taken from the open handle, so the identity and the lines belong to the same file even if
    // another one takes over the path during the scan.
    const std::optional<TFileIdentity> identity = FileIdentityOf(int(file.handle()));
    if (!identity)
        return false;
    TSecretLineScan scan(keys);
    if (!scanFile(file, scan, errorText))
        return false;
    read.exists = true;
    read.identity = *identity;
    read.copies = scan.Copies();
    (void)path;
    return true;
}

enum class TPass { Committed, Changed, Failed };

// Writes the file anew without the cuts, aside, and renames it over the file only while that is
// still the one read. The bytes are scanned again on the way: when they hold other lines than
// the first pass found (the file was written in place meanwhile) nothing is committed.
TPass rewrite(QFile &file, const QString &path, const QList<TSecretKey> &keys, const TSecretFile &read,
              const QVector<QPair<qint64, qint64>> &cuts, QString &errorText)
{
    TTextFileWriter writer(path);
    writer.CommitOnlyOver(read.identity);
    if (!file.seek(0) || !writer.Open()) {
        errorText = writer.Failed() ? writer.ErrorText() : file.errorString();
        return TPass::Failed;
    }
    TSecretLineScan again(keys);
    QByteArray piece(kReadPiece, Qt::Uninitialized);
    qint64 at = 0;
    qsizetype cut = 0;
    qint64 n = 0;
    while ((n = file.read(piece.data(), piece.size())) > 0) {
        again.Feed(QByteArrayView(piece.constData(), n));
        const qint64 end = at + n;
        qint64 pos = at;
        while (pos < end) {
            while (cut < cuts.size() && cuts.at(cut).second <= pos)
                ++cut;
            // With a cut from 5 to 8 and a piece of bytes 0 to 6, bytes 0 to 5 are written and pos
            // goes to 6. The next piece starts at 6, inside the cut: keepTo is 6, nothing is
            // written, and pos goes on to 8.
            const qint64 keepTo = cut < cuts.size() ? qMin(end, qMax(pos, cuts.at(cut).first)) : end;
            if (keepTo > pos && !writer.Write(piece.constData() + (pos - at), keepTo - pos))
                break;
            pos = cut < cuts.size() ? qMin(end, qMax(keepTo, cuts.at(cut).second)) : end;
        }
        if (writer.Failed())
            break;
        at = end;
    }
    again.Finish();
    if (n < 0 && !writer.Failed()) {
        errorText = file.errorString();
        return TPass::Failed;
    }
    if (writer.Failed()) {
        errorText = writer.ErrorText();
        return TPass::Failed;
    }
    // Compares keys, ranges and values. A change elsewhere that moved none of these lines passes,
    // and since the bytes written are those of this second pass, it is kept.
    if (again.Copies() != read.copies)
        return TPass::Changed;
    StopHereForTests("secrets-commit");
    if (writer.Commit())
        return TPass::Committed;
    if (writer.Changed())
        return TPass::Changed;
    errorText = writer.ErrorText();
    return TPass::Failed;
}
} // namespace

bool ReadSecretLines(const QString &path, const QList<TSecretKey> &keys, TSecretFile &read, QString &errorText)
{
    errorText.clear();
    read = TSecretFile();
    // Both cases leave read.exists false, and CutSecretLines then answers Nothing.
    if (keys.isEmpty() || StorePathMissing(path))
        return true;
    QFile file;
    return OpenRegularFile(file, path, errorText) && readOpen(file, path, keys, read, errorText);
}

TSecretCut CutSecretLines(const QString &path, const QList<TSecretKey> &keys, const QHash<int, QString> &values,
                          TSecretFile &read, QString &errorText)
{
    errorText.clear();
    // A file changed meanwhile is read again, a few times at most.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Worked out anew on each attempt, as the reading below replaces the copies. When the
        // changed file no longer holds the values, the answer is Nothing.
        const QVector<QPair<qint64, qint64>> cuts = SecretCuts(read.copies, values);
        if (cuts.isEmpty() || !read.exists)
            return TSecretCut::Nothing;
        QFile file;
        if (!OpenRegularFile(file, path, errorText))
            return TSecretCut::Failed;
        const std::optional<TFileIdentity> now = FileIdentityOf(int(file.handle()));
        TPass pass = TPass::Changed;
        // The ranges are offsets into the file that was read and mean nothing in another one.
        if (now && *now == read.identity)
            pass = rewrite(file, path, keys, read, cuts, errorText);
        if (pass == TPass::Committed)
            return TSecretCut::Cut;
        if (pass == TPass::Failed)
            return TSecretCut::Failed;
        // Opened anew by path: file may still be the one that was replaced.
        QFile current;
        if (!OpenRegularFile(current, path, errorText) || !readOpen(current, path, keys, read, errorText))
            return TSecretCut::Failed;
    }
    // Reached when all three attempts met a change; read then describes the last reading.
    errorText = OwnText(QStringLiteral("\"%1\" was changed by another program meanwhile; it was not written."))
                    .arg(path);
    return TSecretCut::Failed;
}
