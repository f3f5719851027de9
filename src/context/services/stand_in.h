#pragma once

// How the stand-ins of the services say that start-up has not wired them: the first call of a
// member in the process logs a warning naming it; later calls log nothing.

#include <atomic>
#include <string_view>

namespace halvolauncher::services_detail {

void not_wired(std::atomic<bool>& logged, std::string_view member);

}  // namespace halvolauncher::services_detail

// One flag per member, named after it.
#define HALVO_NOT_WIRED(member)                                  \
  do {                                                           \
    static std::atomic<bool> logged{false};                      \
    ::halvolauncher::services_detail::not_wired(logged, member); \
  } while (false)
