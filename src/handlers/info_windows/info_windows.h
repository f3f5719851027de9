#pragma once

// The help menu's two small windows: the About window (version, platform, the pending launcher
// update, the public site's links, "Atualizar agora", the way to the system information) and
// the system-information window (the system report with refresh, copy and save to a file).
//
// Each window is created at its first opening, kept in the context's window slot and only
// hidden afterwards; every opening shows fresh values. The report is collected on the blocking
// pool; only the result of the latest collection reaches the window. UI thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "context/handler_context.h"
#include "ui/window_slot.h"
#include "ui/windows/about_window.h"
#include "ui/windows/system_info_window.h"

namespace halvolauncher::handlers::info_windows {

inline constexpr std::string_view kNoPendingText = "Nenhuma atualização pendente";
inline constexpr std::string_view kCopiedText = "Copiado para a área de transferência.";
inline constexpr std::string_view kCopyFailedText =
    "Não foi possível copiar para a área de transferência.";
inline constexpr std::string_view kSavedPrefix = "Salvo em ";
inline constexpr std::string_view kSaveFailedPrefix = "Não foi possível salvar: ";

// The two windows of a run (the window state service's `info`). UI thread only.
struct InfoWindows {
  ui::WindowSlot<ui::AboutWindow> about;
  ui::WindowSlot<ui::SystemInfoWindow> system_info;
  // The number of the latest report collection; older results are dropped.
  std::uint64_t report_sequence = 0;
};

// The About link of a key on the public site's origin: "about" -> origin + "/sobre", "support" ->
// origin + "/suporte", anything else -> the origin.
std::string about_link(std::string_view origin, std::string_view key);
// "Linux x86_64".
std::string platform_text();

void show_about_window(const HandlerContext& ctx);
// The About window's update properties from the pending update, when the window exists.
void refresh_about_update(const InfoWindows& windows,
                          const std::optional<LauncherUpdateInfo>& pending);
void show_system_info_window(const HandlerContext& ctx);
// Marks the window busy and collects the report again.
void refresh_system_info(const ui::SystemInfoWindow& window, const HandlerContext& ctx);

// Writes the report to "informacoes-do-sistema.txt" in `logs_dir` (created when missing),
// replacing the previous one as a whole. Blocking. Result: the file's path.
base::Result<std::filesystem::path> save_system_report(const std::string& text,
                                                       const std::filesystem::path& logs_dir);

// The windows in the slots, if created (for tests).
std::optional<ui::AboutWindow> about_window(const HandlerContext& ctx);
std::optional<ui::SystemInfoWindow> system_info_window(const HandlerContext& ctx);

// The About window's update line follows the pending update of ctx.self_update (the frame's
// on_open_about and on_open_system_info call show_about_window and show_system_info_window).
void register_callbacks(const HandlerContext& ctx);

}  // namespace halvolauncher::handlers::info_windows
