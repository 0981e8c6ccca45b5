#pragma once
// The name "Save as" proposes for chapters an editor read from a file of another format, the
// same rule for every editor.
#include <QString>

// The source's name with the editor's extension `ext`, in the source's folder; where that is
// the source itself (an ffprobe ".xml" in the Matroska editor, an OGG ".txt" in the multiAVCHD
// editor), `tag` (the editor's format) goes before the extension, with a number while such a
// file exists. Never the source: one Enter would write over it in another format.
QString ForeignSourceSaveName(const QString &source, const QString &ext, const QString &tag);
