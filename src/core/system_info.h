#pragma once

// The system report a user copies or saves to ask for support: the launcher's version and
// paths, the operating system, the hardware and the free space of every library folder, as
// sections of labelled rows, and its plain-text form. It holds nothing but these rows: no token,
// no password, no other configuration value. Building it never fails: a value that cannot be
// read shows as "Desconhecido", an unknown free space as "Indisponível".

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/file.h"
#include "core/config/library.h"
#include "platform/system_info.h"

namespace halvolauncher::core::system_info {

inline constexpr std::string_view kUnknown = "Desconhecido";
inline constexpr std::string_view kUnavailable = "Indisponível";
// The file the report is saved to, in the logs folder.
inline constexpr std::string_view kReportFileName = "informacoes-do-sistema.txt";

struct ReportRow {
  std::string label;
  std::string value;
  bool operator==(const ReportRow&) const = default;
};

struct SystemReportSection {
  std::string title;
  std::vector<ReportRow> rows;

  // Adds a row; a value that is empty or only white space is stored as "Desconhecido", any
  // other value unchanged.
  void push_row(std::string label, std::string value);
  void push_text_row(std::string label, std::string value) {
    push_row(std::move(label), std::move(value));
  }
};

struct SystemReport {
  std::vector<SystemReportSection> sections;
};

struct ReportInputs {
  std::string version;  // "0.3.19"
  std::optional<std::filesystem::path> executable;
  std::filesystem::path config_file;
  std::filesystem::path logs_dir;
  std::vector<config::LibraryFolder> library_folders;
  // The space of a folder's volume (none: "Indisponível"); config::disk_space unless set.
  std::function<std::optional<config::DiskSpace>(const std::filesystem::path&)> disk_space;
};

// The four sections "HalvoLauncher", "Sistema operacional", "Hardware", "Armazenamento".
SystemReport build_report(const ReportInputs& inputs,
                          const platform::system_info::SystemFacts& facts);
// "== title ==", then "label: value" per row, then an empty line, for each section.
std::string render_report(const SystemReport& report);

}  // namespace halvolauncher::core::system_info
