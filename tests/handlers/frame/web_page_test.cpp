// Opening web pages: the address rule of the URL opener, and web shop pages opened signed in
// with a one-time code from the devserver (percent-encoded, "?" or "&"), or unchanged without
// a session or when the code request fails; a code asked for an account that has ended meanwhile
// opens nothing. The browser hand-off is caught with Qt's URL handlers.
#include "handlers/frame/web_page.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include "context/app_state.h"
#include "context/notices.h"
#include "core/runtime.h"
#include "support/devserver.h"
#include "support/temp_dir.h"
#include "support/ui/harness.h"
#include "support/ui/url_recorder.h"
#include "ui/desktop.h"

namespace hl = halvolauncher;
namespace frame = halvolauncher::handlers::frame;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

class WebPages : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* scheme : {"https", "http", "file"})
      QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    hl::core::config::LauncherConfig cfg;
    cfg.api_url = server.base_url();
    ctx.app_state = hl::make_app_state(cfg, {}, hl::core::GameId("x"));
    ctx.runtime = runtime.get();
  }
  void TearDown() override {
    for (const char* scheme : {"https", "http", "file"}) QDesktopServices::unsetUrlHandler(scheme);
    runtime->shutdown(std::chrono::seconds(5));
  }
  void sign_in(const std::string& user = "alice", const std::string& password = "alice123") {
    const std::string token = server.login(user, password);
    ctx.app_state->with([&](hl::AppStateData& d) { return d.config.auth_token = token; });
  }
  std::size_t code_requests() const {
    std::size_t n = 0;
    for (const auto& r : server.requests()) n += r.value("path", "") == "/api/auth/sso/code";
    return n;
  }
  bool opened() {
    return halvotest::ui::wait_until([&] { return !catcher.urls.empty(); }, 15000);
  }

  halvotest::ui::UrlRecorder catcher;
  halvotest::DevServer server;
  std::unique_ptr<hl::core::runtime::Runtime> runtime =
      std::make_unique<hl::core::runtime::Runtime>();
  hl::HandlerContext ctx;
};

TEST_F(WebPages, OnlySafeAddressesAreOpened) {
  halvotest::TempDir dir;
  const std::string folder =
      QUrl::fromLocalFile(QString::fromStdString(dir.path().string())).toString().toStdString();
  halvotest::write_file(dir.path() / "f.txt", "x");
  const std::string file =
      QUrl::fromLocalFile(QString::fromStdString((dir.path() / "f.txt").string()))
          .toString()
          .toStdString();
  struct Case {
    std::string url;
    bool opens;
  } cases[] = {
      {"https://loja.halvo.games/support", true},
      {"HTTPS://halvo.games", true},
      {"http://127.0.0.1:8080/x", true},
      {"http://localhost/x", true},
      {"http://[::1]/x", true},
      {"http://halvo.games/x", false},
      {"http://127.0.0.1.evil.example/x", false},
      {"javascript:alert(1)", false},
      {"ftp://halvo.games/x", false},
      {"https://", false},
      {"", false},
      {folder, true},
      {file, false},
      {"file:///no/such/folder", false},
  };
  for (const auto& c : cases) {
    catcher.urls.clear();
    EXPECT_EQ(hl::ui::is_openable_url(c.url), c.opens) << c.url;
    EXPECT_EQ(hl::notices::open_url(ctx.notices, ctx.main_window, c.url), c.opens) << c.url;
    EXPECT_EQ(catcher.urls.size(), c.opens ? 1u : 0u) << c.url;
  }
}

TEST_F(WebPages, TheCodeIsAppendedEncoded) {
  struct Case {
    std::string address;
    std::string code;
    std::string result;
  } cases[] = {
      {"https://loja.halvo.games/support", "abc123",
       "https://loja.halvo.games/support?_sso_code=abc123"},
      {"https://loja.halvo.games/wallet?comprar=g1", "a b&c=d",
       "https://loja.halvo.games/wallet?comprar=g1&_sso_code=a%20b%26c%3Dd"},
  };
  for (const auto& c : cases) EXPECT_EQ(frame::with_sso_code(c.address, c.code), c.result);
}

TEST_F(WebPages, WithoutASessionThePageOpensAtOnceWithoutACode) {
  frame::open_web_page(ctx, "/support");
  ASSERT_EQ(catcher.urls.size(), 1u);
  EXPECT_EQ(catcher.urls[0], "https://loja.halvo.games/support");
  for (const auto& r : server.requests()) EXPECT_NE(r.value("path", ""), "/api/auth/sso/code");
}

TEST_F(WebPages, SignedInThePageCarriesAFreshCode) {
  sign_in();
  server.clear_requests();
  frame::open_web_page(ctx, "/wallet?comprar=halvo-quest");
  ASSERT_TRUE(opened());
  const std::string prefix = "https://loja.halvo.games/wallet?comprar=halvo-quest&_sso_code=";
  ASSERT_EQ(catcher.urls[0].rfind(prefix, 0), 0u) << catcher.urls[0];
  EXPECT_GT(catcher.urls[0].size(), prefix.size());
  bool asked = false;
  for (const auto& r : server.requests())
    if (r.value("path", "") == "/api/auth/sso/code") {
      asked = true;
      EXPECT_NE(r.value("body", "").find("https://loja.halvo.games"), std::string::npos);
    }
  EXPECT_TRUE(asked);
}

TEST_F(WebPages, AFailedCodeRequestOpensThePageUnchanged) {
  sign_in();
  server.add_fault({{"path", "/api/auth/sso/code"}, {"status", 500}});
  frame::open_web_page(ctx, "/support");
  ASSERT_TRUE(opened());
  EXPECT_EQ(catcher.urls[0], "https://loja.halvo.games/support");
}

// "Suporte" (or the wallet page) asked by alice whose account ends (a switch to bruno) while her
// code is on its way opens nothing: neither her signed-in page nor, after bruno signs in, a page
// that would sign him in as her. Bruno's own opening then carries a code of his.
TEST_F(WebPages, ACodeAskedByAnEndedAccountOpensNothing) {
  sign_in();
  server.add_fault(
      {{"path", "/api/auth/sso/code"}, {"method", "POST"}, {"times", 1}, {"hold", true}});
  frame::open_web_page(ctx, "/support");
  ASSERT_TRUE(halvotest::ui::wait_until([&] { return code_requests() == 1; }, 15000));
  ctx.account_scope->end(ctx, hl::AccountEnd::switch_account);
  sign_in("bruno", "bruno123");
  server.clear_faults();
  ASSERT_TRUE(halvotest::ui::wait_for_work(*runtime));
  ASSERT_TRUE(halvotest::ui::flush_posts());
  EXPECT_TRUE(catcher.urls.empty()) << catcher.urls[0];

  frame::open_web_page(ctx, "/support");
  ASSERT_TRUE(opened());
  EXPECT_EQ(catcher.urls[0].rfind("https://loja.halvo.games/support?_sso_code=", 0), 0u)
      << catcher.urls[0];
  EXPECT_EQ(code_requests(), 2u);
}

// With the web shop's setting pointing at the local backend (as the demo does), the pages, the
// origin the code is asked for and the address opened are the backend's, and the page it opens
// is served there; signed in or not.
TEST_F(WebPages, TheWebShopSettingPointsThePagesAtItsOrigin) {
  ctx.app_state->with(
      [&](hl::AppStateData& d) { return d.config.web_shop_url = server.base_url() + "/"; });
  const struct {
    bool signed_in;
    const char* path;
  } cases[] = {{false, "/support"}, {true, "/support"}, {true, "/wallet?comprar=halvo-quest"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.signed_in) sign_in();
    server.clear_requests();
    catcher.urls.clear();
    frame::open_web_page(ctx, c.path);
    ASSERT_TRUE(opened());
    const std::string address = server.base_url() + c.path;
    ASSERT_EQ(catcher.urls[0].rfind(address, 0), 0u) << catcher.urls[0];
    EXPECT_EQ(catcher.urls[0].find("_sso_code=") != std::string::npos, c.signed_in)
        << catcher.urls[0];
    bool asked = false;
    for (const auto& r : server.requests())
      if (r.value("path", "") == "/api/auth/sso/code") {
        asked = true;
        EXPECT_EQ(nlohmann::json::parse(r.value("body", "{}")).value("target_origin", ""),
                  server.base_url());
      }
    EXPECT_EQ(asked, c.signed_in);
    const auto page = server.call("GET", catcher.urls[0].substr(server.base_url().size()));
    EXPECT_EQ(page.status, 200) << page.body;
    EXPECT_EQ(page.content_type.rfind("text/html", 0), 0u) << page.content_type;
  }
}

}  // namespace
