#include "core/achievements/stored.h"

namespace halvolauncher::core::achievements {

Result<Stored> read_stored(std::string_view text) { return json::read<Stored>(text); }

}  // namespace halvolauncher::core::achievements
