/*
 * Records what code under test does to editor tabs, so a test can check it without real editors.
 * Constructing a fake publishes it through Features(); calls made there append a tree and a tab
 * record together, so one index serves both vectors. Tests then read the public vectors directly.
 */
#pragma once
// Stand-ins of the Matroska and the tags editor for the disc pages: each tab keeps its tree, the
// file it was bound to and its caption. Installed in the feature objects while they live.
#include "editors/EditorsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"
#include "shell/FeatureServices.h"

#include <memory>
#include <vector>

struct FakeEditorTab
{
    QString Label;   // empty: not bound to a file
    QString Caption;
    // Counts refresh requests; nothing is redrawn.
    int Refreshed = 0;
};

class FakeMatroskaEditor : public IMatroska
{
public:
    void ShowTab(const TTabFile &) override {}
    FakeMatroskaEditor() { Features().Matroska = this; }
    // Resets the pointer to null rather than to an earlier editor, so keep one instance alive at a
    // time.
    ~FakeMatroskaEditor() override { Features().Matroska = nullptr; }
    // Held by pointer so that a tree already handed out keeps its address when the vector grows.
    std::vector<std::unique_ptr<TMkChapters>> Trees;
    std::vector<FakeEditorTab> Tabs;

    int EditorTabCount() const override { return int(Tabs.size()); }
    int NewEmptyMatroskaTab() override
    {
        Trees.push_back(std::make_unique<TMkChapters>());
        Tabs.emplace_back();
        return int(Tabs.size()) - 1;
    }
    // A bad index gives null here, while the at() calls below throw.
    TMkChapters *MatroskaTabChapters(int i) override { return i >= 0 && i < int(Trees.size()) ? Trees[size_t(i)].get() : nullptr; }
    void RefreshMatroskaTab(int i) override { ++Tabs.at(size_t(i)).Refreshed; }
    void BindTabToFile(int i, const QString &label, const QString &caption) override
    {
        // A negative index means the newest tab: with three tabs, -1 becomes 2. With no tabs, at()
        // throws.
        FakeEditorTab &t = Tabs.at(size_t(i < 0 ? int(Tabs.size()) - 1 : i));
        t.Label = label;
        t.Caption = caption;
    }
};

class FakeTagsEditor : public IMT_Tags
{
public:
    void ShowTab(const TTabFile &) override {}
    FakeTagsEditor() { Features().MT_Tags = this; }
    ~FakeTagsEditor() override { Features().MT_Tags = nullptr; }
    std::vector<std::unique_ptr<TMkTags>> Trees;
    std::vector<FakeEditorTab> Tabs;

    int EditorTabCount() const override { return int(Tabs.size()); }
    // The newest tab counts as current, so after AddTagsTab this is the new tab's index; -1 when
    // empty.
    int CurrentEditorTab() const override { return int(Tabs.size()) - 1; }
    void AddTagsTab(bool) override
    {
        Trees.push_back(std::make_unique<TMkTags>());
        Tabs.emplace_back();
    }
    TMkTags *TagsTabTags(int i) override { return i >= 0 && i < int(Trees.size()) ? Trees[size_t(i)].get() : nullptr; }
    void FillTagsTreeOfTab(int i) override { ++Tabs.at(size_t(i)).Refreshed; }
    void BindTabToFile(int i, const QString &label, const QString &caption) override
    {
        FakeEditorTab &t = Tabs.at(size_t(i < 0 ? int(Tabs.size()) - 1 : i));
        t.Label = label;
        t.Caption = caption;
    }
};
