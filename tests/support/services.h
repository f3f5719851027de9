/*
 * Gives each service interface a class whose methods ignore their arguments and return at once,
 * with a fixed negative answer where one is due. The classes hold no state, start no work and
 * never call a callback they are given, so one object can serve several owners and calls may come
 * in any order. A test derives from one, overrides the methods it watches and inherits the rest.
 * Each method is marked override, so one whose signature no longer matches its interface stops the
 * build instead of silently becoming a new method.
 */
#pragma once

// The services that do nothing, for tests: every member of each interface spelled out as a
// no-op (false, none, no presence; a join fails with kNoBridgeText), so that a test overrides
// only what it records. A test deriving from the interface itself must implement every member.
// Unlike the context's stand-ins they log nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/handler_context.h"

namespace halvotest {

// The window handles and the state are never looked at, so a test may pass empty ones.
class NoLibrary : public halvolauncher::LibraryService {
 public:
  void refresh_library_view(const halvolauncher::ui::Weak<halvolauncher::ui::MainWindow>&,
                            const halvolauncher::LibraryView&) override {}
  void reload_catalog(const halvolauncher::SharedAppState&,
                      halvolauncher::ui::Weak<halvolauncher::ui::MainWindow>) override {}
  // Uses no client options, so it makes no request whatever base they hold.
  void refresh_selected_game(const halvolauncher::core::http::ClientOptions&) override {}
};

// No picture is fetched or decoded, so the window's models keep the images they had before the
// call.
class NoPictures : public halvolauncher::PicturesService {
 public:
  void load_store_media(const halvolauncher::ui::Weak<halvolauncher::ui::MainWindow>&,
                        const std::vector<halvolauncher::ui::StoreGameItem>&) override {}
  void load_store_home_media(const halvolauncher::ui::Weak<halvolauncher::ui::MainWindow>&,
                             const std::vector<halvolauncher::ui::StoreGameItem>&,
                             const std::vector<std::string>&) override {}
  void load_model_images(const halvolauncher::ui::Weak<halvolauncher::ui::MainWindow>&) override {}
  void load_selected_game_images(
      const halvolauncher::ui::Weak<halvolauncher::ui::MainWindow>&) override {}
  void load_avatar_image(const std::string&,
                         halvolauncher::ui::Weak<halvolauncher::ui::MainWindow>) override {}
  void load_profile_avatar(const std::string&, const std::string&,
                           halvolauncher::ui::Weak<halvolauncher::ui::MainWindow>) override {}
  // The answer is false and the callback is dropped without a call. A test whose code under test
  // waits for the image must override this and run the callback itself.
  bool load_picture(const std::string&, std::uint32_t,
                    std::function<void(const QImage&)>) override {
    return false;
  }
};

// Neither method reaches the network, so a test's backend sees no catalog or account request from
// here.
class NoStore : public halvolauncher::StoreService {
 public:
  void load_store_catalog(const halvolauncher::core::auth::AuthClient&, std::vector<std::string>,
                          halvolauncher::ui::Weak<halvolauncher::ui::MainWindow>) override {}
  void spawn_account_refresh() override {}
};

// The two methods that open the login window answer false, as no window appears; the other three
// have no answer to give.
class NoAccount : public halvolauncher::AccountService {
 public:
  bool open_login_window() override { return false; }
  void prepare_login_window() override {}
  void hide_login_window() override {}
  // The text passed in is not kept; a test that checks it overrides this method.
  bool open_login_after_expired_session(const std::string&) override { return false; }
  void show_setup_wizard() override {}
};

// Hands out no channel at all, which differs from handing out NoPresenceChannel below: that one is
// a real object whose commands vanish. Override presence_start to return it where the code under
// test needs a channel to call.
class NoPresence : public halvolauncher::PresenceService {
 public:
  std::shared_ptr<halvolauncher::PresenceChannel> presence_start(const std::string&,
                                                                 const std::string&,
                                                                 const std::string&) override {
    // A null pointer, so a caller has to check the result before it sends anything.
    return nullptr;
  }
};

// The friends list stays as the test set it up, since a sync neither asks the backend nor touches
// the window.
class NoFriends : public halvolauncher::FriendsService {
 public:
  void friends_sync(const std::string&,
                    halvolauncher::ui::Weak<halvolauncher::ui::MainWindow>) override {}
  void hide_friends_windows() override {}
};

class NoInbox : public halvolauncher::InboxService {
 public:
  void inbox_refresh(const std::string&, const std::string&,
                     halvolauncher::ui::Weak<halvolauncher::ui::MainWindow>) override {}
};

// Starts no server and no bridge. The two queries still need an answer: hosting is none, and a
// join is an error result rather than an exception.
class NoBridge : public halvolauncher::BridgeService {
 public:
  void start_sdk_server(const halvolauncher::SharedAppState&, const halvolauncher::PresenceSlot&,
                        halvolauncher::ui::Weak<halvolauncher::ui::MainWindow>) override {}
  void net_bridge_init(const halvolauncher::SharedAppState&,
                       const halvolauncher::PresenceSlot&) override {}
  // Nullopt means that nothing is hosted, which is not the same as an empty string held in the
  // optional.
  std::optional<std::string> net_bridge_current_hosting() override { return std::nullopt; }
  halvolauncher::base::Result<std::string> net_bridge_join_friend(
      const std::string&, const halvolauncher::core::GameId&) override {
    // The constant is copied into a string of its own, which the error then carries. A test can
    // compare the text with kNoBridgeText.
    return halvolauncher::base::fail(std::string(halvolauncher::kNoBridgeText));
  }
};

// All three ways of joining end here without a result, so a test learns that a join was asked for
// only by overriding the method it expects.
class NoJoins : public halvolauncher::JoinService {
 public:
  void join_peer_game(const halvolauncher::PendingInvite&, const std::string&, const std::string&,
                      halvolauncher::ui::Weak<halvolauncher::ui::MainWindow>) override {}
  void join_server_game(const halvolauncher::PendingInvite&,
                        halvolauncher::ui::Weak<halvolauncher::ui::MainWindow>) override {}
  void join_friend_game(const halvolauncher::core::GameId&, const std::string&, const std::string&,
                        halvolauncher::ui::Weak<halvolauncher::ui::MainWindow>) override {}
};

// Keeps no account between calls: a start followed by an end leaves nothing behind.
class NoGames : public halvolauncher::GameService {
 public:
  // Returns false and lets go of the callback without running it, so work put in that callback
  // does not happen unless a test overrides this.
  bool account_ended(const std::string&, std::function<void()>) override { return false; }
  void account_started(const std::string&, const std::string&, const std::string&) override {}
  void revoke_failed(bool) override {}
};

// A presence channel that drops every command.
class NoPresenceChannel : public halvolauncher::PresenceChannel {
 public:
  void send_disconnect(bool) override {}
  void send_set_presence(const halvolauncher::core::presence::OwnPresence&) override {}
  void send_invite(const std::string&, const std::string&, const std::string&,
                   const std::string&) override {}
  // Like the other commands, it reports nothing back: the sender can't tell a dropped command from
  // a sent one.
  void send_typing(const std::string&, bool) override {}
};

}  // namespace halvotest
