/*
 * Builds and reads back streams of named binary records on a seekable QIODevice, in memory or in a
 * file. Typed writers turn their value into bytes for PackerAddValue, which appends at the end.
 * Typed readers come down to ReadValueAtPosition, once PackerLocate or PackerReadNext has left the
 * stream just behind a name. The stream position is shared state: a read leaves it at the next
 * record, and the next search starts there and wraps round. FParams and FValueSize carry the
 * header flags to the value read. A compressed memory stream has to be decompressed before its
 * records can be read.
 */
#include "database/DataPacker.h"
#include "base/Texts.h"

#include <QBuffer>
#include <QFile>

#include <cstring>
#include <zlib.h>

namespace {

// A 5-byte name with parameters and a 300-byte value gives 0x05 | 0x20 | 0x40 = 0x65.
constexpr quint8 HeaderParams = 0x20;
constexpr quint8 HeaderMid = 0x40;
constexpr quint8 HeaderHigh = 0x80;
constexpr quint8 HeaderNameMask = 0x1F;

// Only A to Z are lowered: names are bytes, not text of a locale.
QByteArray LowerName(const QString &name)
{
    // Writing and searching both fold names here, so "Chaps" is found as "CHAPS". Bytes of
    // multi-byte UTF-8 characters lie outside A to Z and pass unchanged.
    QByteArray bytes = name.toUtf8();
    for (char &c : bytes)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return bytes;
}

// Lowest byte first, on any machine: 300 (0x012C) in 2 bytes becomes 2C 01.
void PutLE(QByteArray &out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

quint64 GetLE(const QByteArray &in)
{
    quint64 value = 0;
    // Starts at the last, highest byte: 2C 01 gives 1, then 0x012C = 300. The quint8 cast keeps
    // bytes from 0x80 up from being sign-extended into the higher bits.
    for (int i = in.size() - 1; i >= 0; --i)
        value = (value << 8) | quint8(in[i]);
    return value;
}

// The data end before what they announce.
[[noreturn]] void ReadError() { throw EPackerError(OwnText(QStringLiteral("Stream read error")), TPackerFault::Incomplete); }

// Restores a stream position when a scan ends, also by an exception.
struct PositionKeeper
{
    QIODevice *dev;
    qint64 pos;
    ~PositionKeeper() { dev->seek(pos); }
};

} // namespace

// The text is kept as UTF-8 in the base class, which is what Message() decodes.
EPackerError::EPackerError(const QString &message, TPackerFault fault)
    : std::runtime_error(message.toStdString()), m_fault(fault)
{
}

TCustomDataPacker::TCustomDataPacker()
{
    throw EPackerError(OwnText(QStringLiteral("Do not instatiate this class directly")));
}

TCustomDataPacker::TCustomDataPacker(std::unique_ptr<QIODevice> stream) : FStream(std::move(stream)) {}

TCustomDataPacker::~TCustomDataPacker() = default;

// Every limit is checked before the first byte is written, so a refused value leaves the stream as
// it was.
void TCustomDataPacker::PackerAddValue(const QString &name, const QByteArray &params, const void *value,
                                       qint64 length)
{
    // The limit counts UTF-8 bytes, not characters: 16 two-byte letters make 32 bytes and are
    // refused. 31 is also the most that bits 0-4 of the header can hold.
    const QByteArray nameBytes = LowerName(name);
    if (nameBytes.size() > MaxNameLength)
        throw EPackerError(OwnText(QStringLiteral("TCustomDataPacker: Name length exceeds %1 chars")).arg(MaxNameLength));
    if (length < 0 || quint64(length) > 0xFFFFFFFFULL)
        throw EPackerError(OwnText(QStringLiteral("TCustomDataPacker: Value length exceeds %1 bytes")).arg(0xFFFFFFFFULL));
    if (params.size() > MaxParamsLength)
        throw EPackerError(OwnText(QStringLiteral("TCustomDataPacker: Parameters length exceeds %1 bytes")).arg(MaxParamsLength));

    quint8 header = quint8(nameBytes.size());
    FParams = !params.isEmpty();
    if (FParams)
        header |= HeaderParams;
    // The narrowest length field that fits is chosen: 255 takes 1 byte, 256 and 65,535 take 2,
    // 65,536 takes 4. The 4-byte form sets both size bits, so a reader has to test the high one
    // first.
    if (length > 65535) {
        header |= HeaderMid | HeaderHigh;
        FValueSize = vsHigh;
    } else if (length > 255) {
        header |= HeaderMid;
        FValueSize = vsMid;
    } else {
        FValueSize = vsLow;
    }

    QByteArray record;
    record.reserve(1 + nameBytes.size() + 2 + params.size() + 4);
    record.append(char(header));
    record.append(nameBytes);
    if (FParams) {
        PutLE(record, quint64(params.size()), 2);
        record.append(params);
    }
    PutLE(record, quint64(length), FValueSize == vsHigh ? 4 : FValueSize == vsMid ? 2 : 1);

    // Appending ignores where a reader stood, and leaves the position at the end; the next read by
    // name or in sequence then begins again at the first record.
    FStream->seek(FStream->size());
    // With length 0 the value pointer is not touched, so it may be null.
    if (FStream->write(record) != record.size()
        || (length > 0 && FStream->write(static_cast<const char *>(value), length) != length))
        throw EPackerError(OwnText(QStringLiteral("Stream write error")));
}

void TCustomDataPacker::PackerAddString(const QString &value, const QString &name, const QByteArray &params)
{
    const QByteArray bytes = value.toUtf8();
    PackerAddValue(name, params, bytes.constData(), bytes.size());
}

void TCustomDataPacker::PackerAddInteger(qint32 value, const QString &name, const QByteArray &params)
{
    QByteArray bytes;
    // Negative numbers are stored as two's complement: -2 becomes FE FF FF FF, and the reader
    // casts back the same way.
    PutLE(bytes, quint32(value), 4);
    PackerAddValue(name, params, bytes.constData(), 4);
}

void TCustomDataPacker::PackerAddByte(quint8 value, const QString &name, const QByteArray &params)
{
    PackerAddValue(name, params, &value, 1);
}

void TCustomDataPacker::PackerAddBoolean(bool value, const QString &name, const QByteArray &params)
{
    const quint8 b = value ? 1 : 0;
    PackerAddValue(name, params, &b, 1);
}

void TCustomDataPacker::PackerAddDouble(double value, const QString &name, const QByteArray &params)
{
    // The bit pattern goes through an integer so that PutLE fixes the byte order: 1.0 is stored as
    // 00 00 00 00 00 00 F0 3F.
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    QByteArray bytes;
    PutLE(bytes, bits, 8);
    PackerAddValue(name, params, bytes.constData(), 8);
}

void TCustomDataPacker::PackerAddBuffer(const void *buffer, qint64 size, const QString &name,
                                        const QByteArray &params)
{
    PackerAddValue(name, params, buffer, size);
}

void TCustomDataPacker::PackerAddStream(const QByteArray &stream, const QString &name, const QByteArray &params)
{
    // No record differs from an empty one: reading a name that was skipped here throws, while an
    // empty string is stored with length 0 and reads back as empty.
    if (!stream.isEmpty())
        PackerAddValue(name, params, stream.constData(), stream.size());
}

void TCustomDataPacker::PackerAddFile(const QString &fileName, const QString &name, const QByteArray &params)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EPackerError(OwnText(QStringLiteral("Cannot open file \"%1\". %2")).arg(fileName, SystemErrorText(file.errorString())));
    const QByteArray bytes = file.readAll();
    PackerAddValue(name, params, bytes.constData(), bytes.size());
}

QByteArray TCustomDataPacker::ReadBytes(qint64 count)
{
    // Checked before reading, so a damaged length cannot ask for a huge allocation. A count of 0
    // is valid and serves nameless records and empty values.
    if (count < 0 || count > FStream->size() - FStream->pos())
        ReadError();
    QByteArray bytes = FStream->read(count);
    if (bytes.size() != count)
        ReadError();
    return bytes;
}

TCustomDataPacker::Header TCustomDataPacker::ReadHeader()
{
    const quint8 b = quint8(ReadBytes(1)[0]);
    Header h;
    h.NameLength = b & HeaderNameMask;
    h.Params = (b & HeaderParams) != 0;
    h.Size = (b & HeaderHigh) ? vsHigh : (b & HeaderMid) ? vsMid : vsLow;
    // Kept in the object because PackerFindName hands back only a position, while
    // ReadValueAtPosition still needs both flags of the record found.
    FParams = h.Params;
    FValueSize = h.Size;
    return h;
}

QByteArray TCustomDataPacker::ReadParams()
{
    const qint64 length = qint64(GetLE(ReadBytes(2)));
    return ReadBytes(length);
}

qint64 TCustomDataPacker::ReadValueLength(TValueSize size)
{
    const qint64 length = qint64(GetLE(ReadBytes(size == vsHigh ? 4 : size == vsMid ? 2 : 1)));
    // SkipRecordBody only seeks and reads no value, so a length reaching past the end has to be
    // caught here.
    if (length > FStream->size() - FStream->pos())
        ReadError();
    return length;
}

void TCustomDataPacker::SkipRecordBody(const Header &h)
{
    if (h.Params)
        ReadParams();
    const qint64 length = ReadValueLength(h.Size);
    FStream->seek(FStream->pos() + length);
}

// Searches from the current position, which must be the start of a record, to the end without
// wrapping. A hit leaves the stream behind the name with the flags of that record set. A complete
// record has at least one length byte after its name, so a hit in it cannot equal the stream size.
qint64 TCustomDataPacker::PackerFindName(const QString &name)
{
    const QByteArray wanted = LowerName(name);
    const qint64 size = FStream->size();
    while (FStream->pos() < size) {
        const Header h = ReadHeader();
        if (ReadBytes(h.NameLength) == wanted)
            return FStream->pos();
        SkipRecordBody(h);
    }
    return size;
}

// Searches onward first, then once more from the start. Records of the same name are thus read in
// turn: with a, b, a in the stream, three reads of "a" give the first, the third and the first
// again.
qint64 TCustomDataPacker::PackerLocate(const QString &name)
{
    const qint64 size = FStream->size();
    if (FStream->pos() >= size)
        FStream->seek(0);
    qint64 found = PackerFindName(name);
    if (found == size) {
        FStream->seek(0);
        found = PackerFindName(name);
    }
    return found;
}

int TCustomDataPacker::PackerCount()
{
    // Only the position is restored; FParams and FValueSize keep the values of the last record
    // walked.
    PositionKeeper keep{FStream.get(), FStream->pos()};
    FStream->seek(0);
    int count = 0;
    // The smallest record has two bytes, a header and a length of 0, so a single byte left over
    // ends the count instead of raising an error.
    while (FStream->size() - FStream->pos() > 1) {
        const Header h = ReadHeader();
        ReadBytes(h.NameLength);
        SkipRecordBody(h);
        ++count;
    }
    return count;
}

QString TCustomDataPacker::PackerNameAt(int index)
{
    PositionKeeper keep{FStream.get(), FStream->pos()};
    FStream->seek(0);
    // The index counts from 0. A negative or too large one walks the whole stream and gives an
    // empty string, as does a record without a name.
    for (int i = 0; FStream->pos() < FStream->size(); ++i) {
        const Header h = ReadHeader();
        const QByteArray name = ReadBytes(h.NameLength);
        if (i == index)
            return QString::fromUtf8(name);
        SkipRecordBody(h);
    }
    return {};
}

qint64 TCustomDataPacker::ReadValueAtPosition(QByteArray *params, void *dest, TBufferTypes kind,
                                              qint64 capacity, const QString &name)
{
    // Parameters are read even when the caller does not want them, because the value length lies
    // behind them. A record without parameters empties the caller's array.
    const QByteArray p = FParams ? ReadParams() : QByteArray();
    if (params)
        *params = p;
    const qint64 length = ReadValueLength(FValueSize);

    // Records do not store their type; only the length can be compared. A byte can therefore be
    // read as a Boolean, and any 4-byte value as an integer. Strings, streams and buffers accept
    // every length.
    const char *expected = nullptr;
    qint64 wantedLength = -1;
    switch (kind) {
    case btBool: expected = "Boolean"; wantedLength = 1; break;
    case btInt: expected = "Integer"; wantedLength = 4; break;
    case btByte: expected = "Byte"; wantedLength = 1; break;
    case btFloat: expected = "Double"; wantedLength = 8; break;
    default: break;
    }
    if (expected && length != wantedLength) {
        // The record is passed over, so the next read starts at a record again.
        FStream->seek(FStream->pos() + length);
        throw EPackerError(OwnText(QStringLiteral("TCustomDataPacker: %1 expected")).arg(QLatin1String(expected)));
    }

    // The whole value is taken before it is converted, so a buffer that proves too small also
    // leaves the stream at the next record.
    const QByteArray value = ReadBytes(length);
    switch (kind) {
    case btStream: *static_cast<QByteArray *>(dest) = value; break;
    case btString: *static_cast<QString *>(dest) = QString::fromUtf8(value); break;
    case btBool: *static_cast<bool *>(dest) = value[0] != 0; break;
    case btByte: *static_cast<quint8 *>(dest) = quint8(value[0]); break;
    case btInt: *static_cast<qint32 *>(dest) = qint32(quint32(GetLE(value))); break;
    case btFloat: {
        const quint64 bits = GetLE(value);
        std::memcpy(dest, &bits, 8);
        break;
    }
    case btSimple:
        if (length > capacity)
            throw EPackerError(OwnText(QStringLiteral("TCustomDataPacker: Value of %1 does not fit into %2 bytes"))
                                   .arg(name.isEmpty() ? OwnText(QStringLiteral("the record")) : name)
                                   .arg(capacity));
        // memcpy must not get a null pointer even for 0 bytes, and an empty value may be read with
        // no buffer.
        if (length > 0)
            std::memcpy(dest, value.constData(), size_t(length));
        break;
    }
    return length;
}

qint64 TCustomDataPacker::PackerReadValue(const QString &name, QByteArray *params, void *dest, TBufferTypes kind,
                                          qint64 capacity)
{
    if (name.isEmpty())
        return PackerReadNext(params, dest, kind, capacity);
    // Besides testing for the name, this call places the stream where ReadValueAtPosition has to
    // begin.
    if (PackerLocate(name) == FStream->size())
        throw EPackerError(OwnText(QStringLiteral("TCustomDataPacker: Name %1 not found")).arg(name));
    return ReadValueAtPosition(params, dest, kind, capacity, name);
}

qint64 TCustomDataPacker::PackerReadNext(QByteArray *params, void *dest, TBufferTypes kind, qint64 capacity)
{
    // Reading past the last record starts over at the first, so a loop needs its own end, such as
    // PackerCount. An empty stream fails in ReadHeader as incomplete.
    if (FStream->pos() >= FStream->size())
        FStream->seek(0);
    const Header h = ReadHeader();
    ReadBytes(h.NameLength);
    return ReadValueAtPosition(params, dest, kind, capacity, QString());
}

namespace {
// A value of one of the fixed kinds; the type's empty value when no record holds one.
template <class T>
T PackedValue(TCustomDataPacker &packer, const QString &name, QByteArray *params, TBufferTypes kind)
{
    // T must be the type that kind writes through the untyped pointer, such as qint32 for btInt;
    // the compiler cannot check this.
    T value{};
    packer.PackerReadValue(name, params, &value, kind);
    return value;
}
} // namespace

QString TCustomDataPacker::PackerReadString(const QString &name, QByteArray *params)
{
    return PackedValue<QString>(*this, name, params, btString);
}

qint32 TCustomDataPacker::PackerReadInteger(const QString &name, QByteArray *params)
{
    return PackedValue<qint32>(*this, name, params, btInt);
}

quint8 TCustomDataPacker::PackerReadByte(const QString &name, QByteArray *params)
{
    return PackedValue<quint8>(*this, name, params, btByte);
}

bool TCustomDataPacker::PackerReadBoolean(const QString &name, QByteArray *params)
{
    return PackedValue<bool>(*this, name, params, btBool);
}

double TCustomDataPacker::PackerReadDouble(const QString &name, QByteArray *params)
{
    return PackedValue<double>(*this, name, params, btFloat);
}

void TCustomDataPacker::PackerReadStream(QByteArray &stream, const QString &name, QByteArray *params)
{
    PackerReadValue(name, params, &stream, btStream);
}

qint64 TCustomDataPacker::PackerReadBuffer(void *buffer, qint64 capacity, const QString &name, QByteArray *params)
{
    // The result may be smaller than capacity; the rest of the buffer is then left as it was.
    return PackerReadValue(name, params, buffer, btSimple, capacity);
}

// ---------------------------------------------------------------------------------------------

namespace {
std::unique_ptr<QIODevice> NewMemoryStream()
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::ReadWrite);
    return buffer;
}
} // namespace

TMemoryDataPacker::TMemoryDataPacker() : TCustomDataPacker(NewMemoryStream()) {}

TMemoryDataPacker::TMemoryDataPacker(qint32 threshold) : TCustomDataPacker(NewMemoryStream()), Threshold(threshold)
{
}

// The cast holds because both constructors make the stream with NewMemoryStream.
QByteArray TMemoryDataPacker::Bytes() const { return static_cast<QBuffer *>(FStream.get())->data(); }

void TMemoryDataPacker::LoadBytes(const QByteArray &bytes)
{
    auto *buffer = static_cast<QBuffer *>(FStream.get());
    // QBuffer ignores setData while it is open, so it is closed first; reopening puts the position
    // at 0.
    buffer->close();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadWrite);
}

bool TMemoryDataPacker::PackerIsCompressed()
{
    const QByteArray &data = static_cast<QBuffer *>(FStream.get())->data();
    FStream->seek(0);
    // A record written here cannot look like this: 0x78 would announce a 24-byte name, and 0x9C
    // cannot be the first byte of UTF-8 text. The stream is left at position 0 whatever the
    // answer.
    return data.size() >= 2 && quint8(data[0]) == 0x78 && quint8(data[1]) == 0x9C;
}

void TMemoryDataPacker::PackerCompressTo(QByteArray &dest)
{
    const QByteArray source = Bytes();
    // compressBound gives the largest possible result; compress2 then sets length to the real
    // size, to which dest is cut.
    uLongf length = compressBound(uLong(source.size()));
    dest.resize(qsizetype(length));
    // The default level is what yields the header 78 9C. Several other levels write a different
    // second byte, which PackerIsCompressed would not recognize.
    const int rc = compress2(reinterpret_cast<Bytef *>(dest.data()), &length,
                             reinterpret_cast<const Bytef *>(source.constData()), uLong(source.size()),
                             Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        throw EPackerError(OwnText(QStringLiteral("TMemoryDataPacker: Compression failed (zlib error %1)")).arg(rc));
    dest.resize(qsizetype(length));
}

bool TMemoryDataPacker::PackerCompress()
{
    FStream->seek(0);
    // With the default of 80, a stream of 80 bytes stays plain and one of 81 is compressed.
    if (FStream->size() <= Threshold)
        return false;
    QByteArray compressed;
    PackerCompressTo(compressed);
    LoadBytes(compressed);
    return true;
}

void TMemoryDataPacker::PackerDecompressFrom(const QByteArray &source)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw EPackerError(OwnText(QStringLiteral("TMemoryDataPacker: Decompression failed")));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(source.constData()));
    zs.avail_in = uInt(source.size());

    QByteArray out;
    char block[4096];
    int rc = Z_OK;
    // The inflated size is not known beforehand, so output is collected in blocks: 10,000 bytes
    // come in three rounds of 4096, 4096 and 1808. Each error exit has to call inflateEnd, since
    // z_stream does not free its memory itself.
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef *>(block);
        zs.avail_out = sizeof block;
        rc = inflate(&zs, Z_NO_FLUSH);
        const qint64 produced = qint64(sizeof block) - zs.avail_out;
        // Input that was cut off first returns Z_OK with what could be inflated; the next round
        // makes no progress and ends here.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            // Z_BUF_ERROR: the input ended before the zlib stream did.
            if (rc == Z_BUF_ERROR)
                throw EPackerError(OwnText(QStringLiteral("TMemoryDataPacker: Compressed data is incomplete")),
                                   TPackerFault::Incomplete);
            throw EPackerError(OwnText(QStringLiteral("TMemoryDataPacker: Compressed data is corrupt")),
                               TPackerFault::Corrupt);
        }
        // Tested before the block is appended, so out stays within the limit; exactly
        // MaxInflatedSize bytes are still accepted.
        if (out.size() + produced > MaxInflatedSize) {
            inflateEnd(&zs);
            throw EPackerError(
                OwnText(QStringLiteral("TMemoryDataPacker: Decompressed data exceeds %1 bytes")).arg(MaxInflatedSize),
                TPackerFault::TooLarge);
        }
        out.append(block, qsizetype(produced));
    }
    inflateEnd(&zs);
    // The stream is replaced only after everything has been inflated; on an error it keeps its
    // former content.
    LoadBytes(out);
}

bool TMemoryDataPacker::PackerDecompress()
{
    // A plain stream is left unchanged at position 0, so this can be called before reading without
    // knowing whether the data were compressed.
    if (!PackerIsCompressed())
        return false;
    PackerDecompressFrom(Bytes());
    return true;
}

// ---------------------------------------------------------------------------------------------

namespace {
std::unique_ptr<QIODevice> OpenFileStream(const QString &fileName, QIODevice::OpenMode mode,
                                          const QFileDevice::Permissions *rights)
{
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(mode))
        throw EPackerError(OwnText(QStringLiteral("Cannot open file \"%1\". %2")).arg(fileName, SystemErrorText(file->errorString())));
    // Set after opening, because the open itself may have created the file. Null leaves the
    // permissions as they are.
    if (rights)
        file->setPermissions(*rights);
    return file;
}
} // namespace

// The mode decides what works: WriteOnly alone empties an existing file, while ReadWrite keeps its
// records and serves both readers and writers.
TFileDataPacker::TFileDataPacker(const QString &fileName, QIODevice::OpenMode mode)
    : TCustomDataPacker(OpenFileStream(fileName, mode, nullptr))
{
}

TFileDataPacker::TFileDataPacker(const QString &fileName, QIODevice::OpenMode mode, QFileDevice::Permissions rights)
    : TCustomDataPacker(OpenFileStream(fileName, mode, &rights))
{
}
