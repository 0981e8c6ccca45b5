// The save-all pass of both tab editors: one tab at a time, a write that runs holds the pass
// until it ends (at once or later), a tab counts as written only when its turn says so, a tab
// closed meanwhile is left out, and after a stopped write each changed tab with a file that the
// pass skips is named.
#include "base/Texts.h"
#include "shell/SaveAllPass.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

TEST(SaveAllPass, EachTabIsNamedAsItIsAndNothingIsWrittenByDefault)
{
    const QString stopped = OwnText(QStringLiteral("Stopped before this tab was saved; its file is as it was."));
    // Turns: "w" written now, "n" not saved now, "r" a write that ends later, "s" one stopped
    // later, "q" one refused at once (ended in its turn, nothing said), "-" a tab closed.
    const struct
    {
        const char *name;
        QString turns;
        QList<int> written;
        QString report;
        QList<int> taken;
    } cases[] = {
        {"all written", "wrw", {0, 1, 2}, {}, {0, 1, 2}},
        {"a write that never ran", "qw", {1}, {}, {0, 1}},
        {"one not saved", "wnw", {0, 2}, "f1\nno\n\n", {0, 1, 2}},
        {"closed meanwhile", "w-w", {0, 2}, {}, {0, 2}},
        {"stopped", "wsww", {0}, "f2\n" + stopped + "\n\nf3\n" + stopped + "\n\n", {0, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<TSaveAllPass::TTab> tabs;
        for (int i = 0; i < c.turns.size(); ++i) {
            const bool closed = c.turns.at(i) == QLatin1Char('-');
            tabs.append({QStringLiteral("f%1").arg(i), true, true, [closed] { return !closed; }});
        }
        QList<int> taken;
        std::function<void()> later;
        std::optional<QList<int>> written;
        QString report;
        TSaveAllPass::Run(
            tabs,
            [&](int i, const std::shared_ptr<TSaveAllPass> &pass) {
                taken << i;
                switch (c.turns.at(i).toLatin1()) {
                case 'w': pass->Wrote(i); return TSaveAllPass::Done;
                case 'n': pass->NotSaved(QStringLiteral("f%1").arg(i), QStringLiteral("no")); return TSaveAllPass::Done;
                case 'q': pass->Ended(false); return TSaveAllPass::Running;
                default: break;
                }
                const bool stop = c.turns.at(i) == QLatin1Char('s');
                later = [pass, i, stop] {
                    if (!stop)
                        pass->Wrote(i);
                    pass->Ended(stop);
                };
                return TSaveAllPass::Running;
            },
            [&](const TSaveAllPass &pass) {
                written = pass.Written();
                report = pass.Report();
            });
        // A write that runs holds the pass until it ends.
        while (later) {
            EXPECT_FALSE(written.has_value());
            auto end = std::move(later);
            later = nullptr;
            end();
        }
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(*written, c.written);
        EXPECT_EQ(report, c.report);
        EXPECT_EQ(taken, c.taken);
    }
}
