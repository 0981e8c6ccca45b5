/*
 * Turns compact text into tag trees and trees back into that text, so a test can state a start and
 * a result as short strings. Make cuts the text into sets and tags and gives each tag's text to
 * AddSimples, which calls itself for what stands in parentheses; Shape walks the tree in the same
 * order with SimplesText. Simple tags show by name and nesting alone, without values or targets.
 */
#include "TagsTestSupport.h"

#include <QStringList>

#include <functional>

namespace tagstest {

namespace {

void AddSimples(const QString &text, std::function<TSimpleTagClass *()> make)
{
    int depth = 0;
    QString name;
    QString inner;
    auto flush = [&] {
        if (name.isEmpty())
            return;
        TSimpleTagClass *s = make();
        s->Name = name;
        if (!inner.isEmpty())
            AddSimples(inner, [s] { return s->AppendChild(); });
        name.clear();
        inner.clear();
    };
    for (QChar c : text) {
        // Just the outermost parentheses are dropped: "A(x(y)),B" leaves "x(y)" in inner for the
        // recursion.
        if (c == '(' && depth++ == 0)
            continue;
        if (c == ')' && --depth == 0)
            continue;
        if (depth > 0)
            inner += c;
        else if (c == ',')
            flush();
        else
            name += c;
    }
    flush();
}

QString SimplesText(const TSimpleTagClass *s)
{
    QString out = s->Name;
    if (s->Count() > 0) {
        QStringList kids;
        for (int c = 0; c < s->Count(); ++c)
            kids << SimplesText(s->GetChild(c));
        out += "(" + kids.join(',') + ")";
    }
    return out;
}

} // namespace

std::unique_ptr<TMkTags> Make(const QString &text)
{
    auto tags = std::make_unique<TMkTags>();
    for (const QString &setText : text.split('|')) {
        TTagsClass *set = tags->AppendTags();
        if (setText.isEmpty())
            continue;
        for (const QString &tagText : setText.split(';')) {
            TTagClass *tag = set->AppendTag();
            AddSimples(tagText, [tag] { return tag->AppendSimpleTag(); });
        }
    }
    return tags;
}

QString Shape(const TMkTags &tags)
{
    QStringList sets;
    for (int s = 0; s < tags.Count(); ++s) {
        QStringList tagTexts;
        for (int t = 0; t < tags.GetTags(s)->Count(); ++t) {
            const TTagClass *tag = tags.GetTags(s)->GetTag(t);
            QStringList simples;
            // Index 0 is the Targets, so the simple tags begin at 1.
            for (int k = 1; k < tag->Count(); ++k)
                simples << SimplesText(tag->GetSimpleTag(k));
            tagTexts << simples.join(',');
        }
        sets << tagTexts.join(';');
    }
    return sets.join('|');
}

} // namespace tagstest
