/*
 * Converts timestamps between RFC 3339 JSON strings and UTC instants; reading zeroes the offset,
 * and writing always ends in "Z".
 */
#include "core/inbox/records.h"

#include <cstdio>

namespace halvolauncher::base::json {

bool Codec<text::Timestamp>::read(Value& v, text::Timestamp& out, Context& ctx) {
  if (!v.is_string()) return ctx.type_error(v, expected());
  auto t = text::parse_rfc3339(v.as_string());
  if (!t) return ctx.fail("invalid value: " + t.error().chain() + ", expected " + expected());
  out = *t;
  out.offset_seconds = 0;
  return true;
}

bool Codec<text::Timestamp>::write(Writer& w, const text::Timestamp& t) {
  const text::CivilTime c = text::civil_from_unix(t.unix_seconds);
  char buf[48];
  int n = std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02d",
                        static_cast<long long>(c.year), c.month, c.day, c.hour, c.minute, c.second);
  std::string s(buf, static_cast<std::size_t>(n));
  if (t.nanoseconds != 0) {
    // Zero padding to nine digits keeps the place value: 5000000 gives ".005000000", trimmed to
    // ".005". The nonzero check above guarantees a digit that stops the trimming before the point.
    std::snprintf(buf, sizeof buf, ".%09u", t.nanoseconds);
    std::string frac(buf);
    while (frac.back() == '0') frac.pop_back();
    s += frac;
  }
  s += 'Z';
  return w.string(s);
}

}  // namespace halvolauncher::base::json
