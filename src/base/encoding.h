#pragma once

// Text encodings of bytes and ids: hexadecimal, strict base64 and URL path segments. Pure
// functions, any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace halvolauncher::base::encoding {

using Bytes = std::vector<std::uint8_t>;

// Lowercase hexadecimal digits.
std::string to_hex(std::span<const std::uint8_t> data);
// Lowercase or uppercase digits, even length; none otherwise.
std::optional<Bytes> from_hex(std::string_view text);

std::string base64_encode(std::span<const std::uint8_t> data);
// Standard alphabet, "=" padding required and canonical, unused bits of the last digit zero.
Result<Bytes> base64_decode(std::string_view text);

// An id as one URL path segment: trimmed, cut to 128 bytes, every byte other than ASCII letters,
// digits, "-", "." and "_" percent-encoded, so that "/", "?", "#", "%" or blanks inside an id can
// never change the path or add a query.
std::string encode_path_segment(std::string_view id);

// The user text of a refused id.
inline constexpr std::string_view kEmptyIdText = "Identificador inválido";

// "/" followed by the id encoded as one segment; an error (kEmptyIdText) for an id that is empty
// or blank, or that is "." or ".." once trimmed (a dot segment would leave the call's path).
// Every id that goes into a request path goes through here.
Result<std::string> id_segment(std::string_view id);

}  // namespace halvolauncher::base::encoding
