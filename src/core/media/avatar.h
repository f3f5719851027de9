#pragma once

// The avatar calls of the backend: upload the image bytes as they are, or remove the avatar.
// The file choice, the size limit and what the windows show are the avatar handler's.
// Blocking: call from the blocking pool.

#include <string>
#include <string_view>

#include "core/auth/client.h"
#include "core/auth/records.h"

namespace halvolauncher::core::media::avatar {

namespace texts {
inline constexpr auth::CallTexts upload{"Não foi possível enviar o avatar", "Resposta inválida",
                                        "Erro ao enviar avatar (", ")"};
inline constexpr auth::CallTexts remove{"Não foi possível remover o avatar", "",
                                        "Erro ao remover avatar (", ")"};
}  // namespace texts

// PUT /api/users/me/avatar with the bytes as application/octet-stream; the new avatar address.
base::Result<auth::AvatarResponse> upload_avatar(const auth::AuthClient& client,
                                                 std::string_view token, std::string bytes);

// DELETE /api/users/me/avatar: a 2xx is success; a refusal never reads the body.
base::Status remove_avatar(const auth::AuthClient& client, std::string_view token);

}  // namespace halvolauncher::core::media::avatar
