#pragma once
// The language tables take tens of milliseconds to read. The program starts reading them on a
// worker thread at start-up, so the first chapter, tag or language operation finds them ready;
// a call that comes earlier waits for that same reading instead of starting its own.
void PreloadLanguageTables();
