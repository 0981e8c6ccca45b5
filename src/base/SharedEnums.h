#pragma once
// Enumerations the shell owns but the lower layers read or hand back: the editor kinds and the
// answers of the dialogs. Their names are what the settings file and the command line keep.
#include <QString>

// Editor kinds; the value names double as the editor ids of the command line and the
// "LastEditor" setting.
enum TMorvanes {
    mvNone = 0,
    mvMatroska,
    mvOGG,
    mvAVCHD,
    mvConverter,
    mvDatabase,
    mvBD2mkv,
    mvDVD2mkv,
    mvMTMenu,
    mvMTTags,
    mvMTMultiMKV,
    mvSettings
};

// Name of an editor kind as used in settings and on the command line ("mvOGG").
QString MorvanesName(TMorvanes editor);
// The kind whose name is exactly `name` (case matters); false when there is none.
bool MorvanesFromName(const QString &name, TMorvanes &editor);

// Kind of disc a page or panel works on (none before one was chosen).
enum TDiscType { dtNone, dtBluray, dtDVD };

// Answers of the dialogs and of some settings.
enum TMorvaneOption {
    mvoNone,
    mvoASK,
    mvoOK,
    mvoNO,
    mvoALL,
    mvoExit,
    mvoOnly,
    mvoChapter,
    mvoPlayTime,
    mvoSetExternProg,
};
// "mvoASK" etc., as the settings file keeps them.
QString MorvaneOptionName(TMorvaneOption option);
// The value of a name; fallback for an unknown one.
TMorvaneOption MorvaneOptionFromName(const QString &name, TMorvaneOption fallback);
