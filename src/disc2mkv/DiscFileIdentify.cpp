#include "DiscFileIdentify.h"

#include "base/Texts.h"

#include <QTimer>

int TFileIdentifyWorker::BoundMs = 120000;

TFileIdentifyWorker::TFileIdentifyWorker(const QString &file, QObject *parent) : TWorkerThread(parent), m_file(file) {}

void TFileIdentifyWorker::Begin()
{
    // The bound lives on the page's thread with the worker; it goes when the worker goes.
    auto *bound = new QTimer(this);
    bound->setSingleShot(true);
    QObject::connect(bound, &QTimer::timeout, this, [this] {
        if (isRunning()) {
            m_timedOut = true;
            RequestCancel();
        }
    });
    bound->start(BoundMs);
    start();
}

void TFileIdentifyWorker::Work()
{
    TMTX mtx;
    mtx.CancelToken = CancelToken();
    m_identified = mtx.IdentifyFull(m_file) && !Cancelled();
    m_identify = mtx.Identify;
    m_errorType = mtx.ErrorType;
    m_errorText = mtx.ErrorText;
}

QString TFileIdentifyWorker::FailureWords() const
{
    if (m_identified)
        return {};
    if (m_timedOut)
        return OwnText(QStringLiteral("mkvmerge did not finish reading \"%1\" within %2 seconds; the file was not added."))
            .arg(m_file)
            .arg((BoundMs + 999) / 1000);
    if (Cancelled())
        return OwnText(QStringLiteral("Reading \"%1\" was stopped; the file was not added.")).arg(m_file);
    return m_errorText.isEmpty() ? OwnText(QStringLiteral("mkvmerge could not read \"%1\"; the file was not added.")).arg(m_file)
                                 : m_errorText;
}
