#pragma once
// Texts of the disc pages that the program's text tables lack: the missing programs (every one of
// them, each with the field of the settings page where its folder is set and what the page uses
// it for) and a few status messages. Both in the program's language (English or German).
#include <QString>
#include <QStringList>

// One block per program name of MissingBlurayTools / MissingDvdTools ("mkvmerge", "eac3to",
// "tsMuxeR", "PgcDemux", "java", "BDS2Sjar"), in the program's language.
QString MissingToolsText(const QStringList &programs);

// A status message by its key in data/disc2mkv/page_messages.json ("cutting_needs_tracks").
QString DiscPageMessage(const char *key);
