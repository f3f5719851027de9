#pragma once

// Ids that go into a REST path: each is percent-encoded as one path segment, so that "/", "?",
// "#", "%" or blanks inside an id can never change the path or add a query.

#include <string>
#include <string_view>

#include "core/error.h"

namespace halvolauncher::core::path_segment {

// The user text of a refused id.
inline constexpr std::string_view kEmptyIdText = "Identificador inválido";

// "/" followed by the id encoded as one segment (auth::encode_path_segment); an error
// (kEmptyIdText) for an id that is empty or blank.
Result<std::string> id_segment(std::string_view id);

}  // namespace halvolauncher::core::path_segment
