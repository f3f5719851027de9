#pragma once

#include <string>

#include "core/http.h"

namespace halvotest {

// An HTTP client for the local backend at `base_url` (plain http on loopback allowed).
halvolauncher::core::http::Client loopback_client(const std::string& base_url);

}  // namespace halvotest
