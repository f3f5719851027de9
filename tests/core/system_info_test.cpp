// The system report: its four sections and rows from given machine facts and inputs, blank
// values as "Desconhecido", library folders with their space or "Indisponível", and the exact
// rendered text.
#include "core/system_info.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "core/config/library.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
namespace si = halvolauncher::core::system_info;
namespace psi = halvolauncher::platform::system_info;
namespace text = halvolauncher::base::text;
using halvolauncher::core::config::LibraryFolder;

namespace {

// Checks the system report built from two sets of fixed values: the machine facts made here and
// the launcher's paths and folders from the helper below. One test renders a full report and
// compares it as a single string, the other feeds blanks and looks at the rows before rendering.
// Passing the facts in keeps the result independent of the host, except for the architecture and
// the disk space, which are queried for the expected text as well.
psi::SystemFacts facts() {
  psi::SystemFacts f;
  f.os_name = "Debian GNU/Linux 12 (bookworm)";
  f.kernel_release = "6.1.0-18-amd64";
  f.cpu_model = "AMD Ryzen 7";
  // The ull suffix makes the product 64-bit; 16 GiB doesn't fit in a 32-bit int.
  f.memory_total = 16ull * 1024 * 1024 * 1024 + 100;  // rounded down to whole KiB
  // 1536 MiB / 1024 gives the "1.5 GB" expected below.
  f.memory_available = 1536ull * 1024 * 1024;
  f.logical_processors = 16;
  // Name and detail are joined as they are, so the dash belongs to the detail, and an empty detail
  // leaves the bare name.
  f.adapters = {{"NVIDIA GA104", " — driver nvidia 535"}, {"1234:5678", ""}};
  return f;
}

// Filled by position, so the order here must follow the fields of ReportInputs. Tests adjust
// single fields afterwards.
si::ReportInputs inputs(std::vector<LibraryFolder> folders) {
  return {"0.3.19",
          fs::path("/opt/halvo/halvolauncher"),
          "/home/u/.config/halvo/config.json",
          "/home/u/.local/share/halvo/logs",
          std::move(folders),
          {}};
}

TEST(SystemReport, SectionsRowsAndRenderedText) {
  halvotest::TempDir dir;
  const fs::path games = dir / "Jogos";
  fs::create_directories(games);
  // Asks for the space of a folder that really exists; value() throws if there is no answer, which
  // ends the test here.
  auto space = halvolauncher::core::config::disk_space(games).value();
  auto in = inputs({{games, "Principal", true}, {"/no/such/drive/games", "Externo", false}});
  // A drive that is gone cannot be made here (every missing path has "/" as an ancestor): the
  // volume query answers none for that folder alone.
  in.disk_space = [](const fs::path& p) -> std::optional<halvolauncher::core::config::DiskSpace> {
    if (p == "/no/such/drive/games") return std::nullopt;
    return halvolauncher::core::config::disk_space(p);
  };
  auto report = si::build_report(in, facts());
  // Adjacent literals are joined before any + applies. Only the second adapter's label carries a
  // number, and a blank line also follows the last section.
  const std::string expected =
      "== HalvoLauncher ==\n"
      "Versão: v0.3.19\n"
      "Plataforma: linux (" +
      std::string(psi::architecture()) +
      ")\n"
      "Compilação: release\n"
      "Executável: /opt/halvo/halvolauncher\n"
      "Configuração: /home/u/.config/halvo/config.json\n"
      "Logs: /home/u/.local/share/halvo/logs\n"
      "\n"
      "== Sistema operacional ==\n"
      "Linux: Debian GNU/Linux 12 (bookworm)\n"
      "Build: 6.1.0-18-amd64\n"
      "\n"
      "== Hardware ==\n"
      "Processador: AMD Ryzen 7\n"
      "Memória RAM: 16.0 GB (1.5 GB disponíveis)\n"
      "Placa de vídeo: NVIDIA GA104 — driver nvidia 535\n"
      "Placa de vídeo 2: 1234:5678\n"
      "Threads lógicas: 16\n"
      "\n"
      "== Armazenamento ==\n"
      "Principal: " +
      games.string() + " — " + text::format_disk_size(space.free) + " livres de " +
      text::format_disk_size(space.total) +
      "\n"
      "Externo: /no/such/drive/games — Indisponível\n"
      "\n";
  EXPECT_EQ(si::render_report(report), expected);
}

TEST(SystemReport, BlankValuesNoAdapterAndNoFolders) {
  psi::SystemFacts empty;
  // Spaces alone must count as blank, just like a missing value.
  empty.os_name = "   ";
  auto in = inputs({});
  in.executable.reset();
  in.logs_dir.clear();
  const auto report = si::build_report(in, empty);
  // An ASSERT, because the indexing below would run past the end if a section were missing.
  ASSERT_EQ(report.sections.size(), 4u);
  EXPECT_EQ(report.sections[0].rows[3], (si::ReportRow{"Executável", "Desconhecido"}));
  EXPECT_EQ(report.sections[0].rows[5], (si::ReportRow{"Logs", "Desconhecido"}));
  const std::vector<si::ReportRow> os{{"Linux", "Desconhecido"}, {"Build", "Desconhecido"}};
  EXPECT_EQ(report.sections[1].rows, os);
  // Comparing the whole vector also fixes the row count: without adapters one placeholder row
  // remains, and the unknown memory row drops its "disponíveis" part.
  const std::vector<si::ReportRow> hw{{"Processador", "Desconhecido"},
                                      {"Memória RAM", "Desconhecido"},
                                      {"Placa de vídeo", "Desconhecido"},
                                      {"Threads lógicas", "Desconhecido"}};
  EXPECT_EQ(report.sections[2].rows, hw);
  // An empty folder list has its own wording instead of "Desconhecido".
  const std::vector<si::ReportRow> storage{{"Pastas de biblioteca", "Nenhuma configurada"}};
  EXPECT_EQ(report.sections[3].rows, storage);

  // A value with content is stored untrimmed.
  si::SystemReportSection s;
  s.push_row("a", " x ");
  // Tabs and newlines are blank too, so the placeholder replaces them.
  s.push_row("b", "\t\n");
  EXPECT_EQ(s.rows[0].value, " x ");
  EXPECT_EQ(s.rows[1].value, "Desconhecido");
}

}  // namespace
