#pragma once
// Another part of the window busy with a file: a run of the window's tool runner on it whose work
// goes on until the test lets it go (or it is stopped). Held by the test's word, not by the clock.
#include <QString>

#include <atomic>

class TToolRun;

class THeldToolRun
{
public:
    explicit THeldToolRun(const QString &file, const QString &tool = QStringLiteral("mkvpropedit"));
    // Lets it go and waits for its end.
    ~THeldToolRun();
    THeldToolRun(const THeldToolRun &) = delete;
    THeldToolRun &operator=(const THeldToolRun &) = delete;

    // Null when the runner refused it.
    TToolRun *Run() const { return m_run; }
    // Lets the work end; waits for the end of the run when wait is set.
    bool Release(bool wait = true);

private:
    std::atomic<bool> m_release{false};
    TToolRun *m_run = nullptr;
};
