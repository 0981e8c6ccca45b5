#pragma once
// The bytes the Matroska reader looks at: a read-ahead window over an open file, or the bytes
// themselves when the caller already holds them in memory.
//
// The reader asks for many small pieces (element headers and values of a few bytes). Each miss
// costs one positioned read; a jump reads a small block, reads that follow on grow the block,
// and a caller that knows it will read a whole element in order says so first (Expect). So the
// number of reads follows the bytes needed, not the number of elements.
#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QFile;

class TMkReadWindow
{
public:
    // Reads through the open file (taken over).
    explicit TMkReadWindow(std::unique_ptr<QFile> file, qint64 size);
    // Serves the bytes directly.
    explicit TMkReadWindow(const QByteArray &data);
    ~TMkReadWindow();
    TMkReadWindow(const TMkReadWindow &) = delete;
    TMkReadWindow &operator=(const TMkReadWindow &) = delete;

    qint64 Size() const { return m_size; }

    // The n bytes at pos, valid until the next call; nullptr when they lie outside the file or
    // the read fails.
    const uchar *Get(qint64 pos, qint64 n);
    // The caller will read [pos, pos + n) front to back: load as much of it as one read may.
    void Expect(qint64 pos, qint64 n);
    // Copies n bytes at pos to dest without keeping them (attachment data).
    bool ReadInto(qint64 pos, char *dest, qint64 n);

    // Reads after a jump, and the most one read may load ahead.
    static constexpr qint64 MinRead = 4 * 1024;
    static constexpr qint64 MaxRead = 1024 * 1024;

private:
    bool Fill(qint64 pos, qint64 n);
    bool ReadFile(qint64 pos, uchar *dest, qint64 n);

    std::unique_ptr<QFile> m_file;
    int m_fd = -1;
    QByteArray m_data; // in-memory source
    qint64 m_size = 0;
    std::vector<uchar> m_buf;
    qint64 m_start = 0; // file position of m_buf[0]
    qint64 m_length = 0; // valid bytes in m_buf
};
