#pragma once
// The window's bars (side bar, chapter-editors bar, file, feature and control bars). Nothing
// until they are built.
#include "MorvaneBase.h"

class IXBar : public TMorvane
{
};
