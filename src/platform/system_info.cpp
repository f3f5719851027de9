/*
 * Gathers machine facts by parsing text files under a root folder, with collect calling one helper
 * per fact. The helpers read through read_text, which turns a failed read into an empty optional,
 * and then try another source or give an empty value. uname and sysconf are asked only when the
 * root is the running system's own, since they would describe the host and not a substitute tree.
 * Display adapters come from the PCI bus folder, and their hexadecimal ids are looked up in a
 * pci.ids list under the same root.
 */
#include "platform/system_info.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <sstream>
#include <system_error>

#include <sys/utsname.h>
#include <unistd.h>

#include "platform/whole_file.h"

namespace halvolauncher::platform::system_info {
namespace fs = std::filesystem;

namespace {

std::string trim(std::string_view s) {
  const auto not_space = [](char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; };
  auto b = std::find_if(s.begin(), s.end(), not_space);
  // base() of the reverse search points one past the last kept character. For blank input b is the
  // end and e the beginning, so the test below fails and the result is empty.
  auto e = std::find_if(s.rbegin(), s.rend(), not_space).base();
  return b < e ? std::string(b, e) : std::string();
}

// The system's small text files (os-release, /proc and /sys entries); links followed.
constexpr std::uint64_t kSystemTextMaxBytes = 1 << 20;
// The PCI name list (some 1.4 MB).
constexpr std::uint64_t kPciIdsMaxBytes = 16 << 20;

std::optional<std::string> read_text(const fs::path& p,
                                     std::uint64_t max_bytes = kSystemTextMaxBytes) {
  auto text = whole_file::read(p, max_bytes, whole_file::Links::follow);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// The overload with an error code reports a failed comparison as false, so a root that does not
// exist counts as a substitute tree and gets no host values.
bool is_real_root(const fs::path& root) {
  std::error_code ec;
  return fs::equivalent(root, "/", ec);
}

// A value of os-release: unquoted, with the shell escapes of double quotes undone.
std::string os_release_value(std::string_view raw) {
  std::string v = trim(raw);
  // At least two characters are needed, or a lone quote would serve as both opening and closing
  // one.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    const char quote = v.front();
    std::string out;
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
      // The backslash is dropped and the next character taken as it stands, so "a\"b" gives a"b.
      // The bound keeps a backslash directly before the closing quote, which would otherwise be
      // copied as text.
      if (quote == '"' && v[i] == '\\' && i + 2 < v.size()) ++i;
      out += v[i];
    }
    return out;
  }
  return v;
}

std::string os_name(const fs::path& root) {
  auto text = read_text(root / "etc/os-release");
  if (!text) text = read_text(root / "usr/lib/os-release");
  if (!text) return {};
  std::string pretty, name, version;
  std::istringstream lines(*text);
  // A repeated key overwrites the earlier value, so the last one counts.
  for (std::string line; std::getline(lines, line);) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = trim(std::string_view(line).substr(0, eq));
    std::string value = os_release_value(std::string_view(line).substr(eq + 1));
    if (key == "PRETTY_NAME") pretty = value;
    if (key == "NAME") name = value;
    if (key == "VERSION") version = value;
  }
  if (!trim(pretty).empty()) return pretty;
  // With only one of the two set, trim removes the joining space; with neither, the result is
  // empty.
  return trim(name + " " + version);
}

std::string kernel_release(const fs::path& root) {
  if (auto r = read_text(root / "proc/sys/kernel/osrelease")) return trim(*r);
  if (is_real_root(root)) {
    utsname u{};
    if (uname(&u) == 0) return u.release;
  }
  return {};
}

std::string cpu_model(const fs::path& root) {
  auto text = read_text(root / "proc/cpuinfo");
  if (!text) return {};
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    // The key is padded with tabs before the colon, hence the trim. Splitting at the first colon
    // keeps later ones in the value.
    if (trim(std::string_view(line).substr(0, colon)) == "model name")
      return trim(std::string_view(line).substr(colon + 1));
  }
  return {};
}

// Writes straight into facts, so a line that is absent or has no number leaves its field at 0.
void memory(const fs::path& root, SystemFacts& facts) {
  auto text = read_text(root / "proc/meminfo");
  if (!text) return;
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string key, unit;
    std::uint64_t value = 0;
    // Extraction stops at white space, so the key keeps its colon: "MemTotal: 2048 kB" gives
    // "MemTotal:", 2048 and "kB", stored as 2097152 bytes. A line without a unit is taken as a
    // plain number.
    if (!(fields >> key >> value)) continue;
    fields >> unit;
    const std::uint64_t bytes = unit == "kB" ? value * 1024 : value;
    if (key == "MemTotal:") facts.memory_total = bytes;
    if (key == "MemAvailable:") facts.memory_available = bytes;
  }
}

// "0-3,8,10-11" -> 7.
unsigned count_cpu_list(std::string_view list) {
  unsigned count = 0;
  std::string text = trim(list);
  std::istringstream parts(text);
  for (std::string part; std::getline(parts, part, ',');) {
    unsigned a = 0, b = 0;
    auto dash = part.find('-');
    const char* first = part.data();
    const char* last = part.data() + part.size();
    if (dash == std::string::npos) {
      if (std::from_chars(first, last, a).ec != std::errc()) return 0;
      ++count;
    } else {
      if (std::from_chars(first, first + dash, a).ec != std::errc() ||
          std::from_chars(first + dash + 1, last, b).ec != std::errc() || b < a)
        return 0;
      // Both ends belong to the range: 0-3 adds 3 - 0 + 1 = 4.
      count += b - a + 1;
    }
  }
  return count;
}

unsigned logical_processors(const fs::path& root) {
  if (auto online = read_text(root / "sys/devices/system/cpu/online"))
    if (unsigned n = count_cpu_list(*online)) return n;
  if (is_real_root(root)) {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    if (n > 0) return static_cast<unsigned>(n);
  }
  return 0;
}

// "0x10de" -> "10de".
std::string hex_id(const fs::path& file) {
  // An unreadable file gives an empty id, which the class test in adapters rejects.
  std::string v = trim(read_text(file).value_or(""));
  if (v.starts_with("0x") || v.starts_with("0X")) v = v.substr(2);
  // Lower case is needed because pci_name compares the id text exactly. The unsigned char
  // parameter matters: std::tolower is undefined for negative values.
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
  return v;
}

// The vendor and device names of pci.ids ("vvvv  Name" lines, devices indented by one tab).
std::string pci_name(const fs::path& root, const std::string& vendor, const std::string& device) {
  // The second list is tried only when the first cannot be read or does not name the vendor.
  for (const char* db : {"usr/share/misc/pci.ids", "usr/share/hwdata/pci.ids"}) {
    auto text = read_text(root / db, kPciIdsMaxBytes);
    if (!text) continue;
    std::istringstream in(std::move(*text));
    std::string vendor_name;
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      if (line[0] != '\t') {
        if (!vendor_name.empty()) break;  // past our vendor's devices
        // Four id digits, two spaces and at least one character of name make seven, hence more
        // than 6; the tab in front of device lines raises that to more than 7 below.
        if (line.size() > 6 && line.compare(0, 4, vendor) == 0 && line[4] == ' ')
          vendor_name = trim(std::string_view(line).substr(4));
        if (line.starts_with("C ")) break;  // the class list follows the vendors
        continue;
      }
      // Skips devices of other vendors, and the lines with two tabs, which describe subsystems and
      // not devices.
      if (vendor_name.empty() || line.size() < 2 || line[1] == '\t') continue;
      if (line.size() > 7 && line.compare(1, 4, device) == 0 && line[5] == ' ')
        return vendor_name + " " + trim(std::string_view(line).substr(5));
    }
    // Vendor known but device not listed: the name ends in the raw device id.
    if (!vendor_name.empty()) return vendor_name + " " + device;
  }
  return {};
}

std::vector<DisplayAdapter> adapters(const fs::path& root) {
  const fs::path bus = root / "sys/bus/pci/devices";
  std::vector<fs::path> devices;
  std::error_code ec;
  // The error-code forms keep a missing or failing bus folder from throwing; the entries found so
  // far are still used.
  for (auto it = fs::directory_iterator(bus, ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    devices.push_back(it->path());
  // Directory iteration has no defined order, so sorting the paths makes the list, and which
  // adapters fit under the limit, repeatable.
  std::sort(devices.begin(), devices.end());
  std::vector<DisplayAdapter> out;
  for (const auto& dev : devices) {
    if (out.size() >= kMaxAdapters) break;
    // PCI base class 03 is display controllers: "0x030000" becomes "030000" and passes.
    if (!hex_id(dev / "class").starts_with("03")) continue;
    const std::string vendor = hex_id(dev / "vendor");
    const std::string device = hex_id(dev / "device");
    DisplayAdapter a;
    a.name = pci_name(root, vendor, device);
    if (a.name.empty()) a.name = vendor + ":" + device;
    std::error_code link_ec;
    const fs::path driver = fs::read_symlink(dev / "driver", link_ec);
    if (!link_ec && !driver.filename().empty()) {
      // The link's target ends in the driver's name, so a target ending in drivers/i915 gives
      // "i915".
      const std::string name = driver.filename().string();
      a.driver = " — driver " + name;
      if (auto version = read_text(root / "sys/module" / name / "version")) {
        const std::string v = trim(*version);
        if (!v.empty()) a.driver += " " + v;
      }
    }
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace

std::string_view os_word() { return "Linux"; }

// Fixed when compiling, so a 32-bit x86 build says "x86" even on a 64-bit kernel.
std::string_view architecture() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "x86";
#else
  return "unknown";
#endif
}

SystemFacts collect(const fs::path& root) {
  SystemFacts facts;
  facts.os_name = os_name(root);
  facts.kernel_release = kernel_release(root);
  facts.cpu_model = cpu_model(root);
  memory(root, facts);
  facts.logical_processors = logical_processors(root);
  facts.adapters = adapters(root);
  return facts;
}

}  // namespace halvolauncher::platform::system_info
