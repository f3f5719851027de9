#include "core/logging/logging.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ansicolor_sink.h>

#include "base/env.h"
#include "base/json.h"
#include "base/text.h"
#include "core/logging/log_file.h"
#include "core/run_profile.h"
#include "platform/crash_signals.h"
#include "platform/dirs.h"
#include "platform/thread_name.h"
#include "version.h"

namespace halvolauncher::core::logging {

namespace {

constexpr std::string_view kCrashTarget = "crash_handler";
constexpr std::string_view kLoggingTarget = "halvolauncher::core::logging";
constexpr std::string_view kUnknownPayload = "Unknown panic payload";
// The writer's queue is allocated whole when the writer starts (about 400 bytes a line) and stays
// resident: 128 lines hold the start-up burst (a dozen lines at debug level) in 52 KB, and a
// writer that finds it full waits for room, so a longer burst is slowed, never dropped.
constexpr size_t kQueueLines = 128;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<Level> parse_level(std::string_view s) {
  static constexpr std::array<std::pair<std::string_view, Level>, 12> kNames{{
      {"trace", Level::trace},
      {"debug", Level::debug},
      {"info", Level::info},
      {"warn", Level::warn},
      {"error", Level::error},
      {"off", Level::off},
      {"5", Level::trace},
      {"4", Level::debug},
      {"3", Level::info},
      {"2", Level::warn},
      {"1", Level::error},
      {"0", Level::off},
  }};
  for (const auto& [name, level] : kNames)
    if (iequals(s, name)) return level;
  return std::nullopt;
}

bool valid_target(std::string_view t) {
  if (t.empty()) return false;
  return std::all_of(t.begin(), t.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '.' || c == '-';
  });
}

bool is_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Characters of a credential, a query value or a header token.
bool is_token_char(char c) {
  return is_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '+' || c == '/' ||
         c == '=' || c == '%';
}

std::vector<std::string> key_words(std::string_view key) {
  std::vector<std::string> words;
  std::string cur;
  char prev = '\0';
  for (char c : key) {
    if (!is_alnum(c)) {
      if (!cur.empty()) words.push_back(std::move(cur));
      cur.clear();
    } else {
      const bool upper = c >= 'A' && c <= 'Z';
      if (upper && prev >= 'a' && prev <= 'z' && !cur.empty()) {
        words.push_back(std::move(cur));
        cur.clear();
      }
      cur.push_back(lower(c));
    }
    prev = c;
  }
  if (!cur.empty()) words.push_back(std::move(cur));
  return words;
}

// A message stays on one line: control characters are escaped, but no quotes are added.
void append_message(std::string& out, std::string_view text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      if (c == '\n')
        out += "\\n";
      else
        out += fmt::format("\\u{{{:x}}}", u);
    } else {
      out.push_back(c);
    }
  }
}

void append_field(std::string& out, const Field& f) {
  out.push_back(' ');
  out.append(f.key());
  out.push_back('=');
  if (is_secret_key(f.key())) {
    out.append(kRedacted);
    return;
  }
  std::visit(
      [&out](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::string_view> || std::is_same_v<V, std::string>) {
          out.push_back('"');
          base::json::append_escaped(out, redact_text(v), base::json::ControlEscapes::braced);
          out.push_back('"');
        } else if constexpr (std::is_same_v<V, bool>) {
          out += v ? "true" : "false";
        } else {
          out += fmt::format("{}", v);
        }
      },
      f.value());
}

// --- Output formatting -----------------------------------------------------------------------

std::string_view level_column(spdlog::level::level_enum l) {
  switch (l) {
    case spdlog::level::trace:
      return "TRACE";
    case spdlog::level::debug:
      return "DEBUG";
    case spdlog::level::info:
      return " INFO";
    case spdlog::level::warn:
      return " WARN";
    default:
      return "ERROR";
  }
}

class LevelFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    auto text = level_column(msg.level);
    dest.append(text.data(), text.data() + text.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<LevelFlag>();
  }
};

std::unique_ptr<spdlog::formatter> make_formatter(std::string pattern) {
  auto f = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
  f->add_flag<LevelFlag>('*');
  f->set_pattern(std::move(pattern));
  return f;
}

// The file line: UTC time, level, writing thread, then "<target>: <message> fields".
constexpr const char* kFilePattern = "%Y-%m-%dT%H:%M:%S.%fZ %* %t %v";
constexpr const char* kStdoutPattern = "%Y-%m-%dT%H:%M:%S.%fZ %^%*%$ %v";

spdlog::level::level_enum to_spdlog(Level l) {
  switch (l) {
    case Level::trace:
      return spdlog::level::trace;
    case Level::debug:
      return spdlog::level::debug;
    case Level::info:
      return spdlog::level::info;
    case Level::warn:
      return spdlog::level::warn;
    case Level::error:
      return spdlog::level::err;
    case Level::off:
      break;
  }
  return spdlog::level::off;
}

// --- Process-wide state ----------------------------------------------------------------------

// Set when the last reference to a writer's logger is gone: the logger is deleted through a
// deleter that signals it.
struct Released {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
};

struct Writer {
  std::shared_ptr<spdlog::details::thread_pool> pool;
  std::shared_ptr<spdlog::async_logger> logger;
  std::vector<spdlog::sink_ptr> sinks;
  std::shared_ptr<Released> released;
};

std::mutex g_mutex;  // guards g_writer and set-up/shut-down
Writer g_writer;
// The fast path: a line is handed to the logger under a shared lock; none set = not logging.
// Threads that log take no reference of their own: the logger's references are only ever ours
// (the writer record's) and the pool's messages', so stop_writer can drop the last one after the
// pool's thread has ended (see there). A lock rather than libstdc++ 12's
// std::atomic<std::shared_ptr>, whose load() ends with a relaxed store of its lock bit: the
// pointer it read is not ordered before the next store's swap.
class LoggerSlot {
 public:
  template <class Fn>
  void with(Fn&& fn) const {
    if (!set_.load(std::memory_order_acquire)) return;
    std::shared_lock lock(mutex_);
    if (logger_) fn(*logger_);
  }
  bool set() const { return set_.load(std::memory_order_acquire); }
  // Once the lines in progress have been handed over. New lines stop first, so that threads that
  // keep logging cannot hold the lock shared for ever. The reference replaced is never the last
  // (the writer record holds another).
  void store(std::shared_ptr<spdlog::async_logger> logger) {
    if (!logger) set_.store(false, std::memory_order_release);
    std::unique_lock lock(mutex_);
    set_.store(logger != nullptr, std::memory_order_release);
    logger_.swap(logger);
  }
  // As store(nullptr), unless the lines in progress do not end within a second (a fatal error
  // inside a log call on this very thread): false then.
  bool clear_for_crash() {
    set_.store(false, std::memory_order_release);
    std::unique_lock lock(mutex_, std::chrono::seconds(1));
    if (!lock.owns_lock()) return false;
    logger_.reset();
    return true;
  }

 private:
  mutable std::shared_timed_mutex mutex_;
  std::shared_ptr<spdlog::async_logger> logger_;
  std::atomic<bool> set_{false};
};
LoggerSlot g_logger;
// Filters are few and immutable once published; replaced ones are kept alive on purpose so
// concurrent readers never see a freed filter.
std::atomic<const Filter*> g_filter{nullptr};
std::atomic<std::thread::id> g_writer_thread{};
std::terminate_handler g_previous_terminate = nullptr;
std::atomic<bool> g_crashing{false};

const Filter* keep_filter(Filter f) {
  // Never destroyed, not even at exit: a thread may still log while statics are torn down.
  static std::mutex* m = new std::mutex;
  static auto* kept = new std::vector<std::unique_ptr<Filter>>;
  std::lock_guard lock(*m);
  kept->push_back(std::make_unique<Filter>(std::move(f)));
  return kept->back().get();
}

std::string crash_message(std::string_view location, std::string_view payload) {
  return fmt::format("CRITICAL FATAL PANIC: Application encountered an unhandled panic at {}: {}",
                     location, payload);
}

// Stops the writer after every queued line is written. Queued lines and threads still inside
// write() hold references to the logger, so once the last one is dropped (its deleter signals
// `released`) the queue is drained; dropping the pool then joins the writer thread, and the
// sinks are flushed with no thread left writing to them.
void stop_writer(Writer w) {
  // The pool's thread ends first, writing what is queued: each message's reference to the logger
  // is dropped on it, inside spdlog, before the join, and the last reference is ours, dropped
  // here after it. (Dropped last inside spdlog, it would free the logger with nothing that
  // ThreadSanitizer sees ordering the free after the logging threads' use.)
  w.pool.reset();
  if (w.logger) {
    w.logger.reset();
    std::unique_lock lock(w.released->mutex);
    w.released->cv.wait(lock, [&] { return w.released->done; });
  }
  for (auto& s : w.sinks) s->flush();
}

[[noreturn]] void on_terminate() {
  if (!g_crashing.exchange(true)) {
    std::string payload(kUnknownPayload);
    if (auto ep = std::current_exception()) {
      try {
        std::rethrow_exception(ep);
      } catch (const std::exception& e) {
        payload = e.what();
      } catch (...) {
      }
    }
    crash_handler(payload, "<unknown>");
  }
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::trace:
      return "trace";
    case Level::debug:
      return "debug";
    case Level::info:
      return "info";
    case Level::warn:
      return "warn";
    case Level::error:
      return "error";
    case Level::off:
      break;
  }
  return "off";
}

// --- Filter ----------------------------------------------------------------------------------

Filter Filter::default_filter() {
  return *parse(
      fmt::format("info,halvolauncher=debug,{}=error,{}=error", kClipboardTarget, kIceAgentTarget));
}

std::optional<Filter> Filter::parse(std::string_view text) {
  Filter f;
  bool any = false;
  while (true) {
    const size_t comma = text.find(',');
    std::string_view part = trim(text.substr(0, comma));
    if (!part.empty()) {
      const size_t eq = part.find('=');
      if (eq == std::string_view::npos) {
        if (auto level = parse_level(part)) {
          f.fallback_ = *level;
        } else if (valid_target(part)) {
          f.directives_.push_back({std::string(part), Level::trace});
        } else {
          return std::nullopt;
        }
      } else {
        auto target = trim(part.substr(0, eq));
        auto level = parse_level(trim(part.substr(eq + 1)));
        if (!valid_target(target) || !level) return std::nullopt;
        f.directives_.push_back({std::string(target), *level});
      }
      any = true;
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (!any) return std::nullopt;
  // Later directives for the same target replace earlier ones; longest target first.
  std::vector<Directive> unique;
  for (auto it = f.directives_.rbegin(); it != f.directives_.rend(); ++it)
    if (std::none_of(unique.begin(), unique.end(),
                     [&](const Directive& d) { return d.target == it->target; }))
      unique.push_back(*it);
  std::stable_sort(unique.begin(), unique.end(), [](const Directive& a, const Directive& b) {
    return a.target.size() > b.target.size();
  });
  f.directives_ = std::move(unique);
  return f;
}

Filter Filter::from_env_value(const char* value) {
  if (value != nullptr && base::text::is_valid_utf8(value))
    if (auto f = parse(value)) return *f;
  return default_filter();
}

Level Filter::threshold(std::string_view target) const {
  for (const auto& d : directives_)
    if (target.starts_with(d.target)) return d.level;
  return fallback_;
}

// --- Secrets ---------------------------------------------------------------------------------

bool is_secret_key(std::string_view key) {
  static constexpr std::array<std::string_view, 14> kSecretWords{
      "token",  "tokens",     "password",    "passwd", "pwd",       "secret", "authorization",
      "cookie", "credential", "credentials", "apikey", "signature", "sig",    "ticket"};
  static constexpr std::array<std::string_view, 8> kKeyQualifiers{
      "api", "private", "product", "content", "secret", "session", "encryption", "access"};
  static constexpr std::array<std::string_view, 3> kPlainCodes{"status_code", "exit_code",
                                                               "error_code"};

  const auto words = key_words(key);
  for (size_t i = 0; i < words.size(); ++i) {
    const auto& w = words[i];
    if (std::find(kSecretWords.begin(), kSecretWords.end(), w) != kSecretWords.end()) return true;
    if (w == "code") {
      std::string joined;
      for (size_t k = 0; k < words.size(); ++k) joined += (k ? "_" : "") + words[k];
      if (std::find(kPlainCodes.begin(), kPlainCodes.end(), joined) == kPlainCodes.end())
        return true;
    }
    if (w == "key" && i > 0 &&
        std::find(kKeyQualifiers.begin(), kKeyQualifiers.end(), words[i - 1]) !=
            kKeyQualifiers.end())
      return true;
  }
  return false;
}

namespace {

bool is_scheme(std::string_view word) { return iequals(word, "bearer") || iequals(word, "basic"); }

// A credential met in running text, where "Bearer" or "Basic" may also be a plain word ("the basic
// render loop"): a token of at least 8 characters holding a digit or a character words do not
// hold (base64's '+', '/', '=', a JWT's inner '.', '_', '~').
bool credential_shaped(std::string_view value) {
  while (!value.empty() && (value.back() == '.' || value.back() == '-')) value.remove_suffix(1);
  if (value.size() < 8) return false;
  for (size_t k = 0; k < value.size(); ++k) {
    const char c = value[k];
    if ((c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=' || c == '_' || c == '~' ||
        c == '%' || c == '.')
      return true;
  }
  return false;
}

}  // namespace

std::string redact_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  auto word_start = [&](size_t pos) { return pos == 0 || !is_alnum(text[pos - 1]); };
  auto skip_value = [&](size_t pos) {
    while (pos < text.size() && is_token_char(text[pos]) && text[pos] != '&') ++pos;
    return pos;
  };
  auto token_end = [&](size_t pos) {
    while (pos < text.size() && is_token_char(text[pos])) ++pos;
    return pos;
  };
  // Whether only blanks and quotes stand outside [from, to): the text is a header value.
  auto whole_text = [&](size_t from, size_t to) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '"' || c == '\''; };
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(from), blank) &&
           std::all_of(text.begin() + static_cast<std::ptrdiff_t>(to), text.end(), blank);
  };
  while (i < text.size()) {
    if (word_start(i) && is_alnum(text[i])) {
      size_t end = i;
      while (end < text.size() && (is_alnum(text[end]) || text[end] == '_' || text[end] == '-'))
        ++end;
      const std::string_view word = text.substr(i, end - i);
      // "Bearer <credential>" / "Basic <credential>" as a header value (the whole text), or with
      // a credential's shape within other text.
      if (is_scheme(word) && end < text.size() && text[end] == ' ') {
        const size_t v = end + 1;
        const size_t v_end = token_end(v);
        if (v_end > v && (whole_text(i, v_end) || credential_shaped(text.substr(v, v_end - v)))) {
          out.append(text.substr(i, v - i));
          out.append(kRedacted);
          i = v_end;
          continue;
        }
      }
      // "Authorization: [<scheme> ]<credential>"
      if (iequals(word, "authorization") && end < text.size() &&
          (text[end] == ':' || text[end] == '=')) {
        size_t v = end + 1;
        while (v < text.size() && text[v] == ' ') ++v;
        size_t v_end = token_end(v);
        if (is_scheme(text.substr(v, v_end - v))) {
          // The scheme stays; a scheme with no credential after it has nothing to hide.
          if (v_end >= text.size() || text[v_end] != ' ' || token_end(v_end + 1) == v_end + 1) {
            out.append(text.substr(i, v_end - i));
            i = v_end;
            continue;
          }
          v = v_end + 1;
          v_end = token_end(v);
        }
        out.append(text.substr(i, v - i));
        if (v_end > v) out.append(kRedacted);
        i = v_end;
        continue;
      }
      // "<secret name>=<value>", as in query strings and key=value texts
      if (end < text.size() && text[end] == '=' && is_secret_key(word)) {
        const size_t v_end = skip_value(end + 1);
        out.append(text.substr(i, end + 1 - i));
        if (v_end > end + 1) out.append(kRedacted);
        i = v_end;
        continue;
      }
      // "\"<secret name>\": \"<value>\"", a JSON record's field
      if (i > 0 && text[i - 1] == '"' && end < text.size() && text[end] == '"' &&
          is_secret_key(word)) {
        size_t v = end + 1;
        while (v < text.size() && text[v] == ' ') ++v;
        if (v < text.size() && text[v] == ':') {
          ++v;
          while (v < text.size() && text[v] == ' ') ++v;
          if (v < text.size() && text[v] == '"') {
            size_t v_end = v + 1;
            while (v_end < text.size() && text[v_end] != '"')
              v_end += text[v_end] == '\\' && v_end + 1 < text.size() ? 2 : 1;
            out.append(text.substr(i, v + 1 - i));
            if (v_end > v + 1) out.append(kRedacted);
            i = std::min(v_end, text.size());
            continue;
          }
        }
      }
      out.append(word);
      i = end;
      continue;
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

// --- Writing ---------------------------------------------------------------------------------

namespace {

std::string render_range(std::string_view target, std::string_view message, const Field* first,
                         const Field* last) {
  std::string out;
  out.reserve(target.size() + message.size() + 16 * static_cast<std::size_t>(last - first) + 2);
  out.append(target);
  out.append(": ");
  append_message(out, redact_text(message));
  for (const Field* f = first; f != last; ++f) append_field(out, *f);
  return out;
}

void write_line(Level level, const std::string& line) {
  g_logger.with([&](spdlog::async_logger& logger) {
    logger.log(spdlog::source_loc{}, to_spdlog(level),
               spdlog::string_view_t(line.data(), line.size()));
  });
}

}  // namespace

std::string render(std::string_view target, std::string_view message, Fields fields) {
  return render_range(target, message, fields.begin(), fields.end());
}

bool enabled(std::string_view target, Level level) {
  const Filter* f = g_filter.load(std::memory_order_acquire);
  return f != nullptr && f->enabled(target, level);
}

void write(std::string_view target, Level level, std::string_view message, Fields fields) {
  if (level == Level::off) return;
  if (!g_logger.set()) return;
  write_line(level, render(target, message, fields));
}

// --- Repeated messages -----------------------------------------------------------------------

// Writes the counts of limiters whose interval ended. Limiters enter when they start counting
// and leave when nothing is open or on destruction; the thread starts with the first entry, ends
// when none has come for a while, and runs flush_due() under `mutex_`,
// so a limiter's destructor waits for a sweep of it in progress. Never destroyed: limiters that
// are statics may be torn down after this file's statics.
class RepeatSweeper {
 public:
  static RepeatSweeper& get() {
    static auto* sweeper = new RepeatSweeper;
    return *sweeper;
  }

  // Called without the limiter's own lock held.
  void schedule(RepeatLimiter* limiter, std::chrono::steady_clock::time_point due) {
    std::lock_guard lock(mutex_);
    auto [it, added] = due_.try_emplace(limiter, due);
    if (!added && due >= it->second) return;
    it->second = due;
    if (!started_) {
      started_ = true;
      std::thread([this] { run(); }).detach();
    }
    cv_.notify_one();
  }

  void remove(RepeatLimiter* limiter) {
    std::lock_guard lock(mutex_);
    due_.erase(limiter);
  }

 private:
  // With nothing due for this long the thread ends; the next count starts another.
  static constexpr std::chrono::seconds kIdleRetire{2};

  void run() {
    platform::set_current_thread_name("log-repeats");
    std::unique_lock lock(mutex_);
    for (;;) {
      if (due_.empty()) {
        if (!cv_.wait_for(lock, kIdleRetire, [this] { return !due_.empty(); })) {
          started_ = false;
          return;
        }
        continue;
      }
      auto earliest = due_.begin()->second;
      for (const auto& [l, when] : due_) earliest = std::min(earliest, when);
      const auto now = std::chrono::steady_clock::now();
      if (now < earliest) {
        cv_.wait_until(lock, earliest);
        continue;
      }
      for (auto it = due_.begin(); it != due_.end();) {
        if (it->second > now) {
          ++it;
          continue;
        }
        if (auto next = it->first->flush_due(now)) {
          it->second = *next;
          ++it;
        } else {
          it = due_.erase(it);
        }
      }
    }
  }

  std::mutex mutex_;  // before any limiter's own mutex
  std::condition_variable cv_;
  std::map<RepeatLimiter*, std::chrono::steady_clock::time_point> due_;
  bool started_ = false;
};

RepeatLimiter::~RepeatLimiter() {
  RepeatSweeper::get().remove(this);
  flush();
}

namespace {

Field::Value stored_value(const Field& f) {
  Field::Value v = f.value();
  if (const auto* view = std::get_if<std::string_view>(&v)) v = std::string(*view);
  return v;
}

bool same_value(const Field::Value& stored, const Field& f) {
  if (const auto* view = std::get_if<std::string_view>(&f.value())) {
    const auto* text = std::get_if<std::string>(&stored);
    return text && *text == *view;
  }
  return stored == f.value();
}

}  // namespace

void RepeatLimiter::log(std::string_view message, Fields fields) {
  if (!logger_.enabled(level_)) return;
  std::string key = render(logger_.target(), message, fields);
  const auto now = std::chrono::steady_clock::now();
  {
    // Counted lines are handed to the logger before the lock goes, so that open_count() never
    // misses occurrences that are taken but not written yet.
    std::unique_lock lock(mutex_);
    auto entry = entries_.find(message);
    if (entry == entries_.end()) {
      if (entries_.size() >= kMaxKeys) {
        for (auto& [m, e] : entries_) write_due(e, now, true);
        entries_.clear();
      }
      entry = entries_.emplace(std::string(message), Entry{std::string(message), {}, {}}).first;
    }
    Entry& e = entry->second;
    if (auto it = e.values.find(key); it != e.values.end()) {
      Values& v = it->second;
      if (now - v.written < interval_) {
        // The first count of an interval asks for its end to be written.
        if (++v.counted == 1) {
          const auto due = v.written + interval_;
          lock.unlock();
          RepeatSweeper::get().schedule(this, due);
        }
        return;
      }
      const unsigned long long count = v.counted + 1;
      v.counted = 0;
      v.written = now;
      if (count > 1) {
        write_counted(e, v, count);
        return;
      }
    } else {
      if (e.values.size() >= kMaxValues)
        std::erase_if(e.values, [&](const auto& kv) {
          return kv.second.counted == 0 && now - kv.second.written >= interval_;
        });
      if (e.values.size() >= kMaxValues) {
        // Values beyond the tracked ones: counted under the message.
        Others& o = e.others;
        if (o.counted == 0) {
          o.fields.clear();
          for (const auto& f : fields) o.fields.emplace_back(std::string(f.key()), stored_value(f));
          o.varied.assign(o.fields.size(), false);
          o.since = now;
        } else if (fields.size() != o.fields.size()) {
          o.varied.assign(o.fields.size(), true);
        } else {
          std::size_t i = 0;
          for (const auto& f : fields) {
            if (o.fields[i].first != f.key() || !same_value(o.fields[i].second, f))
              o.varied[i] = true;
            ++i;
          }
        }
        if (++o.counted == 1) {
          const auto due = o.since + interval_;
          lock.unlock();
          RepeatSweeper::get().schedule(this, due);
        }
        return;
      }
      Values v{{}, now, 0};
      for (const auto& f : fields) v.fields.emplace_back(std::string(f.key()), stored_value(f));
      e.values.emplace(std::move(key), std::move(v));
    }
  }
  logger_.log(level_, message, fields);
}

std::optional<std::chrono::steady_clock::time_point> RepeatLimiter::write_due(
    Entry& e, std::chrono::steady_clock::time_point now, bool all) const {
  std::optional<std::chrono::steady_clock::time_point> next;
  const auto later = [&](std::chrono::steady_clock::time_point end) {
    if (!next || end < *next) next = end;
  };
  for (auto& [k, v] : e.values) {
    if (v.counted == 0) continue;
    if (all || now - v.written >= interval_) {
      write_counted(e, v, v.counted);
      v.counted = 0;
      v.written = now;
    } else {
      later(v.written + interval_);
    }
  }
  if (e.others.counted > 0) {
    if (all || now - e.others.since >= interval_) {
      write_others(e);
      e.others = {};
    } else {
      later(e.others.since + interval_);
    }
  }
  return next;
}

std::optional<std::chrono::steady_clock::time_point> RepeatLimiter::flush_due(
    std::chrono::steady_clock::time_point now) {
  std::optional<std::chrono::steady_clock::time_point> next;
  std::lock_guard lock(mutex_);
  for (auto& [m, e] : entries_)
    if (auto end = write_due(e, now, false); end && (!next || *end < *next)) next = end;
  return next;
}

unsigned long long RepeatLimiter::open_count() {
  std::lock_guard lock(mutex_);
  unsigned long long n = 0;
  for (const auto& [m, e] : entries_) {
    for (const auto& [k, v] : e.values) n += v.counted;
    n += e.others.counted;
  }
  return n;
}

void RepeatLimiter::flush() {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  for (auto& [m, e] : entries_) write_due(e, now, true);
}

void RepeatLimiter::write_counted(const Entry& e, const Values& v, unsigned long long count) const {
  if (!logger_.enabled(level_)) return;
  std::vector<Field> fields;
  fields.reserve(v.fields.size() + 1);
  for (const auto& [k, value] : v.fields) fields.emplace_back(k, value);
  fields.emplace_back("count", count);
  write_line(level_, render_range(logger_.target(), e.message, fields.data(),
                                  fields.data() + fields.size()));
}

void RepeatLimiter::write_others(const Entry& e) const {
  if (!logger_.enabled(level_)) return;
  const Others& o = e.others;
  std::vector<Field> fields;
  fields.reserve(o.fields.size() + 2);
  std::string varied;
  for (std::size_t i = 0; i < o.fields.size(); ++i) {
    if (!o.varied[i]) {
      fields.emplace_back(o.fields[i].first, o.fields[i].second);
    } else {
      if (!varied.empty()) varied += ",";
      varied += o.fields[i].first;
    }
  }
  if (!varied.empty()) fields.emplace_back("varied", std::string_view(varied));
  fields.emplace_back("count", o.counted);
  write_line(level_, render_range(logger_.target(), e.message, fields.data(),
                                  fields.data() + fields.size()));
}

Guard& Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    if (active_) shutdown();
    active_ = std::exchange(other.active_, false);
  }
  return *this;
}

Guard::~Guard() {
  if (active_) shutdown();
}

std::filesystem::path logs_dir() {
  if (auto v = base::env::text(kLogsDirEnv)) return std::filesystem::path(*v);
  if (auto dirs = platform::dirs::program()) {
    auto dir = dirs->data_dir / "logs";
    if (const auto& name = run_profile::active()) dir = dir / "profiles" / *name;
    return dir;
  }
  return std::filesystem::path("./logs");
}

std::string log_file_name(std::chrono::system_clock::time_point when) {
  return std::string(kFilePrefix) + "." + log_file::utc_date(when);
}

Guard init() {
  shutdown();
  const auto dir = logs_dir();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);  // a failure shows when the file is opened

  std::vector<spdlog::sink_ptr> sinks;
  std::string file_error;
  auto file = std::make_shared<log_file::DailyUtcFileSink>(dir, std::string(kFilePrefix));
  try {
    file->open_for(std::chrono::system_clock::now());
    file->set_formatter(make_formatter(kFilePattern));
    sinks.push_back(file);
  } catch (const std::exception& e) {
    file_error = e.what();  // the program works without a log file: standard output only
  }
  auto out =
      std::make_shared<spdlog::sinks::ansicolor_stdout_sink_mt>(spdlog::color_mode::automatic);
  out->set_formatter(make_formatter(kStdoutPattern));
  sinks.push_back(out);

  auto pool = std::make_shared<spdlog::details::thread_pool>(kQueueLines, 1, [] {
    platform::set_current_thread_name("log-writer");
    g_writer_thread.store(std::this_thread::get_id());
  });
  auto released = std::make_shared<Released>();
  std::shared_ptr<spdlog::async_logger> logger(
      new spdlog::async_logger("halvolauncher", sinks.begin(), sinks.end(), pool,
                               spdlog::async_overflow_policy::block),
      [released](spdlog::async_logger* l) {
        delete l;
        std::lock_guard lock(released->mutex);
        released->done = true;
        released->cv.notify_all();
      });
  logger->set_level(spdlog::level::trace);  // the target filter decides before events get here

  const char* filter_text = std::getenv(kFilterEnv);
  g_filter.store(keep_filter(Filter::from_env_value(filter_text)), std::memory_order_release);
  {
    std::lock_guard lock(g_mutex);
    g_writer = Writer{pool, logger, sinks, released};
    g_logger.store(logger);
  }

  g_crashing.store(false);
  std::terminate_handler previous = std::set_terminate(on_terminate);
  if (previous != on_terminate) g_previous_terminate = previous;
  platform::crash_signals::install(dir, kFilePrefix, "ERROR", [](std::string_view signal_name) {
    const std::string location = fmt::format("signal {}", signal_name);
    const std::string payload = fmt::format("Fatal signal {}", signal_name);
    return render(kCrashTarget, crash_message(location, payload),
                  {{"location", location}, {"payload", payload}});
  });

  write(kLoggingTarget, Level::info, "HalvoLauncher logging initialized successfully",
        {{"version", kVersion}, {"log_dir", dir}});
  if (!file_error.empty())
    write(kLoggingTarget, Level::warn,
          "Failed to open the log file; logging to standard output only",
          {{"log_dir", dir}, {"error", file_error}});
  return Guard(true);
}

void shutdown() {
  Writer w;
  {
    std::lock_guard lock(g_mutex);
    g_logger.store(nullptr);
    w = std::move(g_writer);
    g_writer = Writer{};
  }
  stop_writer(std::move(w));
}

void flush() {
  g_logger.with([](spdlog::async_logger& logger) { logger.flush(); });
}

void crash_handler(std::string_view payload, std::string_view location) {
  if (payload.empty()) payload = kUnknownPayload;
  platform::crash_signals::mark_reported();
  const std::string line = render(kCrashTarget, crash_message(location, payload),
                                  {{"location", location}, {"payload", payload}});
  // The frames follow the line as the fatal signals' report has them, so that a crash names its
  // place in the log.
  const std::string frames = "Backtrace:\n" + platform::crash_signals::backtrace_text();
  std::unique_lock lock(g_mutex, std::try_to_lock);
  if (!lock.owns_lock()) {  // set-up or shut-down is in progress on this very thread
    std::fprintf(stderr, "%s\n%s", line.c_str(), frames.c_str());
    return;
  }
  Writer w = std::move(g_writer);
  g_writer = Writer{};
  const bool cleared = g_logger.clear_for_crash();
  auto sinks = w.sinks;
  // Everything queued before the fatal error is written first, unless the error is on the
  // writer thread itself, which cannot wait for itself, or inside a log call on this thread.
  if (cleared && std::this_thread::get_id() != g_writer_thread.load()) {
    stop_writer(std::move(w));
  } else {
    // Leak the writer: the thread cannot join itself, and the process is going down.
    new Writer(std::move(w));
  }
  if (sinks.empty()) {  // logging was never set up
    std::fprintf(stderr, "%s\n%s", line.c_str(), frames.c_str());
    return;
  }
  // The report, then the frames one a line under it.
  std::vector<std::string_view> texts{line};
  for (std::string_view rest = frames; !rest.empty();) {
    const size_t end = rest.find('\n');
    texts.push_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  }
  for (auto& s : sinks) {
    try {
      for (std::string_view text : texts)
        s->log(spdlog::details::log_msg(spdlog::source_loc{}, "halvolauncher", spdlog::level::err,
                                        spdlog::string_view_t(text.data(), text.size())));
      s->flush();
    } catch (...) {
    }
  }
}

void panic(std::string_view message, std::source_location where) {
  if (!g_crashing.exchange(true))
    crash_handler(message,
                  fmt::format("{}:{}:{}", where.file_name(), where.line(), where.column()));
  std::abort();
}

}  // namespace halvolauncher::core::logging
