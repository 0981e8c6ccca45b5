#pragma once
// A secret service in memory for the tests: present or not, taking or refusing, answering at once
// or holding its answers until the test gives them (a service whose user has not answered its
// unlock prompt yet; one that never answers).
#include "shell/SecretStore.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

namespace testsupport {

struct MemorySecrets : ISecretStore
{
    bool service = true;
    bool locked = false; // the service runs and answers, but takes nothing
    bool hold = false;   // requests wait for Answer
    QHash<QString, QString> secrets;

    struct TRequest
    {
        enum Kind { Write, Read, Remove } kind;
        QString key, secret;
        QPointer<QObject> context;
        bool hadContext;
        TSecretDone done;
    };
    QList<TRequest> held;

    void Write(const QString &key, const QString &secret, QObject *context, TSecretDone done) override
    {
        request({TRequest::Write, key, secret, context, context != nullptr, std::move(done)});
    }
    void Read(const QString &key, QObject *context, TSecretDone done) override
    {
        request({TRequest::Read, key, QString(), context, context != nullptr, std::move(done)});
    }
    void Remove(const QString &key, QObject *context, TSecretDone done) override
    {
        request({TRequest::Remove, key, QString(), context, context != nullptr, std::move(done)});
    }

    // Answers the held requests in their order as the service now stands (`service`, `locked`),
    // or with `outcome` for each (a cancelled prompt: Refused).
    void AnswerHeld() { answerHeld(nullptr); }
    // Answers the oldest held request alone.
    void AnswerFirst()
    {
        if (!held.isEmpty())
            answer(held.takeFirst(), nullptr);
    }
    void AnswerHeld(TSecretOutcome outcome) { answerHeld(&outcome); }
    // Answers the held request of a key as a service that did it, but whose answer the end of
    // the session bus took away.
    void AnswerLostWithTheBus(const QString &key)
    {
        for (qsizetype i = 0; i < held.size(); ++i) {
            if (held.at(i).key != key)
                continue;
            const TRequest r = held.takeAt(i);
            if (r.kind == TRequest::Write)
                secrets.insert(r.key, r.secret);
            TSecretAnswer a;
            a.Outcome = TSecretOutcome::NoService;
            a.BusEnded = true;
            if (r.done && (!r.hadContext || r.context))
                r.done(a);
            return;
        }
    }
    // Answers the held request of a key as the service now stands.
    void AnswerKey(const QString &key)
    {
        for (qsizetype i = 0; i < held.size(); ++i)
            if (held.at(i).key == key) {
                answer(held.takeAt(i), nullptr);
                return;
            }
    }

private:
    void request(TRequest r)
    {
        if (hold)
            held.append(std::move(r));
        else
            answer(r, nullptr);
    }
    void answerHeld(const TSecretOutcome *outcome)
    {
        for (const TRequest &r : std::exchange(held, {}))
            answer(r, outcome);
    }
    void answer(const TRequest &r, const TSecretOutcome *forced)
    {
        TSecretAnswer a;
        if (forced)
            a.Outcome = *forced;
        else if (!service)
            a.Outcome = TSecretOutcome::NoService;
        else if (locked)
            a.Outcome = TSecretOutcome::Refused;
        else
            a.Outcome = TSecretOutcome::Done;
        if (a.Outcome == TSecretOutcome::Done) {
            if (r.kind == TRequest::Write) {
                secrets.insert(r.key, r.secret);
            } else if (r.kind == TRequest::Read) {
                if (secrets.contains(r.key))
                    a.Value = secrets.value(r.key);
                else
                    a.Outcome = TSecretOutcome::NotFound;
            } else if (secrets.remove(r.key) == 0) {
                a.Outcome = TSecretOutcome::NotFound;
            }
        }
        if (r.done && (!r.hadContext || r.context))
            r.done(a);
    }
};

} // namespace testsupport
