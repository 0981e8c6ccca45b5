#pragma once
// Icons of the image lists by number: the desktop's icon theme by name, the toolkit's
// standard icons where the theme has none. The table is data/shell/image_lists.json.
#include <QIcon>
#include <QStyle>
#include <QString>

class TImageList;

// Fills an image list ("ImL_16", "ImL_24", "ImL_32", "ImL_48") from the table.
void FillImageList(TImageList &list, const QString &listName);
// Icon of a button whose icon is stored with the button (the side bar).
QIcon ButtonIcon(const QString &buttonName);
// QIcon::fromTheme, without the toolkit's long search for a name that no folder of the theme
// holds (under the name or a shorter form of it up to a dash): that search finds nothing.
QIcon ThemeIcon(const QString &name);
// QIcon::fromTheme(name, fallback) with the style's standard icon as fallback, made only when
// it is taken.
QIcon ThemeIconOr(const QString &name, QStyle::StandardPixmap fallback);
// The style's standard icon, made once.
QIcon StandardIcon(QStyle::StandardPixmap icon);
// Theme icon by name, else the named standard icon ("SP_DirOpenIcon"), else none.
QIcon ThemeOrStandardIcon(const QString &themeName, const QString &standardName);
