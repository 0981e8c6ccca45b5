// Each window owns its table of event bindings: what one window (or one test) adds to it is gone
// with that window, and a new window starts from the bindings its own building gives.
#include "base/Texts.h"
#include "shell/EventHandlers.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"
#include "shell/ui/BarsUi.h"
#include "shell/ui/MainWindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class WindowBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetLanguage(QStringLiteral("eng_def"));
        ResetFeatureFactories();
        FeatureFactories().XBar = MakeBars;
    }
    void TearDown() override
    {
        FreeFeatureObjects();
        ResetSharedState();
        ResetFeatureFactories();
    }
    static int count(const TBindingTable &table, const QString &component)
    {
        int n = 0;
        for (const TEventBinding &b : table.Listed())
            n += b.Component == component ? 1 : 0;
        return n;
    }
};

TEST_F(WindowBindingsTest, EachWindowStartsFromItsOwnTable)
{
    const QString extra = QStringLiteral("LaE_Bindings_Test");
    qsizetype listed = 0;
    {
        auto first = std::make_unique<TFrm_mrv>();
        // The pages the builder made added to this window's table.
        EXPECT_EQ(&EventBindings(), &first->Bindings());
        listed = first->Bindings().Listed().size();
        EXPECT_GT(listed, 0);
        EventBindings().Add(QStringLiteral("Hotkeys_AllCompsKeyDown"), extra, TEventKind::KeyDown);
        EXPECT_EQ(count(first->Bindings(), extra), 1);
        first.reset();
        EXPECT_EQ(count(EventBindings(), extra), 0);
    }
    // A second window neither sees the first one's addition nor gets the bar and shell bindings twice.
    FreeFeatureObjects();
    auto second = std::make_unique<TFrm_mrv>();
    EXPECT_EQ(&EventBindings(), &second->Bindings());
    EXPECT_EQ(count(second->Bindings(), extra), 0);
    EXPECT_EQ(second->Bindings().Listed().size(), listed);
}

} // namespace
