#pragma once
// Settings of section "Matroska_Menu" that the linking job reads: the language of what linking
// creates, the main play file's name rules and the linking options. The settings loader and the
// linking page write them through the setters on the main thread; a job takes one consistent
// copy at the start of each operation, so a reader thread never sees half a change.
#include <QString>
#include <QStringList>

enum THardLinkingOption {
    hloFull,
    hloNext,
    hloPrev,
    hloSeriesIntro,
    hloSeriesCredits,
    hloSeriesIntroCredits
};
enum TMkMainFileNameOption { mnoFix, mnoAppend, mnoSeries };
enum TMkSimpleChapOption { scoNone, scoSimple, scoOrgChaps, scoEditions };
enum TChapStructureOption { csoTopChapsOnly, csoNestedLAV };

struct TLinkingSettings
{
    QString LngIETF_Chaps_Tags = QStringLiteral("en");
    // Never empty: SetMainMkFileName turns an empty text into "__".
    QString MainMkFile_Name = QStringLiteral("__");
    QString MainMkFile_NameMask;
    TMkMainFileNameOption MainMkFile_NameOption = mnoSeries;
    TMkSimpleChapOption SimpleChapOption = scoEditions;
    THardLinkingOption HardLinkingOption = hloFull;
    bool VidTimes_StatsTags = true;
    bool VidTimes_Clusters = false;
    TChapStructureOption ChapStructureOption = csoNestedLAV;
};

TLinkingSettings LinkingSettings();
void SetLinkingSettings(const TLinkingSettings &settings);

// The disc conversion has a language key of the same name with a setter of its own.
void SetLinkingLngIETF_Chaps_Tags(const QString &tag);
// An empty text gives "__".
void SetMainMkFileName(const QString &name);
void SetMainMkFileNameMask(const QString &mask);
void SetMainMkFileNameOption(TMkMainFileNameOption option);
void SetSimpleChapOption(TMkSimpleChapOption option);
void SetHardLinkingOption(THardLinkingOption option);
void SetVidTimes_StatsTags(bool value);
void SetVidTimes_Clusters(bool value);
void SetChapStructureOption(TChapStructureOption option);

// Values are stored by name. Reading: "mnoSeries" and "mnoAppend" by name, anything else mnoFix;
// an unknown chapter option is scoEditions, an unknown hard-linking option hloFull; only
// "csoTopChapsOnly" gives csoTopChapsOnly.
QString MainFileNameOptionName(TMkMainFileNameOption value);
TMkMainFileNameOption MainFileNameOptionFromName(const QString &name);
QString SimpleChapOptionName(TMkSimpleChapOption value);
TMkSimpleChapOption SimpleChapOptionFromName(const QString &name);
QString HardLinkingOptionName(THardLinkingOption value);
THardLinkingOption HardLinkingOptionFromName(const QString &name);
QString ChapStructureOptionName(TChapStructureOption value);
TChapStructureOption ChapStructureOptionFromName(const QString &name);

// The keys of these variables in section "Matroska_Menu", in table order.
QStringList LinkingSettingKeys();
