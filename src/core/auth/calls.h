#pragma once

// The account calls. Each makes one request through an AuthClient and returns its record or an
// error whose sentence (Brazilian Portuguese) is one of the texts in kTexts below, or the
// backend's own `error` text where the call reads error bodies. Nothing is logged or retried.
// Blocking: call from the blocking pool.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/auth/client.h"
#include "core/auth/records.h"
#include "core/community/profile.h"

namespace halvolauncher::core::auth {

// Answer caps. Sign-in, registration, the session and a comment answer one account-sized record
// (a user with its owned game ids: a few hundred bytes plus about 40 per game); a profile page
// carries the user's friends, comments and games.
inline constexpr std::uint64_t kAccountAnswerMaxBytes = kRecordMaxBytes;
inline constexpr std::uint64_t kProfileMaxBytes = 4ull << 20;
// A profile page is read within its records' bounds (core/bounded_answer.h): at most 10,000
// friends, comments and games of at most 4 KiB with their texts at their bounds.
inline constexpr http::ListBounds kProfileBounds = http::list_bounds(10000, 4ull << 10);

// The sentences of each call: connection, invalid answer, fallback prefix and suffix.
namespace texts {
inline constexpr CallTexts login{"Não foi possível conectar ao servidor de autenticação",
                                 "Resposta inválida do servidor", "Erro HTTP ", ""};
inline constexpr CallTexts register_account{"Não foi possível conectar ao servidor de cadastro",
                                            "Resposta inválida do servidor", "Erro HTTP ", ""};
inline constexpr CallTexts fetch_me{"Não foi possível validar sessão",
                                    "Falha ao ler corpo da resposta de perfil", "Sessão expirada (",
                                    ")"};
inline constexpr std::string_view kMeCorrupt = "Perfil retornado em formato inválido ou corrompido";
inline constexpr CallTexts fetch_profile{"Não foi possível consultar perfil",
                                         "Resposta de perfil inválida", "Usuário não encontrado (",
                                         ")"};
inline constexpr CallTexts post_comment{"Não foi possível postar comentário",
                                        "Resposta de comentário inválida",
                                        "Erro ao postar comentário (", ")"};
inline constexpr CallTexts delete_comment{"Não foi possível remover comentário", "",
                                          "Erro ao remover comentário (", ")"};
inline constexpr CallTexts save_profile{
    "Não foi possível conectar ao servidor para atualizar perfil", "Resposta de perfil inválida",
    "Erro ao atualizar perfil (", ")"};
inline constexpr CallTexts logout{"Não foi possível encerrar a sessão no servidor", "",
                                  "Servidor recusou o logout (", ")"};
inline constexpr CallTexts logout_all{"Não foi possível encerrar as sessões no servidor", "",
                                      "Servidor recusou encerrar as sessões (", ")"};
inline constexpr CallTexts sso_code{"Sem conexão com a API", "Resposta de SSO inválida",
                                    "SSO indisponível (HTTP ", ")"};
inline constexpr std::string_view kReportNotSent = "Não foi possível enviar a denúncia";
inline constexpr std::string_view kReportRefused = "Falha ao enviar a denúncia";
}  // namespace texts

// POST /api/auth/login {login, password}.
base::Result<AuthResponse> login(const AuthClient& client, std::string_view login,
                                 std::string_view password);

// POST /api/auth/register {email, invite_code?, password, username}; the invite code is sent
// trimmed, and only when it is not blank.
base::Result<AuthResponse> register_account(const AuthClient& client, std::string_view username,
                                            std::string_view email, std::string_view password,
                                            std::optional<std::string_view> invite_code);

// GET /api/users/me: the user, wrapped under "user" or bare.
base::Result<AuthUserInfo> fetch_me(const AuthClient& client, std::string_view token);

// The check of a stored session token: GET /api/users/me. It tells a refusal (401, 403) from
// every other failure (no answer, a time-out, another status, an unreadable answer), which
// keeps the session at start-up and keeps the login window's picker.
enum class SessionVerdict { valid, refused, unknown };
struct SessionCheck {
  SessionVerdict verdict = SessionVerdict::unknown;
  std::optional<AuthUserInfo> user;  // with valid
  std::string problem;               // with refused or unknown, for the log
  // With refused or unknown: the user-facing sentence of the failure, as the fetch_me answer
  // rule gives it (the connection sentence, the backend's "error" text or the fallback).
  std::string message;
};
SessionCheck check_session(const AuthClient& client, const std::string& token);

// GET /api/users/profile/<id>; the token is sent only when given.
base::Result<community::FullProfileData> fetch_profile(const AuthClient& client,
                                                       std::optional<std::string_view> token,
                                                       std::string_view user_id);

// POST /api/users/<id>/comments {content}.
base::Result<community::FullProfileComment> post_profile_comment(const AuthClient& client,
                                                                 std::string_view token,
                                                                 std::string_view user_id,
                                                                 std::string_view content);

// DELETE /api/users/comments/<id>; any 2xx is success, its body unread.
base::Status delete_profile_comment(const AuthClient& client, std::string_view token,
                                    std::string_view comment_id);

// PUT /api/users/profile with all four keys; an absent argument is sent as null.
base::Result<community::FullProfileData> save_profile(const AuthClient& client,
                                                      std::string_view token,
                                                      std::optional<std::string_view> display_name,
                                                      std::optional<std::string_view> bio,
                                                      std::optional<std::string_view> country,
                                                      std::optional<std::string_view> avatar_url);

// POST /api/auth/logout and /api/auth/logout-all: 2xx and 401 are success; no body is read.
base::Status logout_remote(const AuthClient& client, std::string_view token);
base::Status logout_all_remote(const AuthClient& client, std::string_view token);

// The report to moderation: POST /api/reports with the JSON body {target_type, target_id,
// reason}. Any 2xx is success (the body is not read). A refusal's sentence is the body's "error"
// text, else texts::kReportRefused; a request that is not sent fails with texts::kReportNotSent.
base::Status submit_report(const AuthClient& client, std::string_view token,
                           std::string_view target_type, std::string_view target_id,
                           std::string_view reason);

// POST /api/auth/sso/code {target_origin}: the one-time web sign-in code. A 2xx body that is
// not JSON fails with the reading failure itself.
base::Result<std::string> request_sso_code(const AuthClient& client, std::string_view token,
                                           std::string_view target_origin);

}  // namespace halvolauncher::core::auth
