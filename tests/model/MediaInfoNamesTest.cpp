/*
 * Checks how a text holding several names, each with an optional language code before a colon, is
 * taken apart. Split flattens the resulting records to "name|language" strings, so that one
 * comparison covers their order, their number and both fields.
 */
#include "model/MediaInfoNames.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

QStringList Split(const QString &text)
{
    QStringList out;
    for (const TMediaInfoName &name : SplitMediaInfoNames(text))
        out << name.Name + "|" + name.Language;
    return out;
}

} // namespace

TEST(MediaInfoNames, SeparatorsCountOnlyBeforeALanguage)
{
    // Empty text still gives one record, with both parts empty. "x:y" stays whole because "x" is
    // not taken as a language.
    const struct {
        const char *text;
        QStringList names;
    } cases[] = {
        {"en:Intro - de:Einleitung", {"Intro|en", "Einleitung|de"}},
        {"en:Intro / de:Einleitung", {"Intro|en", "Einleitung|de"}}, // older reports
        {"Act 1 - Start", {"Act 1 - Start|"}},
        {"en:Act 1 - Start - fr:Acte 1 / Début", {"Act 1 - Start|en", "Acte 1 / Début|fr"}},
        {"Ohne - de-CH:Teil", {"Ohne|", "Teil|de-CH"}},
        {"zh-Hant-TW:名 - gsw:Stück - es-419:Parte", {"名|zh-Hant-TW", "Stück|gsw", "Parte|es-419"}},
        {"Act 1: Start", {"Act 1: Start|"}},
        {"x:y", {"x:y|"}},
        {"en:", {"|en"}},
        {"", {"|"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Split(QString::fromUtf8(c.text)), c.names);
    }
}
