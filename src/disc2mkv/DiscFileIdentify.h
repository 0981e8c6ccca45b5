#pragma once
// mkvmerge's identification of a file a page adds (an external subtitle), off the window's thread
// (sources/tools/ToolRun.h): the window answers while mkvmerge reads a large file, Stop (the
// page's or the status bar's) ends it, and a bound ends a read that takes too long.
#include "sources/tools/MKVToolNix.h"

#include <QString>

#include <functional>

class QObject;
class TToolRun;

// What came of the read.
struct TFileIdentify
{
    // How long mkvmerge may take before the read is ended (milliseconds).
    static int BoundMs;

    QString File;
    bool Identified = false;
    bool Stopped = false;  // Stop or the bound ended it
    bool TimedOut = false; // the bound
    TIdentifyJSONContent Identify;
    TMTXErrorType ErrorType = metNone;
    QString ErrorText;
    // The words for a read that did not end well: its error, that the bound ended it, or that
    // the user did; empty after a good read.
    QString FailureWords() const;
};

// Starts the read for owner; then gets what came of it on this thread, while owner is there.
// nullptr, nothing started, when another run works on the file (ToolRuns().Refusal says so).
TToolRun *IdentifyFileOffWindow(const QString &file, QObject *owner, std::function<void(const TFileIdentify &result)> then);
