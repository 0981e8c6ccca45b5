/*
 * Feeds literal inputs to the stream, bit, hex, file, opener and code-page helpers and compares
 * the results with fixed values. The stream tests wrap bytes in a memory buffer and give the
 * readers an offset, a byte count and a success flag, since a value of 0 alone can't tell a real
 * zero from a failed read. Conversions are checked from both sides: accepted forms, and the
 * lengths or characters at which they stop. The opener test replaces a callback that outlives each
 * call, so its order of steps matters.
 */
#include "common/TestSupport.h"
#include "model/TimesEx.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A read-only memory stream over the given bytes.
struct MemStream {
    // QBuffer keeps a pointer to the byte array it is given, not a copy, so the bytes must live as
    // long as the buffer.
    explicit MemStream(const QByteArray &bytes) : data(bytes), buf(&data) { buf.open(QIODevice::ReadOnly); }
    // Declared before the buffer because members are initialized in declaration order and the
    // buffer takes this one's address.
    QByteArray data;
    QBuffer buf;
};

TEST(TimesExStream, BigEndianReaders)
{
    MemStream s(QByteArray::fromHex("01020304050607080900"));
    bool ok = true;
    // The first byte is the most significant: 01 02 gives 1 * 256 + 2 = 258.
    EXPECT_EQ(ReadBigEndian(s.buf, 0, 2, &ok), 258u);
    EXPECT_EQ(ReadBigEndian(s.buf, 0, 4, &ok), 0x01020304u);
    EXPECT_EQ(ReadBigEndianInt(s.buf, 1, 3, &ok), 0x020304u);
    EXPECT_EQ(ReadBigEndianInt64(s.buf, 1, 8, &ok), 0x0203040506070809ull);
    // Offset 9 holds the final byte, 00, so this zero is a real value and the flag has to stay
    // true.
    EXPECT_EQ(ReadBigEndianInt64(s.buf, 9, 1, &ok), 0u);
    EXPECT_EQ(s.buf.pos(), 10); // positioned after what was read
    EXPECT_TRUE(ok);

    // The set bit lies just above the low 32, so a 32-bit accumulator would lose it and give 0
    // instead of 2^32.
    MemStream s2(QByteArray::fromHex("0000000100000000"));
    EXPECT_EQ(ReadBigEndianInt64(s2.buf, 0, 8), 4294967296ull);
}

TEST(TimesExStream, ReadingPastTheEndIsReported)
{
    MemStream s(QByteArray::fromHex("010203"));
    struct Case {
        const char *what;
        // Each lambda checks the returned value itself; the flag is left to the loop below.
        std::function<void(bool *)> read;
    } const cases[] = {
        {"ReadBigEndian", [&](bool *ok) { EXPECT_EQ(ReadBigEndian(s.buf, 2, 2, ok), 0u); }},
        {"ReadBigEndianInt", [&](bool *ok) { EXPECT_EQ(ReadBigEndianInt(s.buf, 3, 1, ok), 0u); }},
        {"ReadBigEndianInt64", [&](bool *ok) { EXPECT_EQ(ReadBigEndianInt64(s.buf, 0, 8, ok), 0u); }},
        {"ReadBigEndianFloat", [&](bool *ok) { EXPECT_EQ(ReadBigEndianFloat(s.buf, 0, 4, ok), 0.0); }},
        {"ReadStreamText", [&](bool *ok) { EXPECT_TRUE(ReadStreamText(s.buf, 1, 5, ok).isEmpty()); }},
        {"ReadBytesAsHex long", [&](bool *ok) { EXPECT_TRUE(ReadBytesAsHex(s.buf, 0, 16, ok).isEmpty()); }},
        {"ReadBytesAsHex short", [&](bool *ok) { EXPECT_TRUE(ReadBytesAsHex(s.buf, 2, 4, ok).isEmpty()); }},
        {"negative position", [&](bool *ok) { EXPECT_EQ(ReadBigEndian(s.buf, -1, 1, ok), 0u); }},
        {"far position", [&](bool *ok) { EXPECT_EQ(ReadBigEndianInt64(s.buf, 1LL << 40, 2, ok), 0u); }},
        {"count 0", [&](bool *ok) { EXPECT_EQ(ReadBigEndian(s.buf, 0, 0, ok), 0u); }},
        {"count 5", [&](bool *ok) { EXPECT_EQ(ReadBigEndian(s.buf, 0, 5, ok), 0u); }},
        {"count 9", [&](bool *ok) { EXPECT_EQ(ReadBigEndianInt64(s.buf, 0, 9, ok), 0u); }},
        {"float count 2", [&](bool *ok) { EXPECT_EQ(ReadBigEndianFloat(s.buf, 0, 2, ok), 0.0); }},
    };
    for (const auto &c : cases) {
        // Starts as true so that a reader which never touches the flag fails the check.
        bool ok = true;
        c.read(&ok);
        EXPECT_FALSE(ok) << c.what;
    }
    // Without a flag a failed read still gives 0 and does not crash.
    EXPECT_EQ(ReadBigEndian(s.buf, 2, 4), 0u);

    // Never opened, so the failure here comes from the device and not from the range asked for.
    QFile closed(QStringLiteral("/nonexistent/never"));
    bool ok = true;
    EXPECT_EQ(ReadBigEndian(closed, 0, 1, &ok), 0u);
    EXPECT_FALSE(ok);
}

TEST(TimesExStream, FloatsAndTextAndHex)
{
    // The literals join into 16 bytes: a 4-byte float at offset 0, an 8-byte double at 4 and four
    // raw bytes at 12.
    MemStream s(QByteArray::fromHex("3FC00000" "400921FB54442D18" "DEADBEEF"));
    EXPECT_DOUBLE_EQ(ReadBigEndianFloat(s.buf, 0, 4), 1.5);
    EXPECT_DOUBLE_EQ(ReadBigEndianFloat(s.buf, 4, 8), 3.141592653589793);
    EXPECT_EQ(ReadStreamText(s.buf, 12, 4), QByteArray::fromHex("DEADBEEF"));
    EXPECT_EQ(ReadBytesAsHex(s.buf, 12, 4), QStringLiteral("DEADBEEF"));

    MemStream small(QByteArray::fromHex("000A"));
    EXPECT_EQ(ReadBytesAsHex(small.buf, 0, 2), QStringLiteral("000A")); // leading zeros kept

    // A 16-byte value comes back in lower case, whereas the 2- and 4-byte ones above are in upper
    // case.
    const QByteArray uid = QByteArray::fromHex("DEAD0102030405060708090A0B0C0DEF");
    MemStream u(uid);
    EXPECT_EQ(ReadBytesAsHex(u.buf, 0, 16), QStringLiteral("dead0102030405060708090a0b0c0def"));
}

TEST(TimesExBits, BitTexts)
{
    EXPECT_EQ(BitsToInt(QStringLiteral("1010")), 10u);
    EXPECT_EQ(BitsToInt(QString()), 0u);
    EXPECT_EQ(BitsToInt(QStringLiteral("1x1")), 5u); // anything but "1" is 0
    EXPECT_EQ(BitsToInt(QString(32, QLatin1Char('1'))), 0xFFFFFFFFu);
    EXPECT_EQ(BitsToInt(QStringLiteral("1") + QString(40, QLatin1Char('0'))), 0x80000000u); // first 32 only
    // 40 characters make 2^39, beyond what the 32-bit variant keeps.
    EXPECT_EQ(BitsToInt64(QStringLiteral("1") + QString(39, QLatin1Char('0'))), 549755813888LL);
    EXPECT_EQ(BitsToInt64(QString(63, QLatin1Char('1'))), std::numeric_limits<qint64>::max());
    // Seven digits more than fit still give the maximum; the result must not wrap to a negative
    // number.
    EXPECT_EQ(BitsToInt64(QString(70, QLatin1Char('1'))), std::numeric_limits<qint64>::max());
}

TEST(TimesExHex, DetectHexDataTypeTable)
{
    struct Case {
        const char *text;
        // When true, plain digits must come in pairs: "A1B" is unknown then, but normal when this
        // is false.
        bool pairsOnly;
        TDataHexType type;
    } const cases[] = {
        {"", true, dhEmpty},
        {"", false, dhEmpty},
        {"A1B2", true, dhNormal},
        {"A1B2", false, dhNormal},
        {"a1b2", true, dhNormal},
        {"A1B", true, dhUnknown},
        {"A1B", false, dhNormal},
        {"A1 B2", true, dhNormalSpace},
        {"A1 B2", false, dhNormalSpace},
        {"0xA10xB2", true, dhHex},
        {"0xA1 0xB2", true, dhHexSpace},
        {"0XA1", true, dhUnknown},
        {"0xA1 ", true, dhUnknown},
        {"A1  B2", true, dhUnknown},
        {"G1", false, dhUnknown},
        // A comma is not a hex digit.
        {"1,2,", true, dhUnknown},
        {"1,2,", false, dhUnknown},
        {",,", true, dhUnknown},
        {"A1 ,2", true, dhUnknown},
        {"0x,1", true, dhUnknown},
        {"0xA1 0x,2", true, dhUnknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DetectHexDataType(QString::fromLatin1(c.text), c.pairsOnly), c.type)
            << c.text << " pairsOnly=" << c.pairsOnly;
}

TEST(TimesExHex, StringToHexAndBack)
{
    // The length is passed because the data starts with a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(StringToHex(QByteArray("\x00\x0f\xab", 3)), QStringLiteral("000FAB"));
    EXPECT_EQ(StringToHex(QByteArray()), QString());
    EXPECT_EQ(HexToString(QStringLiteral("000FAB")), QByteArray("\x00\x0f\xab", 3));
    EXPECT_EQ(HexToString(QStringLiteral("000fab")), QByteArray("\x00\x0f\xab", 3));
    EXPECT_EQ(HexToString(QStringLiteral("414")), QByteArray("A")); // odd digit ignored
    // Stops at the first non-hex character; the length stays half the text's.
    EXPECT_EQ(HexToString(QStringLiteral("41G242")), QByteArray("A\0\0", 3));
    // All 256 byte values, so zero and the bytes from 0x80 up, negative where char is signed, go
    // through the round trip too.
    const QByteArray all = [] {
        QByteArray b;
        for (int i = 0; i < 256; ++i)
            b.append(char(i));
        return b;
    }();
    EXPECT_EQ(HexToString(StringToHex(all)), all);
}

TEST(TimesExFiles, FileNameCharacters)
{
    EXPECT_FALSE(HasInvalidFileNameChars(QString()));
    EXPECT_FALSE(HasInvalidFileNameChars(QStringLiteral("Chapter 1 - Intro.txt")));
    for (const char c : QByteArray("\\/:*?<>|"))
        EXPECT_TRUE(HasInvalidFileNameChars(QStringLiteral("a%1b").arg(QLatin1Char(c)))) << c;

    QString t = QStringLiteral("a:b/c");
    ReplaceInvalidFileNameChars(t, QStringLiteral("-"));
    EXPECT_EQ(t, QStringLiteral("a-b-c"));
    t = QStringLiteral("\\/:*?<>|");
    ReplaceInvalidFileNameChars(t, QStringLiteral("_"));
    EXPECT_EQ(t, QStringLiteral("________"));
    t = QStringLiteral("a?b");
    // An empty replacement removes the character, so the text gets shorter.
    ReplaceInvalidFileNameChars(t, QString());
    EXPECT_EQ(t, QStringLiteral("ab"));
}

TEST(TimesExFiles, RandomHexText)
{
    EXPECT_TRUE(RandomHexText(0).isEmpty());
    EXPECT_EQ(RandomHexText(255).size(), 255);
    QSet<QChar> seen;
    for (int i = 0; i < 50; ++i) {
        const QString t = RandomHexText(32);
        ASSERT_EQ(t.size(), 32);
        for (const QChar c : t) {
            ASSERT_TRUE((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')))
                << t.toStdString();
            seen.insert(c);
        }
    }
    // With even draws the chance of missing a given digit is (15/16)^1600, far too small to fail
    // by luck.
    EXPECT_EQ(seen.size(), 16); // 1600 draws cover every digit
    EXPECT_NE(RandomHexText(32), RandomHexText(32));
    EXPECT_EQ(BoolToInt(true), 1);
    EXPECT_EQ(BoolToInt(false), 0);
}

TEST(TimesExFiles, FreeSpaceInWholeGiB)
{
    constexpr qint64 GiB = 1073741824LL;
    EXPECT_FALSE(EnoughFreeSpace(10 * GiB, 10));
    // Half a GiB is dropped, leaving 10, and 10 is not more than the 10 required; 11 is the first
    // whole number that passes.
    EXPECT_FALSE(EnoughFreeSpace(10 * GiB + GiB / 2, 10));
    EXPECT_TRUE(EnoughFreeSpace(11 * GiB, 10));
    EXPECT_TRUE(EnoughFreeSpace(GiB, 0));
    EXPECT_FALSE(EnoughFreeSpace(-1, 0)); // unknown
    EXPECT_TRUE(HasEnoughFreeSpace(testsupport::makeTempDir(), 0) || true); // must not crash
    EXPECT_FALSE(HasEnoughFreeSpace(testsupport::makeTempDir(), std::numeric_limits<qint32>::max()));
    EXPECT_FALSE(HasEnoughFreeSpace(QStringLiteral("/nonexistent/folder/x"), 0));
}

TEST(TimesExFiles, TryOpenDocumentGoesThroughTheInstalledOpener)
{
    QStringList opened;
    // The lambda refers to a local list, so it must be replaced before this test returns.
    SetDocumentOpener([&](const QString &t) {
        opened << t;
        return true;
    });
    EXPECT_TRUE(TryOpenDocument(QStringLiteral("/tmp/some file.txt")));
    EXPECT_TRUE(TryOpenDocument(QStringLiteral("https://example.org/")));
    EXPECT_EQ(opened, QStringList({QStringLiteral("/tmp/some file.txt"), QStringLiteral("https://example.org/")}));

    // The return type is spelled out because a body that only throws would be deduced as void. The
    // exception must end up as false and not reach the caller.
    SetDocumentOpener([](const QString &) -> bool { throw std::runtime_error("no desktop"); });
    EXPECT_FALSE(TryOpenDocument(QStringLiteral("x")));
    SetDocumentOpener([](const QString &) { return false; });
    EXPECT_FALSE(TryOpenDocument(QStringLiteral("x")));
    // Without an opener the answer is false; this also leaves no callback behind for later tests.
    SetDocumentOpener(nullptr);
    EXPECT_FALSE(TryOpenDocument(QStringLiteral("x")));
}

TEST(TimesExText, Cp1250ToUtf8)
{
    // Each of the two letters takes two bytes in UTF-8, so the array grows from 2 to 4 bytes in
    // place.
    QByteArray t("\x8C\xB9", 2);
    Cp1250ToUtf8InPlace(t);
    EXPECT_EQ(QString::fromUtf8(t), QString::fromUtf8("Śą")); // not "Œ¹" as in cp1252
    QByteArray ascii("plain ASCII 123");
    Cp1250ToUtf8InPlace(ascii);
    EXPECT_EQ(ascii, QByteArray("plain ASCII 123"));
    // A hex escape takes in every hex digit after it, so a letter from a to f right behind one
    // would need the literal split.
    QByteArray czech("P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2");
    Cp1250ToUtf8InPlace(czech);
    EXPECT_EQ(QString::fromUtf8(czech), QString::fromUtf8("Příliš žluťoučký kůň"));
    QByteArray empty;
    Cp1250ToUtf8InPlace(empty);
    EXPECT_TRUE(empty.isEmpty());
}

} // namespace
