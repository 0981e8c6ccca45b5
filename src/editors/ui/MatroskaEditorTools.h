#pragma once
// The Matroska editor as the naming tool sees it.
#include "editors/ChapterNaming.h"

#include <memory>

class TMatroska;

std::unique_ptr<INamingMatroskaTabs> MakeMatroskaNamingTabs(TMatroska &editor);
