// The build's layering: logic below the UI never reaches up into Qt, handlers or UI code, and
// only the OS layer includes OS headers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> offending_includes(const fs::path& root, const std::regex& bad) {
  std::vector<std::string> hits;
  if (!fs::exists(root)) return hits;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    auto ext = entry.path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    std::ifstream in(entry.path());
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
      ++n;
      if (std::regex_search(line, bad))
        hits.push_back(entry.path().string() + ":" + std::to_string(n) + ": " + line);
    }
  }
  return hits;
}

}  // namespace

TEST(Boundaries, CoreIncludesNoQtHandlersOrUi) {
  std::regex bad(R"(^\s*#\s*include\s*[<"](Q[A-Za-z]+|qt[A-Za-z]*/|handlers/|ui/))");
  auto hits = offending_includes(fs::path(HALVO_SOURCE_DIR) / "src/core", bad);
  for (const auto& h : hits) ADD_FAILURE() << h;
}

TEST(Boundaries, OnlyPlatformIncludesOsHeaders) {
  std::regex bad(
      R"(^\s*#\s*include\s*<(unistd\.h|fcntl\.h|sys/[a-z_]+\.h|pwd\.h|dlfcn\.h|windows\.h|spawn\.h|libsecret/|signal\.h|netinet/|arpa/))");
  for (const char* dir : {"src/core", "src/handlers", "src/ui", "ui"}) {
    for (const auto& h : offending_includes(fs::path(HALVO_SOURCE_DIR) / dir, bad))
      ADD_FAILURE() << h;
  }
}
