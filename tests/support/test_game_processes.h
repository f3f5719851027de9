#pragma once

// What the tests that run the test game share: filler text for its packed files and its running
// processes, found by their executable (the test started them).

#include <cstddef>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <sys/types.h>

namespace halvotest {

// `n` lowercase letters, the same for the same seed.
inline std::string noise_text(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, ' ');
  for (auto& c : s) c = static_cast<char>('a' + rng() % 26);
  return s;
}

// The processes whose executable is `exe`.
inline std::vector<pid_t> processes_of(const std::filesystem::path& exe) {
  std::vector<pid_t> out;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    if (std::filesystem::read_symlink(e.path() / "exe", ec) == exe && !ec)
      out.push_back(std::stoi(name));
  }
  return out;
}

}  // namespace halvotest
