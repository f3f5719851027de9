#pragma once

// Strict JSON records: one reader and one writer for every record the launcher reads or writes
// (configuration file, backend answers, catalogs and manifests, presence and SDK wire messages).
//
// A record is a plain struct with a field table written once beside it; the reader and both
// writers come from that table. Reading is strict: exact keys, a repeated table key is an
// error, unknown keys are skipped with whatever they hold, no type coercion, exact integer
// ranges, exactly one JSON value per text, no byte-order mark, bounded nesting.
//
//   struct SavedAccount {
//     std::string token;
//     AuthUserInfo user;                       // a record with its own table
//     std::uint64_t last_used = 0;             // member initialisers are the defaults
//     std::optional<std::string> note;         // std::optional: absent or null = none
//
//     static constexpr auto json_record() {
//       using S = SavedAccount;
//       namespace j = base::json;
//       return j::record<S>("SavedAccount",
//                           j::field("token", &S::token).defaulted(),
//                           j::field("user", &S::user),                  // required
//                           j::field("last_used", &S::last_used).defaulted(),
//                           j::field("note", &S::note).omit_none())
//           .array_min(2);
//     }
//   };
//
//   Result<SavedAccount> a = json::read<SavedAccount>(text);
//   Result<std::string> pretty = json::write_pretty(*a);         // the configuration file form
//   Result<std::string> line = json::write_compact(*a);          // wire form, no white space
//   auto list = json::read<std::vector<SavedAccount>>(text);     // any field type at top level
//
// Field kinds: required (the default for plain members: the key must be present, null is an
// error), optional (the default for std::optional members: absent or null = none; on a plain
// member absent or null gives the default), defaulted (absent = the default, null = an error).
// The default is the member's value in a value-initialised struct, or `.defaulted(v)` where v
// is a value or a function returning one. `.alias("k")`: k is read as this field too (the two
// count as one key; a repeat names the main key); the alias is never written.
// Write conditions: always (none written as null), `.omit_empty()` (skip empty strings,
// containers and none), `.omit_none()` (skip none).
// Array form: a JSON array in place of a record holds its values in table order; it may stop
// early down to `.array_min(n)` (default: every field), and may not be longer than the table.
//
// Tagged enumerations: a std::variant of records, each with `.tag("snake_case")`. The tag
// stands under "type": anywhere among the keys when reading (missing, repeated or unknown =
// error), first when writing. Name the enumeration for errors with
//   template <> inline constexpr std::string_view json::enum_name<MyVariant> = "MyVariant";
//
// Member types: std::string, bool, integers of any width (ranges checked exactly), double,
// std::filesystem::path (UTF-8), std::optional, std::vector, std::map / std::unordered_map
// from std::string (a repeated member name: the last value wins), records, tagged variants,
// json::Value (the reader's DOM, keeps order and repeats), nlohmann::json (objects written in
// ascending byte order of their keys) and nlohmann::ordered_json. Other types (strong ids)
// specialise json::Codec<T> with read / write / expected like the ones below.
//
// Errors are English reading or writing failures naming the record as "struct X" and the key
// ("missing field `id` at saved_accounts[0].user"); callers put their Portuguese sentence over
// them. String values are never quoted in an error text (map keys and tags appear shortened and
// made printable). Writing fails only for text that is not valid UTF-8 (a path, a string, a map
// key) and for generic values that hold binary data.
// All functions are pure and thread-safe.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace halvolauncher::base::json {

// ---------------------------------------------------------------------------------------------
// The reader's document: every JSON value as read, objects keeping member order and repeats.

class Value {
 public:
  enum class Type : std::uint8_t {
    null,
    boolean,
    integer,           // a number without fraction or exponent read as signed (negative ones)
    unsigned_integer,  // a number without fraction or exponent from 0 to 2^64 - 1
    floating,          // any other number
    string,
    array,
    object,
  };
  struct Member;
  using Array = std::vector<Value>;
  using Object = std::vector<Member>;

  // The constructors are defined below Member: each builds the variant, whose alternatives
  // must be complete types by then.
  Value() = default;
  Value(std::nullptr_t);
  Value(bool b);
  template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) Value(I i);
  Value(double d);
  Value(std::string s);
  Value(std::string_view s);
  Value(const char* s);
  Value(Array items);
  Value(Object members);
  static Value array();
  static Value object();

  Type type() const { return static_cast<Type>(data_.index()); }
  bool is_null() const { return type() == Type::null; }
  bool is_bool() const { return type() == Type::boolean; }
  bool is_number() const {
    return type() == Type::integer || type() == Type::unsigned_integer || type() == Type::floating;
  }
  bool is_string() const { return type() == Type::string; }
  bool is_array() const { return type() == Type::array; }
  bool is_object() const { return type() == Type::object; }

  // Accessors; each requires the matching type().
  bool as_bool() const { return std::get<bool>(data_); }
  std::int64_t as_integer() const { return std::get<std::int64_t>(data_); }
  std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(data_); }
  double as_double() const;  // any number
  const std::string& as_string() const { return std::get<std::string>(data_); }
  std::string& as_string() { return std::get<std::string>(data_); }
  const Array& items() const { return std::get<Array>(data_); }
  Array& items() { return std::get<Array>(data_); }
  const Object& members() const { return std::get<Object>(data_); }
  Object& members() { return std::get<Object>(data_); }

  // The last member named `key` of an object (the value a map reading keeps), or null.
  const Value* find(std::string_view key) const;

  bool operator==(const Value&) const;

 private:
  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Array,
               Object>
      data_;
};

struct Value::Member {
  std::string key;
  Value value;
  bool operator==(const Member&) const = default;
};

inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : data_(b) {}
template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) Value::Value(I i) {
  if constexpr (std::is_signed_v<I>) {
    if (i < 0) {
      data_ = static_cast<std::int64_t>(i);
      return;
    }
  }
  data_ = static_cast<std::uint64_t>(i);
}
inline Value::Value(double d) : data_(d) {}
inline Value::Value(std::string s) : data_(std::move(s)) {}
inline Value::Value(std::string_view s) : data_(std::string(s)) {}
inline Value::Value(const char* s) : data_(std::string(s)) {}
inline Value::Value(Array items) : data_(std::move(items)) {}
inline Value::Value(Object members) : data_(std::move(members)) {}
inline Value Value::array() { return Value(Array{}); }
inline Value Value::object() { return Value(Object{}); }

// ---------------------------------------------------------------------------------------------
// Reading options: every variant the launcher's documents and protocols use.

enum class Trailing : std::uint8_t {
  whitespace,  // only space, tab, line feed and carriage return may follow the value
  anything,    // reading stops after the value; parse_prefix tells where it ended
};

struct ReadOptions {
  // Objects and arrays nested deeper than this fail; the outermost counts as level 1.
  std::size_t max_depth = 128;
  // Records (and tagged enumerations, tag first) may arrive as arrays of their values.
  bool array_form = true;
  Trailing trailing = Trailing::whitespace;

  // The presence and SDK wire messages: at most 127 levels, the message object being the first.
  static constexpr ReadOptions wire() { return ReadOptions{.max_depth = 127}; }
};

// Parses one JSON text into a document.
Result<Value> parse(std::string_view text, const ReadOptions& options = {});

struct Prefix {
  Value value;
  std::size_t consumed = 0;  // bytes of the text up to the end of the value
};
// Parses the JSON value at the start of the text; whatever follows is left alone.
Result<Prefix> parse_prefix(std::string_view text, const ReadOptions& options = {});

// Takes the items of a streamed array in order, each as soon as the parser has read it whole.
class ItemSink {
 public:
  virtual ~ItemSink() = default;
  virtual void take(Value& item) = 0;
};

// Where the streamed array stands: the first member named `key` of a root object, or the item
// at `index` of a root array.
struct StreamedArray {
  std::string_view key;
  std::size_t index = 0;
  ItemSink* sink = nullptr;
};

// Parses as parse() does, except that the array at `streamed`'s place (when the value there is
// an array) hands its items to the sink and stays empty in the document. `found` tells whether
// that array was there.
Result<Value> parse_streamed(std::string_view text, const ReadOptions& options,
                             const StreamedArray& streamed, bool& found);

// ---------------------------------------------------------------------------------------------
// Codec plumbing (see Codec below): the reading context and the writer.

// The failure of a reading or writing and where it happened, built up while unwinding.
class Trail {
 public:
  bool fail(std::string message) {
    message_ = std::move(message);
    return false;
  }
  void at_key(std::string_view key);
  void at_index(std::size_t index);
  Error error() const;

 private:
  std::string message_;
  std::string path_;
};

class Context : public Trail {
 public:
  explicit Context(const ReadOptions& options) : options_(options) {}
  const ReadOptions& options() const { return options_; }
  // "invalid type: string, expected a boolean".
  bool type_error(const Value& found, std::string_view expected);
  // A number that does not fit its field: "invalid value: integer out of range, expected u64".
  // The number itself is left out, as the field may hold a secret.
  bool value_error(const Value& found, std::string_view expected);

 private:
  const ReadOptions& options_;
};

// How append_escaped writes a control character other than \n, \r and \t: in JSON's own forms
// (\b, \f, \u001b), or as a braced code point (\u{1b}), which escapes DEL too and is the form
// of the log's quoted field values.
enum class ControlEscapes { json, braced };

// Appends `s` with its quotes and backslashes escaped and its control characters as `controls`
// says, without surrounding quotes. Every other byte is copied as it is (no UTF-8 check).
void append_escaped(std::string& out, std::string_view s,
                    ControlEscapes controls = ControlEscapes::json);

// Streams JSON text in the pretty form (two-space indent, one member per line, "[]" and "{}"
// for empty containers, no final newline) or the compact form (no white space at all).
class Writer : public Trail {
 public:
  explicit Writer(bool pretty) : pretty_(pretty) {}
  void null();
  void boolean(bool b);
  void integer(std::int64_t i);
  void unsigned_integer(std::uint64_t u);
  // Shortest text that reads back to the same double, with ".0" on whole values; NaN and
  // infinities become null.
  void floating(double d);
  bool string(std::string_view s);  // fails when s is not valid UTF-8
  void begin_object();
  bool key(std::string_view k);
  void end_object();
  void begin_array();
  void end_array();
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void new_line();
  std::string out_;
  std::vector<std::size_t> counts_;  // members or elements written per open container
  bool pretty_;
  bool after_key_ = false;
};

namespace detail {

bool read_generic(Value& v, nlohmann::json& out, Context& ctx);
bool read_generic(Value& v, nlohmann::ordered_json& out, Context& ctx);
bool write_generic(Writer& w, const nlohmann::json& v);
bool write_generic(Writer& w, const nlohmann::ordered_json& v);
bool write_value(Writer& w, const Value& v);
Value from_nlohmann(const nlohmann::json& v);

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

struct NoDefault {};

std::string integer_name(bool is_signed, std::size_t bits);

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Field tables.

enum class Kind : std::uint8_t { required, optional, defaulted };
enum class When : std::uint8_t { always, omit_empty, omit_none };

template <class S, class M, class D = detail::NoDefault>
struct Field {
  using member_type = M;
  using default_type = D;
  std::string_view key;
  M S::*member;
  Kind kind;
  std::string_view alias_key{};
  When when = When::always;
  D default_value{};

  constexpr Field required() const { return with_kind(Kind::required); }
  constexpr Field optional() const { return with_kind(Kind::optional); }
  constexpr Field defaulted() const { return with_kind(Kind::defaulted); }
  // Absent = `value` (or what `value()` returns when it is callable); null = an error.
  template <class V>
  constexpr Field<S, M, V> defaulted(V value) const {
    return Field<S, M, V>{key, member, Kind::defaulted, alias_key, when, std::move(value)};
  }
  constexpr Field alias(std::string_view other_key) const {
    Field f = *this;
    f.alias_key = other_key;
    return f;
  }
  constexpr Field omit_empty() const { return with_when(When::omit_empty); }
  constexpr Field omit_none() const { return with_when(When::omit_none); }

  bool matches(std::string_view k) const {
    return k == key || (!alias_key.empty() && k == alias_key);
  }

 private:
  constexpr Field with_kind(Kind k) const {
    Field f = *this;
    f.kind = k;
    return f;
  }
  constexpr Field with_when(When w) const {
    Field f = *this;
    f.when = w;
    return f;
  }
};

template <class S, class M>
constexpr Field<S, M> field(std::string_view key, M S::*member) {
  return Field<S, M>{key, member, detail::is_optional<M>::value ? Kind::optional : Kind::required};
}

template <class S, class... F>
struct RecordDef {
  using struct_type = S;
  static constexpr std::size_t size = sizeof...(F);
  std::string_view name;
  std::tuple<F...> fields;
  std::size_t array_minimum = sizeof...(F);
  std::string_view tag_name{};

  constexpr RecordDef array_min(std::size_t n) const {
    RecordDef r = *this;
    r.array_minimum = n;
    return r;
  }
  // The record's tag when it is an alternative of a tagged enumeration.
  constexpr RecordDef tag(std::string_view t) const {
    RecordDef r = *this;
    r.tag_name = t;
    return r;
  }
};

template <class S, class... F>
constexpr RecordDef<S, F...> record(std::string_view name, F... fields) {
  return RecordDef<S, F...>{name, std::tuple<F...>(std::move(fields)...)};
}

template <class T>
concept Record = requires {
  T::json_record();
};

template <class T>
requires Record<T>
const auto& record_def() {
  static const auto def = T::json_record();
  return def;
}

// The name of a tagged enumeration in errors ("internally tagged enum WsServerNotification").
template <class V>
inline constexpr std::string_view enum_name = "";

// ---------------------------------------------------------------------------------------------
// Codecs: how one C++ type is read from a document value and written. read() replaces `out`
// and may move content out of `v`; on failure it returns false with the reason in ctx.

template <class T, class Enable = void>
struct Codec;

template <>
struct Codec<std::string> {
  static std::string expected() { return "a string"; }
  static bool read(Value& v, std::string& out, Context& ctx) {
    if (!v.is_string()) return ctx.type_error(v, expected());
    out = std::move(v.as_string());
    return true;
  }
  static bool write(Writer& w, const std::string& s) { return w.string(s); }
};

template <>
struct Codec<bool> {
  static std::string expected() { return "a boolean"; }
  static bool read(Value& v, bool& out, Context& ctx) {
    if (!v.is_bool()) return ctx.type_error(v, expected());
    out = v.as_bool();
    return true;
  }
  static bool write(Writer& w, bool b) {
    w.boolean(b);
    return true;
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                 !std::is_same_v<T, char>>> {
  using limits = std::numeric_limits<T>;
  static std::string expected() { return detail::integer_name(limits::is_signed, sizeof(T) * 8); }
  static bool read(Value& v, T& out, Context& ctx) {
    if (v.type() == Value::Type::unsigned_integer) {
      if (v.as_unsigned() > static_cast<std::uint64_t>(limits::max()))
        return ctx.value_error(v, expected());
      out = static_cast<T>(v.as_unsigned());
      return true;
    }
    if (v.type() == Value::Type::integer) {
      const std::int64_t i = v.as_integer();
      if constexpr (limits::is_signed) {
        if (i < static_cast<std::int64_t>(limits::min()) ||
            i > static_cast<std::int64_t>(limits::max()))
          return ctx.value_error(v, expected());
      } else {
        if (i < 0 || static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(limits::max()))
          return ctx.value_error(v, expected());
      }
      out = static_cast<T>(i);
      return true;
    }
    return ctx.type_error(v, expected());
  }
  static bool write(Writer& w, T value) {
    if constexpr (limits::is_signed)
      w.integer(static_cast<std::int64_t>(value));
    else
      w.unsigned_integer(static_cast<std::uint64_t>(value));
    return true;
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static std::string expected() { return sizeof(T) == 4 ? "f32" : "f64"; }
  static bool read(Value& v, T& out, Context& ctx) {
    if (!v.is_number()) return ctx.type_error(v, expected());
    out = static_cast<T>(v.as_double());
    return true;
  }
  static bool write(Writer& w, T value) {
    w.floating(static_cast<double>(value));
    return true;
  }
};

template <>
struct Codec<std::filesystem::path> {
  static std::string expected() { return "a path string"; }
  static bool read(Value& v, std::filesystem::path& out, Context& ctx);
  static bool write(Writer& w, const std::filesystem::path& p);
};

template <class T>
struct Codec<std::optional<T>> {
  static std::string expected() { return Codec<T>::expected(); }
  static bool read(Value& v, std::optional<T>& out, Context& ctx) {
    if (v.is_null()) {
      out.reset();
      return true;
    }
    T item{};
    if (!Codec<T>::read(v, item, ctx)) return false;
    out = std::move(item);
    return true;
  }
  static bool write(Writer& w, const std::optional<T>& value) {
    if (!value) {
      w.null();
      return true;
    }
    return Codec<T>::write(w, *value);
  }
};

template <class T, class A>
struct Codec<std::vector<T, A>> {
  static std::string expected() { return "a sequence"; }
  static bool read(Value& v, std::vector<T, A>& out, Context& ctx) {
    if (!v.is_array()) return ctx.type_error(v, expected());
    auto& items = v.items();
    out.clear();
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      T item{};
      if (!Codec<T>::read(items[i], item, ctx)) {
        ctx.at_index(i);
        return false;
      }
      out.push_back(std::move(item));
    }
    return true;
  }
  static bool write(Writer& w, const std::vector<T, A>& list) {
    w.begin_array();
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!Codec<T>::write(w, list[i])) {
        w.at_index(i);
        return false;
      }
    }
    w.end_array();
    return true;
  }
};

namespace detail {
// Maps from text keys to values: a repeated member name keeps the last value.
template <class M>
struct MapCodec {
  using V = typename M::mapped_type;
  static std::string expected() { return "a map"; }
  static bool read(Value& v, M& out, Context& ctx) {
    if (!v.is_object()) return ctx.type_error(v, expected());
    out.clear();
    if constexpr (requires { out.reserve(std::size_t{}); }) out.reserve(v.members().size());
    for (auto& m : v.members()) {
      V item{};
      if (!Codec<V>::read(m.value, item, ctx)) {
        ctx.at_key(m.key);
        return false;
      }
      out.insert_or_assign(std::move(m.key), std::move(item));
    }
    return true;
  }
  static bool write(Writer& w, const M& map) {
    w.begin_object();
    for (const auto& [k, item] : map) {
      if (!w.key(k) || !Codec<V>::write(w, item)) {
        w.at_key(k);
        return false;
      }
    }
    w.end_object();
    return true;
  }
};
}  // namespace detail

template <class V, class C, class A>
struct Codec<std::map<std::string, V, C, A>> : detail::MapCodec<std::map<std::string, V, C, A>> {};
template <class V, class H, class E, class A>
struct Codec<std::unordered_map<std::string, V, H, E, A>>
    : detail::MapCodec<std::unordered_map<std::string, V, H, E, A>> {};

template <>
struct Codec<Value> {
  static std::string expected() { return "any value"; }
  static bool read(Value& v, Value& out, Context&) {
    out = std::move(v);
    return true;
  }
  static bool write(Writer& w, const Value& v) { return detail::write_value(w, v); }
};

namespace detail {
// nlohmann values: a repeated member name keeps the last value.
template <class J>
struct GenericCodec {
  static std::string expected() { return "any value"; }
  static bool read(Value& v, J& out, Context& ctx) { return read_generic(v, out, ctx); }
  static bool write(Writer& w, const J& v) { return write_generic(w, v); }
};
}  // namespace detail

template <>
struct Codec<nlohmann::json> : detail::GenericCodec<nlohmann::json> {};
template <>
struct Codec<nlohmann::ordered_json> : detail::GenericCodec<nlohmann::ordered_json> {};

// ---------------------------------------------------------------------------------------------
// Records.

namespace detail {

template <class Tuple, class Fn, std::size_t... I>
bool visit_field_impl([[maybe_unused]] const Tuple& fields, [[maybe_unused]] std::size_t index,
                      [[maybe_unused]] Fn&& fn, std::index_sequence<I...>) {
  bool result = false;
  (void)((I == index ? (result = fn(std::get<I>(fields)), true) : false) || ...);
  return result;
}

// Calls fn with the field at a run-time index.
template <class... F, class Fn>
bool visit_field(const std::tuple<F...>& fields, std::size_t index, Fn&& fn) {
  return visit_field_impl(fields, index, std::forward<Fn>(fn), std::index_sequence_for<F...>{});
}

template <class... F, std::size_t... I>
std::size_t find_field_impl([[maybe_unused]] const std::tuple<F...>& fields,
                            [[maybe_unused]] std::string_view key, std::index_sequence<I...>) {
  std::size_t index = sizeof...(F);
  (void)((std::get<I>(fields).matches(key) ? (index = I, true) : false) || ...);
  return index;
}

template <class... F>
std::size_t find_field(const std::tuple<F...>& fields, std::string_view key) {
  return find_field_impl(fields, key, std::index_sequence_for<F...>{});
}

template <class M>
bool is_empty(const M& m) {
  if constexpr (is_optional<M>::value)
    return !m.has_value();
  else if constexpr (requires { m.empty(); })
    return m.empty();
  else
    return false;
}

template <class T>
struct RecordIO {
  static const auto& def() { return record_def<T>(); }
  static std::string expected() { return "struct " + std::string(def().name); }

  // A field whose key is absent (or, for optional fields, whose value is null).
  template <class F>
  static bool absent(const F& f, T& out, Context& ctx) {
    using M = typename F::member_type;
    if (f.kind == Kind::required) return ctx.fail("missing field `" + std::string(f.key) + "`");
    using D = typename F::default_type;
    if constexpr (!std::is_same_v<D, NoDefault>) {
      if constexpr (std::is_invocable_v<const D&>)
        out.*f.member = f.default_value();
      else
        out.*f.member = M(f.default_value);
    } else if (f.kind == Kind::optional) {
      out.*f.member = M{};
    }
    return true;
  }

  template <class F>
  static bool read_field(const F& f, Value& v, T& out, Context& ctx) {
    using M = typename F::member_type;
    if (v.is_null()) {
      if (f.kind == Kind::optional) return absent(f, out, ctx);
      // Null never stands for the default, whatever the member can hold.
      if (f.kind == Kind::defaulted) {
        ctx.type_error(v, Codec<M>::expected());
        ctx.at_key(f.key);
        return false;
      }
    }
    if (!Codec<M>::read(v, out.*f.member, ctx)) {
      ctx.at_key(f.key);
      return false;
    }
    return true;
  }

  // Reads each field; a hook in its place may read some fields another way.
  struct EachField {
    template <class F>
    bool operator()(const F& f, Value& v, T& out, Context& ctx) const {
      return read_field(f, v, out, ctx);
    }
  };

  template <class Hook = EachField>
  static bool read_object(Value::Object& members, T& out, Context& ctx, const Hook& hook = {}) {
    const auto& d = def();
    constexpr std::size_t n = std::remove_cvref_t<decltype(d)>::size;
    std::array<bool, n> seen{};
    for (auto& m : members) {
      const std::size_t index = find_field(d.fields, m.key);
      if (index == n) continue;
      if (seen[index]) {
        visit_field(d.fields, index, [&](const auto& f) {
          return ctx.fail("duplicate field `" + std::string(f.key) + "`");
        });
        return false;
      }
      seen[index] = true;
      if (!visit_field(d.fields, index, [&](const auto& f) { return hook(f, m.value, out, ctx); }))
        return false;
    }
    return std::apply(
        [&](const auto&... f) {
          std::size_t i = 0;
          return ((seen[i++] || absent(f, out, ctx)) && ...);
        },
        d.fields);
  }

  template <class Hook = EachField>
  static bool read_array(Value* items, std::size_t count, T& out, Context& ctx,
                         const Hook& hook = {}) {
    const auto& d = def();
    constexpr std::size_t n = std::remove_cvref_t<decltype(d)>::size;
    if (count < d.array_minimum || count > n)
      return ctx.fail("invalid length " + std::to_string(count) + ", expected " + expected() +
                      " with " + std::to_string(n) + " elements");
    return std::apply(
        [&](const auto&... f) {
          std::size_t i = 0;
          return ((i < count ? hook(f, items[i++], out, ctx) : absent(f, out, ctx)) && ...);
        },
        d.fields);
  }

  static bool read(Value& v, T& out, Context& ctx) {
    out = T{};
    if (v.is_object()) return read_object(v.members(), out, ctx);
    if (v.is_array() && ctx.options().array_form)
      return read_array(v.items().data(), v.items().size(), out, ctx);
    return ctx.type_error(v, expected());
  }

  template <class F>
  static bool write_field(Writer& w, const F& f, const T& value) {
    using M = typename F::member_type;
    const M& m = value.*f.member;
    if (f.when == When::omit_empty && is_empty(m)) return true;
    if constexpr (is_optional<M>::value) {
      if (f.when == When::omit_none && !m.has_value()) return true;
    }
    if (!w.key(f.key) || !Codec<M>::write(w, m)) {
      w.at_key(f.key);
      return false;
    }
    return true;
  }

  static bool write(Writer& w, const T& value, bool with_tag) {
    const auto& d = def();
    w.begin_object();
    if (with_tag) {
      w.key("type");
      if (!w.string(d.tag_name)) return false;
    }
    const bool ok =
        std::apply([&](const auto&... f) { return (write_field(w, f, value) && ...); }, d.fields);
    if (!ok) return false;
    w.end_object();
    return true;
  }
};

}  // namespace detail

template <class T>
requires Record<T>
struct Codec<T> {
  static std::string expected() { return detail::RecordIO<T>::expected(); }
  static bool read(Value& v, T& out, Context& ctx) {
    return detail::RecordIO<T>::read(v, out, ctx);
  }
  static bool write(Writer& w, const T& value) {
    return detail::RecordIO<T>::write(w, value, false);
  }
};

// Tagged enumerations: the tag under "type", then the alternative's fields.
template <class... A>
requires(Record<A>&&...) struct Codec<std::variant<A...>> {
  using V = std::variant<A...>;
  static std::string expected() {
    std::string name = "internally tagged enum";
    if (!enum_name<V>.empty()) name += " " + std::string(enum_name<V>);
    return name;
  }

  // Selects the alternative by tag and reads it from the members or the array items.
  template <std::size_t... I>
  static bool read_as(std::string_view tag, Value& v, Value* items, std::size_t count, V& out,
                      Context& ctx, std::index_sequence<I...>) {
    bool found = false;
    bool ok = false;
    (
        [&] {
          using Alt = std::variant_alternative_t<I, V>;
          const std::string_view alt_tag = record_def<Alt>().tag_name;
          if (found || alt_tag.empty() || alt_tag != tag) return;
          found = true;
          Alt& alt = out.template emplace<I>();
          ok = items ? detail::RecordIO<Alt>::read_array(items, count, alt, ctx)
                     : detail::RecordIO<Alt>::read_object(v.members(), alt, ctx);
        }(),
        ...);
    if (!found) {
      std::string known;
      ((known += (known.empty() ? "`" : ", `") + std::string(record_def<A>().tag_name) + "`"), ...);
      return ctx.fail("unknown variant " + quote_tag(tag) + ", expected one of " + known);
    }
    return ok;
  }

  static bool read(Value& v, V& out, Context& ctx) {
    const Value* tag = nullptr;
    if (v.is_object()) {
      for (const auto& m : v.members()) {
        if (m.key != "type") continue;
        if (tag) return ctx.fail("duplicate field `type`");
        tag = &m.value;
      }
      if (!tag) return ctx.fail("missing field `type`");
      if (!tag->is_string()) return ctx.type_error(*tag, "variant identifier");
      return read_as(tag->as_string(), v, nullptr, 0, out, ctx, std::index_sequence_for<A...>{});
    }
    if (v.is_array() && ctx.options().array_form) {
      auto& items = v.items();
      if (items.empty()) return ctx.fail("invalid length 0, expected tag");
      if (!items[0].is_string()) return ctx.type_error(items[0], "variant identifier");
      return read_as(items[0].as_string(), v, items.data() + 1, items.size() - 1, out, ctx,
                     std::index_sequence_for<A...>{});
    }
    return ctx.type_error(v, expected());
  }

  static bool write(Writer& w, const V& value) {
    return std::visit(
        [&](const auto& alt) {
          using Alt = std::remove_cvref_t<decltype(alt)>;
          return detail::RecordIO<Alt>::write(w, alt, true);
        },
        value);
  }

 private:
  static std::string quote_tag(std::string_view tag) {
    // Peers choose tags: keep them short and printable in the error.
    std::string out = "`";
    for (unsigned char c : tag.substr(0, 64)) out += (c >= 0x20 && c < 0x7f) ? char(c) : '?';
    return out + (tag.size() > 64 ? "...`" : "`");
  }
};

// ---------------------------------------------------------------------------------------------
// Entry points.

// Converts a document value to T (the value is consumed).
template <class T>
Result<T> from_value(Value value, const ReadOptions& options = {}) {
  Context ctx(options);
  T out{};
  if (!Codec<T>::read(value, out, ctx)) return std::unexpected(ctx.error());
  return out;
}

// Reads one JSON text as T: a record, a tagged enumeration or any field type.
template <class T>
Result<T> read(std::string_view text, const ReadOptions& options = {}) {
  auto value = parse(text, options);
  if (!value) return std::unexpected(std::move(value.error()));
  return from_value<T>(std::move(*value), options);
}

// Reads record T as read<T> does, with the same results and errors, while its document never
// holds the items of the array field `member` (a manifest's files): each item is read as the
// parser completes it, its document value then dropped. A syntax error anywhere still comes
// first, then the fields' errors in the order read<T> meets them.
template <class T, class Item>
requires Record<T> Result<T> read_streamed(std::string_view text, std::vector<Item> T::*member,
                                           const ReadOptions& options = {}) {
  using IO = detail::RecordIO<T>;
  struct Sink : ItemSink {
    explicit Sink(const ReadOptions& o) : ctx(o) {}
    void take(Value& item) override {
      // The first failing item is the error; the items after it are not read.
      if (failed) return;
      Item out{};
      if (!Codec<Item>::read(item, out, ctx)) {
        ctx.at_index(items.size());
        failed = true;
        return;
      }
      items.push_back(std::move(out));
    }
    Context ctx;
    std::vector<Item> items;
    bool failed = false;
  } sink(options);
  // The field's key and its place in the array form; a field with an alias is read whole.
  StreamedArray place{{}, 0, &sink};
  bool known = false;
  std::apply(
      [&](const auto&... f) {
        std::size_t i = 0;
        (
            [&] {
              using M = typename std::remove_cvref_t<decltype(f)>::member_type;
              if constexpr (std::is_same_v<M, std::vector<Item>>) {
                if (!known && f.member == member && f.alias_key.empty()) {
                  place.key = f.key;
                  place.index = i;
                  known = true;
                }
              }
              ++i;
            }(),
            ...);
      },
      IO::def().fields);
  if (!known) return read<T>(text, options);
  bool found = false;
  auto value = parse_streamed(text, options, place, found);
  if (!value) return std::unexpected(std::move(value.error()));
  bool sink_error = false;
  auto hook = [&](const auto& f, Value& v, T& out, Context& ctx) {
    using M = typename std::remove_cvref_t<decltype(f)>::member_type;
    if constexpr (std::is_same_v<M, std::vector<Item>>) {
      // The streamed array is the first value this field reads (a repeat is refused before).
      if (found && f.member == member) {
        found = false;
        if (sink.failed) {
          sink.ctx.at_key(f.key);
          sink_error = true;
          return false;
        }
        // The list grew by doubling: it keeps only what it holds.
        sink.items.shrink_to_fit();
        out.*member = std::move(sink.items);
        return true;
      }
    }
    return IO::read_field(f, v, out, ctx);
  };
  Context ctx(options);
  T out{};
  bool ok = false;
  if (value->is_object())
    ok = IO::read_object(value->members(), out, ctx, hook);
  else if (value->is_array() && options.array_form)
    ok = IO::read_array(value->items().data(), value->items().size(), out, ctx, hook);
  else
    ok = ctx.type_error(*value, IO::expected());
  if (!ok) return std::unexpected(sink_error ? sink.ctx.error() : ctx.error());
  return out;
}

namespace detail {
template <class T>
Result<std::string> write_with(const T& value, bool pretty) {
  Writer w(pretty);
  if (!Codec<T>::write(w, value)) return std::unexpected(w.error());
  return w.take();
}
}  // namespace detail

// The pretty form: two-space indent, one member per line, "[]" and "{}", no final newline.
template <class T>
Result<std::string> write_pretty(const T& value) {
  return detail::write_with(value, true);
}

// The compact form of wire protocols: one line, no white space.
template <class T>
Result<std::string> write_compact(const T& value) {
  return detail::write_with(value, false);
}

// T as a generic value (for `payload` fields that carry records).
template <class T>
Result<nlohmann::json> to_generic(const T& value) {
  auto text = write_compact(value);
  if (!text) return std::unexpected(std::move(text.error()));
  return nlohmann::json::parse(*text, nullptr, false);
}

// A generic value read as T, under the same rules as text.
template <class T>
Result<T> from_generic(const nlohmann::json& value, const ReadOptions& options = {}) {
  return from_value<T>(detail::from_nlohmann(value), options);
}

}  // namespace halvolauncher::base::json
