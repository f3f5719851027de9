#pragma once

#include <cstdint>

namespace halvotest {

// A plain blocking TCP connection to 127.0.0.1:port; the descriptor, or -1 when it fails.
int connect_loopback(std::uint16_t port);

}  // namespace halvotest
