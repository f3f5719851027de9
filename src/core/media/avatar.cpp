#include "core/media/avatar.h"

namespace halvolauncher::core::media::avatar {

base::Result<auth::AvatarResponse> upload_avatar(const auth::AuthClient& client,
                                                 std::string_view token, std::string bytes) {
  auth::Call call{"PUT", "/api/users/me/avatar", std::string(token), std::nullopt,
                  std::move(bytes)};
  auto sent = client.send(call, texts::upload.connection);
  if (!sent) return std::unexpected(sent.error());
  return auth::read_answer<auth::AvatarResponse>(*sent, texts::upload);
}

base::Status remove_avatar(const auth::AuthClient& client, std::string_view token) {
  auth::Call call{"DELETE", "/api/users/me/avatar", std::string(token), std::nullopt, std::nullopt};
  auto sent = client.send(call, texts::remove.connection);
  if (!sent) return std::unexpected(sent.error());
  if (!sent->success()) return base::fail(texts::remove.fallback(sent->status));
  return {};
}

}  // namespace halvolauncher::core::media::avatar
