/*
 * Turns JSON text from the backend into store records, leaving all checks to the shared JSON
 * reader.
 */
#include "core/store/records.h"

namespace halvolauncher::core::store {

base::Result<std::vector<StoreGame>> read_catalog(std::string_view text) {
  return base::json::read<std::vector<StoreGame>>(text);
}

base::Result<StoreGame> read_game(std::string_view text) {
  return base::json::read<StoreGame>(text);
}

}  // namespace halvolauncher::core::store
