#include "core/achievements/stored.h"

#include "core/achievements/bounds.h"

namespace halvolauncher::core::achievements {

base::Result<Stored> read_stored(std::string_view text) {
  auto stored = base::json::read<Stored>(text);
  // The texts are cut to their record's bounds (core/achievements/bounds.h) as they are read.
  if (stored) bound_texts(*stored);
  return stored;
}

}  // namespace halvolauncher::core::achievements
