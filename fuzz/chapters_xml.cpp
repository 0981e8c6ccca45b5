// The chapters XML reader on arbitrary text: no crash, no undefined behaviour, and the quick
// tokenizer reads every text exactly as the platform's stream reader alone does, behind the gate,
// with the limits that the first byte picks (small ones, so that a way past them fits into a
// short input) shared by the gate and the quick tokenizer; also the bytes of a file, which the
// gate decodes first: the quick tokenizer never takes what the gate of the same limits refuses,
// and it reads the gate's UTF-8 as the stream reader reads it.
#include "base/XmlGuard.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

// Missing UIDs are made while reading (also by the quick tokenizer before it gives up) and
// writing: a UID the input does not hold reads as "made".
QString Saved(TMkChapters &chapters, const QString &input)
{
    QString text;
    if (!SaveChaptersXmlText(chapters, text))
        abort();
    for (const QString &name : {QStringLiteral("EditionUID>"), QStringLiteral("ChapterUID>")}) {
        const QString open = QLatin1Char('<') + name;
        for (qsizetype at = text.indexOf(open); at >= 0; at = text.indexOf(open, at + 1)) {
            const qsizetype from = at + open.size();
            const qsizetype to = text.indexOf(QLatin1Char('<'), from);
            if (to > from && !input.contains(text.mid(from, to - from)))
                text.replace(from, to - from, QStringLiteral("made"));
        }
    }
    return text;
}

// Limits small enough to be reached by a short input, picked by one byte.
TXmlLimits ChaptersFuzzLimits(uint8_t pick)
{
    TXmlLimits limits;
    limits.Attributes = 1 + pick % 4;
    limits.Depth = 3 + (pick >> 2) % 8;
    limits.Nodes = 24 << ((pick >> 2) & 3);
    limits.ExpansionPerCharacter = 0;
    limits.Expansion = 16 << ((pick >> 5) & 3);
    limits.Defaults = 2 + (pick >> 1) % 5;
    limits.TextLength = 8 << ((pick >> 3) & 3);
    return limits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv); // language tables
    if (size < 1)
        return 0;
    const TXmlLimits limits = ChaptersFuzzLimits(data[0]);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString text = QString::fromUtf8(bytes);

    TMkChapters quick, streamed;
    QString quickError, streamedError;
    const bool quickOk = LoadChaptersXmlText(quick, text, quickError, false, {}, limits);
    const bool streamedOk = LoadChaptersXmlTextStreamed(streamed, text, streamedError, {}, limits);
    if (quickOk != streamedOk || quickError != streamedError)
        abort();
    if (quickOk && Saved(quick, text) != Saved(streamed, text))
        abort();

    // A file: the gate of the usual limits first, then the quick tokenizer of the small ones,
    // which takes nothing the gate of the small ones refuses, and reads the gate's UTF-8 (without
    // the encoding it no longer is in) as the stream reader reads it.
    TXmlInput input;
    QString refused;
    if (!OpenXml(bytes, input, refused))
        return 0;
    TMkChapters read, plain;
    QString failure;
    if (!ReadPlainChaptersXml(input, read, failure, {}, limits))
        return 0;
    TXmlInput small;
    if (!OpenXml(bytes, small, refused, limits))
        abort();
    const QByteArrayView utf8 = input.Utf8();
    const QString reference = QString::fromUtf8(utf8.startsWith("\xEF\xBB\xBF") ? utf8.sliced(3) : utf8);
    TMkChapters decoded;
    QString referenceError;
    const bool referenceOk = LoadChaptersXmlTextStreamed(decoded, reference, referenceError, {}, limits);
    // The text routes take a Chapters root without an edition as no chapters; the file's route
    // says why it gives none.
    if (referenceOk && decoded.Count() == 0 && read.Count() == 0 && !failure.isEmpty())
        return 0;
    if (referenceOk ? !failure.isEmpty() : failure != referenceError)
        abort();
    QString error;
    LoadReadChaptersXml(plain, error, read, failure, false);
    if (referenceOk && Saved(plain, reference) != Saved(decoded, reference))
        abort();
    return 0;
}
