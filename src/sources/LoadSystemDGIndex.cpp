// DGIndexNV index files: frame rate, play time and key frames as chapters.
#include "sources/LoadSystem.h"

#include "base/Texts.h"
#include "model/TimesEx.h"
#include "sources/LoadSystemPrivate.h"

#include <cmath>

using namespace loadsystem_detail;

namespace {

// On a text that is no qint32, value keeps what the caller put in it, so a default set beforehand
// survives and the answer tells whether it was replaced.
bool ReadInt32Text(const QString &text, qint32 &value)
{
    bool ok = false;
    const qint32 v = text.toInt(&ok);
    if (ok)
        value = v;
    return ok;
}

} // namespace

// Works in three stages that build on each other: the frame rate, without which nothing else is
// read, then the play time, then the key frames by list.Format. The throws further in are raised
// inside Guarded, which wraps the whole body.
TLoadError TLoadSystem::ReadDGIndex(TSimpleChaps &list, bool noChapters, bool noDuration)
{
    return Guarded(list, [&]() -> TLoadError {
        // Every line end alike, the last line with one too (its "FPS" needs the blank after it).
        const QString text = WithCrLf(list.Text);
        LS_REGEX(fpsRe, "FPS ([\\d]+) \\/ ([\\d]+)\\s");
        if (!fpsRe.exec(text))
            return leInvalidFormat;
        qint32 num = 24000, den = 1001;
        ReadInt32Text(fpsRe.group(1), num);
        ReadInt32Text(fpsRe.group(2), den);
        // A rate of zero (or one over zero) cannot time anything.
        if (num <= 0 || den <= 0) {
            list.ErrorText = OwnText(QStringLiteral("The index file gives the unusable frame rate %1 / %2."))
                                 .arg(fpsRe.group(1), fpsRe.group(2));
            return leLoading;
        }
        // Only the key frame times use this rounded quotient; the play time is worked out from num
        // and den themselves.
        const double rate = double(num) / double(den);
        list.FpsText = fpsRe.group(1) + QLatin1Char('/') + fpsRe.group(2);
        list.Fps = FPSTextToFloat(list.FpsText, fpsSlash);

        if (!noDuration) {
            LS_REGEX(playback, "PLAYBACK ([\\d]+)");
            LS_REGEX(coded, "CODED ([\\d]+)");
            // A PLAYBACK count that begins a line wins over CODED, which is read only when there
            // is none.
            TRegEx &re = text.contains(QLatin1String("\nPLAYBACK ")) ? playback : coded;
            qint32 frames = 0;
            if (re.exec(text))
                ReadInt32Text(re.group(1), frames);
            // Zero also stands for a count that is missing or beyond qint32; the list's duration
            // then stays as it was. Example: 24000 frames at 24000 / 1001 give 1001000000000 ns,
            // which is 00:16:41.
            if (frames > 0) {
                // frames x 1e9 / rate, to the nearest (ties to even).
                const long double ns = std::nearbyint((long double)frames * 1e9L * den / num);
                // The bound is 2^63: casting a larger value to qint64 would be undefined, so this
                // test must come before the cast.
                if (!(ns < 9.2233720368547758e18L))
                    throw std::runtime_error(OwnText(QStringLiteral("The play time of the index file is out of range.")).toStdString());
                list.DurationNs = static_cast<qint64>(ns);
                list.DurationText = NsToTimeText(list.DurationNs, tfHHMMSSNS);
            }
        }
        // Either switch ends the read here, so noDuration gives the frame rate alone and
        // noChapters the rate with the play time.
        if (noChapters || noDuration)
            return leOK;

        const QString frameWord = LangComponentText(180);
        // TimeText and StartNs come from the number as the file counts it, while Name2 counts from
        // one: frame 0 is shown as 1. The 64-bit parameter keeps that addition from overflowing at
        // 2147483647.
        auto addFrame = [&](const QString &number, qint64 frame, const QString &caption) {
            TChapterData *c = NewChapter(list);
            c->TimeText = number;
            c->StartNs = FrameTimeTextToNs(number, rate);
            c->Name1 = caption;
            c->Name2 = QString::number(frame + 1);
        };
        // Throws where ReadInt32Text would just leave the 0, since that would put a chapter at the
        // start of the video.
        auto frame32 = [&](const QString &number) -> qint32 {
            qint32 v = 0;
            if (!ReadInt32Text(number, v))
                throw std::runtime_error(OwnText(QStringLiteral("Frame number %1 is too large.")).arg(number).toStdString());
            return v;
        };

        switch (list.Format) {
        case cfDGIndexHEVC_dgi: {
            // A line may hold several entries, hence execNext. "120:IDR " gives TimeText 120 and a
            // caption of "IDR-", the frame word and ": 121".
            LS_REGEX(re, "(\\d+):([CIDRBLA]{3}) ");
            // No match spans a line break; line by line keeps each search on a short text.
            for (const QString &line : SplitLines(text)) {
                for (bool ok = re.exec(line); ok; ok = re.execNext()) {
                    const qint32 frame = frame32(re.group(1));
                    addFrame(re.group(1), frame,
                             re.group(2) + QLatin1Char('-') + frameWord + QStringLiteral(": ")
                                 + QString::number(qint64(frame) + 1));
                }
            }
            break;
        }
        case cfDGIndexMPG_dgi:
        case cfDGIndexVC1_dgi: {
            LS_REGEX(mpg, "(\\d+):FRM I");
            LS_REGEX(vc1, "(\\d+):FRM 0");
            TRegEx &re = list.Format == cfDGIndexMPG_dgi ? mpg : vc1;
            for (const QString &line : SplitLines(text)) {
                for (bool ok = re.exec(line); ok; ok = re.execNext()) {
                    const qint32 frame = frame32(re.group(1));
                    addFrame(re.group(1), frame, frameWord + QStringLiteral(": ") + QString::number(qint64(frame) + 1));
                }
            }
            break;
        }
        case cfDGIndexAVC_dgi: {
            TMorvaneOption mode = AVCKeyFrameOption;
            // The question is put only when the setting has not decided. Without a handler, or on
            // any other answer, the read ends as a user exit, with rate and play time already in
            // the list.
            if (mode != mvoALL && mode != mvoOnly) {
                mode = AskKeyframeType ? AskKeyframeType() : mvoExit;
                if (mode != mvoALL && mode != mvoOnly)
                    return leUserExit;
            }
            LS_REGEX(re, "(\\d+):FRM [27]");
            const QStringList lines = SplitLines(text);
            bool idrGroup = false;
            // The first fourteen lines are passed over, so an "I" at the start of one of them
            // cannot set idrGroup.
            for (qsizetype i = 14; i < lines.size(); ++i) {
                const QString &line = lines.at(i);
                if (line.isEmpty())
                    continue;
                // A line beginning with "I" gives no chapter itself but labels the lines after it,
                // up to the next such line: "ID" turns idrGroup on, any other turns it off.
                if (line.at(0) == QLatin1Char('I')) {
                    idrGroup = line.size() > 1 && line.at(1) == QLatin1Char('D');
                    continue;
                }
                // Only the first match of a line counts here, as execNext is not called. With
                // mvoOnly, frames outside an "ID" group are dropped; with mvoALL they stay and are
                // captioned "I" instead of "IDR".
                if (!re.exec(line) || (mode == mvoOnly && !idrGroup))
                    continue;
                bool ok = false;
                const qint64 frame = re.group(1).toLongLong(&ok);
                if (!ok)
                    throw std::runtime_error(OwnText(QStringLiteral("Frame number %1 is too large.")).arg(re.group(1)).toStdString());
                addFrame(re.group(1), frame,
                         QLatin1String(idrGroup ? "IDR " : "I ") + frameWord + QStringLiteral(": ")
                             + QString::number(frame + 1));
            }
            break;
        }
        default:
            break;
        }
        return ListAnswer(list);
    });
}
