// The tags XML reader on arbitrary text: no crash, no undefined behaviour; the one pass of the
// stream reader answers as the document route does (the same refusal, or the same tags), and what
// is read is written and read back to the same tags. The first byte picks small limits, so that
// the nesting and the shape limits are reached by short inputs.
#include "base/XmlGuard.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The document route alone, after the same gate: what the stream pass gives up on ends there.
bool TagsReadAsDocument(TMkTags &tags, const QString &text, QString &error, const TXmlLimits &limits)
{
    TXmlInput input;
    if (!OpenXmlText(text, input, error, limits))
        return false;
    auto document = std::make_unique<QDomDocument>();
    if (!ParseXmlDocument(input, *document, error))
        return false;
    LoadTagsXml(&tags, error, QString(), false, std::move(document), limits);
    return error.isEmpty();
}

QString TagsDump(const TMkTags &tags)
{
    QString dump;
    tags.DumpAsText(dump);
    return dump;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv); // language tables
    if (size == 0)
        return 0;
    TXmlLimits limits;
    limits.Attributes = 1 + data[0] % 4;
    limits.Depth = 8 + (data[0] >> 2) % 8 * 4;
    limits.Nodes = 16 << ((data[0] >> 2) & 3);
    limits.Expansion = 8 << ((data[0] >> 5) & 3);
    limits.Defaults = 2 + (data[0] >> 1) % 5;
    limits.TextLength = 16 << ((data[0] >> 3) & 3);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    TMkTags tags, walked;
    QString error, walkedError;
    const bool read = LoadTagsXmlText(&tags, text, error, limits);
    const bool walkedRead = TagsReadAsDocument(walked, text, walkedError, limits);
    if (read != walkedRead || error != walkedError || TagsDump(tags) != TagsDump(walked))
        abort();
    if (!read)
        return 0;
    QString once;
    if (!SaveTagsXmlText(&tags, once))
        abort();
    TMkTags again;
    if (!LoadTagsXmlText(&again, once, error))
        abort();
    QString twice;
    if (!SaveTagsXmlText(&again, twice) || twice != once)
        abort();
    return 0;
}
