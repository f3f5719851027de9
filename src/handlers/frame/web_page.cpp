/*
 * Opens a shop page in the browser and adds a sign-in code to its address when a session token is
 * stored. Without a token or a runtime the plain address opens at once; otherwise a task asks for
 * the code and posts the opening back to the UI thread. A failed code request costs only the
 * sign-in.
 */
#include "handlers/frame/web_page.h"

#include <QByteArray>
#include <QUrl>
#include <tuple>

#include "context/backend.h"
#include "context/notices.h"
#include "core/auth/calls.h"
#include "core/logging/logging.h"
#include "ui/post.h"

namespace halvolauncher::handlers::frame {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::handlers::window"};

}  // namespace

// The code "a+b" turns "/support" into "/support?_sso_code=a%2Bb" and "/support?x=1" into
// "/support?x=1&_sso_code=a%2Bb".
std::string with_sso_code(const std::string& address, std::string_view code) {
  const QByteArray encoded =
      QUrl::toPercentEncoding(QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())));
  return address + (address.find('?') != std::string::npos ? "&" : "?") +
         "_sso_code=" + encoded.toStdString();
}

void open_web_page(const HandlerContext& ctx, std::string_view path) {
  // A missing token becomes the empty string, which the test below takes as signed out.
  auto [api_url, token, origin] = ctx.app_state->with([](AppStateData& d) {
    return std::tuple{d.config.api_url, d.config.auth_token.value_or(""),
                      core::config::web_shop_url(d.config)};
  });
  const std::string address = origin + std::string(path);
  kLogger.info("Opening web page", {{"url", address}});
  if (token.empty() || ctx.runtime == nullptr) {
    notices::open_url(ctx.notices, ctx.main_window, address);
    return;
  }
  // The code is the signed-in account's: once that account has ended, the page it was asked for
  // opens no more (the next account's opening asks its own).
  ctx.start([client = backend_client(ctx, api_url), token, origin, address, ctx] {
    std::string target = address;
    auto code = core::auth::request_sso_code(*client, token, origin);
    if (code)
      target = with_sso_code(address, *code);
    else
      kLogger.warn("SSO para o site falhou (" + code.error().chain() + "); abrindo sem login");
    ui::post([target, ctx] { notices::open_url(ctx.notices, ctx.main_window, target); });
  });
}

}  // namespace halvolauncher::handlers::frame
