#include "Texts.h"

// Filled from the text tables under data/ once those are carried over.
QString LangComponentText(int) { return {}; }
QString LangDialogText(int) { return {}; }
QString LangHelpText(int) { return {}; }
