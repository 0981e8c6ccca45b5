// The chapters XML reader on arbitrary text: no crash, no undefined behaviour, and the quick
// tokenizer reads every text exactly as the platform's stream reader alone does; also the bytes
// of a file, which it takes as they stand when they are UTF-8, else as the gate decodes them.
#include "base/XmlGuard.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

bool Load(bool quick, TMkChapters &chapters, const QString &text)
{
    QString error;
    return quick ? LoadChaptersXmlText(chapters, text, error) : LoadChaptersXmlTextStreamed(chapters, text, error);
}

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv); // language tables
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    TMkChapters quick, streamed;
    const bool quickOk = Load(true, quick, text);
    QString streamedError;
    const bool streamedOk = LoadChaptersXmlTextStreamed(streamed, text, streamedError);
    if (quickOk != streamedOk)
        abort();
    if (quickOk && Saved(quick, text) != Saved(streamed, text))
        abort();

    // What the quick pass takes of a file's bytes is UTF-8 the text holds as it stands, or the
    // gate's UTF-8 of a file in another encoding, read as the stream reader reads that.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TMkChapters read, plain;
    QString failure;
    if (ReadPlainChaptersXml(bytes, read, failure)) {
        QString reference = text;
        bool referenceOk = streamedOk;
        QString referenceError = streamedError;
        TMkChapters decoded;
        TXmlInput input;
        QString refused;
        const bool transcoded = OpenXml(bytes, input, refused) && input.Transcoded();
        if (transcoded) {
            reference = QString::fromUtf8(input.Utf8());
            referenceOk = LoadChaptersXmlTextStreamed(decoded, reference, referenceError);
        } else if (text.toUtf8() != bytes) {
            abort();
        }
        if (referenceOk ? !failure.isEmpty() : failure != referenceError)
            abort();
        QString error;
        LoadReadChaptersXml(plain, error, read, failure, false);
        if (referenceOk && Saved(plain, reference) != Saved(transcoded ? decoded : streamed, reference))
            abort();
    }
    return 0;
}
