// Texts bound to controls follow a change of language; a control that shows something else
// keeps it; bound list items are found again after other items moved them; refills run after the
// bindings and go with their owner. Here without a window: the change of language alone runs them.
#include "base/Texts.h"
#include "shell/ui/LanguageTexts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

class LanguageTextsTest : public ::testing::Test
{
protected:
    void SetUp() override { SetLanguage(QStringLiteral("eng_def")); }
    void TearDown() override { SetLanguage(QStringLiteral("eng_def")); }
};

} // namespace

TEST_F(LanguageTextsTest, BoundSlotsFollowUntilTheControlShowsSomethingElse)
{
    QWidget window;
    auto *hint = new QCheckBox(&window);
    auto *grey = new QLineEdit(&window);
    auto *tabs = new QTabWidget(&window);
    auto *page = new QWidget;
    auto *label = new QLabel(&window);
    auto *path = new QLabel(&window);
    auto *menu = new QMenu(&window);
    QAction *item = menu->addAction(QString());
    const TLangText hintText = TLangText::Help(208) + QStringLiteral(" - ") + TLangText::Help(207);
    SetLanguageText(hint, TLanguageTextSlot::Hint, hintText);
    SetLanguageText(grey, TLanguageTextSlot::Placeholder, TLangText::Component(503));
    // A page bound before it is in its tabs takes its caption once it is.
    SetLanguageText(page, TLanguageTextSlot::TabCaption, TLangText::Component(539));
    tabs->addTab(page, QStringLiteral("?"));
    SetLanguageText(label, TLanguageTextSlot::Caption, TLangText::Component(215) + QStringLiteral(": 3"));
    SetLanguageText(path, TLanguageTextSlot::Caption, TLangText::Component(16));
    path->setText(QStringLiteral("/home/u/movie.mkv")); // data from now on
    SetLanguageText(item, TLanguageTextSlot::Caption, TLangText::Component(22));
    SetLanguageText(&window, TLanguageTextSlot::WindowTitle, TLangText::Own(QStringLiteral("Key bindings")));

    for (const char *language : {"ger_def", "eng_def", "ger_def"}) {
        SCOPED_TRACE(language);
        SetLanguage(QString::fromLatin1(language));
        EXPECT_EQ(hint->toolTip(), hintText.Text());
        EXPECT_EQ(grey->placeholderText(), LangComponentText(503));
        EXPECT_EQ(tabs->tabText(0), LangComponentText(539));
        EXPECT_EQ(label->text(), LangComponentText(215) + QStringLiteral(": 3"));
        EXPECT_EQ(path->text(), QStringLiteral("/home/u/movie.mkv"));
        EXPECT_EQ(item->text(), LangComponentText(22));
        EXPECT_EQ(window.windowTitle(), OwnText(QStringLiteral("Key bindings")));
    }
    EXPECT_EQ(grey->placeholderText(), QStringLiteral("Bearbeiten - Text-Favorit"));
}

TEST_F(LanguageTextsTest, BoundItemsAreFoundAgainWhereverTheyMoved)
{
    QComboBox box;
    box.addItems({QStringLiteral("Tab 1: a.xml"), QStringLiteral("Tab 2: b.xml")});
    InsertLanguageItem(&box, 0, TLangText::Component(618));
    AddLanguageItems(&box, {TLangText::Component(626)});
    box.insertItem(1, QStringLiteral("data"));
    box.setCurrentIndex(0);
    SetLanguage(QStringLiteral("ger_def"));
    const QStringList german = {LangComponentText(618), QStringLiteral("data"), QStringLiteral("Tab 1: a.xml"),
                                QStringLiteral("Tab 2: b.xml"), LangComponentText(626)};
    QStringList shown;
    for (int i = 0; i < box.count(); ++i)
        shown << box.itemText(i);
    EXPECT_EQ(shown, german);
    EXPECT_EQ(box.currentIndex(), 0);
    // A refill of the box with data: the data stays as it is, and the items bound later follow.
    box.clear();
    box.addItems({QStringLiteral("x"), QStringLiteral("y")});
    AddLanguageItems(&box, {TLangText::Component(595)});
    SetLanguage(QStringLiteral("eng_def"));
    EXPECT_EQ(box.itemText(0), QStringLiteral("x"));
    EXPECT_EQ(box.itemText(1), QStringLiteral("y"));
    EXPECT_EQ(box.itemText(2), LangComponentText(595));
    EXPECT_EQ(box.property("mvLangItems").toList().size(), 1);
}

TEST_F(LanguageTextsTest, RefillsRunAfterTheBindingsAndGoWithTheirOwner)
{
    QLabel label;
    SetLanguageText(&label, TLanguageTextSlot::Caption, TLangText::Component(1));
    QStringList seen;
    auto owner = std::make_unique<QObject>();
    OnLanguageChange(owner.get(), [&] { seen << label.text(); });
    SetLanguage(QStringLiteral("ger_def"));
    EXPECT_EQ(seen, QStringList{LangComponentText(1)});
    owner.reset();
    SetLanguage(QStringLiteral("eng_def"));
    EXPECT_EQ(seen.size(), 1);
}
