/*
 * Ties each key of the "Matroska_MultiMKV" section to a getter and a setter, so the registry works
 * on the live values and no copy is kept here.
 */
#include "MultiMkvSettingsTable.h"

#include "MultiMkvJob.h"
#include "MultiMkvWorker.h"
#include "settings/SettingsKeysInterface.h"

void RegisterMultiMkvSettings(TSettingsRegistry &registry)
{
    // The lambdas capture nothing and call MultiMkvPageSettings() at each access, so registering
    // neither creates that object nor holds a reference to it. Two keys go through their own
    // getter and setter functions instead.
    registry.BindTable(QStringLiteral("Matroska_MultiMKV"),
                       {
                           {"LngIETF", BindText(MultiMKVLanguage, SetMultiMKVLanguage)},
                           {"MTXChapNameTemplate", BindText(MTXChapNameTemplate, SetMTXChapNameTemplate)},
                           {"PathMkFile", BindText([] { return MultiMkvPageSettings().PathMkFile; },
                                                   [](const QString &v) { MultiMkvPageSettings().PathMkFile = v; })},
                           {"LoadChapTagsToEditor",
                            BindBool([] { return MultiMkvPageSettings().LoadChapTagsToEditor; },
                                     [](bool v) { MultiMkvPageSettings().LoadChapTagsToEditor = v; })},
                           {"ManuallySplitMux", BindBool([] { return MultiMkvPageSettings().ManuallySplitMux; },
                                                         [](bool v) { MultiMkvPageSettings().ManuallySplitMux = v; })},
                       });
}
