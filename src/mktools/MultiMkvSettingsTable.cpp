#include "MultiMkvSettingsTable.h"

#include "MultiMkvJob.h"
#include "settings/SettingsKeysInterface.h"

void RegisterMultiMkvSettings(TSettingsRegistry &registry)
{
    registry.BindTable(QStringLiteral("Matroska_MultiMKV"),
                       {
                           {"LngIETF", BindText(MultiMKVLanguage, SetMultiMKVLanguage)},
                           {"MTXChapNameTemplate", BindText(MTXChapNameTemplate, SetMTXChapNameTemplate)},
                       });
}
