#include "handlers/library/download.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <system_error>

#include "base/encoding.h"
#include "base/json.h"
#include "base/text.h"
#include "core/config/library.h"
#include "core/content/marker.h"
#include "core/content_api.h"
#include "core/downloader/engine.h"
#include "core/installer/staging.h"
#include "core/logging/logging.h"
#include "core/write_failure.h"
#include "handlers/game_settings/properties.h"
#include "handlers/library/play.h"
#include "handlers/library/view.h"
#include "platform/keys.h"

namespace halvolauncher::handlers::downloads {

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

}  // namespace halvolauncher::handlers::downloads

namespace halvolauncher::handlers::library {
namespace {

namespace fs = std::filesystem;
namespace content = core::content;
namespace content_api = core::content_api;
namespace downloader = core::downloader;
namespace job = core::job;
constexpr core::logging::Logger kLogger{kLog};

// Everything one download task owns.
struct Task {
  core::GameId game_id;
  std::string name;
  fs::path game_dir;
  fs::path staging_dir;
  std::vector<downloader::PlannedFile> plan;
  content::GameManifest manifest;
  bool from_content_api = false;
  std::string api_url;
  std::string token;
  job::JobControl control;
  std::uint64_t serial = 0;
};

struct Texts {
  const char* title;
  const char* message;
  const char* label;
  const char* kind;
};

Texts texts_of(Outcome outcome) {
  switch (outcome) {
    case Outcome::finished:
      return {"Jogo atualizado com sucesso!", "Tudo pronto para jogar", "JOGAR", "play"};
    case Outcome::paused:
      return {"Download pausado", "Pausado pelo usuário. Clique em RETOMAR para continuar.",
              "RETOMAR", "download"};
    case Outcome::cancelled:
      return {"Download cancelado", "Arquivos temporários excluídos.", "INSTALAR", "download"};
    case Outcome::interrupted:
      break;
  }
  return {"Download interrompido", "", "RETOMAR", "download"};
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
                const char* label, const char* kind) {
  w.set_game_status_title(title);
  w.set_game_status_message(message);
  w.set_game_action_label(label);
  w.set_game_action_kind(kind);
  w.set_game_action_enabled(true);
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
    show_panel(w, title, message, "INSTALAR", "download");
  }
}

// The content key of an encrypted manifest, or why there is none.
core::Result<std::optional<core::content_crypto::ContentKey>> content_key(
    const content_api::ContentApiClient* client, const Task& t) {
  if (!t.manifest.encryption) return std::optional<core::content_crypto::ContentKey>();
  const auto& enc = *t.manifest.encryption;
  if (enc.scheme != "hce1-aes256gcm")
    return core::fail("Formato de criptografia não suportado: " + enc.scheme);
  auto path_id = core::encoding::id_segment(t.game_id.str());
  auto path_key = core::encoding::id_segment(enc.key_version);
  if (!path_id || !path_key) return core::fail("Chave de conteúdo inválida");
  auto r = content_api::get_json(*client, "/api/content" + *path_id + "/keys" + *path_key);
  if (!r) return std::unexpected(r.error());
  if (r->status == 401) return core::fail("Sessão expirada. Faça login novamente.");
  if (r->status == 403) return core::fail("Você não possui este jogo");
  if (!r->success())
    return core::fail("Falha ao obter chave de conteúdo (HTTP " + std::to_string(r->status) + ")");
  if (!r->body) return std::unexpected(r->body.error());
  auto key = core::json::read<content_api::KeyResponse>(*r->body);
  if (!key) return std::unexpected(key.error());
  auto bytes = core::encoding::base64_decode(key->key);
  if (!bytes) return core::fail("Chave de conteúdo inválida", bytes.error());
  if (bytes->size() != 32) return core::fail("Chave de conteúdo com tamanho inválido");
  core::content_crypto::ContentKey out{};
  std::copy(bytes->begin(), bytes->end(), out.begin());
  return std::optional<core::content_crypto::ContentKey>(out);
}

// Fetches the plan into staging; the engine's outcome, or the error before it.
job::JobOutcome fetch(const SharedLibrary& lib, Task& t,
                      const std::function<void(const job::JobProgress&)>& progress) {
  auto staged = downloader::stage_plan(t.plan, t.staging_dir, t.game_dir);
  if (!staged) return job::JobOutcome::failed(staged.error());
  std::uint64_t total = 0;
  std::vector<std::string> paths;
  for (const auto& planned : *staged) {
    total += downloader::bytes_to_transfer(planned);
    for (auto& p : downloader::object_paths(planned)) paths.push_back(std::move(p));
  }
  downloader::DownloadSource source;
  std::optional<content_api::ContentApiClient> client;
  if (t.from_content_api || t.manifest.encryption) {
    if (t.token.empty())
      return job::JobOutcome::failed(core::Error("Faça login para baixar este jogo"));
    client.emplace(t.api_url, t.token, lib->http);
  }
  if (t.from_content_api)
    source.signer = std::make_shared<content_api::UrlSigner>(
        *client, t.game_id.str(), std::string(platform::keys::kContent), std::move(paths));
  else
    source.base_url = t.manifest.base_url;
  auto key = content_key(client ? &*client : nullptr, t);
  if (!key) return job::JobOutcome::failed(key.error());
  source.content_key = *key;
  downloader::Downloader engine(*lib->runtime, lib->http);
  return downloader::download_files(engine, t.control, source, *staged, total, progress);
}

bool text_has(const std::optional<core::Error>& e, std::string_view word) {
  return e && e->message().find(word) != std::string::npos;
}

void run_task(const SharedLibrary& lib, Task t) {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  const std::string id = t.game_id.str();
  const std::uint64_t serial = t.serial;
  // A failure to create it shows as the fetch's error.
  std::error_code ec;
  fs::create_directories(t.staging_dir, ec);
  auto progress = downloads::progress_sink(
      [lib, ended, game_id = t.game_id, serial](const job::JobProgress& p, std::uint64_t peak) {
        if (ended->load()) return;
        auto w = lib->main.upgrade();
        if (!w) return;
        auto [panel, figures] = lib->state->with([&](AppStateData& d) {
          return std::pair{d.selected_game_id == game_id, d.shown_download_serial == serial};
        });
        downloads::show_progress(*w, p, peak, panel, figures);
      });
  job::JobOutcome result = fetch(lib, t, progress);

  Outcome outcome = Outcome::interrupted;
  std::string error;
  {
    std::lock_guard lock(lib->state->mutex);
    AppStateData& d = lib->state->data;
    d.download_tasks.erase(id);
    const bool current = d.active_download && d.active_download->serial == serial;
    const bool selected = d.selected_game_id == t.game_id;
    auto set_state = [&](ActionState s) {
      if (selected) d.action_state = s;
    };
    if (result.ok()) {
      kLogger.info(
          "All game files downloaded and verified in staging. Committing to game directory...",
          {{"install_dir", t.game_dir},
           {"staging_dir", t.staging_dir},
           {"version", t.manifest.version}});
      if (auto committed = core::installer::commit_staging(t.staging_dir, t.game_dir, t.manifest);
          !committed) {
        kLogger.error("Failed to commit staging directory to game dir: " +
                      committed.error().chain());
        error = downloads::failure_text(committed.error());
        set_state(ActionState::paused);
      } else {
        if (auto pruned = core::installer::prune_orphans(t.game_dir, t.manifest); pruned > 0)
          kLogger.info("Pruned orphaned files from game directory", {{"pruned", pruned}});
        content::write_installed_marker(t.game_dir, t.manifest.version);
        outcome = Outcome::finished;
        set_state(ActionState::ready);
        if (selected) d.pending_files.clear();
        if (current) d.active_download.reset();
      }
    } else if (result.end == job::JobEnd::paused || text_has(result.error, "pausado")) {
      kLogger.info("Game download paused by user");
      outcome = Outcome::paused;
      set_state(ActionState::paused);
    } else if (result.end == job::JobEnd::cancelled || text_has(result.error, "cancelado")) {
      kLogger.info("Game download cancelled by user");
      (void)core::installer::remove_staging(t.staging_dir);
      outcome = Outcome::cancelled;
      set_state(ActionState::can_install);
      if (current) d.active_download.reset();
    } else {
      error = result.error ? downloads::failure_text(*result.error) : std::string();
      kLogger.error("Game download failed: " +
                    (result.error ? result.error->chain() : std::string()));
      set_state(ActionState::paused);
    }
    const bool figures = d.shown_download_serial == serial;
    ui::post([lib, ended, outcome, error, selected, figures] {
      ended->store(true);
      game_settings::refresh_block_reasons(lib->properties_windows, lib->state);
      auto w = lib->main.upgrade();
      if (!w) return;
      if (outcome == Outcome::finished && selected) {
        if (auto services = lib->services.lock(); services && services->refresh_library_view) {
          std::lock_guard relock(lib->state->mutex);
          services->refresh_library_view(*w, lib->state->data);
        }
      }
      show_outcome(*w, outcome, error, selected, figures);
    });
  }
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
    w.set_game_action_label("PAUSAR");
    w.set_game_action_kind("cancel");
    w.set_game_action_enabled(true);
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
  show_panel(w, t.title, message, t.label, t.kind);
}

void start_download(const SharedLibrary& lib, const std::string& game) {
  if (lib->runtime == nullptr) return;
  Task t;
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
      t.manifest = *d.selected_manifest;
      t.plan = d.pending_files;
      t.from_content_api = d.manifest_from_content_api;
    } else if (d.active_download && d.active_download->game_id.str() == id) {
      t.manifest = d.active_download->manifest;
      t.plan = d.active_download->plan;
      t.from_content_api = d.active_download->from_content_api;
    } else {
      return false;
    }
    auto dir = core::config::game_dir(d.config, id);
    auto staging = core::config::staging_dir(d.config, id);
    if (!dir || !staging) return false;
    t.game_id = core::GameId(id);
    t.game_dir = std::move(*dir);
    t.staging_dir = std::move(*staging);
    t.api_url = d.config.api_url;
    t.token = d.config.auth_token.value_or(std::string());
    auto entry = std::ranges::find(d.catalog.games, id, &content::GameEntry::id);
    t.name = entry != d.catalog.games.end() ? entry->name : t.manifest.game_name;
    // One download at a time: a running one of another game ends paused, keeping its staging.
    if (d.active_download && d.active_download->game_id.str() != id &&
        d.download_tasks.contains(d.active_download->game_id.str()))
      d.active_download->control.pause();
    t.serial = ++d.download_serial;
    d.shown_download_serial = t.serial;
    d.active_download =
        ActiveDownload{t.game_id, t.control, t.plan, t.manifest, t.from_content_api, t.serial};
    d.download_tasks.insert(id);
    if (panel) d.action_state = ActionState::downloading;
    return true;
  });
  if (!started) return;
  game_settings::refresh_block_reasons(lib->properties_windows, lib->state);
  std::uint64_t total = 0;
  for (const auto& planned : t.plan) total += downloader::bytes_to_transfer(planned);
  if (auto w = lib->main.upgrade()) show_start(*w, t.game_id.str(), t.name, total, panel);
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
    if (panel) show_panel(*w, t.title, t.message, t.label, t.kind);
  }
}

void cancel_download(const SharedLibrary& lib) {
  bool panel = false;
  bool acted = lib->state->with([&](AppStateData& d) {
    kLogger.info("Cancelling download and purging staging area");
    core::GameId target = d.active_download ? d.active_download->game_id : d.selected_game_id;
    if (target.str().empty()) return false;
    if (d.active_download) d.active_download->control.cancel();
    if (auto staging = core::config::staging_dir(d.config, target.str()))
      (void)core::installer::remove_staging(*staging);
    d.active_download.reset();
    panel = d.selected_game_id == target;
    if (panel) d.action_state = ActionState::can_install;
    return true;
  });
  if (!acted) return;
  if (auto w = lib->main.upgrade()) show_cancelled_now(*w, panel, true);
}

}  // namespace halvolauncher::handlers::library
