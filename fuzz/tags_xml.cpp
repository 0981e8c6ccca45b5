// The tags XML reader on arbitrary text: no crash, no undefined behaviour, and what it reads
// is written and read back to the same tags.
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv); // language tables
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    TMkTags tags;
    QString error;
    if (!LoadTagsXmlText(&tags, text, error))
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
