// libFuzzer target: the DVD IFO parser on arbitrary bytes, both parse tasks, then every reader
// of the result.
#include "model/SimpleChapters.h"
#include "sources/IfoParser.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Touch(const TPGCTable *pgc)
{
    if (!pgc)
        return;
    TPGCTable copy = *pgc;
    copy.ComputeChapterDurations();
    for (int i = -1; i <= copy.MaxAngles; ++i)
        if (const QStringList *l = copy.GetAngleList(i))
            (void)l->size();
    TSimpleChaps list;
    LoadIfoChapters(QStringLiteral("VTS_01_0.IFO"), QStringLiteral("Title 1"), &copy, list);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A fresh folder per run (removed at exit): no name another user could prepare.
    static QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("VTS_01_0.IFO"));
    if (!folder.isValid())
        abort();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    for (TifoParseTask task : {ptChaptersOnly, ptDVD2mkv}) {
        TIFOvtsParser parser(path);
        if (!parser.Parse(task))
            continue;
        for (int i = -1; i <= parser.PgcCount; ++i)
            Touch(parser.GetPGCTable(i));
        for (int u = 0; u < parser.Menus.Count(); ++u)
            for (int m = 0; m < parser.Menus.GetLanguageUnit(u)->Count(); ++m)
                Touch(parser.Menus.GetLanguageUnit(u)->GetMenuPGC(m));
    }
    return 0;
}
