#include "handlers/friends/toasts.h"

#include <QString>

#include "base/text.h"
#include "ui/text_bounds.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::friends {
namespace {

using notices::NoticeKind;
using notices::show_notification;
namespace bounds = ui::text_bounds;

std::string initial_of(std::string_view name) { return base::text::initial(name, "H"); }
// A name, a game or a title inside a notice's text: cut before it is put together, so that the
// other parts of the text still show.
std::string name_of(std::string_view name) { return bounds::cut(name, bounds::kName); }
std::string game_of(std::string_view game) { return bounds::cut(game, bounds::kGameName); }

}  // namespace

std::string account_suffix(const std::optional<std::int32_t>& account_id) {
  return account_id ? " (#" + std::to_string(*account_id) + ")" : std::string();
}

void show_game_invite_toast(const NoticeBoard& board, const ui::Weak<ui::MainWindow>& main,
                            const incoming::GameInvite& invite,
                            const SharedSlot<PendingInvite>& pending_invite) {
  notices::show_invite_notification(
      board, main, "CONVITE DE JOGO",
      name_of(invite.from_username) + " convidou você para jogar " + game_of(invite.game_name) +
          "!",
      "Clique em Aceitar para entrar na partida.", initial_of(invite.from_username), "ACEITAR",
      "RECUSAR", pending_invite,
      PendingInvite{core::UserId(invite.from_user_id), invite.from_username,
                    core::GameId(invite.game_id), invite.game_name, invite.connect_string});
}

void show_friend_playing_toast(const NoticeBoard& board, const ui::Weak<ui::MainWindow>& main,
                               const std::string& username, const std::optional<std::string>& game,
                               const std::optional<std::string>& rich_presence) {
  show_notification(
      board, main, "AMIGO JOGANDO",
      name_of(username) + " começou a jogar " + game_of(game.value_or("um jogo")) + "!",
      rich_presence.value_or(""), NoticeKind::Friend, initial_of(username));
}

void show_friend_request_toast(const NoticeBoard& board, const ui::Weak<ui::MainWindow>& main,
                               const incoming::FriendRequestReceived& r) {
  show_notification(board, main, "PEDIDO DE AMIZADE",
                    name_of(r.from_display_name) + " (@" + name_of(r.from_username) + ")" +
                        account_suffix(r.from_account_id),
                    "Abra a Lista de Amigos no topo para aceitar ou recusar.", NoticeKind::Friend,
                    initial_of(r.from_display_name));
}

void show_friend_accepted_toast(const NoticeBoard& board, const ui::Weak<ui::MainWindow>& main,
                                const incoming::FriendRequestAccepted& a) {
  show_notification(
      board, main, "AMIZADE ACEITA!",
      name_of(a.by_display_name) + " agora é seu amigo!" + account_suffix(a.by_account_id),
      "Conecte-se com @" + name_of(a.by_username) + " para jogar cooperativo.", NoticeKind::Friend,
      initial_of(a.by_display_name));
}

void show_direct_message_toast(const NoticeBoard& board, const ui::Weak<ui::MainWindow>& main,
                               const incoming::DirectMessage& m) {
  show_notification(board, main, name_of(m.sender_display_name),
                    bounds::cut(m.content, bounds::kNoticeText), "Nova mensagem direta recebida",
                    NoticeKind::Chat, m.sender_avatar_letter, true, "RESPONDER", "FECHAR");
}

void show_platform_error_toast(const NoticeBoard& board, const ui::Weak<ui::MainWindow>& main,
                               const std::string& message) {
  show_notification(board, main, "AVISO DA PLATAFORMA", message, "", NoticeKind::System, "!");
}

void show_notification_toast(const NoticeBoard& board, const ui::Weak<ui::MainWindow>& main,
                             const core::inbox::NotificationItem& item) {
  if (item.kind == "profile_comment") {
    show_notification(board, main, "NOVO COMENTÁRIO", item.title, item.body, NoticeKind::Friend,
                      initial_of(item.actor_username.value_or("")));
  } else if (item.kind == "purchase") {
    auto store = ui::StoreArea::of(main);
    if (!store || store->get_checkout_visible() || store->get_redeem_dialog_visible()) return;
    // Upper-cased after the cut: only what the title shows is converted.
    show_notification(board, main,
                      QString::fromStdString(bounds::cut(item.title, bounds::kNoticeTitle))
                          .toUpper()
                          .toStdString(),
                      item.body, "", NoticeKind::System, "$");
  }
}

void show_announcement_toast(const NoticeBoard& board, const ui::Weak<ui::MainWindow>& main,
                             const core::inbox::AnnouncementItem& item) {
  show_notification(board, main, "AVISO DA HALVO", item.title, item.body, NoticeKind::System, "!");
}

void show_send_failed_toast(const NoticeBoard& board, const ui::Weak<ui::MainWindow>& main,
                            std::string_view error) {
  show_notification(board, main, "ERRO NO ENVIO", "Não foi possível entregar a mensagem.", error,
                    NoticeKind::Error, "!");
}

bool started_playing(const std::optional<std::string>& previous_status,
                     const std::optional<std::string>& previous_game, std::string_view status,
                     const std::optional<std::string>& game) {
  if (!previous_status || status != "in_game") return false;
  if (*previous_status != "in_game") return true;
  if (!previous_game) return game.has_value();
  return !game || *game != *previous_game;
}

}  // namespace halvolauncher::handlers::friends
