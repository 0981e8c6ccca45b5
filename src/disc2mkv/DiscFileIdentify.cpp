/*
 * Runs mkvmerge's identification of one file through StartMTX and passes the outcome to the
 * caller's callback as a TFileIdentify, whose FailureWords gives the message for a read without a
 * usable result.
 */
#include "DiscFileIdentify.h"

#include "base/Texts.h"
#include "sources/tools/ToolRun.h"

#include <memory>

int TFileIdentify::BoundMs = 120000;

TToolRun *IdentifyFileOffWindow(const QString &file, QObject *owner, std::function<void(const TFileIdentify &result)> then)
{
    return StartMTX(
        QStringLiteral("mkvmerge"), file, owner, std::make_shared<TMTX>(),
        [file](TMTX &mtx) { return mtx.IdentifyFull(file); },
        [file, then = std::move(then)](TMTX &mtx, bool identified, const TToolRunEnd &end) {
            TFileIdentify r;
            r.File = file;
            // A read that was ended early counts as not identified even when IdentifyFull returned
            // true.
            r.Identified = identified && !end.Stopped;
            r.Stopped = end.Stopped;
            r.TimedOut = end.TimedOut;
            r.Identify = mtx.Identify;
            r.ErrorType = mtx.ErrorType;
            r.ErrorText = mtx.ErrorText;
            then(r);
        },
        TFileIdentify::BoundMs);
}

QString TFileIdentify::FailureWords() const
{
    if (Identified)
        return {};
    // Asked before Stopped, which the bound sets too. The seconds are rounded up: 120000 gives
    // 120, 1500 would give 2.
    if (TimedOut)
        return OwnText(QStringLiteral("mkvmerge did not finish reading \"%1\" within %2 seconds; the file was not added."))
            .arg(File)
            .arg((BoundMs + 999) / 1000);
    if (Stopped)
        return OwnText(QStringLiteral("Reading \"%1\" was stopped; the file was not added.")).arg(File);
    return ErrorText.isEmpty() ? OwnText(QStringLiteral("mkvmerge could not read \"%1\"; the file was not added.")).arg(File)
                               : ErrorText;
}
