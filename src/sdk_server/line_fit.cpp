#include "sdk_server/line_fit.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "halvo_sdk/framing.h"

namespace halvolauncher::sdk_server {

namespace {

namespace sm = halvo_sdk::server;

// At most `n` entries of `full` into `out`: its first ones, or with `from_end` its last ones.
template <class T>
void keep(std::vector<T>& out, const std::vector<T>& full, std::size_t n, bool from_end = false) {
  n = std::min(n, full.size());
  if (from_end)
    out.assign(full.end() - static_cast<std::ptrdiff_t>(n), full.end());
  else
    out.assign(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
}
template <class K, class V>
void keep(std::map<K, V>& out, const std::map<K, V>& full, std::size_t n) {
  auto end = full.begin();
  std::advance(end, static_cast<std::ptrdiff_t>(std::min(n, full.size())));
  out = std::map<K, V>(full.begin(), end);
}

// Every list of a reply, as one visit over its own and the full reply's list members.
template <class F>
void each_list(sm::Friends& m, const sm::Friends& full, F f) {
  f(m.friends, full.friends);
}
template <class F>
void each_list(sm::Profile& m, const sm::Profile& full, F f) {
  f(m.profile.mutual_friends, full.profile.mutual_friends);
  f(m.profile.friends, full.profile.friends);
  f(m.profile.comments, full.profile.comments);
}
template <class F>
void each_list(sm::ChatHistory& m, const sm::ChatHistory& full, F f) {
  f(m.messages, full.messages);
}
template <class F>
void each_list(sm::Stats& m, const sm::Stats& full, F f) {
  f(m.stats, full.stats);
  f(m.achievements, full.achievements);
}
template <class F>
void each_list(sm::StatsStored& m, const sm::StatsStored& full, F f) {
  f(m.unlocked, full.unlocked);
}

template <class M>
constexpr bool kHasLists = requires(M& m, const M& full) {
  each_list(m, full, [](auto&, auto&) {});
};

bool fits(const halvo_sdk::ServerMessage& message) {
  auto line = halvo_sdk::write_server_message(message);
  // A message that cannot be written is no longer for being shorter.
  return !line || line->size() <= halvo_sdk::kMaxLineBytes;
}

template <class M>
std::optional<ListCut> fit(halvo_sdk::ServerMessage& message) {
  M& m = std::get<M>(message);
  std::size_t total = 0, longest = 0;
  each_list(m, m, [&](auto& list, auto&) {
    total += list.size();
    longest = std::max(longest, list.size());
  });
  if (total == 0 || fits(message)) return std::nullopt;
  const M full = m;
  // At most `n` entries of each list: a chat history's newest, every other list's first.
  const auto keep_at_most = [&](std::size_t n) {
    each_list(m, full, [n](auto& list, const auto& whole) {
      if constexpr (std::is_same_v<M, sm::ChatHistory>)
        keep(list, whole, n, true);
      else
        keep(list, whole, n);
    });
  };
  // The most entries that fit: `low` fits (or is 0), `high` does not.
  std::size_t low = 0, high = longest;
  keep_at_most(0);
  if (fits(message)) {
    while (high - low > 1) {
      const std::size_t mid = low + (high - low) / 2;
      keep_at_most(mid);
      if (fits(message))
        low = mid;
      else
        high = mid;
    }
    keep_at_most(low);
  }
  ListCut cut{M::json_record().tag_name, 0, total};
  each_list(m, m, [&](auto& list, auto&) { cut.kept += list.size(); });
  return cut;
}

}  // namespace

std::optional<ListCut> fit_to_line(halvo_sdk::ServerMessage& message) {
  return std::visit(
      [&message](auto& m) -> std::optional<ListCut> {
        using M = std::decay_t<decltype(m)>;
        if constexpr (kHasLists<M>)
          return fit<M>(message);
        else
          return std::nullopt;
      },
      message);
}

}  // namespace halvolauncher::sdk_server
