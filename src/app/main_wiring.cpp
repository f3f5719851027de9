#include "app/main_wiring.h"

#include <QDesktopServices>
#include <QQuickWindow>
#include <QUrl>
#include <chrono>
#include <mutex>

#include "core/config/library.h"
#include "core/config/store.h"
#include "core/content/marker.h"
#include "core/logging.h"
#include "handlers/window/notices.h"
#include "lifecycle/lifecycle.h"

namespace halvolauncher::main {
namespace {

namespace notices = handlers::window;
constexpr core::logging::Logger kLogger{"halvolauncher"};

struct MainSlot {
  std::mutex mutex;
  std::optional<ui::Weak<ui::MainWindow>> main;
};
MainSlot& main_slot() {
  static MainSlot slot;
  return slot;
}

void store_main_window_once(const ui::Weak<ui::MainWindow>& weak) {
  std::lock_guard lock(main_slot().mutex);
  if (!main_slot().main) main_slot().main = weak;
}

template <class F>
auto weak_handler(const ui::Weak<ui::MainWindow>& weak, F fn) {
  return [weak, fn = std::move(fn)](auto&&... args) {
    if (auto w = weak.upgrade()) fn(*w, std::forward<decltype(args)>(args)...);
  };
}

void toggle_maximize(const ui::MainWindow& w) {
  QQuickWindow* win = w.window();
  if (win == nullptr) return;
  const bool maximize = !(win->windowStates() & Qt::WindowMaximized);
  if (maximize)
    win->showMaximized();
  else
    win->showNormal();
  w.set_maximized(maximize);
}

// "p2p:" repeated at the start of the connect string is removed; "p2p" alone means the inviter.
std::optional<std::string> peer_host(const PendingInvite& invite) {
  std::string_view cs = invite.connect_string;
  if (cs == "p2p") return invite.from_user_id;
  if (!cs.starts_with("p2p:")) return std::nullopt;
  while (cs.starts_with("p2p:")) cs.remove_prefix(4);
  return std::string(cs);
}

void change_status(const ui::MainWindow& w, const HandlerContext& ctx, const std::string& status) {
  kLogger.info("User requested status change to: " + status);
  ctx.app_state->with([&](AppStateData& d) {
    d.config.offline_mode = status == "offline";
    d.persona_status = status;
    if (status == "away" || status == "invisible" || status == "online")
      d.config.persona_status = status;
    (void)core::config::save(d.config);
  });
  const bool offline = status == "offline";
  ctx.presence_slot->with([&](std::optional<std::shared_ptr<PresenceHandle>>& handle) {
    if (handle && *handle) (*handle)->send_disconnect(offline);
  });
  w.set_presence_status(offline ? "offline" : status);
  if (offline)
    notices::show_window_notice(
        w, "MODO OFFLINE", "Você entrou no Modo Offline.",
        "Jogos instalados continuam jogáveis. Presença e chat desconectados.", "X");
  else
    notices::show_window_notice(w, "STATUS ATUALIZADO", "Status alterado para " + status,
                                "Sincronizado com os servidores e lista de amigos.", "✓");
}

}  // namespace

std::optional<ui::Weak<ui::MainWindow>> main_window_handle() {
  std::lock_guard lock(main_slot().mutex);
  return main_slot().main;
}

void open_url(const std::string& url) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void on_toast_accept(const ui::ToastWindow& toast, const ui::Weak<ui::MainWindow>& main) {
  notices::hide_toast(toast);
  if (auto w = main.upgrade()) w->invoke_accept_game_invite();
}

void on_toast_decline(const ui::ToastWindow& toast, const ui::Weak<ui::MainWindow>& main) {
  const bool shows_invite = toast.get_kind() == notices::kind::invite;
  notices::hide_toast(toast);
  if (!shows_invite) return;
  if (auto w = main.upgrade()) w->invoke_dismiss_game_invite();
}

void on_toast_close(const ui::ToastWindow& toast) { notices::hide_toast(toast); }

void accept_game_invite(const ui::Weak<ui::MainWindow>& main, const HandlerContext& ctx) {
  if (auto toast = notices::live_toast()) notices::hide_toast(*toast);
  auto w = main.upgrade();
  if (!w) return;
  const std::string kind = w->get_notice_kind();
  w->set_notice_visible(false);
  if (kind == notices::kind::chat) {
    w->set_friends_panel_visible(true);
    return;
  }
  if (kind != notices::kind::invite) return;
  auto invite = ctx.pending_invite_slot->take();
  if (!invite) return;
  auto dir = ctx.app_state->with(
      [&](AppStateData& d) { return core::config::game_dir(d.config, invite->game_id); });
  if (!dir || !core::content::read_installed_version(*dir)) {
    w->set_game_status_title("Jogo não instalado");
    w->set_game_status_message("Instale " + invite->game_name + " para aceitar o convite");
    return;
  }
  if (auto host = peer_host(*invite)) {
    if (ctx.services->join_peer_game) ctx.services->join_peer_game(*invite, *host, main);
  } else if (ctx.services->join_server_game) {
    ctx.services->join_server_game(*invite, main);
  }
}

void dismiss_game_invite(const ui::Weak<ui::MainWindow>& main, const HandlerContext& ctx) {
  ctx.pending_invite_slot->clear();
  if (auto w = main.upgrade()) w->set_notice_visible(false);
  if (auto toast = notices::live_toast()) notices::hide_toast(*toast);
}

UiTimers wire_main_window(const ui::MainWindow& main, const HandlerContext& ctx, TrayIcon* tray) {
  const auto weak = main.as_weak();
  UiTimers timers;

  // The window's close control and the window manager's close both land here (the QML turns
  // a platform close into this callback and keeps the window).
  main.on_close(weak_handler(weak, [](const ui::MainWindow& w) {
    w.hide();
    lifecycle::on_main_window_closed();
  }));
  main.on_exit_launcher([] { lifecycle::request_shutdown(lifecycle::reason::menu_exit); });
  if (tray != nullptr) {
    timers.tray_poll = std::make_unique<QTimer>();
    QObject::connect(timers.tray_poll.get(), &QTimer::timeout, [tray] { poll_tray_events(*tray); });
    timers.tray_poll->start(kTrayPollMs);
  }
  main.on_minimize(weak_handler(weak, [](const ui::MainWindow& w) {
    if (QQuickWindow* win = w.window()) win->showMinimized();
  }));
  main.on_toggle_maximize(weak_handler(weak, toggle_maximize));
  auto last_press = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
  main.on_title_bar_pressed(weak_handler(weak, [last_press](const ui::MainWindow& w) {
    const auto now = std::chrono::steady_clock::now();
    if (*last_press && now - **last_press <= kDoublePress) {
      last_press->reset();
      w.invoke_toggle_maximize();
      return;
    }
    *last_press = now;
    if (QQuickWindow* win = w.window()) win->startSystemMove();
  }));

  timers.notice_tick = std::make_unique<QTimer>();
  QObject::connect(
      timers.notice_tick.get(), &QTimer::timeout,
      [weak, invites = ctx.pending_invite_slot] { notices::tick_notice_countdown(weak, invites); });
  timers.notice_tick->start(kNoticeTickMs);

  if (auto toast = notices::live_toast()) {
    auto weak_toast = toast->as_weak();
    toast->on_accept([weak_toast, weak] {
      if (auto t = weak_toast.upgrade()) on_toast_accept(*t, weak);
    });
    toast->on_decline([weak_toast, weak] {
      if (auto t = weak_toast.upgrade()) on_toast_decline(*t, weak);
    });
    toast->on_close([weak_toast] {
      if (auto t = weak_toast.upgrade()) on_toast_close(*t);
    });
  }
  main.on_accept_game_invite([weak, ctx] { accept_game_invite(weak, ctx); });
  main.on_dismiss_game_invite([weak, ctx] { dismiss_game_invite(weak, ctx); });

  main.on_navigate(weak_handler(weak, [ctx](const ui::MainWindow& w, int page) {
    w.set_current_page(page);
    if (page == 1 && ctx.services->refresh_library_view) {
      std::lock_guard lock(ctx.app_state->mutex);
      ctx.services->refresh_library_view(w, ctx.app_state->data);
    }
  }));
  store_main_window_once(weak);

  main.on_change_status(
      weak_handler(weak, [ctx](const ui::MainWindow& w, const std::string& status) {
        change_status(w, ctx, status);
      }));
  main.on_show_recent_players(weak_handler(weak, [](const ui::MainWindow& w) {
    notices::show_window_notice(w, "JOGADORES", "Nenhum jogador recente encontrado na sessão.",
                                "Entre em uma partida multiplayer para ver jogadores recentes.",
                                "J");
  }));
  main.on_show_server_browser(weak_handler(weak, [](const ui::MainWindow& w) {
    notices::show_window_notice(w, "SERVIDORES", "Navegador de Servidores Halvo",
                                "Buscando servidores dedicados oficiais na rede...", "S");
  }));
  main.on_open_support(weak_handler(weak, [](const ui::MainWindow& w) {
    open_url(std::string(kWebShopOrigin) + "/support");
    notices::show_window_notice(w, "SUPORTE HALVO",
                                "Abrindo a central de suporte no navegador, já com a sua conta.",
                                "Abra um ticket e acompanhe as respostas por lá.", "?");
  }));
  struct SitePage {
    void (ui::MainWindow::*setter)(std::function<void()>) const;
    const char* title;
    const char* message;
    const char* icon;
  };
  const SitePage pages[] = {
      {&ui::MainWindow::on_open_legal_info, "INFORMAÇÕES LEGAIS",
       "Abrindo informações legais e direitos autorais.", "L"},
      {&ui::MainWindow::on_open_privacy_policy, "POLÍTICA DE PRIVACIDADE",
       "Abrindo termos de privacidade no navegador.", "P"},
      {&ui::MainWindow::on_open_subscriber_agreement, "ACORDO DE ASSINATURA",
       "Abrindo contrato de assinatura no navegador.", "A"},
  };
  for (const auto& page : pages) {
    (main.*page.setter)([weak, page] {
      auto w = weak.upgrade();
      if (!w) return;
      const std::string url = std::string(kPublicSiteOrigin) + "/sobre";
      open_url(url);
      notices::show_window_notice(*w, page.title, page.message, url, page.icon);
    });
  }
  auto open_logs = [](const ui::MainWindow& w) {
    open_url(QUrl::fromLocalFile(QString::fromStdString(core::logging::logs_dir().string()))
                 .toString()
                 .toStdString());
    notices::show_window_notice(
        w, "RELATÓRIO DO SISTEMA", "Pasta de logs e diagnósticos aberta com sucesso.",
        "Os arquivos de log contêm o relatório técnico detalhado da sua sessão.", "R");
  };
  main.on_open_logs_folder(weak_handler(weak, open_logs));
  return timers;
}

}  // namespace halvolauncher::main
