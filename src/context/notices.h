#pragma once

// Notices: the one way to show an outcome. A notice fills the main window's notice card and,
// unless the user should not be disturbed or a game is connected to the SDK pipe, the popup
// beside the taskbar. A notice lasts 61 ticks of the 200 ms countdown (about 12.2 s), a standing
// one until its work ends; any notice's expiry forgets a pending game invitation, which an
// invitation's notice puts in its slot only as it fills the card.
//
// Texts are shown as plain text, each cut to its bound (ui::text_bounds: kNoticeTitle for the
// title, kNoticeText for the message and the detail). UI thread only, except
// NoticeBoard::set_sdk_connection_probe.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "context/app_state.h"
#include "ui/post.h"
#include "ui/windows/main_window_enums.h"
#include "ui/windows/toast_window.h"

namespace halvolauncher::ui {
class MainWindow;
}

namespace halvolauncher::notices {

using ui::MainWindow;
using ui::ToastWindow;

// Kinds of notices: the enumeration NoticeKind of the main window's interface, which the main
// window and the popup carry (QML reads it as NoticeKind.<Value>).
using ui::NoticeKind;
// The kind's name in lower case ("info", "friend", ...), for readable texts.
std::string_view tag_of(NoticeKind kind);
// The icon letter of the launcher's own notices.
inline constexpr std::string_view kLauncherIcon = "H";

// The countdown step of one 200 ms tick, in single precision as the card shows it.
inline constexpr float kCountdownStep = 1.0f / 60.0f;

class NoticeBoard;

// The standing of a notice of work under way (NoticeBoard::stand): it ends when this ends, when
// it is destroyed (the work's task ended, or was dropped) or moved over. Any thread.
class Standing {
 public:
  Standing() = default;
  Standing(std::weak_ptr<const NoticeBoard> board, std::uint64_t id);
  Standing(Standing&& other) noexcept;
  Standing& operator=(Standing&& other) noexcept;
  Standing(const Standing&) = delete;
  Standing& operator=(const Standing&) = delete;
  ~Standing();
  void end();

 private:
  std::weak_ptr<const NoticeBoard> board_;
  std::uint64_t id_ = 0;
};

// What showing a notice needs beyond the main window: the popup and whether a game uses the SDK
// pipe. Start-up builds one and shares it (std::shared_ptr) with everything that shows notices.
class NoticeBoard : public std::enable_shared_from_this<NoticeBoard> {
 public:
  // The popup (start-up sets it once the window exists).
  void set_toast_window(ui::Weak<ToastWindow> toast);
  std::optional<ui::Weak<ToastWindow>> toast_window() const;
  // The live popup, if any.
  std::optional<ToastWindow> live_toast() const;

  // How many games are connected to the SDK pipe right now (none until the SDK server sets it).
  // Any thread.
  void set_sdk_connection_probe(std::function<std::size_t()> probe);
  std::size_t sdk_connections() const;

  // A held notice (the outcome of the user's own action) is not covered by the notices of a
  // NoticeGate on this board: they wait, coalesced per key, until the hold ends, when its
  // notice expires or is dismissed, or after `hold_time`. Any thread.
  void hold() const;
  void release_hold() const;
  // How much longer the hold lasts; zero when there is none. While a notice stands (stand), at
  // least hold_time and never zero.
  std::chrono::steady_clock::duration held_for() const;
  // How long a hold lasts at most: the notice's own lifetime (61 ticks of 200 ms).
  std::chrono::milliseconds hold_time{61 * 200};

  // A standing notice (the notice of work under way, such as a join, with this title and
  // message): while it stands it does not expire, the notices of a NoticeGate wait as for a hold
  // and the other notices shown through this board are kept, the latest of each title, until the
  // standing has ended and then the notice's hold (a fresh hold_time from the end) has ended;
  // they show at the countdown's next tick. Ends with the returned Standing. A board made by
  // std::make_shared only. Any thread.
  Standing stand(std::string_view title, std::string_view message) const;
  bool standing() const;
  // The end of the signed-in account: every standing ends at once, without the hold that its
  // own end starts; a Standing of before then ends nothing more. Any thread.
  void end_standings() const;
  // Whether the card's notice (its title and message) is one that stands.
  bool stands_on(std::string_view title, std::string_view message) const;
  // A notice that came while another stood, to be shown later through the same window handle.
  struct KeptNotice {
    ui::Weak<MainWindow> main;
    std::string title, message, detail, icon, accept_label, decline_label;
    NoticeKind kind{};
    bool has_actions = false;
    // An invitation's notice: the invitation it puts in the slot when it shows.
    SharedSlot<PendingInvite> invite_slot;
    std::optional<PendingInvite> invite;
  };
  // Keeps the notice when a notice stands (the latest of each title; past kMaxKept titles the
  // oldest goes); false, keeping nothing, when none stands.
  bool keep_while_standing(KeptNotice notice) const;
  // The kept notices in the order they came, once nothing stands or is held; none before.
  std::vector<KeptNotice> take_kept_when_free() const;
  std::size_t kept() const;
  static constexpr std::size_t kMaxKept = 16;

  // The end of the signed-in account: the kept notices and the hold dropped, and every notice a
  // NoticeGate on this board still has to show is dropped at its turn. Any thread.
  void drop_account_notices() const;
  // How many times drop_account_notices ran; a gate drops a notice posted before the latest.
  std::uint64_t account_round() const { return account_round_.load(); }

 private:
  friend class Standing;
  void end_standing(std::uint64_t id) const;

  mutable std::mutex mutex_;
  std::optional<ui::Weak<ToastWindow>> toast_;
  std::function<std::size_t()> probe_;
  // The hold is the notice card's state, not the board's set-up: showing and expiring a notice
  // change it through a const board.
  mutable std::optional<std::chrono::steady_clock::time_point> held_until_;
  mutable std::uint64_t next_standing_ = 0;
  mutable std::map<std::uint64_t, std::pair<std::string, std::string>> standing_;
  mutable std::vector<KeptNotice> kept_;
  mutable std::atomic<std::uint64_t> account_round_{0};
};
using SharedNoticeBoard = std::shared_ptr<NoticeBoard>;

// Notices that the server can push in floods, posted to the UI thread from any thread: per key
// (the kind of event), at most one post per interval. A notice that comes while one of its key
// waits for its turn replaces it, so the latest one of every key always shows; the replaced ones
// are counted (and logged at debug, once per repeat interval, with their number). With a board,
// a notice whose turn comes while the board holds a notice waits until the hold ends.
class NoticeGate {
 public:
  static constexpr std::chrono::milliseconds kInterval{250};

  explicit NoticeGate(std::chrono::milliseconds interval = kInterval);
  explicit NoticeGate(SharedNoticeBoard board, std::chrono::milliseconds interval = kInterval);

  // Queues `show` to run on the UI thread, now or at the end of its key's interval.
  void post(std::string_view key, std::function<void()> show) const;
  // How many notices of the key were replaced or dropped instead of showing.
  std::uint64_t coalesced(std::string_view key) const;

 private:
  struct Key {
    std::function<void()> pending;
    bool scheduled = false;
    std::chrono::steady_clock::time_point scheduled_at{};
    std::chrono::steady_clock::time_point last{};
    std::uint64_t coalesced = 0;
    std::uint64_t round = 0;  // the board's account round when the pending notice came
  };
  struct State;
  std::shared_ptr<State> state_;
};

void show_notification(const NoticeBoard& board, const MainWindow& main, std::string_view title,
                       std::string_view message, std::string_view detail, NoticeKind kind,
                       std::string_view icon, bool has_actions, std::string_view accept_label,
                       std::string_view decline_label);
// A notice without action buttons.
void show_notification(const NoticeBoard& board, const MainWindow& main, std::string_view title,
                       std::string_view message, std::string_view detail, NoticeKind kind,
                       std::string_view icon);
// A game invitation's notice (kind Invite, with its two buttons): `invite` goes into
// `pending_invite` as the notice fills the card, at once or, while another notice stands, when
// the kept notice shows. So the expiry of the notice before it never empties the slot of an
// invitation whose notice is still to come, and the slot holds the invitation the card offers.
void show_invite_notification(const NoticeBoard& board, const ui::Weak<MainWindow>& main,
                              std::string_view title, std::string_view message,
                              std::string_view detail, std::string_view icon,
                              std::string_view accept_label, std::string_view decline_label,
                              const SharedSlot<PendingInvite>& pending_invite,
                              PendingInvite invite);
// A notice without action buttons that the board then holds (NoticeBoard::hold): the outcome of
// the user's own action, which the notices that the server pushes meanwhile do not cover. It shows
// also while another notice stands.
void show_held_notification(const NoticeBoard& board, const ui::Weak<MainWindow>& main,
                            std::string_view title, std::string_view message,
                            std::string_view detail, NoticeKind kind, std::string_view icon);
// A notice without action buttons that stands (NoticeBoard::stand) until the returned Standing
// ends: the notice of the user's own work under way. None stands when the window is gone.
Standing show_standing_notification(const NoticeBoard& board, const ui::Weak<MainWindow>& main,
                                    std::string_view title, std::string_view message,
                                    std::string_view detail, NoticeKind kind,
                                    std::string_view icon);
// The main window's notice card only (no popup): a "system" notice without buttons.
void show_window_notice(const MainWindow& main, std::string_view title, std::string_view message,
                        std::string_view detail, std::string_view icon);

// The same for the main window behind a handle (what a handler of one area holds); nothing once
// the window is gone.
void show_notification(const NoticeBoard& board, const ui::Weak<MainWindow>& main,
                       std::string_view title, std::string_view message, std::string_view detail,
                       NoticeKind kind, std::string_view icon, bool has_actions,
                       std::string_view accept_label, std::string_view decline_label);
void show_notification(const NoticeBoard& board, const ui::Weak<MainWindow>& main,
                       std::string_view title, std::string_view message, std::string_view detail,
                       NoticeKind kind, std::string_view icon);
void show_window_notice(const ui::Weak<MainWindow>& main, std::string_view title,
                        std::string_view message, std::string_view detail, std::string_view icon);

// The notice of an address that the desktop could not open; its detail is the address.
inline constexpr std::string_view kOpenFailedTitle = "NÃO FOI POSSÍVEL ABRIR";
inline constexpr std::string_view kOpenFailedMessage =
    "Nenhum programa abriu o endereço. Abra-o no navegador ou no gerenciador de arquivos:";
// Opens the address in the default browser (a folder in the file manager) through ui::open_url,
// which refuses what ui::is_openable_url does not allow and logs what fails. When the desktop
// cannot open it, shows the notice above with the address (a sign-in code in it left out; no
// notice without a board). True when it was handed over.
bool open_url(const SharedNoticeBoard& board, const ui::Weak<MainWindow>& main,
              const std::string& url);

// Hides the popup and resets its countdown to 1.0.
void hide_toast(const ToastWindow& toast);

// The end of the signed-in account for its notices: the card and the popup hidden, the kept and
// gated notices dropped (drop_account_notices), the pending invitation forgotten. UI thread.
void end_account_notices(const NoticeBoard& board, const ui::Weak<MainWindow>& main,
                         const SharedSlot<PendingInvite>& pending_invite);

// The 200 ms countdown: lowers the main window's countdown by one step; at 0 or below hides the
// notice and the popup, ends the board's hold and empties the pending invitation slot. A standing
// notice on the card keeps its time. Once nothing stands or is held, the kept notices show (a
// kept invitation's after the slot was emptied).
void tick_notice_countdown(const NoticeBoard& board, const ui::Weak<MainWindow>& main,
                           const SharedSlot<PendingInvite>& pending_invite);

}  // namespace halvolauncher::notices
