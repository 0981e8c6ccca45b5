#pragma once
// A folder of stand-in programs for the tool tests: the faketool test program linked under the
// names the wrappers run, each with its own script and argument log.
#include <QList>
#include <QString>
#include <QStringList>

class FakeToolDir
{
public:
    explicit FakeToolDir(const QString &hint = QStringLiteral("tools"));

    QString path() const { return m_path; }
    // The built fake tool (next to the test program); empty when it is missing.
    static QString binary();
    // Links the fake tool as name and writes its script (lines as in faketool's header).
    bool install(const QString &name, const QStringList &script = {});
    bool setScript(const QString &name, const QStringList &script);
    // The argument lists of every run of name, in order.
    QList<QStringList> calls(const QString &name) const;

private:
    QString m_path;
};

// Skips the test when the fake tool was not built.
#define REQUIRE_FAKETOOL()                                                     \
    do {                                                                       \
        if (FakeToolDir::binary().isEmpty())                                   \
            GTEST_SKIP() << "faketool not built";                              \
    } while (0)
