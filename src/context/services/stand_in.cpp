#include "context/services/stand_in.h"

#include "core/logging/logging.h"

namespace halvolauncher::services_detail {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::context::services"};

}  // namespace

void not_wired(std::atomic<bool>& logged, std::string_view member) {
  if (!logged.exchange(true, std::memory_order_relaxed))
    kLogger.warn("Service member called before start-up wired it", {{"member", member}});
}

}  // namespace halvolauncher::services_detail
