#include "base/json.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <iterator>

#include "base/text.h"

namespace halvolauncher::base::json {

namespace {

using nl = nlohmann::json;

std::string shortest_double(double d) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, r.ptr);
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

// What a value is, for type errors. String contents are left out: they may be secrets.
std::string describe(const Value& v) {
  switch (v.type()) {
    case Value::Type::null:
      return "null";
    case Value::Type::boolean:
      return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Value::Type::integer:
      return "integer `" + std::to_string(v.as_integer()) + "`";
    case Value::Type::unsigned_integer:
      return "integer `" + std::to_string(v.as_unsigned()) + "`";
    case Value::Type::floating:
      return "floating point `" + shortest_double(v.as_double()) + "`";
    case Value::Type::string:
      return "string";
    case Value::Type::array:
      return "sequence";
    case Value::Type::object:
      return "map";
  }
  return "value";
}

// A key for an error path: printable, whatever the peer sent.
std::string printable(std::string_view key) {
  std::string out;
  const std::string_view shown = key.substr(0, 64);
  if (text::is_valid_utf8(shown)) {
    for (char c : shown) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  } else {
    for (char c : shown) out += (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  if (key.size() > 64) out += "...";
  return out;
}

std::string position(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(offset - line_start + 1);
}

// Walks the text for nlohmann's lexer and remembers how far it has read.
struct CountingIterator {
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* p = nullptr;
  const char** high = nullptr;

  reference operator*() const { return *p; }
  CountingIterator& operator++() {
    *high = ++p;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& o) const { return p == o.p; }
};

// Builds the document from nlohmann's SAX events, enforcing the nesting limit. The items of a
// streamed array go to its sink as each one is complete, the array itself staying empty.
class DomBuilder {
 public:
  DomBuilder(std::string_view text, const char* const* high, std::size_t max_depth,
             const StreamedArray* streamed = nullptr)
      : text_(text), high_(high), max_depth_(max_depth), streamed_(streamed) {}

  bool null() { return add(Value()) != nullptr; }
  bool boolean(bool b) { return add(Value(b)) != nullptr; }
  bool number_integer(nl::number_integer_t i) { return add(Value(i)) != nullptr; }
  bool number_unsigned(nl::number_unsigned_t u) { return add(Value(u)) != nullptr; }
  bool number_float(nl::number_float_t d, const nl::string_t&) { return add(Value(d)) != nullptr; }
  bool string(nl::string_t& s) { return add(Value(std::move(s))) != nullptr; }
  bool binary(nl::binary_t&) {
    message_ = "binary values are not JSON";
    return false;
  }
  bool start_object(std::size_t) { return open(Value::object()); }
  bool key(nl::string_t& k) {
    key_ = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Value::array()); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string& last_token,
                   const nlohmann::detail::exception& e) {
    std::string what = e.what();
    if (const auto bracket = what.find("] ");
        what.starts_with("[json.exception.") && bracket != std::string::npos)
      what.erase(0, bracket + 2);
    // The lexer quotes what it last read, which may be part of a secret: leave it out.
    const std::string quoted = "; last read: '" + last_token + "'";
    if (const auto at = what.find(quoted); at != std::string::npos) what.erase(at, quoted.size());
    message_ = std::move(what);
    return false;
  }

  Value& root() { return root_; }
  const std::string& message() const { return message_; }
  bool streamed_found() const { return streamed_found_; }

 private:
  // Whether the value now added stands at the streamed array's place (the first one there).
  bool at_streamed_place() {
    if (streamed_ == nullptr || streamed_seen_ || stack_.size() != 1) return false;
    const Value& root = *stack_.front();
    const bool place =
        root.is_object() ? key_ == streamed_->key : root.items().size() == streamed_->index;
    if (place) streamed_seen_ = true;
    return place;
  }

  Value* add(Value&& v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Value& top = *stack_.back();
    const bool container = v.is_array() || v.is_object();
    // A plain item of the streamed array goes to the sink at once; a container one when closed.
    if (&top == streamed_array_ && !container) {
      streamed_->sink->take(v);
      return &top;
    }
    const bool streams = at_streamed_place() && v.is_array();
    Value* added = nullptr;
    if (top.is_array()) {
      top.items().push_back(std::move(v));
      added = &top.items().back();
    } else {
      top.members().push_back({std::move(key_), std::move(v)});
      added = &top.members().back().value;
    }
    if (streams) {
      streamed_array_ = added;
      streamed_found_ = true;
    }
    return added;
  }

  bool close() {
    Value* closed = stack_.back();
    stack_.pop_back();
    if (closed == streamed_array_) {
      streamed_array_ = nullptr;
    } else if (!stack_.empty() && stack_.back() == streamed_array_) {
      auto& items = streamed_array_->items();
      streamed_->sink->take(items.back());
      items.pop_back();
    }
    return true;
  }

  bool open(Value&& container) {
    if (stack_.size() >= max_depth_) {
      const std::size_t offset = static_cast<std::size_t>(*high_ - text_.data());
      message_ = "recursion limit exceeded at " + position(text_, offset > 0 ? offset - 1 : 0);
      return false;
    }
    // Ancestors stay valid: a parent's container only grows after its open child is closed.
    stack_.push_back(add(std::move(container)));
    return true;
  }

  std::string_view text_;
  const char* const* high_;
  std::size_t max_depth_;
  Value root_;
  std::vector<Value*> stack_;
  std::string key_;
  std::string message_;
  const StreamedArray* streamed_;
  Value* streamed_array_ = nullptr;  // while it is open
  bool streamed_seen_ = false;
  bool streamed_found_ = false;
};

bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

template <class J>
void to_nlohmann(Value& v, J& out) {
  switch (v.type()) {
    case Value::Type::null:
      out = nullptr;
      break;
    case Value::Type::boolean:
      out = v.as_bool();
      break;
    case Value::Type::integer:
      out = v.as_integer();
      break;
    case Value::Type::unsigned_integer:
      out = v.as_unsigned();
      break;
    case Value::Type::floating:
      out = v.as_double();
      break;
    case Value::Type::string:
      out = std::move(v.as_string());
      break;
    case Value::Type::array:
      out = J::array();
      for (auto& item : v.items()) {
        J element;
        to_nlohmann(item, element);
        out.push_back(std::move(element));
      }
      break;
    case Value::Type::object:
      out = J::object();
      // A repeated member name keeps the last value.
      for (auto& m : v.members()) to_nlohmann(m.value, out[std::move(m.key)]);
      break;
  }
}

template <class J>
bool write_nlohmann(Writer& w, const J& v) {
  using T = nlohmann::detail::value_t;
  switch (v.type()) {
    case T::null:
      w.null();
      return true;
    case T::boolean:
      w.boolean(v.template get<bool>());
      return true;
    case T::number_integer:
      w.integer(v.template get<std::int64_t>());
      return true;
    case T::number_unsigned:
      w.unsigned_integer(v.template get<std::uint64_t>());
      return true;
    case T::number_float:
      w.floating(v.template get<double>());
      return true;
    case T::string:
      return w.string(v.template get_ref<const std::string&>());
    case T::array: {
      w.begin_array();
      std::size_t i = 0;
      for (const auto& item : v) {
        if (!write_nlohmann(w, item)) {
          w.at_index(i);
          return false;
        }
        ++i;
      }
      w.end_array();
      return true;
    }
    case T::object:
      w.begin_object();
      for (const auto& [k, item] : v.items()) {
        if (!w.key(k) || !write_nlohmann(w, item)) {
          w.at_key(k);
          return false;
        }
      }
      w.end_object();
      return true;
    case T::binary:
      return w.fail("binary values cannot be written as JSON");
    case T::discarded:
      return w.fail("a discarded value cannot be written as JSON");
  }
  return w.fail("unknown value type");
}

Result<Prefix> parse_impl(std::string_view text, const ReadOptions& options,
                          const StreamedArray* streamed = nullptr, bool* found = nullptr) {
  // nlohmann skips a byte-order mark silently; here it is not white space.
  if (text.starts_with("\xEF\xBB\xBF"))
    return fail("unexpected byte-order mark at line 1, column 1");
  const char* high = text.data();
  DomBuilder builder(text, &high, options.max_depth, streamed);
  CountingIterator first{text.data(), &high};
  CountingIterator last{text.data() + text.size(), &high};
  bool ok = false;
  try {
    ok = nl::sax_parse(first, last, &builder, nl::input_format_t::json, /*strict=*/false,
                       /*ignore_comments=*/false);
  } catch (const std::exception& e) {
    return fail(std::string("JSON reading failed: ") + e.what());
  }
  if (!ok) return fail(builder.message());
  if (found != nullptr) *found = builder.streamed_found();

  auto consumed = static_cast<std::size_t>(high - text.data());
  // A number is only known to end at the character after it, which the lexer has read.
  if (builder.root().is_number() && consumed > 0 &&
      (text[consumed - 1] < '0' || text[consumed - 1] > '9'))
    --consumed;
  if (options.trailing == Trailing::whitespace) {
    std::size_t rest = consumed;
    while (rest < text.size() && json_space(text[rest])) ++rest;
    if (rest < text.size()) return fail("trailing characters at " + position(text, rest));
  }
  return Prefix{std::move(builder.root()), consumed};
}

}  // namespace

// ---------------------------------------------------------------------------------------------

double Value::as_double() const {
  switch (type()) {
    case Type::integer:
      return static_cast<double>(as_integer());
    case Type::unsigned_integer:
      return static_cast<double>(as_unsigned());
    default:
      return std::get<double>(data_);
  }
}

const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const auto& ms = members();
  for (auto it = ms.rbegin(); it != ms.rend(); ++it)
    if (it->key == key) return &it->value;
  return nullptr;
}

bool Value::operator==(const Value& other) const { return data_ == other.data_; }

Result<Value> parse(std::string_view text, const ReadOptions& options) {
  auto prefix = parse_impl(text, options);
  if (!prefix) return std::unexpected(std::move(prefix.error()));
  return std::move(prefix->value);
}

Result<Prefix> parse_prefix(std::string_view text, const ReadOptions& options) {
  ReadOptions o = options;
  o.trailing = Trailing::anything;
  return parse_impl(text, o);
}

Result<Value> parse_streamed(std::string_view text, const ReadOptions& options,
                             const StreamedArray& streamed, bool& found) {
  found = false;
  auto prefix = parse_impl(text, options, &streamed, &found);
  if (!prefix) return std::unexpected(std::move(prefix.error()));
  return std::move(prefix->value);
}

// ---------------------------------------------------------------------------------------------

void Trail::at_key(std::string_view key) {
  std::string segment = printable(key);
  if (!path_.empty() && path_.front() != '[') segment += '.';
  path_.insert(0, segment);
}

void Trail::at_index(std::size_t index) {
  std::string segment = "[" + std::to_string(index) + "]";
  if (!path_.empty() && path_.front() != '[') segment += '.';
  path_.insert(0, segment);
}

Error Trail::error() const { return Error(path_.empty() ? message_ : message_ + " at " + path_); }

bool Context::type_error(const Value& found, std::string_view expected) {
  return fail("invalid type: " + describe(found) + ", expected " + std::string(expected));
}

bool Context::value_error(const Value& found, std::string_view expected) {
  const bool number = found.type() == Value::Type::integer ||
                      found.type() == Value::Type::unsigned_integer ||
                      found.type() == Value::Type::floating;
  const std::string what = number ? "integer out of range" : describe(found);
  return fail("invalid value: " + what + ", expected " + std::string(expected));
}

void Writer::new_line() {
  out_ += '\n';
  out_.append(counts_.size() * 2, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (counts_.empty()) return;
  if (counts_.back()++ > 0) out_ += ',';
  if (pretty_) new_line();
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::integer(std::int64_t i) {
  before_value();
  char buf[24];
  out_.append(buf, std::to_chars(buf, buf + sizeof buf, i).ptr);
}

void Writer::unsigned_integer(std::uint64_t u) {
  before_value();
  char buf[24];
  out_.append(buf, std::to_chars(buf, buf + sizeof buf, u).ptr);
}

void Writer::floating(double d) {
  if (!std::isfinite(d)) return null();
  before_value();
  out_ += shortest_double(d);
}

void append_escaped(std::string& out, std::string_view s, ControlEscapes controls) {
  static constexpr char hex[] = "0123456789abcdef";
  const bool braced = controls == ControlEscapes::braced;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (braced && (c < 0x20 || c == 0x7f)) {
          out += "\\u{";
          if (c >= 0x10) out += hex[c >> 4];
          out += hex[c & 0xF];
          out += '}';
        } else if (c == '\b') {
          out += "\\b";
        } else if (c == '\f') {
          out += "\\f";
        } else if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
}

namespace {
void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  append_escaped(out, s);
  out += '"';
}
}  // namespace

bool Writer::string(std::string_view s) {
  if (!text::is_valid_utf8(s)) return fail("string is not valid UTF-8");
  before_value();
  append_quoted(out_, s);
  return true;
}

void Writer::begin_object() {
  before_value();
  out_ += '{';
  counts_.push_back(0);
}

bool Writer::key(std::string_view k) {
  if (!text::is_valid_utf8(k)) return fail("key is not valid UTF-8");
  if (counts_.back()++ > 0) out_ += ',';
  if (pretty_) new_line();
  append_quoted(out_, k);
  out_ += pretty_ ? ": " : ":";
  after_key_ = true;
  return true;
}

void Writer::end_object() {
  const std::size_t n = counts_.back();
  counts_.pop_back();
  if (pretty_ && n > 0) new_line();
  out_ += '}';
}

void Writer::begin_array() {
  before_value();
  out_ += '[';
  counts_.push_back(0);
}

void Writer::end_array() {
  const std::size_t n = counts_.back();
  counts_.pop_back();
  if (pretty_ && n > 0) new_line();
  out_ += ']';
}

namespace detail {

std::string integer_name(bool is_signed, std::size_t bits) {
  return (is_signed ? "i" : "u") + std::to_string(bits);
}

bool read_generic(Value& v, nlohmann::json& out, Context&) {
  to_nlohmann(v, out);
  return true;
}

bool read_generic(Value& v, nlohmann::ordered_json& out, Context&) {
  to_nlohmann(v, out);
  return true;
}

bool write_generic(Writer& w, const nlohmann::json& v) { return write_nlohmann(w, v); }
bool write_generic(Writer& w, const nlohmann::ordered_json& v) { return write_nlohmann(w, v); }

bool write_value(Writer& w, const Value& v) {
  switch (v.type()) {
    case Value::Type::null:
      w.null();
      return true;
    case Value::Type::boolean:
      w.boolean(v.as_bool());
      return true;
    case Value::Type::integer:
      w.integer(v.as_integer());
      return true;
    case Value::Type::unsigned_integer:
      w.unsigned_integer(v.as_unsigned());
      return true;
    case Value::Type::floating:
      w.floating(v.as_double());
      return true;
    case Value::Type::string:
      return w.string(v.as_string());
    case Value::Type::array:
      w.begin_array();
      for (std::size_t i = 0; i < v.items().size(); ++i) {
        if (!write_value(w, v.items()[i])) {
          w.at_index(i);
          return false;
        }
      }
      w.end_array();
      return true;
    case Value::Type::object:
      w.begin_object();
      for (const auto& m : v.members()) {
        if (!w.key(m.key) || !write_value(w, m.value)) {
          w.at_key(m.key);
          return false;
        }
      }
      w.end_object();
      return true;
  }
  return false;
}

Value from_nlohmann(const nlohmann::json& v) {
  using T = nlohmann::detail::value_t;
  switch (v.type()) {
    case T::boolean:
      return Value(v.get<bool>());
    case T::number_integer:
      return Value(v.get<std::int64_t>());
    case T::number_unsigned:
      return Value(v.get<std::uint64_t>());
    case T::number_float:
      return Value(v.get<double>());
    case T::string:
      return Value(v.get<std::string>());
    case T::array: {
      Value::Array items;
      items.reserve(v.size());
      for (const auto& item : v) items.push_back(from_nlohmann(item));
      return Value(std::move(items));
    }
    case T::object: {
      Value::Object members;
      members.reserve(v.size());
      for (const auto& [k, item] : v.items()) members.push_back({k, from_nlohmann(item)});
      return Value(std::move(members));
    }
    default:
      return Value();
  }
}

}  // namespace detail

bool Codec<std::filesystem::path>::read(Value& v, std::filesystem::path& out, Context& ctx) {
  if (!v.is_string()) return ctx.type_error(v, expected());
  const std::string& s = v.as_string();
  out = std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(s.data()), s.size()));
  return true;
}

bool Codec<std::filesystem::path>::write(Writer& w, const std::filesystem::path& p) {
  const std::u8string text = p.u8string();
  const std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size());
  if (!text::is_valid_utf8(bytes)) return w.fail("path is not valid UTF-8");
  return w.string(bytes);
}

}  // namespace halvolauncher::base::json
