#pragma once

// The overlay host on its UI thread once the game's hello is accepted: it hands the game's
// messages and the launcher's events to the windows' fillers and works the action queue off.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/logging/logging.h"
#include "halvo_sdk/client.h"
#include "halvo_sdk/overlay_messages.h"
#include "overlay_host/actions.h"
#include "overlay_host/chat_filler.h"
#include "overlay_host/friends_filler.h"
#include "overlay_host/input.h"
#include "overlay_host/link.h"
#include "overlay_host/overlay_host.h"
#include "overlay_host/profile_filler.h"
#include "overlay_host/surfaces.h"
#include "platform/socket_stream.h"

namespace halvolauncher::overlay_host {

class Host : public std::enable_shared_from_this<Host> {
 public:
  // `stream`: the game's link; `scale`: the game's physical pixels per logical pixel.
  Host(halvo_sdk::SdkClient client, std::shared_ptr<platform::Stream> stream, double scale);

  // Opens the friends window and starts the link's threads.
  void start();
  // Ends the link's threads, writing what is queued for the game first.
  void stop();
  void on_sdk_event(const halvo_sdk::SdkEvent& event);
  // Ends the event loop with `code`, logging `why`; once.
  void end_link(int code, const std::string& why);

 private:
  // ---- the game's side ----
  void start_reader();
  void on_game_message(halvo_sdk::GameMessage message);
  void handle_game(const halvo_sdk::overlay::Hello&);
  void handle_game(const halvo_sdk::overlay::CloseWindow& m);
  void handle_game(const halvo_sdk::overlay::Resize& m);
  void handle_game(const halvo_sdk::overlay::Pointer& m);
  void handle_game(const halvo_sdk::overlay::Key& m);
  // Wheel input paced by the window's frames (see PointerState::wheel_awaits_frame).
  void hand_wheel(WindowId id, QQuickWindow& w, PointerState& p,
                  const halvo_sdk::overlay::Pointer& m);
  void release_wheel(WindowId id, bool wait_ended);

  // ---- the launcher's side ----
  void on_connected(const halvo_sdk::SdkUser& user);
  void on_launcher_message(const halvo_sdk::server::Friends& m);
  void on_launcher_message(const halvo_sdk::server::FriendsChanged&);
  void on_launcher_message(const halvo_sdk::server::FriendPresence& m);
  void on_launcher_message(const halvo_sdk::server::ChatHistory& m);
  void on_launcher_message(const halvo_sdk::server::ChatReceived& m);
  void on_launcher_message(const halvo_sdk::server::ChatSent& m);
  void on_launcher_message(const halvo_sdk::server::Typing& m);
  void on_launcher_message(const halvo_sdk::server::Profile& m);
  void on_launcher_message(const halvo_sdk::server::CommentAdded&);
  void on_launcher_message(const halvo_sdk::server::Error& m);
  template <class M>
  void on_launcher_message(const M&) {}
  void append_message(const std::string& friend_id, const halvo_sdk::SdkChatMessage& message);

  // ---- the action queue ----
  std::function<void()> drain_later();
  void push(OverlayAction a);
  void drain();
  void act(const action::OpenChat& a);
  void act(const action::OpenProfile& a);
  void act(const action::CloseWindow& a);
  void act(const action::MinimizeWindow& a);
  void act(const action::SendChat& a);
  void act(const action::SetTyping& a);
  void act(const action::OpenLauncher&);
  void act(const action::ShowProfileInLauncher& a);
  void act(const action::PostComment& a);
  void act(const action::InviteFriend& a);
  void act(const action::UseLauncherWindow&);

  void tell_game(const halvo_sdk::HostMessage& message) { link_.tell_game(message); }

  halvo_sdk::SdkClient client_;
  GameLink link_;
  InputTranslator input_;
  SharedQueue queue_ = std::make_shared<ActionQueue>();
  std::shared_ptr<Surfaces> surfaces_;
  // What the launcher sent, which the fillers show.
  std::optional<halvo_sdk::SdkUser> user_;
  std::vector<halvo_sdk::SdkFriend> friends_;
  std::map<std::string, std::vector<halvo_sdk::SdkChatMessage>> histories_;
  // Messages sent or received while an open chat window's history is still on its way: the
  // history may have been read before them, so they follow it when it comes.
  std::map<std::string, std::vector<halvo_sdk::SdkChatMessage>> before_history_;
  std::map<std::string, bool> typing_;
  std::map<std::string, halvo_sdk::SdkProfile> profiles_;
  // The chat messages sent and not yet answered, by request id: an error answer gives the text
  // back to its chat window. The oldest beyond the bound are forgotten.
  struct UnansweredSend {
    std::string friend_id;
    std::string text;
  };
  std::map<std::uint64_t, UnansweredSend> unanswered_sends_;
  // The launcher's error answers, however many come, cost a bounded number of log lines.
  core::logging::RepeatLimiter error_log_{core::logging::Logger(kLogTarget),
                                          core::logging::Level::warn};
  // Declared after what they show and after the windows' records, so that they go first.
  FriendsFiller friends_filler_;
  ChatFiller chat_filler_;
  ProfileFiller profile_filler_;
  bool ended_ = false;
};

}  // namespace halvolauncher::overlay_host
