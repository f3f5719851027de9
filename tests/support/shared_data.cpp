/*
 * Tries the configured shared folder first, then "shared/testdata" in the source folder and its
 * parents, stopping before the root.
 */
#include "support/shared_data.h"

namespace halvotest {

std::filesystem::path shared_testdata(const std::string& name) {
  std::filesystem::path first = std::filesystem::path(HALVO_SHARED_DIR) / "testdata" / name;
  if (std::filesystem::exists(first)) return first;
  for (auto dir = std::filesystem::path(HALVO_SOURCE_DIR); dir.has_relative_path(); dir = dir.parent_path()) {
    auto candidate = dir / "shared" / "testdata" / name;
    if (std::filesystem::exists(candidate)) return candidate;
  }
  // With no match, the caller's own error names the configured place.
  return first;
}

}  // namespace halvotest
