#include "SecretLines.h"

#include "base/TextFiles.h"

#include <QFile>

namespace {
// The settings reader reads no larger file; a longer name or value is no key's.
constexpr qsizetype kMaxPiece = 16 * 1024 * 1024;
constexpr qint64 kReadPiece = 1024 * 1024;

// What QByteArray::trimmed takes off a line, less the line ends.
bool isLineBlank(char32_t u) { return u == ' ' || u == '\t' || u == '\v' || u == '\f'; }
} // namespace

TSecretLineScan::TSecretLineScan(QList<TSecretKey> keys) : m_keys(std::move(keys))
{
    m_seen.fill(false, m_keys.size());
}

QString TSecretLineScan::decode(const QByteArray &raw) const
{
    if (m_width == 1)
        return QString::fromUtf8(raw);
    QString text(raw.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2) {
        const uchar a = uchar(raw.at(i)), b = uchar(raw.at(i + 1));
        text[i / 2] = QChar(m_bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a));
    }
    return text;
}

void TSecretLineScan::keep(QByteArray &into, bool &tooLong, char32_t u) const
{
    if (tooLong)
        return;
    if (into.size() >= kMaxPiece) {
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
    m_section = name;
    // A name too long for any key's section is none of them (a null name matches none).
    m_firstOfName = !name.isNull() && !m_sections.contains(name);
    if (m_firstOfName)
        m_sections.insert(name);
    m_keysSection = false;
    for (const TSecretKey &k : m_keys)
        m_keysSection = m_keysSection || (!name.isNull() && k.section == name);
}

void TSecretLineScan::endLine(qint64 at)
{
    if (m_mode == TMode::Section) {
        // "[name" without "]": the rest of the line names it, as for the reader.
        sectionNamed(m_headTooLong ? QString() : decode(m_head).trimmed());
    } else if (m_mode == TMode::Value) {
        const QString value = m_valueTooLong ? QString() : decode(m_value).trimmed();
        if ((m_valueTooLong || !value.isEmpty()) && m_cutFrom >= 0 && !m_keys.at(m_valueKey).keep)
            m_cuts.append({m_cutFrom, at});
        if (m_valueRead && !value.isEmpty())
            m_values.insert(m_valueKey, value);
        m_value.clear();
    }
    m_mode = TMode::Lead;
    m_head.clear();
    m_headTooLong = false;
}

void TSecretLineScan::unit(char32_t u, qint64 at, qint64 size)
{
    (void)size;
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
        const QString key = decode(m_head).trimmed();
        for (int k = 0; k < m_keys.size(); ++k) {
            if (m_keys.at(k).key != key || m_keys.at(k).section != m_section)
                continue;
            m_mode = TMode::Value;
            m_valueKey = k;
            // The reader reads the key's first line in the first section of the name.
            m_valueRead = m_firstOfName && !m_seen.at(k);
            if (m_firstOfName)
                m_seen[k] = true;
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
            const bool value = m_mode == TMode::Value && m_cutFrom >= 0;
            if (!m_afterCR && (m_mode == TMode::Skip || key || section || value)) {
                qsizetype j = i;
                while (j < size && data[j] != '\n' && data[j] != '\r' && !(key && data[j] == '=')
                       && !(section && data[j] == ']'))
                    ++j;
                if (key || section)
                    keepRun(m_head, m_headTooLong, data + i, j - i);
                else if (value)
                    keepRun(m_value, m_valueTooLong, data + i, j - i);
                m_offset += j - i;
                i = j;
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
        if (m_carry < 0 && i + 1 >= size) {
            m_carry = uchar(data[i]);
            return;
        }
        const uchar a = m_carry >= 0 ? uchar(m_carry) : uchar(data[i++]);
        const uchar b = uchar(data[i++]);
        m_carry = -1;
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
    } else if (m_start.startsWith("\xFF\xFE") || m_start.startsWith("\xFE\xFF")) {
        bom = 2;
        m_width = 2;
        m_bigEndian = m_start.at(0) == '\xFE';
    }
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
    feedUnits(bytes.data() + i, bytes.size() - i);
}

void TSecretLineScan::Finish()
{
    if (!m_decided)
        decide();
    endLine(m_offset);
}

QByteArray WithoutSecretLines(const QByteArray &bytes, const QList<TSecretKey> &keys, QHash<int, QString> &values)
{
    TSecretLineScan scan(keys);
    scan.Feed(bytes);
    scan.Finish();
    values = scan.Values();
    QByteArray out;
    qint64 from = 0;
    for (const auto &[cutFrom, cutTo] : scan.Cuts()) {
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

// Writes the file anew without the cuts. The bytes are scanned again on the way: when the file
// changed since the first pass (an editor saved it meanwhile) the new cuts differ and nothing is
// committed.
bool rewrite(QFile &file, const QString &path, const TSecretLineScan &first, TSecretLineScan &again,
             QString &errorText)
{
    TTextFileWriter writer(path);
    if (!file.seek(0) || !writer.Open()) {
        errorText = writer.Failed() ? writer.ErrorText() : file.errorString();
        return false;
    }
    const QVector<QPair<qint64, qint64>> &cuts = first.Cuts();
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
        return false;
    }
    if (writer.Failed()) {
        errorText = writer.ErrorText();
        return false;
    }
    if (again.Cuts() != cuts)
        return false;
    if (!writer.Commit()) {
        errorText = writer.ErrorText();
        return false;
    }
    return true;
}
} // namespace

bool TakeSecretLines(const QString &path, const QList<TSecretKey> &keys, QHash<int, QString> &values,
                     QString &errorText, bool *rewritten)
{
    errorText.clear();
    values.clear();
    if (rewritten)
        *rewritten = false;
    if (keys.isEmpty() || !QFile::exists(path))
        return true;
    QFile file;
    if (!OpenRegularFile(file, path, errorText))
        return false;
    TSecretLineScan scan(keys);
    if (!scanFile(file, scan, errorText))
        return false;
    values = scan.Values();
    // A file changed between the passes is read again, a few times at most.
    for (int attempt = 0; attempt < 3 && !scan.Cuts().isEmpty(); ++attempt) {
        TSecretLineScan again(keys);
        if (rewrite(file, path, scan, again, errorText)) {
            if (rewritten)
                *rewritten = true;
            return true;
        }
        if (!errorText.isEmpty())
            return false;
        for (auto it = again.Values().constBegin(); it != again.Values().constEnd(); ++it)
            values.insert(it.key(), it.value());
        scan = std::move(again);
    }
    return scan.Cuts().isEmpty();
}
