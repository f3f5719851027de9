// The machine facts of the system report, read from a fixture tree that stands for "/": the
// operating system, processor, memory, processors and display adapters, and what is left empty
// when a file is missing.
#include "platform/system_info.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace fs = std::filesystem;
namespace psi = halvolauncher::platform::system_info;
using halvotest::write_file;

namespace {

// A PCI device folder with its class, ids and (optionally) a bound driver.
void pci_device(const fs::path& root, const std::string& slot, const std::string& cls,
                const std::string& vendor, const std::string& device,
                const std::string& driver = {}) {
  // The trailing newline imitates sysfs attributes. The ids expected below carry none, so the
  // reader has to trim it before it compares or prints them.
  const fs::path dev = root / "sys/bus/pci/devices" / slot;
  write_file(dev / "class", cls + "\n");
  write_file(dev / "vendor", vendor + "\n");
  write_file(dev / "device", device + "\n");
  // The driver's name is read from where the link points, as in sysfs, so the link's last path
  // component must be the name. An empty name makes no link, which is how an unbound device looks.
  if (!driver.empty()) {
    fs::create_directories(root / "sys/bus/pci/drivers" / driver);
    fs::create_symlink(root / "sys/bus/pci/drivers" / driver, dev / "driver");
  }
}

TEST(SystemInfo, FactsOfAFixtureRoot) {
  halvotest::TempDir root;
  // The quotes belong to the file format and not to the expected name. NAME and VERSION joined by
  // a space spell the same text as PRETTY_NAME here; a file without PRETTY_NAME is covered by the
  // next test.
  write_file(root / "etc/os-release",
             "NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\n"
             "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
  write_file(root / "proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
  // The two blocks name different models, and the first one is expected. They also list just two
  // processors, so the count of 7 below has to come from the online list.
  write_file(root / "proc/cpuinfo",
             "processor\t: 0\nmodel name\t: AMD Ryzen 7 5800X 8-Core Processor\n\n"
             "processor\t: 1\nmodel name\t: Other\n");
  write_file(
      root / "proc/meminfo",
      "MemTotal:       32768000 kB\nMemFree:         1000 kB\nMemAvailable:   16384000 kB\n");
  // Ranges are inclusive and single numbers count as one: 0-3 gives 4, 8 gives 1 and 10-11 gives
  // 2, together 7.
  write_file(root / "sys/devices/system/cpu/online", "0-3,8,10-11\n");
  // Besides the two wanted vendors, the list holds a comment, a subsystem line with two tabs and a
  // class line, none of which may end up in an adapter's name.
  write_file(root / "usr/share/misc/pci.ids",
             "# comment\n10de  NVIDIA Corporation\n\t2484  GA104 [GeForce RTX 3070]\n"
             "\t\t1043 87b8  subsystem\n1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
             "\t73bf  Navi 21\nC 00  Unclassified device\n");
  // The slots are created out of order (0b before 01), while the adapters are expected sorted by
  // slot.
  pci_device(root.path(), "0000:0b:00.0", "0x030000", "0x1002", "0x73bf", "amdgpu");
  pci_device(root.path(), "0000:01:00.0", "0x030000", "0x10de", "0x2484", "nvidia");
  pci_device(root.path(), "0000:00:02.0", "0x060400", "0x8086", "0x1234", "pcieport");  // a bridge
  pci_device(root.path(), "0000:0c:00.0", "0x038000", "0xabcd", "0x00ff");  // unknown, no driver
  write_file(root / "sys/module/nvidia/version", "535.154.05\n");

  const auto facts = psi::collect(root.path());
  EXPECT_EQ(facts.os_name, "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(facts.kernel_release, "6.1.0-18-amd64");
  EXPECT_EQ(facts.cpu_model, "AMD Ryzen 7 5800X 8-Core Processor");
  // The file counts in units of 1024 bytes, so 32768000 kB becomes 33554432000 bytes. That exceeds
  // 32 bits, hence the ull operand.
  EXPECT_EQ(facts.memory_total, 32768000ull * 1024);
  EXPECT_EQ(facts.memory_available, 16384000ull * 1024);
  EXPECT_EQ(facts.logical_processors, 7u);
  // The bridge is left out, while both the 0x0300 and the 0x0380 class are listed. The driver text
  // brings its own separator and is empty without a driver; a version follows only where the
  // module has a version file. Ids absent from pci.ids are shown as vendor:device without the 0x.
  const std::vector<psi::DisplayAdapter> expected{
      {"NVIDIA Corporation GA104 [GeForce RTX 3070]", " — driver nvidia 535.154.05"},
      {"Advanced Micro Devices, Inc. [AMD/ATI] Navi 21", " — driver amdgpu"},
      {"abcd:00ff", ""}};
  EXPECT_EQ(facts.adapters, expected);
}

TEST(SystemInfo, MissingFilesLeaveValuesEmpty) {
  halvotest::TempDir root;
  write_file(root / "etc/os-release", "NAME=Arch\nVERSION='rolling'\n");  // no PRETTY_NAME
  // Each absent source leaves its own field empty or zero, and the one file present is still used.
  const auto facts = psi::collect(root.path());
  EXPECT_EQ(facts.os_name, "Arch rolling");
  EXPECT_EQ(facts.kernel_release, "");
  EXPECT_EQ(facts.cpu_model, "");
  EXPECT_EQ(facts.memory_total, 0u);
  EXPECT_EQ(facts.logical_processors, 0u);
  EXPECT_TRUE(facts.adapters.empty());
}

TEST(SystemInfo, AtMostTenAdaptersInBusOrder) {
  halvotest::TempDir root;
  // Counting down creates the slots in reverse, so creation order cannot pass for bus order. The
  // slot is written in hex and the device id with decimal digits: i = 11 gives slot 0b and id
  // 0x0021.
  for (int i = 11; i >= 0; --i) {
    char slot[16];
    std::snprintf(slot, sizeof slot, "0000:%02x:00.0", i);
    pci_device(root.path(), slot, "0x030000", "0x1234", "0x00" + std::to_string(10 + i));
  }
  const auto facts = psi::collect(root.path());
  // Slots 00 to 09 are kept and 0a and 0b are dropped, so the last adapter is i = 9 with id 0019.
  // The size is asserted because front() and back() need a non-empty vector.
  ASSERT_EQ(facts.adapters.size(), psi::kMaxAdapters);
  EXPECT_EQ(facts.adapters.front().name, "1234:0010");
  EXPECT_EQ(facts.adapters.back().name, "1234:0019");
}

// The real machine: the values the report needs are there.
TEST(SystemInfo, ThisMachine) {
  const auto facts = psi::collect();
  EXPECT_FALSE(facts.kernel_release.empty());
  EXPECT_GT(facts.memory_total, 0u);
  EXPECT_GT(facts.logical_processors, 0u);
  EXPECT_EQ(psi::os_word(), "Linux");
  EXPECT_FALSE(psi::architecture().empty());
}

}  // namespace
