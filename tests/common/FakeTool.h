#pragma once
// A folder of stand-in programs for the tool tests: the faketool test program linked under the
// names the wrappers run, each with its own script and argument log.
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>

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

// The real MKVToolNix programs behind one gate the test opens: each stand-in notes its start
// (calls) and waits at the gate before it becomes the real program. A watchman opens the gate
// after 30 s, so that a program that holds its window until the tool ends (the fault the tests
// look for) fails the test instead of hanging it; a passing test opens it long before.
class TGatedTools
{
public:
    TGatedTools();
    ~TGatedTools();
    TGatedTools(const TGatedTools &) = delete;
    TGatedTools &operator=(const TGatedTools &) = delete;

    bool Installed() const { return m_installed; }
    QString Folder() const { return m_dir.path(); }
    // The stand-in for tool has started (and waits at the gate, or went through).
    bool Started(const QString &tool) const { return !m_dir.calls(tool).isEmpty(); }
    int Starts(const QString &tool) const { return int(m_dir.calls(tool).size()); }
    void Open() const;
    bool IsOpen() const;
    bool OpenedByWatchman() const { return m_openedByWatchman; }
    // Forgets the starts of tool so far.
    void Forget(const QString &tool) const;

private:
    FakeToolDir m_dir{QStringLiteral("gated-mtx")};
    QString m_gate;
    bool m_installed = true;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_openedByWatchman{false};
    std::thread m_watchman;
};

// Skips the test when the fake tool was not built.
#define REQUIRE_FAKETOOL()                                                     \
    do {                                                                       \
        if (FakeToolDir::binary().isEmpty())                                   \
            GTEST_SKIP() << "faketool not built";                              \
    } while (0)
