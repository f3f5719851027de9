// The status menu, the status-text notices, the public site's pages and the logs folder entry of
// the main window (no QML: the window's state only), with the configuration saved to a real file.
#include "handlers/frame/main_menu.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "context/notices.h"
#include "core/config/file.h"
#include "support/devserver.h"
#include "support/log_capture.h"
#include "support/services.h"
#include "support/temp_dir.h"
#include "support/ui/harness.h"
#include "support/ui/url_recorder.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace frame = halvolauncher::handlers::frame;
namespace h = halvotest::ui;

// Drives the main window's menu handlers directly and compares what they leave behind: notice
// texts, presence commands, saved settings, log lines and addresses handed to the desktop. A
// shared fixture builds a window without its UI and a handler context that points at it, so a
// handler called with either one shows its result on the same window. Table-driven tests reuse
// that window for each row, so they clear notices, commands or recorded addresses between rows
// wherever a leftover could pass for a new result. Desktop openings are either caught by a URL
// handler or made to fail through an empty PATH.
int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// A presence channel that records its commands.
struct RecordingPresence : halvotest::NoPresenceChannel {
  // One entry per call, in call order, so a test can check both the value and that there was
  // exactly one call.
  std::vector<bool> commands;
  void send_disconnect(bool d) override { commands.push_back(d); }
};

// GoogleTest builds a new fixture for each test, so the folder, window, context and presence
// recorder are never shared between tests, only between the rows of one test.
class MainMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    main.emplace(ui::MainWindow::create_without_ui());
    // The context gets only a weak handle; the fixture's optional owns the window and has to stay
    // filled while handlers run.
    ctx.main_window = main->as_weak();
    auto cfg = hl::core::config::default_config();
    // Points saving at the temporary folder; StatusChanges reads this same file back.
    cfg.own_save_path = file;
    cfg.persona_status = "online";
    ctx.app_state = hl::make_app_state(cfg, {}, hl::core::GameId());
    ctx.config = hl::ConfigFiles(
        nullptr,
        hl::core::config::Store{std::make_shared<hl::core::secrets::Secrets>(nullptr, true)});
    // The slot is given the same object the fixture keeps, which is how tests can read the
    // recorded commands afterwards.
    ctx.presence_slot->set(presence);
  }
  // Joins the notice's kind, title, message, detail and icon with "|", so one comparison covers
  // all five, as in "system|JOGADORES|...|...|J". Visibility is not part of the string and needs
  // its own check.
  std::string notice() const {
    return std::string(halvolauncher::notices::tag_of(
               static_cast<halvolauncher::notices::NoticeKind>(main->get_notice_kind()))) +
           "|" + main->state().notice_title().toStdString() + "|" +
           main->state().notice_message().toStdString() + "|" +
           main->state().notice_detail().toStdString() + "|" +
           main->state().notice_icon().toStdString();
  }

  halvotest::TempDir dir;
  // Initialised from dir, so it must stay declared after it.
  std::filesystem::path file = dir.path() / "config.json";
  std::optional<ui::MainWindow> main;
  hl::HandlerContext ctx;
  std::shared_ptr<RecordingPresence> presence = std::make_shared<RecordingPresence>();
};

TEST_F(MainMenu, StatusChanges) {
  // The rows depend on their order, because the saved status carries over. "away" is stored by the
  // first row and is still stored after "offline" and "in_game"; only "invisible" replaces it.
  const struct {
    const char* status;
    bool offline;
    const char* configured;  // the saved persona_status afterwards
    const char* shown;       // the effective status
    const char* notice;
  } cases[] = {
      {"away", false, "away", "away",
       "system|STATUS ATUALIZADO|Status alterado para away|Sincronizado com os servidores e lista "
       "de amigos.|✓"},
      {"offline", true, "away", "offline",
       "system|MODO OFFLINE|Você entrou no Modo Offline.|Jogos instalados continuam jogáveis. "
       "Presença e chat desconectados.|X"},
      {"in_game", false, "away", "online",
       "system|STATUS ATUALIZADO|Status alterado para in_game|Sincronizado com os servidores e "
       "lista de amigos.|✓"},
      {"invisible", false, "invisible", "invisible",
       "system|STATUS ATUALIZADO|Status alterado para invisible|Sincronizado com os servidores e "
       "lista de amigos.|✓"},
  };
  for (const auto& c : cases) {
    // Without this, the second row would compare two commands with its one expected value.
    presence->commands.clear();
    frame::change_status(*main, ctx, c.status);
    // The braces make a list of one element: each change sends a single command, true for
    // "offline" and false for the others, including "in_game" straight after "offline".
    EXPECT_EQ(presence->commands, std::vector<bool>{c.offline}) << c.status;
    // The effective and the selected status arrive through the UI thread's queue.
    EXPECT_TRUE(h::wait_until([&] {
      // The two values can differ: "in_game" shows as "online" while the selected entry stays
      // "in_game".
      return main->get_presence_status() == c.shown && main->get_presence_choice() == c.status;
    })) << c.status
        << " shows " << main->get_presence_status();
    EXPECT_EQ(notice(), c.notice) << c.status;
    const auto [offline, effective] = ctx.app_state->with([](hl::AppStateData& d) {
      return std::pair{d.config.offline_mode, d.persona_status};
    });
    EXPECT_EQ(offline, c.offline) << c.status;
    // The app state keeps the status as it was picked, so after "in_game" it holds "in_game", the
    // window shows "online" and the file still says "away".
    EXPECT_EQ(effective, c.status) << c.status;
    ctx.config.saves()->flush();  // the change's save is queued
    const auto saved = nlohmann::json::parse(halvotest::read_file(file));
    EXPECT_EQ(saved["offline_mode"], c.offline) << c.status;
    EXPECT_EQ(saved["persona_status"], c.configured) << c.status;
  }
}

TEST_F(MainMenu, StatusTextNotices) {
  frame::show_recent_players(*main);
  EXPECT_EQ(notice(),
            "system|JOGADORES|Nenhum jogador recente encontrado na sessão.|Entre em uma partida "
            "multiplayer para ver jogadores recentes.|J");
  EXPECT_TRUE(main->get_notice_visible());
  frame::show_server_browser(*main);
  EXPECT_EQ(notice(),
            "system|SERVIDORES|Navegador de Servidores Halvo|Buscando servidores dedicados "
            "oficiais na rede...|S");
}

// The help menu's site pages open "/sobre" of the public site: the outside site by default, the
// local backend when the setting points there (the page is served); the notice names the address.
TEST_F(MainMenu, SitePagesOpenThePublicSiteOfTheSettings) {
  halvotest::DevServer server;
  const struct {
    frame::SitePage page;
    const char* title;
  } pages[] = {{frame::SitePage::legal_info, "INFORMAÇÕES LEGAIS"},
               {frame::SitePage::privacy_policy, "POLÍTICA DE PRIVACIDADE"},
               {frame::SitePage::subscriber_agreement, "ACORDO DE ASSINATURA"}};
  const struct {
    std::optional<std::string> setting;
    // The setting ends in a slash and the expected origin does not, so the handler has to join
    // them without producing "//sobre".
    std::string origin;
  } sites[] = {{std::nullopt, "https://halvo.games"}, {server.base_url() + "/", server.base_url()}};
  halvotest::ui::UrlRecorder recorder;
  // Qt keeps these handlers for the whole process; while they are set, an opened address goes to
  // the recorder's "open" slot instead of a browser.
  for (const char* scheme : {"https", "http"})
    QDesktopServices::setUrlHandler(scheme, &recorder, "open");
  for (const auto& site : sites) {
    ctx.app_state->with(
        [&](hl::AppStateData& d) { return d.config.public_site_url = site.setting; });
    for (const auto& p : pages) {
      SCOPED_TRACE(site.origin + " " + p.title);
      recorder.urls.clear();
      frame::open_site_page(*main, ctx, p.page);
      // All three pages share this address; only the notice title tells them apart.
      const std::string url = site.origin + "/sobre";
      EXPECT_EQ(recorder.urls, std::vector<std::string>{url});
      EXPECT_EQ(main->state().notice_title().toStdString(), p.title);
      EXPECT_EQ(main->state().notice_detail().toStdString(), url);
    }
  }
  // The next test needs https addresses to reach the desktop again.
  for (const char* scheme : {"https", "http"}) QDesktopServices::unsetUrlHandler(scheme);
  // The recorder only notes addresses and loads nothing, so the page is requested here directly.
  const auto page = server.call("GET", "/sobre");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("Sobre a Halvo"), std::string::npos) << page.body;
}

// With no program to open an address (no xdg-open in PATH; the offscreen display opens nothing
// either), the user reads the address on an error notice and the log says why; a sign-in code in
// the address shows in neither.
TEST_F(MainMenu, AnAddressTheDesktopCannotOpenIsShownAndLogged) {
  halvotest::TempDir empty_path;
  halvotest::ScopedEnv path("PATH", empty_path.path().c_str());
  struct Case {
    const char* what;
    std::function<void()> open;
    // Empty stands for the logs folder, whose address depends on the temporary folder and is
    // worked out in the loop.
    std::string address;
  } cases[] = {
      {"a site page", [&] { frame::open_site_page(*main, ctx, frame::SitePage::legal_info); },
       "https://halvo.games/sobre"},
      {"a signed-in web page",
       [&] {
         // The expected address is this one without its query, in the notice and in the log alike.
         hl::notices::open_url(ctx.notices, ctx.main_window,
                               "https://loja.halvo.games/support?_sso_code=s3cr3t");
       },
       "https://loja.halvo.games/support"},
      {"the logs folder", [&] { frame::open_logs_with_notice(*main, ctx); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the previous row's notice, which would otherwise satisfy the visibility check.
    main->set_notice_title("");
    main->set_notice_visible(false);
    std::string log;
    {
      halvotest::LogCapture capture;
      halvotest::ScopedEnv logs("HALVOLAUNCHER_LOGS_DIR", (dir.path() / "logs").c_str());
      c.open();
      // The text is copied out while the capture is still alive; the checks run after it has
      // ended.
      log = capture.text();
    }
    const std::string address =
        c.address.empty()
            ? QUrl::fromLocalFile(QString::fromStdString((dir.path() / "logs").string()))
                  .toString()
                  .toStdString()
            : c.address;
    EXPECT_TRUE(main->get_notice_visible());
    EXPECT_EQ(notice(), "error|" + std::string(hl::notices::kOpenFailedTitle) + "|" +
                            std::string(hl::notices::kOpenFailedMessage) + "|" + address + "|!");
    EXPECT_NE(log.find("The desktop could not open the address url=\"" + address + "\""),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("no xdg-open in PATH"), std::string::npos) << log;
    // Searches the whole captured log, not just the line about the failed opening. The notice
    // needs no such search, since it was compared in full.
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos) << log;
  }
}

TEST_F(MainMenu, OpenLogsFolderCreatesItFirst) {
  // A regular file in the place of a parent folder makes creating anything below it fail, whatever
  // the user's permissions.
  halvotest::write_file(dir.path() / "plain-file", "x");
  const struct {
    const char* name;
    std::filesystem::path logs;  // a folder that does not exist yet
    bool created;
  } cases[] = {
      {"missing parents", dir.path() / "data" / "halvo" / "logs", true},
      {"under a plain file", dir.path() / "plain-file" / "logs", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    halvotest::ui::UrlRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    main->set_notice_title("");
    main->set_notice_visible(false);
    std::string log;
    {
      halvotest::LogCapture capture;
      halvotest::ScopedEnv env("HALVOLAUNCHER_LOGS_DIR", c.logs.c_str());
      frame::open_logs_with_notice(*main, ctx);
      log = capture.text();
    }
    // The recorder lives for one row only, so its handler is removed before the row ends.
    QDesktopServices::unsetUrlHandler("file");
    // For the path below the plain file this yields false rather than throwing, as the standard
    // library treats such a path as not found.
    EXPECT_EQ(std::filesystem::is_directory(c.logs), c.created);
    if (c.created) {
      // Stops the test here if nothing was recorded, because the next line reads the first
      // element.
      ASSERT_EQ(recorder.opened.size(), 1u);
      EXPECT_EQ(recorder.opened[0].toLocalFile().toStdString(), c.logs.string());
      EXPECT_EQ(notice(),
                "system|RELATÓRIO DO SISTEMA|Pasta de logs e diagnósticos aberta com sucesso.|Os "
                "arquivos de log contêm o relatório técnico detalhado da sua sessão.|R");
      EXPECT_EQ(log.find("Failed to create the logs folder"), std::string::npos);
    } else {
      // A folder that cannot be created is reported only in the log: no address is opened and no
      // notice appears, unlike an address the desktop fails to open.
      EXPECT_TRUE(recorder.opened.empty());
      EXPECT_FALSE(main->get_notice_visible());
      // Still the empty title set before the call, so no notice was filled in and left hidden
      // either.
      EXPECT_EQ(main->state().notice_title().toStdString(), "");
      EXPECT_NE(log.find(" WARN "), std::string::npos) << log;
      EXPECT_NE(log.find("Failed to create the logs folder path=\"" + c.logs.string() + "\""),
                std::string::npos)
          << log;
    }
  }
}

}  // namespace
