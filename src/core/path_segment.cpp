/*
 * Encodes an id as one path segment with its leading slash, refusing an empty encoding, which
 * would leave a bare slash.
 */
#include "core/path_segment.h"

#include "core/auth/client.h"

namespace halvolauncher::core::path_segment {

Result<std::string> id_segment(std::string_view id) {
  std::string encoded = auth::encode_path_segment(id);
  if (encoded.empty()) return fail(std::string(kEmptyIdText), "empty id in a request path");
  return "/" + encoded;
}

}  // namespace halvolauncher::core::path_segment
