#pragma once
// The "Save all" pass of the tab editors: the tabs in order, one at a time; a write into a
// Matroska file runs off the window's thread and the pass goes on with the next tab when it has
// ended. Nothing counts as written unless its turn says so (Wrote): a write that never started
// (refused, stopped before it began) leaves its tab unsaved, and the report names it. A stopped
// write ends the pass: each changed tab it then skips is named too.
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TSaveAllPass
{
public:
    struct TTab
    {
        QString Name;      // how the report names it: its file, or its caption without one
        bool HasFile = false;
        bool Changed = false;
        // Whether the tab is still there when its turn comes; unset: always.
        std::function<bool()> Present;
    };
    // What a tab's turn came to: done now, or a write that runs and tells Ended.
    enum TTurn { Done, Running };
    using TTake = std::function<TTurn(int tab, const std::shared_ptr<TSaveAllPass> &pass)>;
    using TDone = std::function<void(const TSaveAllPass &pass)>;

    // Goes through tabs with take; done gets the pass once every tab had its turn.
    static void Run(QList<TTab> tabs, TTake take, TDone done);

    // Said by a turn: the tab was written; or it was not, and why (failed: not by the user's
    // choice, which a quiet pass still reports).
    void Wrote(int tab);
    void NotSaved(const QString &name, const QString &why, bool failed = true);
    // The write a turn started (Running) has ended; stopped ends the pass.
    void Ended(bool stopped);

    const QList<int> &Written() const { return m_written; }
    // "name\nwhy\n\n" for each tab that was not written.
    const QString &Report() const { return m_report; }
    bool Failed() const { return m_failed; }

private:
    void next(const std::shared_ptr<TSaveAllPass> &self);

    QList<TTab> m_tabs;
    TTake m_take;
    TDone m_done;
    int m_next = 0;
    bool m_stopped = false;
    bool m_turning = false; // a turn runs now
    bool m_ended = false;   // the write of this turn has ended
    QList<int> m_written;
    QString m_report;
    bool m_failed = false;
    std::weak_ptr<TSaveAllPass> m_self;
};
