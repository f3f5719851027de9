/*
 * Builds the support report as sections of labelled rows from inputs and system facts gathered by
 * the caller, then renders it as plain text. Missing values travel as empty strings until the row
 * helper replaces them, so the builder needs no error path. Free disk space is the one thing
 * queried while building, once per library folder.
 */
#include "core/system_info.h"

#include "base/text.h"
#include "core/config/library.h"
#include "platform/keys.h"

namespace halvolauncher::core::system_info {
namespace psi = platform::system_info;

void SystemReportSection::push_row(std::string label, std::string value) {
  // Trimming serves only this test; a padded value keeps its spaces.
  if (base::text::trim(value).empty()) value = std::string(kUnknown);
  rows.push_back({std::move(label), std::move(value)});
}

SystemReport build_report(const ReportInputs& in, const psi::SystemFacts& facts) {
  SystemReport report;

  SystemReportSection app{"HalvoLauncher", {}};
  app.push_text_row("Versão", "v" + in.version);
  std::string platform_key =
      std::string(platform::keys::kContent) + " (" + std::string(psi::architecture()) + ")";
  app.push_text_row("Plataforma", std::move(platform_key));
  app.push_text_row("Compilação", "release");
  app.push_row("Executável", in.executable ? in.executable->string() : std::string());
  app.push_row("Configuração", in.config_file.string());
  app.push_row("Logs", in.logs_dir.string());
  report.sections.push_back(std::move(app));

  SystemReportSection os{"Sistema operacional", {}};
  os.push_row(std::string(psi::os_word()), facts.os_name);
  os.push_row("Build", facts.kernel_release);
  report.sections.push_back(std::move(os));

  SystemReportSection hw{"Hardware", {}};
  hw.push_row("Processador", facts.cpu_model);
  std::string memory;
  // Zero total memory means it is not known; the text stays empty and the row shows the unknown
  // word.
  if (facts.memory_total != 0)
    memory = base::text::format_disk_size(facts.memory_total / 1024 * 1024) + " (" +
             base::text::format_disk_size(facts.memory_available / 1024 * 1024) + " disponíveis)";
  hw.push_row("Memória RAM", std::move(memory));
  for (std::size_t i = 0; i < facts.adapters.size(); ++i) {
    // The first adapter has no number and the next is "Placa de vídeo 2".
    std::string label = i == 0 ? "Placa de vídeo" : "Placa de vídeo " + std::to_string(i + 1);
    hw.push_row(std::move(label), facts.adapters[i].name + facts.adapters[i].driver);
  }
  // Keeps the row in the report, as unknown, when the loop above added none.
  if (facts.adapters.empty()) hw.push_row("Placa de vídeo", {});
  hw.push_row("Threads lógicas",
              facts.logical_processors ? std::to_string(facts.logical_processors) : "");
  report.sections.push_back(std::move(hw));

  SystemReportSection storage{"Armazenamento", {}};
  for (const auto& folder : in.library_folders) {
    std::string space(kUnavailable);
    // An unset function falls back to the real disk query; when either returns nothing, the text
    // set above stays.
    if (auto s = in.disk_space ? in.disk_space(folder.path) : config::disk_space(folder.path))
      space = base::text::format_disk_size(s->free) + " livres de " +
              base::text::format_disk_size(s->total);
    storage.push_row(folder.label, folder.path.string() + " — " + space);
  }
  if (in.library_folders.empty())
    storage.push_text_row("Pastas de biblioteca", "Nenhuma configurada");
  report.sections.push_back(std::move(storage));
  return report;
}

std::string render_report(const SystemReport& report) {
  std::string out;
  for (const auto& section : report.sections) {
    out += "== " + section.title + " ==\n";
    // Values are written as they are, so a line break inside one would carry over into the text.
    for (const auto& row : section.rows) out += row.label + ": " + row.value + "\n";
    out += "\n";
  }
  return out;
}

}  // namespace halvolauncher::core::system_info
