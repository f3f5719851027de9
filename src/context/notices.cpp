/*
 * Shows the launcher's notices on the main window's card and in a popup, and settles which one may
 * take the card when several come close together. NoticeBoard keeps, under its mutex, what stands,
 * what is held and what waits. A notice posted through NoticeGate reaches its callback on the UI
 * thread after its kind's interval and any hold; the show functions then fill the card or leave
 * the notice with the board. tick_notice_countdown ages the card and brings out the kept notices.
 * Ending an account raises the board's round, by which the gate drops what was posted before.
 */
#include "context/notices.h"

#include <QQuickWindow>
#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

#include "core/logging/logging.h"
#include "platform/qt/user_attention.h"
#include "ui/desktop.h"
#include "ui/text_bounds.h"
#include "ui/windows/main_window.h"

namespace halvolauncher::notices {
namespace {

namespace bounds = ui::text_bounds;

// A notice's texts within the card's and the popup's bounds. The texts from outside were cut
// before they were posted here; this keeps any other caller within the bounds too.
struct NoticeTexts {
  // Views only: the strings passed in must outlive the struct. bounded() fills its result by
  // position, so a change of the order here needs the same change there.
  std::string_view title, message, detail, icon, accept_label, decline_label;

  NoticeTexts bounded() const {
    using base::text::character_prefix;
    return {character_prefix(title, bounds::kNoticeTitle),
            character_prefix(message, bounds::kNoticeText),
            character_prefix(detail, bounds::kNoticeText),
            character_prefix(icon, bounds::kLetter),
            character_prefix(accept_label, bounds::kKey),
            character_prefix(decline_label, bounds::kKey)};
  }
};

// Expects texts already bounded. The card is made visible last, so that it does not appear with
// the texts of the notice before it, and the time left goes back to 1.0, which restarts the
// countdown for a notice that replaces a visible one.
void fill_main_notice(const MainWindow& main, std::string_view title, std::string_view message,
                      std::string_view detail, NoticeKind kind, std::string_view icon,
                      bool has_actions, std::string_view accept_label,
                      std::string_view decline_label) {
  main.set_notice_kind(kind);
  main.set_notice_title(title);
  main.set_notice_message(message);
  main.set_notice_detail(detail);
  main.set_notice_icon(icon);
  main.set_notice_has_actions(has_actions);
  main.set_notice_accept_label(accept_label);
  main.set_notice_decline_label(decline_label);
  main.set_notice_time_left(1.0f);
  main.set_notice_visible(true);
}

constexpr core::logging::Logger kLogger{"halvolauncher::context"};

// A kind without a row here gets the tag "info" from tag_of, so a new NoticeKind needs its own
// row.
constexpr std::pair<NoticeKind, std::string_view> kKindTags[] = {
    {NoticeKind::Info, "info"},       {NoticeKind::Success, "success"},
    {NoticeKind::Warning, "warning"}, {NoticeKind::Error, "error"},
    {NoticeKind::System, "system"},   {NoticeKind::Friend, "friend"},
    {NoticeKind::Chat, "chat"},       {NoticeKind::Invite, "invite"},
};

}  // namespace

std::string_view tag_of(NoticeKind kind) {
  for (const auto& [k, tag] : kKindTags)
    if (k == kind) return tag;
  return "info";
}

void NoticeBoard::set_toast_window(ui::Weak<ToastWindow> toast) {
  std::lock_guard lock(mutex_);
  toast_ = std::move(toast);
}

std::optional<ui::Weak<ToastWindow>> NoticeBoard::toast_window() const {
  std::lock_guard lock(mutex_);
  return toast_;
}

// None in two cases: no popup was ever set, or its window is gone. Callers then do without the
// popup.
std::optional<ToastWindow> NoticeBoard::live_toast() const {
  auto weak = toast_window();
  if (!weak) return std::nullopt;
  return weak->upgrade();
}

void NoticeBoard::set_sdk_connection_probe(std::function<std::size_t()> probe) {
  std::lock_guard lock(mutex_);
  probe_ = std::move(probe);
}

std::size_t NoticeBoard::sdk_connections() const {
  // The probe is copied under the lock and called after it, so a probe that is slow or calls the
  // board itself does not block on this mutex. Without a probe the count is 0, which lets the
  // popup show.
  std::function<std::size_t()> probe;
  {
    std::lock_guard lock(mutex_);
    probe = probe_;
  }
  return probe ? probe() : 0;
}

// Counts from now: a second hold restarts the time and does not add to what was left of the first.
void NoticeBoard::hold() const {
  std::lock_guard lock(mutex_);
  held_until_ = std::chrono::steady_clock::now() + hold_time;
}

void NoticeBoard::release_hold() const {
  std::lock_guard lock(mutex_);
  held_until_.reset();
}

// How long the gate's notices still have to wait; zero means the card is free. A hold ending in
// 200 ms gives 200 ms, while one that ended 50 ms ago would give -50 ms and is returned as zero.
// The past time point itself stays in held_until_, which does no harm because readers compare it
// with the clock.
std::chrono::steady_clock::duration NoticeBoard::held_for() const {
  std::lock_guard lock(mutex_);
  // A standing notice holds for as long as it stands; its hold_time counts from its end.
  if (!standing_.empty())
    return std::max<std::chrono::steady_clock::duration>(hold_time, std::chrono::milliseconds(1));
  if (!held_until_) return {};
  const auto left = *held_until_ - std::chrono::steady_clock::now();
  return left > std::chrono::steady_clock::duration::zero() ? left
                                                            : std::chrono::steady_clock::duration{};
}

Standing::Standing(std::weak_ptr<const NoticeBoard> board, std::uint64_t id)
    : board_(std::move(board)), id_(id) {}

// The source's id becomes 0, so its destructor ends nothing and the notice stands until the new
// owner ends it.
Standing::Standing(Standing&& other) noexcept
    : board_(std::move(other.board_)), id_(std::exchange(other.id_, 0)) {}

Standing& Standing::operator=(Standing&& other) noexcept {
  if (this != &other) {
    // The notice held so far ends first; its id would otherwise be overwritten and nothing could
    // end it any more.
    end();
    board_ = std::move(other.board_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

Standing::~Standing() { end(); }

// May be called again: id 0 marks a handle with nothing to end. The board is held weakly, so a
// handle that outlives it ends quietly.
void Standing::end() {
  if (id_ == 0) return;
  if (auto board = board_.lock()) board->end_standing(id_);
  board_.reset();
  id_ = 0;
}

// The board must be owned by a shared_ptr, since the handle finds its way back through
// weak_from_this(). The id is raised before it is used, so a counter that starts at 0 never gives
// out 0, the mark of an empty handle. Two notices with the same texts get separate ids and end
// separately.
Standing NoticeBoard::stand(std::string_view title, std::string_view message) const {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = ++next_standing_;
  standing_.emplace(id, std::pair{std::string(title), std::string(message)});
  return Standing(weak_from_this(), id);
}

void NoticeBoard::end_standing(std::uint64_t id) const {
  std::lock_guard lock(mutex_);
  // An id that is already gone (end_standings cleared it) must not start a hold, and neither must
  // the end of one notice while another still stands. With two standing, the first end only
  // removes its entry and the second starts the hold.
  if (standing_.erase(id) == 0 || !standing_.empty()) return;
  // The notice of the ended work stays seen for its own lifetime, as any held notice.
  held_until_ = std::chrono::steady_clock::now() + hold_time;
}

// Starts no hold, unlike end_standing. The handles still out there find their ids gone and do
// nothing when they end.
void NoticeBoard::end_standings() const {
  std::lock_guard lock(mutex_);
  standing_.clear();
}

bool NoticeBoard::standing() const {
  std::lock_guard lock(mutex_);
  return !standing_.empty();
}

// Compares with the texts as the card shows them, so the texts given to stand() must be cut to the
// same bounds.
bool NoticeBoard::stands_on(std::string_view title, std::string_view message) const {
  std::lock_guard lock(mutex_);
  return std::any_of(standing_.begin(), standing_.end(), [&](const auto& entry) {
    return entry.second.first == title && entry.second.second == message;
  });
}

// False means that nothing stands and the caller has to show the notice itself. A kept notice with
// the same title gives way to the newer one, which goes to the end: A, B and then a new A leave B,
// A. That removal comes before the size check, so a replacement does not push out another notice;
// otherwise a full list loses its oldest.
bool NoticeBoard::keep_while_standing(KeptNotice notice) const {
  std::lock_guard lock(mutex_);
  if (standing_.empty()) return false;
  std::erase_if(kept_, [&](const KeptNotice& k) { return k.title == notice.title; });
  if (kept_.size() >= kMaxKept) kept_.erase(kept_.begin());
  kept_.push_back(std::move(notice));
  return true;
}

// Hands the kept notices out once, oldest first, and leaves the list empty. Nothing comes out
// while a notice stands or a hold is still running.
std::vector<NoticeBoard::KeptNotice> NoticeBoard::take_kept_when_free() const {
  std::lock_guard lock(mutex_);
  if (kept_.empty() || !standing_.empty()) return {};
  if (held_until_ && *held_until_ > std::chrono::steady_clock::now()) return {};
  return std::exchange(kept_, {});
}

std::size_t NoticeBoard::kept() const {
  std::lock_guard lock(mutex_);
  return kept_.size();
}

// The new round makes NoticeGate drop the notices posted before this call when their turn comes.
// Standing notices are not touched: they belong to work that ends them through its own handle.
void NoticeBoard::drop_account_notices() const {
  std::lock_guard lock(mutex_);
  account_round_.fetch_add(1);
  kept_.clear();
  held_until_.reset();
}

// Far longer than any interval: a post still waiting after this was dropped.
constexpr std::chrono::seconds kLostPost{10};

// Shared by the gate and its pending timers, so a timer that fires after the gate is gone still
// finds its state. The mutex guards the keys; it is released before a notice's callback runs.
struct NoticeGate::State {
  std::chrono::milliseconds interval;
  SharedNoticeBoard board;
  std::mutex mutex;
  std::map<std::string, Key, std::less<>> keys;
  core::logging::RepeatLimiter replaced{kLogger, core::logging::Level::debug};
  // UI thread only: the keys whose turn came while the board held a notice, in the order their
  // turns came, and whether the look at the hold is armed.
  std::deque<std::string> waiting;
  bool hold_check_armed = false;

  bool held() const {
    return board && board->held_for() > std::chrono::steady_clock::duration::zero();
  }

  // The key's turn on the UI thread: its latest notice shows, unless the board holds one; then
  // it waits (still replaced by newer ones) until the hold ends. The waiting keys show in the
  // order their turns came, before any key whose turn comes after the hold: one look at the hold
  // for them all, so that a hold ending between two keys' turns does not put the later one first.
  static void turn(const std::shared_ptr<State>& s, const std::string& name) {
    // Keys that waited earlier go first. Showing them can start a new hold, which is why both the
    // queue and the hold are looked at again below.
    if (!s->held()) show_waiting(s);
    if (!s->waiting.empty() || s->held()) {
      {
        std::lock_guard lock(s->mutex);
        // Counts the wait from now, or post() would take this key for a lost post after kLostPost
        // and arm a second timer for it.
        s->keys.at(name).scheduled_at = std::chrono::steady_clock::now();
      }
      s->waiting.push_back(name);
      arm_hold_check(s);
      return;
    }
    show(s, name);
  }

  // The waiting keys keep their turn: a post meanwhile replaces their notice rather than taking
  // the turn for a lost post.
  static void mark_waiting(const std::shared_ptr<State>& s) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(s->mutex);
    for (const auto& name : s->waiting) s->keys.at(name).scheduled_at = now;
  }

  // Looks at the hold again once per interval, or when it is due to end if that is sooner.
  static void arm_hold_check(const std::shared_ptr<State>& s) {
    // One timer serves all the waiting keys.
    if (s->hold_check_armed) return;
    s->hold_check_armed = true;
    const auto left = s->board ? s->board->held_for() : std::chrono::steady_clock::duration::zero();
    // Rounded up so that the look does not come just before the hold ends, and at least 1 ms so
    // that it does not spin. With an interval of 500 ms, 5 s left gives 500 ms, 2.4 ms left gives
    // 3 ms and nothing left gives 1 ms.
    const auto again =
        std::max(std::min(std::chrono::ceil<std::chrono::milliseconds>(left), s->interval),
                 std::chrono::milliseconds(1));
    ui::post_after(again, [s] {
      s->hold_check_armed = false;
      if (s->held()) {
        mark_waiting(s);
        return arm_hold_check(s);
      }
      show_waiting(s);
    });
  }

  // The waiting keys in order, until none is left or the board holds a notice again.
  static void show_waiting(const std::shared_ptr<State>& s) {
    while (!s->waiting.empty()) {
      // Checked before each key, since the notice just shown may itself have started a hold; the
      // rest then keep their places.
      if (s->held()) return arm_hold_check(s);
      const std::string name = std::move(s->waiting.front());
      s->waiting.pop_front();
      show(s, name);
    }
  }

  static void show(const std::shared_ptr<State>& s, const std::string& name) {
    std::function<void()> fn;
    {
      std::lock_guard lock(s->mutex);
      auto& k = s->keys.at(name);
      // Taking the callback empties the key, so a second timer for the same key finds nothing to
      // run. Clearing scheduled lets the next post arm a timer of its own.
      fn.swap(k.pending);
      k.scheduled = false;
      // Set even when the notice is dropped below, so the next one of this kind still waits out
      // the interval.
      k.last = std::chrono::steady_clock::now();
      // A notice of an account that has ended since it was posted is dropped.
      if (s->board && k.round != s->board->account_round()) fn = nullptr;
    }
    // Runs without the lock: the callback may post to this gate again, and the mutex is not
    // recursive.
    if (fn) fn();
  }
};

NoticeGate::NoticeGate(std::chrono::milliseconds interval) : NoticeGate(nullptr, interval) {}

NoticeGate::NoticeGate(SharedNoticeBoard board, std::chrono::milliseconds interval)
    : state_(std::make_shared<State>()) {
  state_->interval = interval;
  state_->board = std::move(board);
}

// Keeps only the latest callback of a key. The first post arms a timer; the ones that follow
// before it fires replace the callback and its account round and arm nothing. The callback runs
// later on the UI thread, so what it captures must live until then.
void NoticeGate::post(std::string_view key, std::function<void()> show) const {
  auto s = state_;
  std::chrono::milliseconds delay{0};
  bool replaced = false;
  {
    std::lock_guard lock(s->mutex);
    auto it = s->keys.find(key);
    if (it == s->keys.end()) it = s->keys.emplace(std::string(key), Key{}).first;
    Key& k = it->second;
    k.pending = std::move(show);
    k.round = s->board ? s->board->account_round() : 0;
    const auto now = std::chrono::steady_clock::now();
    // A post that never ran (dropped while no event loop ran) does not hold the key for good.
    replaced = k.scheduled && now - k.scheduled_at < kLostPost;
    if (replaced) {
      ++k.coalesced;
    } else {
      k.scheduled = true;
      k.scheduled_at = now;
      // The wait is what is left of the interval since the key was last shown: with an interval of
      // 3000 ms and a notice shown 1000 ms ago, the delay is 2000 ms. After a longer pause it
      // stays 0.
      if (now - k.last < s->interval)
        delay = std::chrono::ceil<std::chrono::milliseconds>(s->interval - (now - k.last));
    }
  }
  if (replaced) {
    s->replaced.log("Coalesced a notice into the next one of its kind", {{"kind", key}});
    return;
  }
  // Posted after the lock is released, with a copy of the key, since the caller's view may be gone
  // when the timer fires.
  ui::post_after(delay, [s, name = std::string(key)] { State::turn(s, name); });
}

// An unknown key gives 0 and is not added to the map.
std::uint64_t NoticeGate::coalesced(std::string_view key) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->keys.find(key);
  return it == state_->keys.end() ? 0 : it->second.coalesced;
}

namespace {

// Fills the card and the popup, whether or not a notice stands.
void show_now(const NoticeBoard& board, const MainWindow& main, std::string_view title,
              std::string_view message, std::string_view detail, NoticeKind kind,
              std::string_view icon, bool has_actions, std::string_view accept_label,
              std::string_view decline_label) {
  const auto t = NoticeTexts{title, message, detail, icon, accept_label, decline_label}.bounded();
  title = t.title;
  message = t.message;
  detail = t.detail;
  icon = t.icon;
  accept_label = t.accept_label;
  decline_label = t.decline_label;
  fill_main_notice(main, title, message, detail, kind, icon, has_actions, accept_label,
                   decline_label);
  // The card is filled by now, so each return from here on leaves the notice on the card alone:
  // while an SDK connection is open, while the user is busy, or without a popup window.
  if (board.sdk_connections() > 0) return;
  if (platform::qt::user_busy()) return;
  auto toast = board.live_toast();
  if (!toast) return;
  toast->set_kind(kind);
  toast->set_title(title);
  toast->set_message(message);
  toast->set_detail(detail);
  toast->set_icon(icon);
  toast->set_has_actions(has_actions);
  toast->set_accept_label(accept_label);
  toast->set_decline_label(decline_label);
  toast->set_countdown(1.0f);
  if (QQuickWindow* w = toast->window()) {
    // The popup makes its card on its first show: before the placement, which reads its height.
    toast->impl()->host.mark_shown();
    platform::qt::show_popup_without_focus(static_cast<QWindow&>(*w));
  }
}

// Shows the notice, or keeps it while another stands. An invitation goes into its slot only as
// its notice fills the card: kept, it waits with the notice.
void show_or_keep(const NoticeBoard& board, const MainWindow& main, const NoticeTexts& texts,
                  NoticeKind kind, bool has_actions, const SharedSlot<PendingInvite>& invite_slot,
                  std::optional<PendingInvite> invite) {
  const auto t = texts.bounded();
  // The kept notice needs its own strings, since the views end with the caller. The invitation is
  // copied, not moved, because it is still needed below when nothing stands and the notice shows
  // at once.
  if (board.keep_while_standing({main.as_weak(), std::string(t.title), std::string(t.message),
                                 std::string(t.detail), std::string(t.icon),
                                 std::string(t.accept_label), std::string(t.decline_label), kind,
                                 has_actions, invite_slot, invite}))
    return;
  if (invite_slot && invite) invite_slot->set(std::move(*invite));
  show_now(board, main, t.title, t.message, t.detail, kind, t.icon, has_actions, t.accept_label,
           t.decline_label);
}

}  // namespace

// A notice without an invitation: no slot is passed, so the pending invitation stays as it is.
void show_notification(const NoticeBoard& board, const MainWindow& main, std::string_view title,
                       std::string_view message, std::string_view detail, NoticeKind kind,
                       std::string_view icon, bool has_actions, std::string_view accept_label,
                       std::string_view decline_label) {
  show_or_keep(board, main, {title, message, detail, icon, accept_label, decline_label}, kind,
               has_actions, nullptr, std::nullopt);
}

void show_invite_notification(const NoticeBoard& board, const ui::Weak<MainWindow>& main,
                              std::string_view title, std::string_view message,
                              std::string_view detail, std::string_view icon,
                              std::string_view accept_label, std::string_view decline_label,
                              const SharedSlot<PendingInvite>& pending_invite,
                              PendingInvite invite) {
  auto w = main.upgrade();
  // With the window gone the invitation is neither kept nor put into its slot.
  if (!w) return;
  show_or_keep(board, *w, {title, message, detail, icon, accept_label, decline_label},
               NoticeKind::Invite, true, pending_invite, std::move(invite));
}

void show_notification(const NoticeBoard& board, const MainWindow& main, std::string_view title,
                       std::string_view message, std::string_view detail, NoticeKind kind,
                       std::string_view icon) {
  show_notification(board, main, title, message, detail, kind, icon, false, "", "");
}

// Shows at once, even over a standing notice, and then holds the board, so that the gate's notices
// wait until the hold ends. Direct calls of show_notification do not look at the hold.
void show_held_notification(const NoticeBoard& board, const ui::Weak<MainWindow>& main,
                            std::string_view title, std::string_view message,
                            std::string_view detail, NoticeKind kind, std::string_view icon) {
  auto w = main.upgrade();
  if (!w) return;
  show_now(board, *w, title, message, detail, kind, icon, false, "", "");
  board.hold();
}

// The notice stands until the returned handle ends, so the caller must keep it: a discarded result
// ends the standing at once and leaves only the hold. When the window is gone the handle is empty
// and nothing stands.
Standing show_standing_notification(const NoticeBoard& board, const ui::Weak<MainWindow>& main,
                                    std::string_view title, std::string_view message,
                                    std::string_view detail, NoticeKind kind,
                                    std::string_view icon) {
  auto w = main.upgrade();
  if (!w) return {};
  show_now(board, *w, title, message, detail, kind, icon, false, "", "");
  // As the card shows them: the countdown keeps the time of the card's notice while it stands.
  const auto t = NoticeTexts{title, message, {}, {}, {}, {}}.bounded();
  return board.stand(t.title, t.message);
}

// Uses the card alone, past the board: it does not wait behind a standing notice, starts no hold
// and shows no popup.
void show_window_notice(const MainWindow& main, std::string_view title, std::string_view message,
                        std::string_view detail, std::string_view icon) {
  const auto t = NoticeTexts{title, message, detail, icon, {}, {}}.bounded();
  title = t.title;
  message = t.message;
  detail = t.detail;
  icon = t.icon;
  main.set_notice_kind(NoticeKind::System);
  main.set_notice_title(title);
  main.set_notice_message(message);
  main.set_notice_detail(detail);
  main.set_notice_icon(icon);
  main.set_notice_has_actions(false);
  main.set_notice_time_left(1.0f);
  main.set_notice_visible(true);
}

void show_notification(const NoticeBoard& board, const ui::Weak<MainWindow>& main,
                       std::string_view title, std::string_view message, std::string_view detail,
                       NoticeKind kind, std::string_view icon, bool has_actions,
                       std::string_view accept_label, std::string_view decline_label) {
  // Does nothing once the window is gone; the notice is not kept for later either.
  if (auto w = main.upgrade())
    show_notification(board, *w, title, message, detail, kind, icon, has_actions, accept_label,
                      decline_label);
}

void show_notification(const NoticeBoard& board, const ui::Weak<MainWindow>& main,
                       std::string_view title, std::string_view message, std::string_view detail,
                       NoticeKind kind, std::string_view icon) {
  if (auto w = main.upgrade()) show_notification(board, *w, title, message, detail, kind, icon);
}

void show_window_notice(const ui::Weak<MainWindow>& main, std::string_view title,
                        std::string_view message, std::string_view detail, std::string_view icon) {
  if (auto w = main.upgrade()) show_window_notice(*w, title, message, detail, icon);
}

// A failure is told to the user with the reason as the notice's detail; without a board it shows
// only in the result.
bool open_url(const SharedNoticeBoard& board, const ui::Weak<MainWindow>& main,
              const std::string& url) {
  const ui::UrlOpening opening = ui::open_url(url);
  if (opening.not_opened && board)
    show_notification(*board, main, kOpenFailedTitle, kOpenFailedMessage, *opening.not_opened,
                      NoticeKind::Error, "!");
  return opening.opened;
}

void hide_toast(const ToastWindow& toast) {
  toast.hide();
  // Back to full, so that the popup does not open next time with the old countdown.
  toast.set_countdown(1.0f);
}

void end_account_notices(const NoticeBoard& board, const ui::Weak<MainWindow>& weak_main,
                         const SharedSlot<PendingInvite>& pending_invite) {
  // The board goes first: from here on, notices of the ended account still waiting in the gate or
  // on the kept list can no longer come up after the card is hidden below.
  board.drop_account_notices();
  if (pending_invite) pending_invite->clear();
  if (auto toast = board.live_toast()) hide_toast(*toast);
  if (auto main = weak_main.upgrade()) {
    main->set_notice_visible(false);
    main->set_notice_time_left(1.0f);
  }
}

// One step of the card's life, to be called at a steady pace on the UI thread. The time left runs
// from 1.0 down to 0 by kCountdownStep per call, and the popup's countdown follows the card's.
void tick_notice_countdown(const NoticeBoard& board, const ui::Weak<MainWindow>& weak_main,
                           const SharedSlot<PendingInvite>& pending_invite) {
  auto main = weak_main.upgrade();
  if (!main) return;
  const auto show_kept = [&board] {
    // They go through show_or_keep again, so a notice that began to stand in the meantime sends
    // them back to the kept list. An invitation fills its slot only now.
    for (auto& k : board.take_kept_when_free())
      if (auto w = k.main.upgrade())
        show_or_keep(board, *w,
                     {k.title, k.message, k.detail, k.icon, k.accept_label, k.decline_label},
                     k.kind, k.has_actions, k.invite_slot, std::move(k.invite));
  };
  if (!main->get_notice_visible()) return show_kept();
  // The card's texts decide, not merely whether something stands: a held or window notice that
  // covers the standing one still counts down and expires.
  if (board.stands_on(main->state().notice_title().toStdString(),
                      main->state().notice_message().toStdString()))
    return;
  const float c = main->state().notice_time_left() - kCountdownStep;
  if (c <= 0.0f) {
    main->set_notice_visible(false);
    main->set_notice_time_left(1.0f);
    // An invitation expires with its card. The slot is cleared and the hold released before the
    // kept notices show: a kept invitation may fill the slot again, and a hold still running would
    // keep them all back.
    if (pending_invite) pending_invite->clear();
    board.release_hold();
    if (auto toast = board.live_toast()) hide_toast(*toast);
    return show_kept();
  }
  main->set_notice_time_left(c);
  if (c > 0.0f && c < 1.0f) {
    if (auto toast = board.live_toast()) toast->set_countdown(c);
  }
  // A kept notice may replace a card that is still counting down, once nothing stands and the hold
  // is over.
  show_kept();
}

}  // namespace halvolauncher::notices
