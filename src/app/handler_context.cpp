#include "app/handler_context.h"

namespace halvolauncher {

std::shared_ptr<BackendClient> make_backend_client(const std::string& api_url) {
  std::string base = api_url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  core::http::ClientOptions opts;
  opts.base_url = base;
  return std::make_shared<BackendClient>(BackendClient{base, core::http::Client(opts)});
}

}  // namespace halvolauncher
