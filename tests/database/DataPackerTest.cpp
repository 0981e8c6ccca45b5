/*
 * Checks the packers that write named, typed values as binary records one after another into a
 * stream and read them back. A test fills a packer through its add calls, then compares the raw
 * bytes or reads the values again, by name or in order, and gets the text of a thrown error
 * through errorOf. Reads start from the stream position that earlier calls left, so the order of
 * calls inside a test matters.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <zlib.h>

#include "common/TestSupport.h"
#include "database/DataPacker.h"

namespace {

// fromHex skips characters that are not hex digits, so the spaces in the literals only separate
// the fields of a record.
QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

QByteArray zlibOf(const QByteArray &data, int level = Z_DEFAULT_COMPRESSION)
{
    // n goes in as the capacity of out and comes back as the real compressed length, so the resize
    // below cuts off the unused tail.
    uLongf n = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(n), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &n, reinterpret_cast<const Bytef *>(data.constData()),
              uLong(data.size()), level);
    out.resize(qsizetype(n));
    return out;
}

// Runs f and returns the message of the EPackerError it throws, or a marker text when it returns
// normally, so a missing error shows up as a failed comparison. Exceptions of other types pass
// through.
template <typename F>
QString errorOf(F &&f)
{
    try {
        f();
    } catch (const EPackerError &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

// Header bits and length widths at the boundaries of the three length sizes.
TEST(DataPacker, RecordLayout)
{
    struct Case
    {
        const char *name;
        QByteArray params;
        qsizetype valueLength;
        QByteArray expectedHead; // header, name, parameters, value length
        TValueSize size;
    };
    // The low five bits of the header hold the name length, 0x20 marks parameters, 0x40 a 2-byte
    // value length and 0xc0 a 4-byte one; otherwise the length takes one byte. Longer lengths are
    // little-endian, so 256 is 00 01. For Title the header is 0x20 + 5 = 0x25, followed by the
    // lowered name, 02 00 for two parameter bytes, the parameters, and 01 for the value.
    const Case cases[] = {
        {"", {}, 3, hex("00 03"), vsLow},
        {"", {}, 255, hex("00 ff"), vsLow},
        {"", {}, 256, hex("40 0001"), vsMid},
        {"", {}, 65535, hex("40 ffff"), vsMid},
        {"", {}, 65536, hex("c0 00000100"), vsHigh},
        {"Title", "ab", 1, hex("25") + "title" + hex("0200") + "ab" + hex("01"), vsLow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.valueLength);
        TMemoryDataPacker p;
        const QByteArray value(c.valueLength, 'v');
        p.PackerAddBuffer(value.constData(), value.size(), QString::fromLatin1(c.name), c.params);
        EXPECT_EQ(p.Bytes(), c.expectedHead + value);
        EXPECT_EQ(p.ValueSize(), c.size);
        EXPECT_EQ(p.ParamsPresent(), !c.params.isEmpty());
        QByteArray params;
        QByteArray back;
        p.PackerReadStream(back, QString::fromLatin1(c.name), &params);
        EXPECT_EQ(back, value);
        EXPECT_EQ(params, c.params);
    }
}

TEST(DataPacker, NamesAreLoweredAndLimitedTo31Bytes)
{
    TMemoryDataPacker p;
    // 31 is the largest length that fits the five name bits of the header; 32 would run into the
    // bit that marks parameters.
    const QString name31(31, QLatin1Char('n'));
    p.PackerAddInteger(7, name31, {});
    EXPECT_EQ(p.PackerReadInteger(name31), 7);
    EXPECT_EQ(errorOf([&] { p.PackerAddInteger(1, QString(32, QLatin1Char('n')), {}); }),
              "TCustomDataPacker: Name length exceeds 31 chars");

    p.PackerAddString(QStringLiteral("Alien"), QStringLiteral("TITLE"), {});
    // Indexes count from zero. Finding title at 1 shows that the refused add before it left no
    // record behind.
    EXPECT_EQ(p.PackerNameAt(1), "title");
    p.PackerStream()->seek(0);
    EXPECT_EQ(p.PackerReadString(QStringLiteral("Title")), "Alien");
    EXPECT_EQ(errorOf([&] { p.PackerReadString(QStringLiteral("Missing")); }),
              "TCustomDataPacker: Name Missing not found");
    // The record stores the parameter length in two bytes, so 65536 would wrap to 0 if it were not
    // refused.
    EXPECT_EQ(errorOf([&] { p.PackerAddInteger(1, {}, QByteArray(65536, 'p')); }),
              "TCustomDataPacker: Parameters length exceeds 65535 bytes");
}

TEST(DataPacker, TypedValuesAndSizeChecks)
{
    TMemoryDataPacker p;
    p.PackerAddInteger(-123456, QStringLiteral("int"), "i");
    p.PackerAddByte(200, QStringLiteral("byte"));
    p.PackerAddBoolean(true, QStringLiteral("bool"));
    p.PackerAddDouble(23.976, QStringLiteral("double"));
    p.PackerAddString(QStringLiteral("Kapitel \u00fc\u4e2d"), QStringLiteral("text"));
    p.PackerAddBuffer("ab", 2, QStringLiteral("short"));
    // Typed values lie as in memory: little-endian integer and IEEE double.
    EXPECT_TRUE(p.Bytes().startsWith(hex("23") + "int" + hex("0100") + "i" + hex("04 c01dfeff")));

    QByteArray params;
    EXPECT_EQ(p.PackerReadInteger(QStringLiteral("int"), &params), -123456);
    EXPECT_EQ(params, "i");
    EXPECT_EQ(p.PackerReadByte(QStringLiteral("byte")), 200);
    EXPECT_TRUE(p.PackerReadBoolean(QStringLiteral("bool")));
    EXPECT_DOUBLE_EQ(p.PackerReadDouble(QStringLiteral("double")), 23.976);
    EXPECT_EQ(p.PackerReadString(QStringLiteral("text")), QStringLiteral("Kapitel \u00fc\u4e2d"));

    const struct
    {
        TBufferTypes kind;
        const char *message;
    } checks[] = {{btInt, "TCustomDataPacker: Integer expected"}, {btByte, "TCustomDataPacker: Byte expected"},
                  {btBool, "TCustomDataPacker: Boolean expected"}, {btFloat, "TCustomDataPacker: Double expected"}};
    // The record named short holds two bytes, the size of none of the four types, so each kind
    // refuses it with its own message. sink is a double to have room for the widest of them.
    for (const auto &c : checks) {
        double sink = 0;
        EXPECT_EQ(errorOf([&] { p.PackerReadValue(QStringLiteral("short"), nullptr, &sink, c.kind); }), c.message);
    }
    // A caller's buffer is never written past its end.
    char small[1];
    EXPECT_NE(errorOf([&] { p.PackerReadBuffer(small, sizeof small, QStringLiteral("short")); }), "<no error>");
    char fits[2];
    EXPECT_EQ(p.PackerReadBuffer(fits, sizeof fits, QStringLiteral("short")), 2);
}

TEST(DataPacker, NavigationKeepsPositionAndWraps)
{
    TMemoryDataPacker p;
    p.PackerAddString(QStringLiteral("one"), QStringLiteral("a"));
    p.PackerAddString(QStringLiteral("two"), QStringLiteral("b"));
    p.PackerAddString(QStringLiteral("three"), QStringLiteral("a"));
    p.PackerAddStream(QByteArray()); // nothing written
    p.PackerStream()->seek(0);

    EXPECT_EQ(p.PackerReadString(), "one");
    // PackerCount and PackerNameAt leave the position alone, so they can be called between
    // sequential reads. An index past the last record gives an empty name, not an error.
    const qint64 pos = p.PackerStream()->pos();
    EXPECT_EQ(p.PackerCount(), 3);
    EXPECT_EQ(p.PackerNameAt(2), "a");
    EXPECT_EQ(p.PackerNameAt(3), "");
    EXPECT_EQ(p.PackerStream()->pos(), pos);

    // By name the search goes on from the current position, then once more from the start.
    EXPECT_EQ(p.PackerReadString(QStringLiteral("a")), "three");
    // The position is now behind the last record, so the match comes from the second pass. It
    // leaves the position behind the first record, which is why the unnamed reads go on with two.
    EXPECT_EQ(p.PackerReadString(QStringLiteral("a")), "one");
    // Reading on at the end starts again at the first record.
    EXPECT_EQ(p.PackerReadString(), "two");
    EXPECT_EQ(p.PackerReadString(), "three");
    EXPECT_EQ(p.PackerReadString(), "one");
}

TEST(DataPacker, CompressionRoundTrip)
{
    const QString xml = QStringLiteral("<?xml version=\"1.0\"?><Chapters>") + QString(3000, QLatin1Char('x'))
                        + QStringLiteral("\u00e9</Chapters>");
    // Data is compressed only when the threshold is smaller than the packed size. The record has a
    // little over 3000 bytes, so 0 and 80 compress it and 1 << 30 leaves it plain.
    for (qint32 threshold : {0, 80, 1 << 30}) {
        SCOPED_TRACE(threshold);
        TMemoryDataPacker p(threshold);
        p.PackerAddString(xml);
        const QByteArray plain = p.Bytes();
        const bool compressed = p.PackerCompress();
        EXPECT_EQ(compressed, threshold < plain.size());
        if (compressed) {
            EXPECT_TRUE(p.Bytes().startsWith(hex("789c")));
            EXPECT_EQ(p.Bytes(), zlibOf(plain));
        }

        // PackerDecompress returns whether it inflated anything; plain bytes stay unchanged and
        // can be read just the same.
        TMemoryDataPacker back(0);
        back.LoadBytes(p.Bytes());
        EXPECT_EQ(back.PackerDecompress(), compressed);
        EXPECT_EQ(back.Bytes(), plain);
        EXPECT_EQ(back.PackerReadString(), xml);
    }

    // With nothing packed the test is 0 < 0, so even a threshold of 0 does not compress.
    TMemoryDataPacker empty(0);
    EXPECT_FALSE(empty.PackerCompress());
    EXPECT_FALSE(empty.PackerDecompress());
    TMemoryDataPacker small; // default threshold 80
    // One header byte, one length byte and 60 characters make 62 bytes, below the threshold.
    small.PackerAddString(QString(60, QLatin1Char('s')));
    EXPECT_FALSE(small.PackerCompress());
}

// Bytes from a server are not trusted: lengths and inflated sizes are checked.
TEST(DataPacker, DamagedStreamsAreRefused)
{
    // The first three cases are plain records and fail in the read; the zlib cases fail while
    // inflating. 1f announces a 31-byte name where two bytes follow. The last case has a valid
    // zlib header, but 0xff opens a deflate block of the reserved type 3.
    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *message;
    } cases[] = {
        {"value shorter than its length", hex("00 05 616263"), "Stream read error"},
        {"4-byte length far beyond the stream", hex("c0 ffffff7f 00"), "Stream read error"},
        {"name cut off", hex("1f 6162"), "Stream read error"},
        {"zlib stream cut off", zlibOf(QByteArray(5000, 'a')).left(10), "TMemoryDataPacker: Compressed data is incomplete"},
        {"zlib data damaged", hex("789c") + QByteArray(20, '\xff'), "TMemoryDataPacker: Compressed data is corrupt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryDataPacker p(0);
        p.LoadBytes(c.bytes);
        EXPECT_EQ(errorOf([&] {
                      p.PackerDecompress();
                      p.PackerReadString();
                  }),
                  c.message);
    }

    TMemoryDataPacker bomb(0);
    // 8 MiB of zeros compress to a few kilobytes, so the input size gives no warning; the limit
    // counts inflated bytes, here 1 << 20 = 1048576.
    bomb.MaxInflatedSize = 1 << 20;
    bomb.LoadBytes(zlibOf(QByteArray(8 << 20, '\0')));
    EXPECT_EQ(errorOf([&] { bomb.PackerDecompress(); }), "TMemoryDataPacker: Decompressed data exceeds 1048576 bytes");
}

TEST(DataPacker, BaseClassAndFilePacker)
{
    EXPECT_EQ(errorOf([] { TCustomDataPacker p; }), "Do not instatiate this class directly");

    const QString dir = testsupport::makeTempDir(QStringLiteral("packer"));
    const QString path = dir + QStringLiteral("/records.bin");
    const QString source = dir + QStringLiteral("/source.txt");
    ASSERT_TRUE(testsupport::writeFile(source, "file content"));
    {
        // The scope ends the writer before the reader below opens the same path.
        TFileDataPacker out(path, QIODevice::ReadWrite | QIODevice::Truncate);
        out.PackerAddFile(source, QStringLiteral("f"));
        out.PackerAddDouble(1.5, QStringLiteral("d"));
    }
    TFileDataPacker in(path, QIODevice::ReadOnly);
    EXPECT_EQ(in.PackerCount(), 2);
    EXPECT_DOUBLE_EQ(in.PackerReadDouble(QStringLiteral("d")), 1.5);
    QByteArray content;
    // f was written before d, so this search has to wrap round to the start of the file.
    in.PackerReadStream(content, QStringLiteral("f"));
    EXPECT_EQ(content, "file content");
    EXPECT_TRUE(errorOf([&] { TFileDataPacker missing(dir + QStringLiteral("/none"), QIODevice::ReadOnly); })
                    .startsWith("Cannot open file"));
}
