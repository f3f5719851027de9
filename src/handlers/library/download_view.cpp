#include "handlers/library/download_view.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "core/write_failure.h"
#include "handlers/library/view.h"
#include "ui/post.h"
#include "ui/windows/library_area.h"

namespace halvolauncher::handlers::library {

std::string format_time_left(std::uint64_t s) {
  if (s < 60) return std::to_string(s) + "s restantes";
  if (s < 3600) return std::to_string(s / 60) + "m " + std::to_string(s % 60) + "s";
  return std::to_string(s / 3600) + "h " + std::to_string((s % 3600) / 60) + "m";
}

std::string failure_text(const base::Error& error) {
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

void show_progress(const ui::LibraryArea& library, const core::job::JobProgress& p,
                   std::uint64_t peak, bool panel, bool figures) {
  using base::text::format_size;
  const auto& d = p.detail;
  const std::string index = std::to_string(d.file_index) + "/" + std::to_string(d.file_count);
  std::string title;
  std::string message;
  if (figures) {
    library.set_download_progress(std::clamp(p.fraction(), 0.0f, 1.0f));
    library.set_download_active(true);
    library.set_download_peak_rate(format_size(peak) + "/s");
  }
  const bool verifying = p.phase == core::job::JobPhase::verifying;
  if (verifying || p.phase == core::job::JobPhase::decompressing) {
    if (figures) {
      library.set_download_network_rate("0 B/s");
      library.set_download_disk_rate(format_size(std::max(d.network_rate, d.disk_rate)) + "/s");
      library.set_download_time_left(verifying ? "Validando..." : "Descomprimindo...");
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
      library.set_download_network_rate(rate);
      library.set_download_disk_rate(format_size(d.disk_rate) + "/s");
      library.set_download_bytes_done(done);
      library.set_download_bytes_total(total);
      library.set_download_time_left(left);
    }
    const int percent = static_cast<int>(std::lround(p.fraction() * 100.0f));
    title = "Baixando [" + index + "]: " + std::to_string(percent) + "%" +
            (d.remaining_secs ? " • " + left : std::string());
    message = d.file_name + " (" + done + "/" + total + " - " + rate + ")";
  }
  if (figures) {
    library.set_download_status_text(title);
    library.set_download_status_message(message);
  }
  if (panel) {
    library.set_game_status_title(title);
    library.set_game_status_message(message);
  }
}

namespace {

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

void set_rates_zero(const ui::LibraryArea& w) {
  w.set_download_network_rate("0 B/s");
  w.set_download_disk_rate("0 B/s");
}

// The download's own figures at a pause (the control's or the outcome's).
void show_paused_figures(const ui::LibraryArea& w, const std::string& title,
                         const std::string& message) {
  w.set_download_active(false);
  w.set_download_paused(true);
  set_rates_zero(w);
  w.set_download_time_left("Pausado");
  w.set_download_status_text(title);
  w.set_download_status_message(message);
}

void show_panel(const ui::LibraryArea& w, const std::string& title, const std::string& message,
                ActionButton button) {
  w.set_game_status_title(title);
  w.set_game_status_message(message);
  show_action(w, button);
}

}  // namespace

void show_cancelled_now(const ui::LibraryArea& w, bool panel, bool figures) {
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

void show_start(const ui::LibraryArea& w, const core::GameId& game_id, const std::string& name,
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
  w.set_download_game_id(game_id.str());
  w.set_download_game_name(name);
  w.set_download_network_rate("0 B/s");
  w.set_download_disk_rate("0 B/s");
  w.set_download_peak_rate("0 B/s");
  w.set_download_progress(0);
  w.set_download_bytes_done("0 B");
  w.set_download_bytes_total(base::text::format_size(total));
  w.set_download_time_left("");
  w.set_download_status_text(title);
  w.set_download_status_message(message);
}

void show_paused_now(const ui::LibraryArea& w, bool panel) {
  const Texts t = texts_of(Outcome::paused);
  show_paused_figures(w, t.title, t.message);
  if (panel) show_panel(w, t.title, t.message, t.button);
}

void show_outcome(const ui::LibraryArea& w, Outcome outcome, const std::string& error, bool panel,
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

}  // namespace halvolauncher::handlers::library
