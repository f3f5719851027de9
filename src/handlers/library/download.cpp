#include "handlers/library/download.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <system_error>

#include "base/json.h"
#include "base/text.h"
#include "core/config/library.h"
#include "core/downloader/engine.h"
#include "core/library/library.h"
#include "core/logging/logging.h"
#include "core/write_failure.h"
#include "handlers/game_settings/properties.h"
#include "handlers/library/play.h"
#include "handlers/library/view.h"
#include "platform/keys.h"

namespace halvolauncher::handlers::library {

std::string format_time_left(std::uint64_t s) {
  if (s < 60) return std::to_string(s) + "s restantes";
  if (s < 3600) return std::to_string(s / 60) + "m " + std::to_string(s % 60) + "s";
  return std::to_string(s / 3600) + "h " + std::to_string((s % 3600) / 60) + "m";
}

std::string failure_text(const core::Error& error) {
  const std::string& text = error.message();
  auto reason = core::write_failure_reason(error);
  if (!reason || text.find(*reason) != std::string::npos) return text;
  return text + ": " + *reason;
}

std::uint64_t raise_peak(std::atomic<std::uint64_t>& peak, std::uint64_t rate) {
  std::uint64_t seen = peak.load();
  while (seen < rate && !peak.compare_exchange_weak(seen, rate)) {
  }
  return std::max(seen, rate);
}

core::job::ProgressFn progress_sink(
    std::function<void(const core::job::JobProgress&, std::uint64_t)> show) {
  auto peak = std::make_shared<std::atomic<std::uint64_t>>(0);
  ui::LatestPost<core::job::JobProgress> display(
      [peak, show = std::move(show)](core::job::JobProgress p) { show(p, peak->load()); },
      kProgressFrame);
  return [display, peak](const core::job::JobProgress& p) {
    raise_peak(*peak, p.detail.network_rate);
    display(p);
  };
}

void show_progress(const ui::MainWindow& main, const core::job::JobProgress& p, std::uint64_t peak,
                   bool panel, bool figures) {
  using core::text::format_size;
  const auto& d = p.detail;
  const std::string index = std::to_string(d.file_index) + "/" + std::to_string(d.file_count);
  std::string title;
  std::string message;
  if (figures) {
    main.set_download_progress(std::clamp(p.fraction(), 0.0f, 1.0f));
    main.set_download_active(true);
    main.set_download_peak_rate(format_size(peak) + "/s");
  }
  const bool verifying = p.phase == core::job::JobPhase::verifying;
  if (verifying || p.phase == core::job::JobPhase::decompressing) {
    if (figures) {
      main.set_download_network_rate("0 B/s");
      main.set_download_disk_rate(format_size(std::max(d.network_rate, d.disk_rate)) + "/s");
      main.set_download_time_left(verifying ? "Validando..." : "Descomprimindo...");
    }
    title =
        verifying ? "Verificando SHA-256 [" + index + "]..." : "Descomprimindo [" + index + "]...";
    message = (verifying ? "Validando integridade: " : "Extraindo arquivo Zstd: ") + d.file_name;
  } else {
    const std::string rate = format_size(d.network_rate) + "/s";
    const std::string done = format_size(p.done);
    const std::string total = format_size(p.total);
    const std::string left = d.remaining_secs ? format_time_left(*d.remaining_secs) : "";
    if (figures) {
      main.set_download_network_rate(rate);
      main.set_download_disk_rate(format_size(d.disk_rate) + "/s");
      main.set_download_bytes_done(done);
      main.set_download_bytes_total(total);
      main.set_download_time_left(left);
    }
    const int percent = static_cast<int>(std::lround(p.fraction() * 100.0f));
    title = "Baixando [" + index + "]: " + std::to_string(percent) + "%" +
            (d.remaining_secs ? " • " + left : std::string());
    message = d.file_name + " (" + done + "/" + total + " - " + rate + ")";
  }
  if (figures) {
    main.set_download_status_text(title);
    main.set_download_status_message(message);
  }
  if (panel) {
    main.set_game_status_title(title);
    main.set_game_status_message(message);
  }
}

}  // namespace halvolauncher::handlers::library

namespace halvolauncher::handlers::library {
namespace {

namespace fs = std::filesystem;
namespace content = core::content;
namespace downloader = core::downloader;
namespace job = core::job;
constexpr core::logging::Logger kLogger{kLog};

// Everything one download task owns.
struct Task {
  core::library::InstallRequest request;
  std::string name;
  job::JobControl control;
  std::uint64_t serial = 0;
};

struct Texts {
  const char* title;
  const char* message;
  ActionButton button;
};

Texts texts_of(Outcome outcome) {
  switch (outcome) {
    case Outcome::finished:
      return {"Jogo atualizado com sucesso!", "Tudo pronto para jogar", ActionButton::play};
    case Outcome::paused:
      return {"Download pausado", "Pausado pelo usuário. Clique em RETOMAR para continuar.",
              ActionButton::resume};
    case Outcome::cancelled:
      return {"Download cancelado", "Arquivos temporários excluídos.", ActionButton::install};
    case Outcome::interrupted:
      break;
  }
  return {"Download interrompido", "", ActionButton::resume};
}

// The selected game's action state after an outcome.
ActionState action_after(Outcome outcome) {
  switch (outcome) {
    case Outcome::finished:
      return ActionState::ready;
    case Outcome::cancelled:
      return ActionState::can_install;
    case Outcome::paused:
    case Outcome::interrupted:
      break;
  }
  return ActionState::paused;
}

void set_rates_zero(const ui::MainWindow& w) {
  w.set_download_network_rate("0 B/s");
  w.set_download_disk_rate("0 B/s");
}

// The download's own figures at a pause (the control's or the outcome's).
void show_paused_figures(const ui::MainWindow& w, const std::string& title,
                         const std::string& message) {
  w.set_download_active(false);
  w.set_download_paused(true);
  set_rates_zero(w);
  w.set_download_time_left("Pausado");
  w.set_download_status_text(title);
  w.set_download_status_message(message);
}

void show_panel(const ui::MainWindow& w, const std::string& title, const std::string& message,
                ActionButton button) {
  w.set_game_status_title(title);
  w.set_game_status_message(message);
  show_action(w, button);
}

void show_cancelled_now(const ui::MainWindow& w, bool panel, bool figures) {
  const std::string title = "Download cancelado";
  const std::string message = "Arquivos temporários excluídos do disco.";
  if (figures) {
    w.set_download_active(false);
    w.set_download_paused(false);
    w.set_download_progress(0);
    set_rates_zero(w);
    w.set_download_peak_rate("0 B/s");
    w.set_download_bytes_done("0 B");
    w.set_download_time_left("");
    w.set_download_status_text(title);
    w.set_download_status_message(message);
  }
  if (panel) {
    w.set_verify_active(false);
    show_panel(w, title, message, ActionButton::install);
  }
}

void run_task(const SharedLibrary& lib, Task t) {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  const std::string id = t.request.game_id.str();
  const std::uint64_t serial = t.serial;
  auto progress = progress_sink([lib, ended, game_id = t.request.game_id, serial](
                                    const job::JobProgress& p, std::uint64_t peak) {
    if (ended->load()) return;
    auto w = lib->main.upgrade();
    if (!w) return;
    auto [panel, figures] = lib->state->with([&](AppStateData& d) {
      return std::pair{d.selected_game_id == game_id, d.shown_download_serial == serial};
    });
    show_progress(*w, p, peak, panel, figures);
  });
  const job::JobOutcome result =
      core::library::install(*lib->runtime, t.request, t.control, progress, kLogger);
  Outcome outcome = Outcome::interrupted;
  std::string error;
  switch (result.end) {
    case job::JobEnd::done:
      outcome = Outcome::finished;
      break;
    case job::JobEnd::paused:
      outcome = Outcome::paused;
      break;
    case job::JobEnd::cancelled:
      outcome = Outcome::cancelled;
      break;
    case job::JobEnd::failed:
      error = result.error ? failure_text(*result.error) : std::string();
      break;
  }
  auto [selected, figures] = lib->state->with([&](AppStateData& d) {
    d.download_tasks.erase(id);
    const bool current = d.active_download && d.active_download->serial == serial;
    const bool selected = d.selected_game_id == t.request.game_id;
    if (selected) d.action_state = action_after(outcome);
    if (selected && outcome == Outcome::finished) d.pending_files.clear();
    if (current && (outcome == Outcome::finished || outcome == Outcome::cancelled))
      d.active_download.reset();
    return std::pair{selected, d.shown_download_serial == serial};
  });
  ui::post([lib, ended, outcome, error, selected, figures] {
    ended->store(true);
    game_settings::refresh_block_reasons(lib->state);
    auto w = lib->main.upgrade();
    if (!w) return;
    if (outcome == Outcome::finished && selected) {
      if (auto services = lib->services.lock(); services && services->refresh_library_view)
        services->refresh_library_view(*w, library_view(*lib->state));
    }
    show_outcome(*w, outcome, error, selected, figures);
  });
}

// The texts of a start; the panel's only while the game is selected. The figures start over:
// nothing of the previous download stays on them.
void show_start(const ui::MainWindow& w, const std::string& game_id, const std::string& name,
                std::uint64_t total, bool panel) {
  const std::string title = "Iniciando download...";
  const std::string message = "Preparando arquivos no staging...";
  if (panel) {
    w.set_verify_active(true);
    w.set_game_status_title(title);
    w.set_game_status_message(message);
    show_action(w, ActionButton::pause);
  }
  w.set_download_active(true);
  w.set_download_paused(false);
  w.set_download_game_id(game_id);
  w.set_download_game_name(name);
  w.set_download_network_rate("0 B/s");
  w.set_download_disk_rate("0 B/s");
  w.set_download_peak_rate("0 B/s");
  w.set_download_progress(0);
  w.set_download_bytes_done("0 B");
  w.set_download_bytes_total(core::text::format_size(total));
  w.set_download_time_left("");
  w.set_download_status_text(title);
  w.set_download_status_message(message);
}

}  // namespace

void show_outcome(const ui::MainWindow& w, Outcome outcome, const std::string& error, bool panel,
                  bool figures) {
  const Texts t = texts_of(outcome);
  const std::string message = outcome == Outcome::interrupted ? error : t.message;
  if (figures) {
    switch (outcome) {
      case Outcome::finished:
        w.set_download_active(false);
        w.set_download_paused(false);
        set_rates_zero(w);
        w.set_download_time_left("Concluído");
        w.set_download_status_text(t.title);
        w.set_download_status_message(message);
        break;
      case Outcome::paused:
      case Outcome::interrupted:
        show_paused_figures(w, t.title, message);
        break;
      case Outcome::cancelled:
        w.set_download_progress(0);
        w.set_download_active(false);
        w.set_download_paused(false);
        set_rates_zero(w);
        w.set_download_peak_rate("0 B/s");
        w.set_download_bytes_done("0 B");
        w.set_download_time_left("");
        w.set_download_status_text(t.title);
        w.set_download_status_message(message);
        break;
    }
  }
  if (!panel) return;
  if (outcome == Outcome::finished) w.set_selected_game_installed(true);
  if (outcome == Outcome::finished || outcome == Outcome::cancelled) w.set_verify_active(false);
  show_panel(w, t.title, message, t.button);
}

void start_download(const SharedLibrary& lib, const std::string& game) {
  if (lib->runtime == nullptr) return;
  Task t;
  core::library::InstallRequest& r = t.request;
  r.http = lib->http;
  bool panel = false;
  const bool started = lib->state->with([&](AppStateData& d) {
    const std::string id = game.empty() ? d.selected_game_id.str() : game;
    if (id.empty() || d.moving_games.contains(id) || d.removing_games.contains(id)) return false;
    if (d.running_game && d.running_game->game_id.str() == id) return false;
    if (d.download_tasks.contains(id)) {
      kLogger.info("Download start ignored: an earlier task of this game still runs",
                   {{"game_id", id}});
      return false;
    }
    panel = d.selected_game_id.str() == id;
    if (panel && d.checked_game_id.str() == id && d.selected_manifest) {
      r.manifest = *d.selected_manifest;
      r.plan = d.pending_files;
      r.from_content_api = d.manifest_from_content_api;
    } else if (d.active_download && d.active_download->game_id.str() == id) {
      r.manifest = d.active_download->manifest;
      r.plan = d.active_download->plan;
      r.from_content_api = d.active_download->from_content_api;
    } else {
      return false;
    }
    auto dir = core::config::game_dir(d.config, id);
    auto staging = core::config::staging_dir(d.config, id);
    if (!dir || !staging) return false;
    r.game_id = core::GameId(id);
    r.game_dir = std::move(*dir);
    r.staging_dir = std::move(*staging);
    r.api_url = d.config.api_url;
    r.token = d.config.auth_token.value_or(std::string());
    auto entry = std::ranges::find(d.catalog.games, id, &content::GameEntry::id);
    t.name = entry != d.catalog.games.end() ? entry->name : r.manifest.game_name;
    // One download at a time: a running one of another game ends paused, keeping its staging.
    if (d.active_download && d.active_download->game_id.str() != id &&
        d.download_tasks.contains(d.active_download->game_id.str()))
      d.active_download->control.pause();
    t.serial = ++d.download_serial;
    d.shown_download_serial = t.serial;
    d.active_download =
        ActiveDownload{r.game_id, t.control, r.plan, r.manifest, r.from_content_api, t.serial};
    d.download_tasks.insert(id);
    if (panel) d.action_state = ActionState::downloading;
    return true;
  });
  if (!started) return;
  game_settings::refresh_block_reasons(lib->state);
  std::uint64_t total = 0;
  for (const auto& planned : r.plan) total += downloader::bytes_to_transfer(planned);
  if (auto w = lib->main.upgrade()) show_start(*w, r.game_id.str(), t.name, total, panel);
  (void)lib->runtime->spawn_blocking(
      [lib, t = std::move(t)]() mutable { run_task(lib, std::move(t)); });
}

void toggle_pause(const SharedLibrary& lib) {
  enum class Act { nothing, paused, resume };
  bool panel = false;
  std::string resume_id;
  const Act act = lib->state->with([&](AppStateData& d) {
    if (d.active_download && d.download_tasks.contains(d.active_download->game_id.str()) &&
        !d.active_download->control.stop_requested()) {
      kLogger.info("Pausing active download");
      d.active_download->control.pause();
      panel = d.selected_game_id == d.active_download->game_id;
      if (panel) d.action_state = ActionState::paused;
      return Act::paused;
    }
    if (d.active_download && !d.download_tasks.contains(d.active_download->game_id.str())) {
      kLogger.info("Resuming paused download");
      resume_id = d.active_download->game_id.str();
      return Act::resume;
    }
    if (d.action_state == ActionState::can_install || d.action_state == ActionState::paused) {
      kLogger.info("Resuming paused download");
      return Act::resume;
    }
    return Act::nothing;
  });
  if (act == Act::resume) return start_download(lib, resume_id);
  if (act != Act::paused) return;
  if (auto w = lib->main.upgrade()) {
    const Texts t = texts_of(Outcome::paused);
    show_paused_figures(*w, t.title, t.message);
    if (panel) show_panel(*w, t.title, t.message, t.button);
  }
}

void cancel_download(const SharedLibrary& lib) {
  bool panel = false;
  std::optional<fs::path> staging;
  bool acted = lib->state->with([&](AppStateData& d) {
    kLogger.info("Cancelling download and purging staging area");
    core::GameId target = d.active_download ? d.active_download->game_id : d.selected_game_id;
    if (target.str().empty()) return false;
    if (d.active_download) d.active_download->control.cancel();
    if (auto dir = core::config::staging_dir(d.config, target.str())) staging = std::move(*dir);
    d.active_download.reset();
    panel = d.selected_game_id == target;
    if (panel) d.action_state = ActionState::can_install;
    return true;
  });
  if (!acted) return;
  if (staging) (void)core::library::remove_staging(*staging);
  if (auto w = lib->main.upgrade()) show_cancelled_now(*w, panel, true);
}

}  // namespace halvolauncher::handlers::library
