#pragma once

// Names the calling thread as debuggers and `ps -L` show it (at most 15 bytes are kept).

#include <string_view>

namespace halvolauncher::platform {

void set_current_thread_name(std::string_view name);

}  // namespace halvolauncher::platform
