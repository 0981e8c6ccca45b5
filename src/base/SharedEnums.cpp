/*
 * Turns the values of two enums into names and back through tables indexed by the value, so each
 * table must keep the order of its enum. Names are compared case-sensitively.
 */
#include "SharedEnums.h"

#include <iterator>

namespace {
// Both functions on this table stop at mvSettings, not at the table's size: a value added up to
// there without a name here would be read past the end.
const char *const kMorvanesNames[] = {"mvNone",    "mvMatroska", "mvOGG",    "mvAVCHD",
                                      "mvConverter", "mvDatabase", "mvBD2mkv", "mvDVD2mkv",
                                      "mvMTMenu",  "mvMTTags",   "mvMTMultiMKV", "mvSettings"};

const char *const g_optionNames[] = {"mvoNone", "mvoASK",   "mvoOK",      "mvoNO",       "mvoALL",
                                     "mvoExit", "mvoOnly",  "mvoChapter", "mvoPlayTime", "mvoSetExternProg"};
} // namespace

QString MorvanesName(TMorvanes editor)
{
    const int i = int(editor);
    if (i < 0 || i > int(mvSettings))
        return {};
    return QString::fromLatin1(kMorvanesNames[i]);
}

// On an unknown name editor keeps the value it had.
bool MorvanesFromName(const QString &name, TMorvanes &editor)
{
    for (int i = 0; i <= int(mvSettings); ++i) {
        if (name == QLatin1String(kMorvanesNames[i])) {
            editor = TMorvanes(i);
            return true;
        }
    }
    return false;
}

QString MorvaneOptionName(TMorvaneOption option)
{
    const int i = int(option);
    // Bounded by the table itself, so an option without a name gives an empty text.
    if (i < 0 || i >= int(std::size(g_optionNames)))
        return QString();
    return QLatin1String(g_optionNames[i]);
}

TMorvaneOption MorvaneOptionFromName(const QString &name, TMorvaneOption fallback)
{
    // The index found is the value: "mvoOK" stands at 2 and gives TMorvaneOption(2).
    for (int i = 0; i < int(std::size(g_optionNames)); ++i)
        if (name == QLatin1String(g_optionNames[i]))
            return TMorvaneOption(i);
    return fallback;
}
