#pragma once
// One Matroska tag per edition of a chapter tree: the tags the "Create Matroska Tags" command
// hands to the tags editor.
#include <QString>

#include <memory>

class TMkChapters;
class TMkTags;

// The tags editor's automatic values (section "Matroska_Tags"), with their defaults.
struct TTagsFromChaptersOptions
{
    bool TargetsValues = true;
    QString TargetTypeValue = QStringLiteral("50");
    QString TargetType = QStringLiteral("EPISODE");
    bool SimpleTagValues = true;
    bool StringValue = true;
    QString Name = QStringLiteral("TITLE");
    bool DefaultLanguage = true;
    QString LanguageIETF = QStringLiteral("und");
};

// The options as the settings hold them now (the defaults for keys nobody owns).
TTagsFromChaptersOptions TagsFromChaptersOptions();

// One tags set; tag i targets edition i by its UID and holds one simple tag whose value is
// editionName, a blank and i + 1. None for a tree without editions.
std::unique_ptr<TMkTags> TagsFromChapters(const TMkChapters &chapters, const TTagsFromChaptersOptions &options,
                                          const QString &editionName);
