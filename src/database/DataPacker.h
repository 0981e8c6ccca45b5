#pragma once
// Streams of named records, as stored in the chapter database's BLOB columns:
//   header byte (bits 0-4 name length, bit 5 parameters follow, bit 6 length > 255,
//   bit 7 length > 65,535), lower-case name, [2-byte parameters length, parameters],
//   value length in 1, 2 or 4 bytes (little-endian), value.
// The memory packer can replace its whole stream by one zlib stream (header 0x78 0x9C) and back.
// Every refusal throws EPackerError; lengths read from a stream are checked against what is left.
#include <QByteArray>
#include <QFileDevice>
#include <QIODevice>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <stdexcept>

// What is wrong with packed data, for a word in the reader's terms (the message names the class).
enum class TPackerFault { Other, Incomplete, Corrupt, TooLarge };

class EPackerError : public std::runtime_error
{
public:
    explicit EPackerError(const QString &message, TPackerFault fault = TPackerFault::Other);
    QString Message() const { return QString::fromUtf8(what()); }
    TPackerFault Fault() const { return m_fault; }

private:
    TPackerFault m_fault;
};

enum TValueSize { vsLow, vsMid, vsHigh };

enum TBufferTypes { btSimple, btStream, btString, btBool, btInt, btByte, btFloat };

class TCustomDataPacker
{
public:
    static constexpr int MaxNameLength = 31;
    static constexpr int MaxParamsLength = 65535;

    // Only the memory and file packers can be made; this one throws.
    TCustomDataPacker();
    virtual ~TCustomDataPacker();
    TCustomDataPacker(const TCustomDataPacker &) = delete;
    TCustomDataPacker &operator=(const TCustomDataPacker &) = delete;

    QIODevice *PackerStream() const { return FStream.get(); }
    bool ParamsPresent() const { return FParams; }
    TValueSize ValueSize() const { return FValueSize; }

    // Writers append one record at the end of the stream.
    void PackerAddValue(const QString &name, const QByteArray &params, const void *value, qint64 length);
    void PackerAddString(const QString &value, const QString &name = {}, const QByteArray &params = {});
    void PackerAddInteger(qint32 value, const QString &name = {}, const QByteArray &params = {});
    void PackerAddByte(quint8 value, const QString &name = {}, const QByteArray &params = {});
    void PackerAddBoolean(bool value, const QString &name = {}, const QByteArray &params = {});
    void PackerAddDouble(double value, const QString &name = {}, const QByteArray &params = {});
    void PackerAddBuffer(const void *buffer, qint64 size, const QString &name = {}, const QByteArray &params = {});
    // Nothing is written for an empty stream.
    void PackerAddStream(const QByteArray &stream, const QString &name = {}, const QByteArray &params = {});
    void PackerAddFile(const QString &fileName, const QString &name = {}, const QByteArray &params = {});

    // Readers: an empty name reads the record at the current position, another name the record
    // of that name. params (when given) receives the record's parameters.
    QString PackerReadString(const QString &name = {}, QByteArray *params = nullptr);
    QString PackerReadStringParams(const QString &name, QByteArray &params) { return PackerReadString(name, &params); }
    qint32 PackerReadInteger(const QString &name = {}, QByteArray *params = nullptr);
    quint8 PackerReadByte(const QString &name = {}, QByteArray *params = nullptr);
    bool PackerReadBoolean(const QString &name = {}, QByteArray *params = nullptr);
    double PackerReadDouble(const QString &name = {}, QByteArray *params = nullptr);
    void PackerReadStream(QByteArray &stream, const QString &name = {}, QByteArray *params = nullptr);
    // Refuses a value larger than capacity instead of writing past the buffer.
    qint64 PackerReadBuffer(void *buffer, qint64 capacity, const QString &name = {}, QByteArray *params = nullptr);
    // dest by kind: btSimple a buffer of capacity bytes, btStream QByteArray*, btString QString*,
    // btBool bool*, btInt qint32*, btByte quint8*, btFloat double*. Result: the value length.
    qint64 PackerReadValue(const QString &name, QByteArray *params, void *dest, TBufferTypes kind,
                           qint64 capacity = 0);
    qint64 PackerReadNext(QByteArray *params, void *dest, TBufferTypes kind, qint64 capacity = 0);

    // Position just behind the name of the next record of that name, or the stream size.
    qint64 PackerFindName(const QString &name);
    qint64 PackerLocate(const QString &name);
    int PackerCount();
    QString PackerNameAt(int index);

protected:
    explicit TCustomDataPacker(std::unique_ptr<QIODevice> stream);

    struct Header
    {
        int NameLength = 0;
        bool Params = false;
        TValueSize Size = vsLow;
    };
    Header ReadHeader();
    QByteArray ReadBytes(qint64 count);
    QByteArray ReadParams();
    qint64 ReadValueLength(TValueSize size);
    void SkipRecordBody(const Header &h);
    qint64 ReadValueAtPosition(QByteArray *params, void *dest, TBufferTypes kind, qint64 capacity,
                               const QString &name);

    std::unique_ptr<QIODevice> FStream;
    bool FParams = false;
    TValueSize FValueSize = vsLow;
};

class TMemoryDataPacker : public TCustomDataPacker
{
public:
    // Inflating stops with an error beyond this many bytes (data from a server is not trusted).
    static constexpr qint64 DefaultMaxInflatedSize = 256LL * 1024 * 1024;

    TMemoryDataPacker();
    explicit TMemoryDataPacker(qint32 threshold);

    // The stream is compressed only when its size is greater than this.
    qint32 Threshold = 80;
    qint64 MaxInflatedSize = DefaultMaxInflatedSize;

    // The whole stream; LoadBytes replaces it and goes to position 0.
    QByteArray Bytes() const;
    void LoadBytes(const QByteArray &bytes);

    bool PackerCompress();
    // True when the stream was inflated.
    bool PackerDecompress();
    bool PackerIsCompressed();
    void PackerCompressTo(QByteArray &dest);
    void PackerDecompressFrom(const QByteArray &source);
};

class TFileDataPacker : public TCustomDataPacker
{
public:
    TFileDataPacker(const QString &fileName, QIODevice::OpenMode mode);
    TFileDataPacker(const QString &fileName, QIODevice::OpenMode mode, QFileDevice::Permissions rights);
};
