#include "sources/MatroskaReadWindow.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

TMkReadWindow::TMkReadWindow(std::unique_ptr<QFile> file, qint64 size)
    : m_file(std::move(file)), m_fd(m_file ? m_file->handle() : -1), m_size(size)
{
}

TMkReadWindow::TMkReadWindow(const QByteArray &data) : m_data(data), m_size(data.size()) {}

TMkReadWindow::~TMkReadWindow() = default;

const uchar *TMkReadWindow::Get(qint64 pos, qint64 n)
{
    if (pos < 0 || n < 0 || pos > m_size - n)
        return nullptr;
    if (m_fd < 0)
        return m_file ? nullptr : reinterpret_cast<const uchar *>(m_data.constData()) + pos;
    if (pos < m_start || pos + n > m_start + m_length) {
        if (!Fill(pos, n))
            return nullptr;
    }
    return m_buf.data() + (pos - m_start);
}

void TMkReadWindow::Expect(qint64 pos, qint64 n)
{
    if (m_fd < 0 || pos < 0 || n <= 0 || pos >= m_size)
        return;
    n = std::min({n, MaxRead, m_size - pos});
    if (pos >= m_start && pos + n <= m_start + m_length)
        return;
    Fill(pos, n); // a failure shows at the next Get
}

bool TMkReadWindow::ReadInto(qint64 pos, char *dest, qint64 n)
{
    if (pos < 0 || n < 0 || pos > m_size - n)
        return false;
    if (n == 0)
        return true;
    if (m_fd < 0) {
        if (m_file)
            return false;
        std::memcpy(dest, m_data.constData() + pos, size_t(n));
        return true;
    }
    return ReadFile(pos, reinterpret_cast<uchar *>(dest), n);
}

bool TMkReadWindow::Fill(qint64 pos, qint64 n)
{
    // Reading on from the window (the next sibling, the rest of an element) doubles the block;
    // a jump elsewhere starts small again, so a scan from cluster to cluster reads little.
    const bool onward = m_length > 0 && pos >= m_start && pos <= m_start + m_length;
    const qint64 block = onward ? std::clamp(2 * m_length, MinRead, MaxRead) : MinRead;
    const qint64 length = std::min(std::max(n, block), m_size - pos);
    if (qint64(m_buf.size()) < length)
        m_buf.resize(size_t(length));
    m_length = 0;
    if (!ReadFile(pos, m_buf.data(), length))
        return false;
    m_start = pos;
    m_length = length;
    return true;
}

bool TMkReadWindow::ReadFile(qint64 pos, uchar *dest, qint64 n)
{
    while (n > 0) {
        const ssize_t got = ::pread(m_fd, dest, size_t(n), off_t(pos));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // an error, or the file got shorter since it was opened
        dest += got;
        pos += got;
        n -= got;
    }
    return true;
}
