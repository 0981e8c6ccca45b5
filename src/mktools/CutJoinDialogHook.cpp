#include "mktools/MkToolsInterface.h"

std::function<void(TCutting_Join *cutting)> &CutJoinDialog()
{
    static std::function<void(TCutting_Join *)> show;
    return show;
}
