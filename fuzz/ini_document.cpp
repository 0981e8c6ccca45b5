// Feeds arbitrary bytes to the INI document: what it reads it must write back byte for byte,
// and a value it sets must read back, also after a second reading of its own output.
#include "settings/IniDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TIniDocument doc;
    doc.SetText(bytes);
    if (doc.ToBytes() != bytes)
        std::abort();
    const QStringList sections = doc.Sections();
    const QString section = sections.isEmpty() ? QStringLiteral("Morvane") : sections.first();
    const QStringList keys = doc.Keys(section);
    const QString key = keys.isEmpty() ? QStringLiteral("file0") : keys.last();
    doc.SetValue(section, key, QStringLiteral("v a l"));
    doc.SetValue(QStringLiteral("New"), QStringLiteral("k"), QStringLiteral("1"));
    TIniDocument again;
    again.SetText(doc.ToBytes());
    if (again.Value(section, key) != QStringLiteral("v a l") || again.Value(QStringLiteral("New"), QStringLiteral("k")) != QStringLiteral("1"))
        std::abort();
    return 0;
}
