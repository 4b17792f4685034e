// Every test of a primitive with several instruction-set paths runs on each
// path this CPU has, through this one helper.
#pragma once

#include <gtest/gtest.h>

#include "support/cpu.h"

namespace velt_test {

// Calls run(path) for each path of the primitive's table that this CPU can
// run (the portable one always), with the path's name in any failure.
// Returns how many paths ran.
template <typename Path, typename Run>
int ForEachPath(Run&& run) {
  int ran = 0;
  for (const velt::PathNeeds<Path>& row : PathTable(Path{})) {
    if (!velt::Available(row.path)) continue;
    SCOPED_TRACE(std::string("path ") + row.name);
    run(row.path);
    ++ran;
  }
  return ran;
}

}  // namespace velt_test
