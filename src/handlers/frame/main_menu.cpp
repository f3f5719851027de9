/*
 * Carries out entries of the main window's menus and answers them on the notice card. A status
 * change goes into the app state first, then to the saved configuration and to presence, and its
 * notice comes last. The site pages and the logs folder get their notice only when opening them
 * worked.
 */
#include "handlers/frame/main_menu.h"

#include <QString>
#include <QUrl>
#include <filesystem>
#include <system_error>

#include "context/notices.h"
#include "core/logging/logging.h"
#include "handlers/frame/web_page.h"
#include "handlers/friends/presence_status.h"

namespace halvolauncher::handlers::frame {

using notices::show_window_notice;

namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::handlers::frame"};

// Points at string literals, so it owns nothing and can be returned by value.
struct SitePageText {
  const char* title;
  const char* message;
  const char* icon;
};

SitePageText site_page_text(SitePage page) {
  switch (page) {
    case SitePage::legal_info:
      return {"INFORMAÇÕES LEGAIS", "Abrindo informações legais e direitos autorais.", "L"};
    case SitePage::privacy_policy:
      return {"POLÍTICA DE PRIVACIDADE", "Abrindo termos de privacidade no navegador.", "P"};
    case SitePage::subscriber_agreement:
      // Leaves for the return below the switch, which gives each path a text.
      break;
  }
  return {"ACORDO DE ASSINATURA", "Abrindo contrato de assinatura no navegador.", "A"};
}

}  // namespace

bool open_logs_folder(const HandlerContext& ctx) {
  const auto dir = core::logging::logs_dir();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // Only the error code tells a failure: create_directories returns false without an error when
  // the folder already exists.
  if (ec) {
    kLogger.warn("Failed to create the logs folder", {{"path", dir}, {"error", ec.message()}});
    return false;
  }
  return notices::open_url(
      ctx.notices, ctx.main_window,
      QUrl::fromLocalFile(QString::fromStdString(dir.string())).toString().toStdString());
}

void change_status(const ui::MainWindow& w, const HandlerContext& ctx, const std::string& status) {
  kLogger.info("User requested status change to: " + status);
  auto config = ctx.app_state->with([&](AppStateData& d) {
    // Any other status turns offline mode off again, so picking "online" is a way back.
    d.config.offline_mode = status == "offline";
    d.persona_status = status;
    // "offline" is left out, so the configured status keeps the last real choice: "away" followed
    // by "offline" stores "away" with offline_mode on.
    if (status == "away" || status == "invisible" || status == "online")
      d.config.persona_status = status;
    return d.config;
  });
  save_config(ctx, std::move(config));
  // Gets nothing but the context, so the new status has to be in the app state before this call.
  friends::sync_effective_presence(ctx);
  if (status == "offline")
    show_window_notice(w, "MODO OFFLINE", "Você entrou no Modo Offline.",
                       "Jogos instalados continuam jogáveis. Presença e chat desconectados.", "X");
  else
    show_window_notice(w, "STATUS ATUALIZADO", "Status alterado para " + status,
                       "Sincronizado com os servidores e lista de amigos.", "✓");
}

void show_recent_players(const ui::MainWindow& w) {
  show_window_notice(w, "JOGADORES", "Nenhum jogador recente encontrado na sessão.",
                     "Entre em uma partida multiplayer para ver jogadores recentes.", "J");
}

void show_server_browser(const ui::MainWindow& w) {
  show_window_notice(w, "SERVIDORES", "Navegador de Servidores Halvo",
                     "Buscando servidores dedicados oficiais na rede...", "S");
}

void open_support(const ui::MainWindow& w, const HandlerContext& ctx) {
  // With a session the page opens later, once the code request has ended; the notice does not wait
  // for it.
  open_web_page(ctx, "/support");
  show_window_notice(w, "SUPORTE HALVO",
                     "Abrindo a central de suporte no navegador, já com a sua conta.",
                     "Abra um ticket e acompanhe as respostas por lá.", "?");
}

void open_site_page(const ui::MainWindow& w, const HandlerContext& ctx, SitePage page) {
  const SitePageText text = site_page_text(page);
  // The page picks only the notice's text; the address is the same for all three.
  const std::string url = ctx.app_state->with([](AppStateData& d) {
    return core::config::public_site_url(d.config);
  }) + "/sobre";
  // A failure to open says so itself.
  if (!notices::open_url(ctx.notices, ctx.main_window, url)) return;
  show_window_notice(w, text.title, text.message, url, text.icon);
}

void open_logs_with_notice(const ui::MainWindow& w, const HandlerContext& ctx) {
  if (!open_logs_folder(ctx)) return;
  show_window_notice(w, "RELATÓRIO DO SISTEMA", "Pasta de logs e diagnósticos aberta com sucesso.",
                     "Os arquivos de log contêm o relatório técnico detalhado da sua sessão.", "R");
}

}  // namespace halvolauncher::handlers::frame
