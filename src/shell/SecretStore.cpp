#include "SecretStore.h"
#include "base/Texts.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {
const QString kService = QStringLiteral("Morvane");
constexpr int kWaitMs = 3000;

class TKeychainSecretStore : public ISecretStore
{
public:
    bool Write(const QString &key, const QString &secret, QString *errorText) override
    {
        QKeychain::WritePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setInsecureFallback(false); // never a plain-text file
        job.setKey(key);
        job.setTextData(secret);
        return run(job, errorText);
    }

    std::optional<QString> Read(const QString &key, QString *errorText) override
    {
        QKeychain::ReadPasswordJob job(kService);
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(key);
        if (!run(job, errorText))
            return std::nullopt;
        return job.textData();
    }

    bool Remove(const QString &key) override
    {
        QKeychain::DeletePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(key);
        return run(job, nullptr);
    }

    bool Available() const override { return m_available; }
    bool Answered() const override { return m_answered; }

private:
    // Runs a job to its end (or the time limit); true on success.
    bool run(QKeychain::Job &job, QString *errorText)
    {
        QEventLoop loop;
        bool done = false;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
            done = true;
            loop.quit();
        });
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        job.start();
        if (!done)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!done) {
            m_available = m_answered = false;
            if (errorText)
                *errorText = OwnText(QStringLiteral("The secret service did not answer."));
            return false;
        }
        const QKeychain::Error e = job.error();
        m_available = e == QKeychain::NoError || e == QKeychain::EntryNotFound;
        // No session bus, or no service on it, gives OtherError; a locked store refuses.
        m_answered = m_available || e == QKeychain::AccessDenied || e == QKeychain::AccessDeniedByUser
                     || e == QKeychain::CouldNotDeleteEntry;
        if (e != QKeychain::NoError && errorText)
            *errorText = job.errorString();
        return e == QKeychain::NoError;
    }

    bool m_available = false;
    bool m_answered = false;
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
