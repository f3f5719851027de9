#include "core/store/records.h"

namespace halvolauncher::core::store {

Result<std::vector<StoreGame>> read_catalog(std::string_view text) {
  return json::read<std::vector<StoreGame>>(text);
}

Result<StoreGame> read_game(std::string_view text) { return json::read<StoreGame>(text); }

}  // namespace halvolauncher::core::store
