// Every component name of the windows (data/shell/component_names.json, made from the product's
// component tables) is built under its name, with the kind its prefix names, once the panels
// built on demand have been opened; the names written two ways and the names still pending are
// the hand-kept list data/shell/component_name_choices.json.
#include "ProgramRunner.h"
#include "base/Texts.h"
#include "common/TestSupport.h"
#include "langtags/ui/LanguageTagDialog.h"
#include "settings/SettingsInterface.h"
#include "settings/ui/ShortcutDialog.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/Controls.h"
#include "shell/ui/SideWindow.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QJsonObject readData(const char *path)
{
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

struct TNameRow
{
    QString Name, Kind, Window;
};

QList<TNameRow> componentNames()
{
    QList<TNameRow> rows;
    for (const QJsonValue &v : readData(":/data/shell/component_names.json").value("rows").toArray()) {
        const QJsonArray r = v.toArray();
        rows << TNameRow{r.at(0).toString(), r.at(1).toString(), r.at(2).toString()};
    }
    return rows;
}

struct TChoices
{
    QHash<QString, QString> BuiltFor; // written name -> name built
    QHash<QString, QString> KindOf;   // a kind other than the prefix names
    QSet<QString> NotObjects;         // "window/name" of names that stand for data, not an object
    QSet<QString> Pending;
};

TChoices choices()
{
    TChoices c;
    const QJsonObject o = readData(":/data/shell/component_name_choices.json");
    for (const QJsonValue &v : o.value("spellings").toArray())
        c.BuiltFor.insert(v[QStringLiteral("written")].toString(), v[QStringLiteral("built")].toString());
    for (const QJsonValue &v : o.value("kinds").toArray())
        c.KindOf.insert(v[QStringLiteral("name")].toString(), v[QStringLiteral("kind")].toString());
    for (const QJsonValue &v : o.value("not_objects").toArray())
        c.NotObjects.insert(v[QStringLiteral("window")].toString() + QLatin1Char('/') + v[QStringLiteral("name")].toString());
    for (const QJsonValue &v : o.value("pending").toArray())
        c.Pending.insert(v[QStringLiteral("name")].toString());
    return c;
}

const char *const kLanguageTagDialog = "language-tag dialog";

// The component of a name in the main window, the side window or the shortcut dialog.
QObject *findComponent(TFrm_mrv &w, const QString &name)
{
    if (QObject *o = w.Components().TryFind(name))
        return o;
    if (Frm_DFF)
        if (QObject *o = Frm_DFF->Components().TryFind(name))
            return o;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("Frm_Shortcut"))
            if (QObject *o = top->findChild<QObject *>(name))
                return o;
    return nullptr;
}

class ComponentNamesTest : public ::testing::Test
{
protected:
    void SetUp() override { config = testsupport::makeTempDir(QStringLiteral("names")); }
    QString config;
};

} // namespace

// The generated list is whole and the hand-kept list only names what it may.
TEST(ComponentNameData, ListAndChoicesAgree)
{
    const QList<TNameRow> rows = componentNames();
    ASSERT_GT(rows.size(), 1200);
    QSet<QString> windowNames;
    for (const TNameRow &r : rows) {
        if (r.Window == QLatin1String(kLanguageTagDialog))
            continue;
        EXPECT_TRUE(r.Window.isEmpty()) << r.Name.toStdString();
        EXPECT_FALSE(windowNames.contains(r.Name)) << "twice: " << r.Name.toStdString();
        windowNames.insert(r.Name);
        TComponentKind kind;
        EXPECT_TRUE(ComponentKindFromName(r.Kind, kind)) << r.Name.toStdString() << ": " << r.Kind.toStdString();
    }
    const TChoices c = choices();
    ASSERT_FALSE(c.BuiltFor.isEmpty());
    for (auto it = c.BuiltFor.constBegin(); it != c.BuiltFor.constEnd(); ++it) {
        EXPECT_NE(it.key(), it.value());
        // The name built is the one the list keeps; the other spelling is not built.
        EXPECT_FALSE(c.BuiltFor.contains(it.value())) << it.value().toStdString();
    }
    for (auto it = c.KindOf.constBegin(); it != c.KindOf.constEnd(); ++it) {
        TComponentKind kind;
        EXPECT_TRUE(windowNames.contains(it.key())) << it.key().toStdString();
        EXPECT_TRUE(ComponentKindFromName(it.value(), kind)) << it.value().toStdString();
    }
    for (const QString &p : c.Pending)
        EXPECT_TRUE(windowNames.contains(p) || c.BuiltFor.key(p).size()) << "pending but not listed: " << p.toStdString();
    // Every component is built: nothing waits on the hand-kept pending list.
    EXPECT_TRUE(c.Pending.isEmpty()) << QStringList(c.Pending.values()).join(QLatin1Char(' ')).toStdString();
}

TEST_F(ComponentNamesTest, EveryNameIsBuiltWithItsKind)
{
    apptest::runProgram(config, [](TFrm_mrv &w) {
        apptest::openPanelsBuiltOnDemand(w);
        ASSERT_FALSE(HasFailure());
        std::unique_ptr<IFrm_Shortcut> shortcut(MakeShortcutDialog());
        TFormBCP47 languageTags;
        const TChoices c = choices();
        const QList<TNameRow> rows = componentNames();
        // A name built under another spelling has the kind of its own prefix.
        QHash<QString, QString> kindOfPrefix;
        for (const TNameRow &r : rows)
            if (r.Window.isEmpty())
                kindOfPrefix.insert(r.Name.section(QLatin1Char('_'), 0, 0), r.Kind);
        QStringList pending;
        int checked = 0;
        for (const TNameRow &r : rows) {
            if (c.NotObjects.contains(r.Window + QLatin1Char('/') + r.Name))
                continue;
            if (r.Window == QLatin1String(kLanguageTagDialog)) {
                EXPECT_TRUE(languageTags.findChild<QObject *>(r.Name)) << "language-tag dialog: " << r.Name.toStdString();
                ++checked;
                continue;
            }
            const QString name = c.BuiltFor.value(r.Name, r.Name);
            QObject *o = findComponent(w, name);
            if (c.Pending.contains(name)) {
                // Built now: the entry goes from the pending list.
                EXPECT_FALSE(o) << name.toStdString() << " is built: take it off the pending list";
                pending << name;
                continue;
            }
            ASSERT_TRUE(o) << "not built: " << name.toStdString()
                           << (name != r.Name ? " (written " + r.Name.toStdString() + ")" : std::string());
            EXPECT_EQ(o->objectName(), name);
            const QString kindText = c.KindOf.value(
                name, name == r.Name ? r.Kind : kindOfPrefix.value(name.section(QLatin1Char('_'), 0, 0)));
            TComponentKind kind;
            ASSERT_TRUE(ComponentKindFromName(kindText, kind)) << name.toStdString();
            EXPECT_TRUE(ObjectIsKind(o, kind)) << name.toStdString() << " is no " << kindText.toStdString();
            ++checked;
        }
        // The other spelling stays unbuilt, so nobody "fixes" a name back.
        for (auto it = c.BuiltFor.constBegin(); it != c.BuiltFor.constEnd(); ++it)
            EXPECT_FALSE(findComponent(w, it.key())) << it.key().toStdString() << " is built beside " << it.value().toStdString();
        EXPECT_GT(checked, 1200);
        EXPECT_EQ(pending.join(QStringLiteral(", ")).toStdString(), "");
    });
}
