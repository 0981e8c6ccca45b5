#include "SecretStore.h"

#include <qt6keychain/keychain.h>

namespace {
const QString kService = QStringLiteral("Morvane");

TSecretOutcome outcomeOf(QKeychain::Error e)
{
    switch (e) {
    case QKeychain::NoError:
        return TSecretOutcome::Done;
    case QKeychain::EntryNotFound:
        return TSecretOutcome::NotFound;
    // A locked store, a cancelled prompt, an entry it would not delete: a service answered.
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::CouldNotDeleteEntry:
        return TSecretOutcome::Refused;
    // No session bus, or no service on it.
    default:
        return TSecretOutcome::NoService;
    }
}

class TKeychainSecretStore : public ISecretStore
{
public:
    void Write(const QString &key, const QString &secret, QObject *context, TSecretDone done) override
    {
        auto *job = new QKeychain::WritePasswordJob(kService);
        job->setTextData(secret);
        start(job, key, context, std::move(done));
    }

    void Read(const QString &key, QObject *context, TSecretDone done) override
    {
        start(new QKeychain::ReadPasswordJob(kService), key, context, std::move(done));
    }

    void Remove(const QString &key, QObject *context, TSecretDone done) override
    {
        start(new QKeychain::DeletePasswordJob(kService), key, context, std::move(done));
    }

private:
    // The job lives on the heap until the service answered, however long that takes, and
    // deletes itself then; the answer goes to `done` only while the context lives.
    static void start(QKeychain::Job *job, const QString &key, QObject *context, TSecretDone done)
    {
        job->setAutoDelete(true);
        job->setInsecureFallback(false); // never a plain-text file
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, context ? context : job,
                         [done = std::move(done)](QKeychain::Job *finished) {
                             TSecretAnswer answer;
                             answer.Outcome = outcomeOf(finished->error());
                             if (answer.Outcome == TSecretOutcome::Done)
                                 if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
                                     answer.Value = read->textData();
                             if (finished->error() != QKeychain::NoError)
                                 answer.ErrorText = finished->errorString();
                             if (done)
                                 done(answer);
                         });
        job->start();
    }
};

std::unique_ptr<ISecretStore> &store()
{
    static std::unique_ptr<ISecretStore> s;
    return s;
}
} // namespace

std::unique_ptr<ISecretStore> MakeKeychainSecretStore() { return std::make_unique<TKeychainSecretStore>(); }

ISecretStore &SecretStore()
{
    if (!store())
        store() = MakeKeychainSecretStore();
    return *store();
}

void SetSecretStore(std::unique_ptr<ISecretStore> s) { store() = std::move(s); }
