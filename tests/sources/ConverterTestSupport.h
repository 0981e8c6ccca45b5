#pragma once
// What the converter tests share.
#include "model/SimpleChapters.h"

#include <memory>
#include <vector>

namespace convtest {

// Keeps a list alive for the rest of the test program and lends it out.
inline TSimpleChaps *Keep(std::unique_ptr<TSimpleChaps> list)
{
    static std::vector<std::unique_ptr<TSimpleChaps>> kept;
    kept.push_back(std::move(list));
    return kept.back().get();
}

} // namespace convtest
