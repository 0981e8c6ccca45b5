// The handler registry tells a do-nothing target from a real one, whatever form the real one has.
#include "shell/EventHandlers.h"

#include <gtest/gtest.h>

namespace {
int g_runs = 0;
void plainTarget(TEventArgs &) { ++g_runs; }
} // namespace

TEST(EventHandlers, APlainFunctionTargetIsNoPlaceholder)
{
    THandlerRegistry h;
    const QString name = QStringLiteral("Hotkeys_AllCompsKeyDown");
    ASSERT_TRUE(h.Known(name));
    EXPECT_TRUE(h.IsPlaceholder(name));
    struct Row
    {
        const char *what;
        THandler target;
    };
    const Row rows[] = {{"plain function", plainTarget}, {"lambda", [](TEventArgs &) { ++g_runs; }}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        g_runs = 0;
        ASSERT_TRUE(h.Set(name, r.target));
        EXPECT_FALSE(h.IsPlaceholder(name));
        h.Call(name);
        EXPECT_EQ(g_runs, 1);
        h.Reset(name);
        EXPECT_TRUE(h.IsPlaceholder(name));
    }
    // A name the list does not hold takes no target.
    EXPECT_FALSE(h.Set(QStringLiteral("SpB_NoSuchButtonClick"), plainTarget));
}
