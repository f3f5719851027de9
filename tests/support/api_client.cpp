/*
 * Fills the client options with the base URL and the loopback flag, then builds the client.
 */
#include "support/api_client.h"

namespace halvotest {

halvolauncher::core::http::Client loopback_client(const std::string& base_url) {
  halvolauncher::core::http::ClientOptions o;
  o.base_url = base_url;
  o.loopback = true;
  return halvolauncher::core::http::Client(o);
}

}  // namespace halvotest
