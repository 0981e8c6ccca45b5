// The readers of JSON from outside (ffprobe chapters, mkvmerge's identification) on arbitrary
// bytes: no crash, no undefined behaviour. The first byte picks the reader.
#include "sources/LoadSystem.h"
#include "sources/tools/MKVToolNix.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv); // language tables
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const int pick = data[0] % 5;
    if (pick == 0) {
        TLoadSystem ls;
        TSimpleChaps list;
        list.Text = QString::fromUtf8(bytes);
        list.Extension = QStringLiteral(".json");
        nlohmann::ordered_json json;
        if (ls.CheckFFprobeJson(list, json) == leOK)
            (void)ls.ReadFFprobeJson(list, json);
        return 0;
    }
    TMTX mtx;
    // Exit codes 0 to 2 are those mkvmerge gives.
    (void)mtx.ReadIdentifyOutput(bytes, (data[0] >> 3) % 3, TIdentifyJSONTask(pick - 1));
    return 0;
}
