#pragma once

// The program's log: structured events (level, target, message, named fields) filtered per target
// and written by one background writer thread to the daily UTC file
// "<logs_dir>/halvolauncher.log.YYYY-MM-DD" and to standard output.
//
// Call sites name their module path as the target and log through the macros, which evaluate
// nothing but the filter check when the event is filtered out:
//
//   HLOG_INFO("halvolauncher::core::config", "Loaded config", {{"path", p}, {"accounts", n}});
//
//   constexpr logging::Logger kLog{"halvolauncher::core::config"};
//   HLOG_WARN(kLog, "Save failed", {{"error", err}});   // or kLog.warn("Save failed", {...})
//
// Field values are written as name=value: numbers and booleans bare, texts quoted with control
// characters escaped (a line stays one line). Fields whose name looks like a secret (token,
// password, secret, authorization, code, ...) are written as "[redacted]", and bearer
// credentials or secret query parameters inside any text value or message are masked too.
//
// Thread-safe: any thread may log at any time; events before init() or after shutdown() are
// dropped.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/error.h"

namespace halvolauncher::core::logging {

enum class Level : std::uint8_t { trace, debug, info, warn, error, off };

// "trace", "debug", "info", "warn", "error", "off".
std::string_view level_name(Level level);

// Targets of the two chatty library components that log only errors by default: the clipboard
// and the ICE agent's internal module (libnice).
inline constexpr std::string_view kClipboardTarget = "qt.gui.clipboard";
inline constexpr std::string_view kIceAgentTarget = "libnice::agent";

// The filter variable that replaces the default filter when it holds a valid filter.
inline constexpr const char* kFilterEnv = "SPDLOG_LEVEL";
inline constexpr const char* kLogsDirEnv = "HALVOLAUNCHER_LOGS_DIR";
inline constexpr std::string_view kFilePrefix = "halvolauncher.log";

// A per-target level filter.
//
// Text form: directives separated by ",", blanks around them ignored, empty ones skipped:
//   "<level>"            the level of every target no other directive matches
//   "<target>=<level>"   the level of targets that begin with <target>
//   "<target>"           every level (trace) for targets that begin with <target>
// Levels are trace, debug, info, warn, error, off (any letter case) or 5..0 in that order.
// Targets are made of letters, digits and "_", ":", ".", "-". The longest matching target
// wins; a later directive for the same target replaces an earlier one. Without a bare level,
// other targets log errors only. Any malformed directive makes the whole text invalid.
class Filter {
 public:
  // info for everything, debug for "halvolauncher*", error for the clipboard and ICE agent.
  static Filter default_filter();
  static std::optional<Filter> parse(std::string_view text);
  // The filter in force for a value of the filter variable: parse(value) when the value is
  // present, valid UTF-8 and valid, else the default filter.
  static Filter from_env_value(const char* value);

  // The least severe level enabled for the target (Level::off: nothing).
  Level threshold(std::string_view target) const;
  bool enabled(std::string_view target, Level level) const {
    return level != Level::off && level >= threshold(target);
  }

 private:
  struct Directive {
    std::string target;
    Level level;
  };
  Level fallback_ = Level::error;
  std::vector<Directive> directives_;  // longest target first
};

// One named field of an event. The value is borrowed for the duration of the log call only.
class Field {
 public:
  using Value =
      std::variant<std::string_view, std::string, long long, unsigned long long, double, bool>;

  template <class T>
  Field(std::string_view key, const T& value) : key_(key), value_(to_value(value)) {}
  Field(std::string_view key, Value value) : key_(key), value_(std::move(value)) {}

  std::string_view key() const { return key_; }
  const Value& value() const { return value_; }

 private:
  template <class T>
  static Value to_value(const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
      return v;
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
      return static_cast<long long>(v);
    } else if constexpr (std::is_integral_v<T>) {
      return static_cast<unsigned long long>(v);
    } else if constexpr (std::is_floating_point_v<T>) {
      return static_cast<double>(v);
    } else if constexpr (std::is_enum_v<T>) {
      return static_cast<long long>(v);
    } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
      return v.string();
    } else if constexpr (std::is_same_v<T, base::Error>) {
      return v.chain();
    } else if constexpr (std::is_pointer_v<T> && std::is_convertible_v<T, const char*>) {
      return v != nullptr ? std::string_view(v) : std::string_view("(null)");
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      return std::string_view(v);
    } else {
      static_assert(sizeof(T) == 0, "unsupported log field type");
    }
  }

  std::string_view key_;
  Value value_;
};
using Fields = std::initializer_list<Field>;

// --- Secrets ---------------------------------------------------------------------------------

inline constexpr std::string_view kRedacted = "[redacted]";
// Whether a field (or query parameter) of this name holds a secret: its words (split at "_",
// "-", "." and lower-to-upper case changes) include token, password, passwd, secret,
// authorization, cookie, credential(s), apikey, signature, or code (except status_code,
// exit_code and error_code).
bool is_secret_key(std::string_view key);
// The text with credentials masked where they stand as credentials: an "Authorization:" header's
// value (its scheme kept), a "Bearer " / "Basic " credential when the text is that header value or
// when it has a credential's shape (a plain word after "basic" in a sentence stays), and the
// values of query parameters and JSON fields named like secrets.
std::string redact_text(std::string_view text);

// --- The process-wide log --------------------------------------------------------------------

// Owns the writer: while it lives lines are written; destroying it flushes and stops (shutdown).
class [[nodiscard]] Guard {
 public:
  Guard() = default;
  Guard(Guard&& other) noexcept : active_(std::exchange(other.active_, false)) {}
  Guard& operator=(Guard&& other) noexcept;
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  ~Guard();

 private:
  friend Guard init();
  explicit Guard(bool active) : active_(active) {}
  bool active_ = false;
};

// The logs folder, read afresh: $HALVOLAUNCHER_LOGS_DIR (when valid UTF-8), else "logs" in the
// program's local data folder (then "profiles/<name>" with an active profile), else "./logs".
std::filesystem::path logs_dir();

// "halvolauncher.log.YYYY-MM-DD" for the UTC day of the time point.
std::string log_file_name(std::chrono::system_clock::time_point when);

// Sets up the log (call once, first thing in main; a second call replaces the first set-up):
// creates the logs folder, opens today's file (on failure logs go to standard output only),
// installs the filter, the terminate hook and the fatal signal handlers, and writes the first
// line "HalvoLauncher logging initialized successfully" with `version` and `log_dir`.
Guard init();

// Writes out every queued line, then stops the writer; later events are dropped. Idempotent.
void shutdown();

// Asks the writer to write out the lines queued so far and flush its files, after those lines.
// Returns at once; does nothing while logging is not set up.
void flush();

// Whether an event of this target and level would be written.
bool enabled(std::string_view target, Level level);
// Writes one event (use the macros, which check enabled() first).
void write(std::string_view target, Level level, std::string_view message, Fields fields = {});
// The text that follows the thread id on a line: "<target>: <message> k=v ...", redacted.
std::string render(std::string_view target, std::string_view message, Fields fields);

// The fatal-error report: logs at error level, target "crash_handler", "CRITICAL FATAL PANIC:
// Application encountered an unhandled panic at <location>: <payload>" with the fields
// `location` and `payload`, followed by "Backtrace:" and the calling thread's frames one a line,
// then writes out the queue. An empty payload counts as "Unknown panic payload".
void crash_handler(std::string_view payload, std::string_view location);

// Ends the process on an unrecoverable error: reports it through crash_handler with the
// caller's file:line:column, then aborts.
[[noreturn]] void panic(std::string_view message,
                        std::source_location where = std::source_location::current());

// A module's log handle: its target plus the level methods.
class Logger {
 public:
  constexpr explicit Logger(std::string_view target) : target_(target) {}
  constexpr std::string_view target() const { return target_; }
  bool enabled(Level level) const { return logging::enabled(target_, level); }
  void log(Level level, std::string_view message, Fields fields = {}) const {
    if (enabled(level)) write(target_, level, message, fields);
  }
  void trace(std::string_view m, Fields f = {}) const { log(Level::trace, m, f); }
  void debug(std::string_view m, Fields f = {}) const { log(Level::debug, m, f); }
  void info(std::string_view m, Fields f = {}) const { log(Level::info, m, f); }
  void warn(std::string_view m, Fields f = {}) const { log(Level::warn, m, f); }
  void error(std::string_view m, Fields f = {}) const { log(Level::error, m, f); }

 private:
  std::string_view target_;
};

// A message that bad input can repeat at a high rate (a flood from the network): the first
// occurrence of a message with its fields is written at once; identical ones (same message and
// field values) within `interval` of the last line written for it are only counted. The counted
// ones are written as one line with the field `count` (the occurrences it stands for) when the
// next identical one comes after the interval (itself included in the count) or when the
// interval ends, whichever comes first: a flood that stops shows its count within one interval.
//
// The limiter keys on the message: under it at most kMaxValues sets of field values are tracked
// as above (a set whose interval ended with nothing counted makes room). An occurrence with
// other values while that many are tracked is only counted, under the message, and its interval
// ends with one line: the message, the fields whose value stayed the same, `varied` naming
// the fields whose value changed, and `count` (a flood that varies a field costs no more
// lines than one that repeats it).
//
// The counts still open are also written by flush() and on destruction, so the lines' counts
// (1 where absent) add up to every occurrence. At most kMaxKeys messages are tracked; one more
// flushes and forgets them. Any thread; the interval ends are written by one process-wide thread
// ("log-repeats"), started by the first count and ended when no count has been open for 2 s.
class RepeatLimiter {
 public:
  static constexpr std::chrono::seconds kInterval{10};
  static constexpr std::size_t kMaxKeys = 64;
  static constexpr std::size_t kMaxValues = 8;

  RepeatLimiter(Logger logger, Level level,
                std::chrono::steady_clock::duration interval = kInterval)
      : logger_(logger), level_(level), interval_(interval) {}
  ~RepeatLimiter();
  RepeatLimiter(const RepeatLimiter&) = delete;
  RepeatLimiter& operator=(const RepeatLimiter&) = delete;

  void log(std::string_view message, Fields fields = {});
  // Writes the counts still open.
  void flush();
  // The occurrences counted and not written yet.
  unsigned long long open_count();

 private:
  friend class RepeatSweeper;
  // Writes the counts whose interval ended by `now`; the end of the next interval still open.
  std::optional<std::chrono::steady_clock::time_point> flush_due(
      std::chrono::steady_clock::time_point now);

  using StoredFields = std::vector<std::pair<std::string, Field::Value>>;
  // One tracked set of field values of a message.
  struct Values {
    StoredFields fields;
    std::chrono::steady_clock::time_point written;
    unsigned long long counted = 0;
  };
  // The occurrences of a message with values beyond the tracked ones: the fields of the first,
  // which of them varied since, and when the first came.
  struct Others {
    StoredFields fields;
    std::vector<bool> varied;
    std::chrono::steady_clock::time_point since;
    unsigned long long counted = 0;
  };
  struct Entry {
    std::string message;
    std::map<std::string, Values, std::less<>> values;  // by the rendered line
    Others others;
  };
  // Writes and resets what is counted of the entry; `all` also the counts whose interval is
  // still open. The end of the next interval still open, when one is.
  std::optional<std::chrono::steady_clock::time_point> write_due(
      Entry& e, std::chrono::steady_clock::time_point now, bool all) const;
  void write_counted(const Entry& e, const Values& v, unsigned long long count) const;
  void write_others(const Entry& e) const;

  Logger logger_;
  Level level_;
  std::chrono::steady_clock::duration interval_;
  std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;  // by message
};

namespace detail {
constexpr std::string_view target_of(std::string_view t) { return t; }
constexpr std::string_view target_of(const Logger& l) { return l.target(); }
}  // namespace detail

}  // namespace halvolauncher::core::logging

// HLOG_<LEVEL>(target or Logger, message [, {{"name", value}, ...}])
#define HLOG_AT(level, target, message, ...)                                      \
  do {                                                                            \
    const ::std::string_view hlog_target_ =                                       \
        ::halvolauncher::core::logging::detail::target_of(target);                \
    if (::halvolauncher::core::logging::enabled(hlog_target_, (level)))           \
      ::halvolauncher::core::logging::write(hlog_target_, (level),                \
                                            (message)__VA_OPT__(, ) __VA_ARGS__); \
  } while (0)
#define HLOG_TRACE(target, ...) \
  HLOG_AT(::halvolauncher::core::logging::Level::trace, target, __VA_ARGS__)
#define HLOG_DEBUG(target, ...) \
  HLOG_AT(::halvolauncher::core::logging::Level::debug, target, __VA_ARGS__)
#define HLOG_INFO(target, ...) \
  HLOG_AT(::halvolauncher::core::logging::Level::info, target, __VA_ARGS__)
#define HLOG_WARN(target, ...) \
  HLOG_AT(::halvolauncher::core::logging::Level::warn, target, __VA_ARGS__)
#define HLOG_ERROR(target, ...) \
  HLOG_AT(::halvolauncher::core::logging::Level::error, target, __VA_ARGS__)
