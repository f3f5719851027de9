#pragma once

#include <filesystem>
#include <string>

namespace halvotest {

// A file of the shared test data folder ("shared/testdata/<name>"), looked up beside the source
// tree and its parent folders (worktrees sit one level deeper than the main checkout).
std::filesystem::path shared_testdata(const std::string& name);

}  // namespace halvotest
