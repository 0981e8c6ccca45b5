/*
 * Builds a tags tree from a chapter tree, with one tag for each edition. TagsFromChaptersOptions
 * starts from the defaults in the struct and overlays what the settings registry holds;
 * TagsFromChapters then applies these options to every tag alike. It only reads the chapters, and
 * the caller owns the new tree.
 */
#include "MatroskaTagsFromChapters.h"

#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"
#include "settings/SettingsKeysInterface.h"

namespace {
// The value changes only if the key is registered and its variant holds exactly type T; otherwise
// the default set by the caller stays.
template <class T>
void read(const char *key, T &value)
{
    const TSettingBinding *b = SettingsRegistry().Find(QStringLiteral("Matroska_Tags"), QString::fromLatin1(key));
    if (!b)
        return;
    const TSettingValue v = b->get();
    if (const T *x = std::get_if<T>(&v))
        value = *x;
}
} // namespace

TTagsFromChaptersOptions TagsFromChaptersOptions()
{
    TTagsFromChaptersOptions o;
    read("autoTargetsValues", o.TargetsValues);
    read("autoTarTargetTypeValue", o.TargetTypeValue);
    read("autoTarTargetType", o.TargetType);
    read("autoSimpleTagValues", o.SimpleTagValues);
    read("autoSimTagStrOrBin", o.StringValue);
    read("autoSimTagName", o.Name);
    read("autoSimTagDefLanguage", o.DefaultLanguage);
    read("autoSimTagLangIETF", o.LanguageIETF);
    return o;
}

std::unique_ptr<TMkTags> TagsFromChapters(const TMkChapters &chapters, const TTagsFromChaptersOptions &o,
                                          const QString &editionName)
{
    if (chapters.Count() == 0)
        return nullptr;
    auto tags = std::make_unique<TMkTags>();
    TTagsClass *set = tags->InsertTags(0);
    for (int i = 0; i < chapters.Count(); ++i) {
        TTagClass *tag = set->InsertTag(i);
        TTargetsClass *targets = tag->GetTargets();
        // With the automatic values off, fixed ones are used and not the struct's defaults: the
        // target type is then empty, not "EPISODE", and the name below is empty, not "TITLE".
        targets->TargetTypeValue = o.TargetsValues ? o.TargetTypeValue : QStringLiteral("50");
        targets->TargetType = o.TargetsValues ? o.TargetType : QString();
        targets->InsertTarget(0, utEdition, chapters.GetEdition(i)->EditionUID);
        TSimpleTagClass *simple = tag->InsertSimpleTag(1);
        simple->DefaultLanguage = o.SimpleTagValues ? o.DefaultLanguage : true;
        simple->TagLanguageIETF = o.SimpleTagValues ? o.LanguageIETF : QStringLiteral("und");
        simple->Name = o.SimpleTagValues ? o.Name : QString();
        simple->IsString = o.SimpleTagValues ? o.StringValue : true;
        simple->Value = editionName + QLatin1Char(' ') + QString::number(i + 1);
    }
    return tags;
}
