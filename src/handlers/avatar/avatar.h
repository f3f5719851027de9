#pragma once

// The signed-in user's profile photo: choosing a picture file uploads it unchanged, removing it
// deletes it on the backend. The outcome is written into `auth_user` and saved, the window's
// avatar is reloaded from the new address, and a failure shows the "FOTO DO PERFIL" notice.
//
// Threads: the callbacks, the picker and the window updates run on the UI thread; the size
// check, the file read, the backend calls and the configuration save run on the blocking pool.
// Nothing happens offline or without a session token.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/error.h"
#include "context/app_state.h"
#include "context/handler_context.h"
#include "ui/windows/profile_area.h"

namespace halvolauncher::handlers::avatar {

namespace texts {
inline constexpr const char* dialog_title = "Escolher foto do perfil";
inline constexpr const char* filter_name = "Imagens";
inline constexpr const char* too_large = "Escolha uma imagem de até 2 MB.";
inline constexpr const char* unreadable = "Não foi possível ler o arquivo: ";
inline constexpr const char* notice_title = "FOTO DO PERFIL";
inline constexpr const char* notice_message = "Não foi possível atualizar a foto";
inline constexpr const char* save_failed_title = "HalvoLauncher";
inline constexpr const char* save_failed_message = "Não foi possível salvar a configuração.";
}  // namespace texts

inline constexpr std::uint64_t kMaxAvatarBytes = 2'097'152;

struct Credentials {
  std::string api_url;
  std::string token;
};

// The API base and the session token, or nothing offline or without a token (under the lock).
std::optional<Credentials> session_credentials(const SharedAppState& state);

// Sets choose_avatar (opens the picker; a chosen file starts the upload) and remove_avatar.
void register_callbacks(const ui::ProfileArea& page, const HandlerContext& ctx);

// Uploads a chosen file: checks its size before reading it (above kMaxAvatarBytes, or a size
// that cannot be read, as of a folder, a FIFO or a device: texts::too_large), turns
// `avatar_uploading` on once the check passed, reads it whole within the same bound (a file
// that cannot be read, or is no longer a regular file: texts::unreadable with the reason),
// sends the bytes as they are and ends in the result step. Returns at once.
void start_upload(const HandlerContext& ctx, Credentials credentials, std::filesystem::path file);

// Removes the avatar on the backend and ends in the result step. Returns at once.
void start_removal(const HandlerContext& ctx, Credentials credentials);

}  // namespace halvolauncher::handlers::avatar
