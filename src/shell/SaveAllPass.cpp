#include "SaveAllPass.h"

#include "base/Texts.h"

void TSaveAllPass::Run(QList<TTab> tabs, TTake take, TDone done)
{
    auto pass = std::make_shared<TSaveAllPass>();
    pass->m_tabs = std::move(tabs);
    pass->m_take = std::move(take);
    pass->m_done = std::move(done);
    pass->m_self = pass;
    pass->next(pass);
}

void TSaveAllPass::Wrote(int tab) { m_written.append(tab); }

void TSaveAllPass::NotSaved(const QString &name, const QString &why, bool failed)
{
    m_report += name + QLatin1Char('\n') + why + QStringLiteral("\n\n");
    m_failed = m_failed || failed;
}

void TSaveAllPass::Ended(bool stopped)
{
    m_stopped = m_stopped || stopped;
    m_ended = true;
    // Ended within its turn (a write refused or run at once): the turn's loop goes on.
    if (m_turning)
        return;
    if (const std::shared_ptr<TSaveAllPass> self = m_self.lock())
        next(self);
}

void TSaveAllPass::next(const std::shared_ptr<TSaveAllPass> &self)
{
    while (m_next < m_tabs.size()) {
        const int i = m_next++;
        const TTab &tab = m_tabs.at(i);
        // A tab closed while an earlier write ran has nothing left to save.
        if (tab.Present && !tab.Present())
            continue;
        if (m_stopped) {
            if (tab.HasFile && tab.Changed)
                NotSaved(tab.Name, OwnText(QStringLiteral("Stopped before this tab was saved; its file is as it was.")));
            continue;
        }
        m_turning = true;
        m_ended = false;
        const TTurn turn = m_take(i, self);
        m_turning = false;
        if (turn == Running && !m_ended)
            return; // Ended goes on
    }
    if (!m_done)
        return;
    // Once: the pass may be held by a write that is still winding down.
    TDone done = std::move(m_done);
    m_done = nullptr;
    m_take = nullptr;
    done(*this);
}
