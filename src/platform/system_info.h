#pragma once

// What the system report shows of the machine: the operating system, the processor, memory,
// logical processors and display adapters, read from the files the kernel and the distribution
// publish. Every value that cannot be read is left empty (or 0); collecting never fails.
//
// The collector reads below a root folder ("/" on a real machine), so a test can hand it a
// tree of its own. Blocking (file reads); run it on the blocking pool.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace halvolauncher::platform::system_info {

// The operating system's word and the architecture this build runs on ("Linux", "x86_64").
std::string_view os_word();
std::string_view architecture();

// One PCI display adapter.
struct DisplayAdapter {
  std::string name;    // from the pci.ids database, else "vvvv:dddd" in hexadecimal
  std::string driver;  // " — driver <name>[ <version>]", or "" when no driver is bound
  bool operator==(const DisplayAdapter&) const = default;
};

struct SystemFacts {
  std::string os_name;             // PRETTY_NAME of os-release, else NAME and VERSION
  std::string kernel_release;      // "6.1.0-18-amd64"
  std::string cpu_model;           // the first "model name" of /proc/cpuinfo
  std::uint64_t memory_total = 0;  // bytes; 0 when unknown
  std::uint64_t memory_available = 0;
  unsigned logical_processors = 0;       // online processors; 0 when unknown
  std::vector<DisplayAdapter> adapters;  // at most kMaxAdapters, in bus order
};

inline constexpr std::size_t kMaxAdapters = 10;

SystemFacts collect(const std::filesystem::path& root = "/");

}  // namespace halvolauncher::platform::system_info
