#pragma once
// mkvmerge's identification of a file a page adds (an external subtitle) on a thread of its own:
// the window answers while mkvmerge reads a large file, the page's Stop ends it, and a bound ends
// a read that takes too long. The result comes to the page with the worker's Ended.
#include "base/WorkerThread.h"
#include "sources/tools/MKVToolNix.h"

#include <QString>

#include <atomic>

class TFileIdentifyWorker : public TWorkerThread
{
public:
    explicit TFileIdentifyWorker(const QString &file, QObject *parent = nullptr);

    // How long mkvmerge may take before the read is ended (milliseconds).
    static int BoundMs;

    // Starts the read and the bound (on the page's thread).
    void Begin();

    // After Ended.
    const QString &File() const { return m_file; }
    bool Identified() const { return m_identified; }
    bool TimedOut() const { return m_timedOut.load(); }
    const TIdentifyJSONContent &Identify() const { return m_identify; }
    TMTXErrorType ErrorType() const { return m_errorType; }
    const QString &ErrorText() const { return m_errorText; }
    // The words for a read that did not end well: its error, that the bound ended it, or that
    // the user did; empty after a good read.
    QString FailureWords() const;

protected:
    void Work() override;

private:
    QString m_file;
    bool m_identified = false;
    std::atomic<bool> m_timedOut{false};
    TIdentifyJSONContent m_identify;
    TMTXErrorType m_errorType = metNone;
    QString m_errorText;
};
