/*
 * Opens overlay chat windows and fills them from the host's friend, history and typing data. A new
 * window gets its id from the surfaces table, is handed to surfaces_ and is then filled by
 * fill_chat_windows, which finds windows by friend id and can run again whenever that data
 * changes. The data is held by reference, so the host's containers must outlive the filler.
 */
#include "overlay_host/chat_filler.h"

#include <memory>
#include <string_view>
#include <utility>

#include "core/logging/logging.h"
#include "overlay_host/overlay_host.h"
#include "overlay_host/rows.h"
#include "ui/row_model.h"
#include "ui/text_bounds.h"

namespace halvolauncher::overlay_host {

namespace {

constexpr core::logging::Logger kLogger{kLogTarget};
namespace ov = halvo_sdk::overlay;

constexpr std::string_view kDefaultFriendName = "Amigo";

std::string display_of(const halvo_sdk::SdkFriend& f) {
  return !f.display_name.empty() ? f.display_name : f.username;
}

}  // namespace

// The pointer goes into the host's vector, so use it at once: a change to that vector can
// invalidate it. Null means the friend is not in the list.
const halvo_sdk::SdkFriend* ChatFiller::find_friend(const std::string& user_id) const {
  for (const auto& f : friends_)
    if (f.user_id == user_id) return &f;
  return nullptr;
}

void ChatFiller::open_chat(const std::string& user_id, std::function<void()> after_push) {
  auto& table = surfaces_.table();
  if (auto id = table.find(WindowKind::chat, user_id)) {
    surfaces_.tell_game(ov::WindowRaise{*id});
    return;
  }
  if (table.count(WindowKind::chat) >= limit_of(WindowKind::chat)) {
    kLogger.debug("Overlay chat window not opened: too many open", {{"user_id", user_id}});
    return;
  }
  // Created before the table entry, so a failed creation leaves no entry to count towards the
  // limit.
  auto window = ui::ChatWindow::create();
  if (!window) {
    kLogger.warn("Cannot create an overlay chat window", {{"error", window.error().chain()}});
    return;
  }
  auto id = table.open(WindowKind::chat, user_id);
  if (!id) return;
  install_chat_callbacks(*window, queue_, *id, user_id, std::move(after_push));
  const auto* f = find_friend(user_id);
  window->set_friend_name(f ? display_of(*f) : std::string(kDefaultFriendName));
  window->set_overlay_mode(true);
  // A stored history counts as loaded even when it holds no messages.
  window->set_loading_history(!histories_.contains(user_id));
  window->set_messages(std::make_shared<ui::RowModel<ui::ChatMessageItem>>());
  // Must come before the fill, which reaches windows only through surfaces_.
  surfaces_.open_window(*id, WindowKind::chat, user_id, std::move(*window));
  fill_chat_windows(user_id);
  halvo_sdk::get_chat_history(client_, user_id);
}

void ChatFiller::fill_chat_windows(const std::string& user_id) {
  for (auto& [id, o] : surfaces_.windows()) {
    if (o.kind != WindowKind::chat || o.key != user_id) continue;
    const auto& w = std::get<ui::ChatWindow>(o.facade);
    w.set_friend_id(user_id);
    // A friend missing from the list leaves these fields alone, so a new window keeps the default
    // name.
    if (const auto* f = find_friend(user_id)) {
      w.set_friend_name(display_of(*f));
      w.set_friend_initial(person_initial(f->display_name, f->username));
      w.set_friend_status(f->status);
      w.set_friend_game(f->game_id.value_or(""));
    }
    // Without a stored history the rows and the loading state stay as they were.
    if (auto h = histories_.find(user_id); h != histories_.end()) {
      auto model = std::make_shared<ui::RowModel<ui::ChatMessageItem>>();
      model->set_rows(chat_rows(h->second));
      w.set_messages(model);
      w.set_loading_history(false);
      w.invoke_scroll_to_bottom();
    }
    auto t = typing_.find(user_id);
    w.set_friend_typing(t != typing_.end() && t->second);
  }
}

void ChatFiller::show_not_delivered(const std::string& user_id, const std::string& text,
                                    std::string_view reason) {
  for (auto& [id, o] : surfaces_.windows()) {
    if (o.kind != WindowKind::chat || o.key != user_id) continue;
    const auto& w = std::get<ui::ChatWindow>(o.facade);
    if (reason.empty()) {
      w.set_send_error("");
      continue;
    }
    // The cut bounds the reason alone; the prefix is added on top.
    w.set_send_error(std::string(kNotDeliveredPrefix) +
                     ui::text_bounds::cut(reason, ui::text_bounds::kNoticeText));
    // Set anew each time, so that the same text failing twice comes back twice.
    w.set_unsent_text("");
    w.set_unsent_text(text);
  }
}

}  // namespace halvolauncher::overlay_host
