#include "core/achievements/stored.h"

namespace halvolauncher::core::achievements {

base::Result<Stored> read_stored(std::string_view text) { return base::json::read<Stored>(text); }

}  // namespace halvolauncher::core::achievements
