#pragma once
// Decisions of the tags profiles panel that need no window: name checks, the ten value
// switches of applying a profile, where a dragged profile lands, applying and appending over
// the tags tabs.
#include "mktools/MatroskaTagsProfiles.h"

#include <QString>

#include <functional>
#include <vector>

// 0 when the name can be used; -1 for an empty name (refused silently); else the dialog text
// that says why it is refused (288 bad character, 286 name taken).
int CheckProfileName(const QString &name, const TMatroskaTagsProfiles &store);

// The value switches as the drop-down list shows them, items 0 to 9.
constexpr int UseTagValueItems = 10;
QString UseTagValueCaption(int item);
bool UseTagValue(const TUseTagValues &use, int item);
void ToggleUseTagValue(TUseTagValues &use, int item);

// Where a profile dragged from `source` goes when dropped on row `dropRow` (-1: below every
// row) with the indicator above, on or below it; -1 when nothing moves.
enum class TProfileDrop { Above, On, Below };
int ProfileDropTarget(int source, int dropRow, TProfileDrop where, int count);

// Applies the profile to the tabs' tags: every tab with a tags set when `allTabs`, else the
// current one when it has one. Answers whether any tab got it.
bool ApplyProfileToTabs(const TMatroskaTagsProfile &profile, const std::vector<TMkTags *> &tabs, int current,
                        bool allTabs, const TUseTagValues &use);
// Appends copies of the profile's sets to every tab or only the current one; the tabs changed.
std::vector<int> AppendProfileToTabs(const TMatroskaTagsProfile &profile, const std::vector<TMkTags *> &tabs,
                                     int current, bool allTabs);

// The folder used when the chosen one does not exist: Data/Matroska/Tags/Profiles/ of the
// folder of the user's files (beside the settings).
QString DefaultTagsProfilesFolder(const QString &userFolder);
// The chosen folder when it is an existing folder; an empty text or a missing folder gives the
// default of the user's folder (never the current folder or "/").
QString UsableTagsProfilesFolder(const QString &folder, const QString &userFolder);

// The profiles folder (settings "Matroska_Tags_Profiles", "Folder").
QString &TagsProfilesFolder();
// Nothing for the same text; else the folder changes and the panel, once made, reloads through
// the hook it sets. Whether the folder exists is not tested here.
void SetTagsProfilesFolder(const QString &folder);
std::function<void(const QString &)> &TagsProfilesFolderHook();
class TSettingsRegistry;
void RegisterTagsProfilesSettings(TSettingsRegistry &registry);
