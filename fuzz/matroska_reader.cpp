// Fuzz target: the Matroska reader on arbitrary bytes, with every task and every read-out.
#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"
#include "sources/MatroskaReader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first byte picks the task set, so that the SeekHead and linear-scan paths both run.
    const quint32 mask = size > 0 ? (quint32(data[0]) << 1 | 1) & 0x1FF : 0x1FF;
    TMatroska_Parser p(bytes.mid(size > 0 ? 1 : 0), TMkParserTasks::FromMask(mask | (1u << mptTracks)));
    std::unique_ptr<TMkChapters> chapters;
    p.GetChapters(chapters, false);
    std::unique_ptr<TMkTags> tags;
    p.GetTags(tags, false);
    p.GetVideoTimes(false);
    p.GetVideoTimes(true);
    for (int i = 0; i < p.AttachmentCount(); ++i)
        p.LoadAttachmentData(i);
    return 0;
}
