#pragma once
// The empty VobSub pair the program ships (one fully transparent subpicture): the DVD page puts
// it where a later VobID of a multi-title run lacks a subpicture stream of the main title, and
// "Load Empty Subtitle" inserts it. It is compiled in and written to the user's data folder
// ("Morvane/DVD" in the XDG data home) the first time it is needed there.
#include <QString>

// "<data home>/Morvane/DVD/dummy.idx" (its ".sub" beside it); not written by this call.
QString DefaultDummySubtitle();
// When idx is the default one and its pair is not complete on disk, writes both files from the
// copy compiled in. A file of the user's own choice is never touched. False with errorText when
// the pair cannot be there.
bool ProvideDummySubtitle(const QString &idx, QString &errorText);
