/*
 * Keeps one process-wide callback, empty until assigned through the returned reference.
 */
#include "mktools/MkToolsInterface.h"
#include "model/CuttingJoin.h"

std::function<void(TCutting_Join *cutting)> &CutJoinDialog()
{
    static std::function<void(TCutting_Join *)> show;
    return show;
}
