#include "base/text.h"

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace text = halvolauncher::base::text;

namespace {

std::string utf8(char32_t c) {
  std::string s;
  text::append_utf8(s, c);
  return s;
}

}  // namespace

// ---- white space -----------------------------------------------------------------------------

TEST(TextWhiteSpace, ExactlyTheWhiteSpaceSet) {
  const std::vector<char32_t> members = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,
                                         0x85,   0xA0,   0x1680, 0x2000, 0x2005, 0x200A,
                                         0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t c : members) EXPECT_TRUE(text::is_white_space(c)) << std::hex << unsigned(c);
  // Near misses: Mongolian vowel separator (no longer White_Space), zero-width space and joiners,
  // byte-order mark, word joiner, neighbours of the ranges.
  const std::vector<char32_t> others = {
      0x00,   0x08,   0x0E,   0x1F,   0x21,   0x84,   0x86,   0x9F,   0xA1,   0x167F, 0x180E,
      0x1FFF, 0x200B, 0x200C, 0x200D, 0x2027, 0x202A, 0x2060, 0x2FFF, 0x3001, 0xFEFF, 'a'};
  for (char32_t c : others) EXPECT_FALSE(text::is_white_space(c)) << std::hex << unsigned(c);

  // The full code space agrees with the list above: exactly 25 members.
  int count = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) count += text::is_white_space(c);
  EXPECT_EQ(count, 25);
}

TEST(TextWhiteSpace, Trim) {
  struct Case {
    std::string in, both, start, end;
  };
  const std::string nbsp = "\u00A0", ideo = "\u3000", mvs = "\u180E";
  const std::vector<Case> cases = {
      {"", "", "", ""},
      {" \t\n\v\f\r", "", "", ""},
      {nbsp + " ab c" + ideo, "ab c", "ab c" + ideo, nbsp + " ab c"},
      {"\u2028x\u2029", "x", "x\u2029", "\u2028x"},
      {"\u0085a\u0085", "a", "a\u0085", "\u0085a"},
      {mvs + "x" + mvs, mvs + "x" + mvs, mvs + "x" + mvs, mvs + "x" + mvs},
      {"a\u200B", "a\u200B", "a\u200B", "a\u200B"},
      {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx", "\xEF\xBB\xBFx",
       "\xEF\xBB\xBFx"},  // BOM is not white space
      // Invalid bytes are not white space and stay; a truncated sequence at the end too.
      {" \xFF ", "\xFF", "\xFF ", " \xFF"},
      {"a \xE2\x80", "a \xE2\x80", "a \xE2\x80", "a \xE2\x80"},
      // A cut-off U+2028 (E2 80 without A8) is not white space.
      {"x\xE2\x80 ", "x\xE2\x80", "x\xE2\x80 ", "x\xE2\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::trim(c.in), c.both) << c.in;
    EXPECT_EQ(text::trim_start(c.in), c.start) << c.in;
    EXPECT_EQ(text::trim_end(c.in), c.end) << c.in;
  }
}

TEST(TextWhiteSpace, SplitContainsBlank) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(text::split_white_space(""), V{});
  EXPECT_EQ(text::split_white_space(" \u3000 "), V{});
  EXPECT_EQ(text::split_white_space("  -a\u00A0b\u3000\u3000c\n"), (V{"-a", "b", "c"}));
  EXPECT_EQ(text::split_white_space("--fullscreen   -w 800"), (V{"--fullscreen", "-w", "800"}));
  EXPECT_EQ(text::split_white_space("x\u180Ey\u200Bz"), (V{"x\u180Ey\u200Bz"}));
  EXPECT_EQ(text::split_white_space("\xFF\t\xC3"), (V{"\xFF", "\xC3"}));

  EXPECT_TRUE(text::contains_white_space("https://a b"));
  EXPECT_TRUE(text::contains_white_space("https://a\u00A0b"));
  EXPECT_TRUE(text::contains_white_space("https://a\u3000"));
  EXPECT_FALSE(text::contains_white_space("https://a\u180Eb"));
  EXPECT_FALSE(text::contains_white_space(""));

  EXPECT_TRUE(text::is_blank(""));
  EXPECT_TRUE(text::is_blank(" \u2028\u00A0"));
  EXPECT_FALSE(text::is_blank(" \u180E "));
}

// ---- UTF-8 -----------------------------------------------------------------------------------

TEST(TextUtf8, Validation) {
  const std::vector<std::string> valid = {"",
                                          "abc",
                                          "\xC2\x80",
                                          "\xDF\xBF",
                                          "\xE0\xA0\x80",
                                          "\xED\x9F\xBF" /* U+D7FF */,
                                          "\xEE\x80\x80" /* U+E000 */,
                                          "\xEF\xBF\xBF",
                                          "\xF0\x90\x80\x80",
                                          "\xF4\x8F\xBF\xBF",
                                          "ação 日本 😀",
                                          std::string("a\0b", 3)};
  for (const auto& s : valid) EXPECT_TRUE(text::is_valid_utf8(s)) << s;

  const std::vector<std::string> invalid = {
      "\x80",              // lone continuation
      "\xBF",              //
      "\xC0\x80",          // overlong NUL
      "\xC1\xBF",          // overlong
      "\xE0\x80\xAF",      // overlong "/"
      "\xE0\x9F\xBF",      // overlong
      "\xED\xA0\x80",      // surrogate U+D800
      "\xED\xBF\xBF",      // surrogate U+DFFF
      "\xF0\x80\x80\x80",  // overlong
      "\xF0\x8F\xBF\xBF",  // overlong
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF5\x80\x80\x80",  //
      "\xFE",
      "\xFF",          //
      "\xC3",          // truncated
      "\xE2\x82",      // truncated
      "\xF0\x9F\x98",  // truncated
      "ok\xE2\x82x",   // truncated in the middle
      "\xC3\xA7\xC3",  // valid then truncated
  };
  for (const auto& s : invalid) EXPECT_FALSE(text::is_valid_utf8(s)) << testing::PrintToString(s);
}

TEST(TextUtf8, LossyDecodingReplacesMaximalSubparts) {
  const std::string R = "\uFFFD";
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"ação 😀", "ação 😀"},
      // The example of the Unicode standard (U+FFFD substitution of maximal subparts).
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + R + R + R + "b" + R + "c" + R + R + "d"},
      {"\xC0\xAF", R + R},                  // C0 is never a lead byte
      {"\xE0\x80\xAF", R + R + R},          // overlong: E0 alone, then two continuations
      {"\xED\xA0\x80", R + R + R},          // surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
      {"\xE2\x82", R},                      // truncated at the end: one replacement
      {"\xE2\x82x", R + "x"},
      {"\xF0\x9F\x98!", R + "!"},
      {"\xF0\x9F\x98\x80", "😀"},
      {"\xFF\xFE", R + R},
      {std::string("\0", 1), std::string("\0", 1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::decode_utf8_lossy(c.in), c.out) << testing::PrintToString(c.in);
    EXPECT_TRUE(text::is_valid_utf8(text::decode_utf8_lossy(c.in)));
  }
}

TEST(TextUtf8, DecodeNextAndAppend) {
  auto d = text::decode_next("\xE2\x82\xAC!", 0);
  EXPECT_TRUE(d.valid);
  EXPECT_EQ(d.code_point, U'\u20AC');
  EXPECT_EQ(d.length, 3u);
  d = text::decode_next("a\xF0\x9F\x98", 1);
  EXPECT_FALSE(d.valid);
  EXPECT_EQ(d.code_point, text::kReplacementCharacter);
  EXPECT_EQ(d.length, 3u);

  // Round trip of every scalar value; surrogates are never written.
  for (char32_t c = 0; c <= 0x10FFFF; c += (c < 0x800 ? 1 : 0x3F)) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string s = utf8(c);
    const auto back = text::decode_next(s, 0);
    ASSERT_TRUE(back.valid) << std::hex << unsigned(c);
    ASSERT_EQ(back.code_point, c);
    ASSERT_EQ(back.length, s.size());
  }
  EXPECT_EQ(utf8(0xD800), "\uFFFD");
  EXPECT_EQ(utf8(0x110000), "\uFFFD");
}

TEST(TextUtf8, FirstCharacterAndInitial) {
  EXPECT_EQ(text::first_character(""), "");
  EXPECT_EQ(text::first_character("élio"), "é");
  EXPECT_EQ(text::first_character("😀x"), "😀");

  struct Case {
    std::string name, fallback, out;
  };
  const std::vector<Case> cases = {
      {"ana", "U", "A"}, {"zé", "U", "Z"},   {"Bruno", "U", "B"}, {"élio", "U", "é"},
      {"ñ", "H", "ñ"},   {"1abc", "U", "1"}, {"", "U", "U"},      {"", "V", "V"},
      {"😀x", "U", "😀"},  {"_x", "U", "_"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::initial(c.name, c.fallback), c.out) << c.name;
}

// ---- ASCII case ------------------------------------------------------------------------------

TEST(TextAscii, CaseRulesTouchOnlyAsciiLetters) {
  EXPECT_EQ(text::to_ascii_lower("ÁBC Déf-09_Z"), "Ábc déf-09_z");
  EXPECT_EQ(text::to_ascii_upper("straße ação"), "STRAßE AçãO");
  EXPECT_EQ(text::to_ascii_lower("Screenshots"), "screenshots");

  EXPECT_TRUE(text::equals_ignore_ascii_case("ABCdef0123", "abcDEF0123"));
  EXPECT_TRUE(text::equals_ignore_ascii_case("", ""));
  EXPECT_FALSE(text::equals_ignore_ascii_case("É", "é"));
  EXPECT_FALSE(text::equals_ignore_ascii_case("abc", "abcd"));
  EXPECT_FALSE(text::equals_ignore_ascii_case("abc\n", "abc"));
  EXPECT_FALSE(text::equals_ignore_ascii_case("@", "`"));  // neighbours of the letter ranges
  EXPECT_FALSE(text::equals_ignore_ascii_case("[", "{"));
}

// ---- RFC 3339 --------------------------------------------------------------------------------

TEST(TextRfc3339, ValidTimestamps) {
  struct Case {
    std::string in;
    std::int64_t unix_seconds;
    std::uint32_t nanos;
    std::int32_t offset;
  };
  const std::vector<Case> cases = {
      {"1970-01-01T00:00:00Z", 0, 0, 0},
      {"1969-12-31T23:59:59Z", -1, 0, 0},
      {"2024-02-29T12:00:00Z", 1709208000, 0, 0},  // leap day
      {"2000-02-29T00:00:00Z", 951782400, 0, 0},   // 400-year leap day
      // Offsets that cross midnight (and the end of February / of the year) to UTC.
      {"2024-03-01T01:30:00+02:00", 1709249400, 0, 7200},
      {"2024-12-31T22:00:00-03:00", 1735693200, 0, -10800},
      {"2024-05-01T10:00:00+00:00", 1714557600, 0, 0},
      {"2024-05-01T10:00:00-00:00", 1714557600, 0, 0},
      {"2024-05-01T15:45:00+05:45", 1714557600, 0, 20700},
      // Lower-case t / z, a blank as separator, fractions of any length.
      {"2024-05-01t10:00:00.5z", 1714557600, 500000000, 0},
      {"2024-05-01 10:00:00.123456789123+00:00", 1714557600, 123456789, 0},
      {"2024-05-01T10:00:00.000001Z", 1714557600, 1000, 0},
      // A leap second reads as :59.
      {"2016-12-31T23:59:60Z", 1483228799, 0, 0},
      {"0000-01-01T00:00:00Z", -62167219200, 0, 0},
      {"9999-12-31T23:59:59Z", 253402300799, 0, 0},
  };
  for (const auto& c : cases) {
    auto t = text::parse_rfc3339(c.in);
    ASSERT_TRUE(t.has_value()) << c.in << ": " << t.error().chain();
    EXPECT_EQ(t->unix_seconds, c.unix_seconds) << c.in;
    EXPECT_EQ(t->nanoseconds, c.nanos) << c.in;
    EXPECT_EQ(t->offset_seconds, c.offset) << c.in;
  }
}

TEST(TextRfc3339, InvalidTimestamps) {
  const std::vector<std::string> bad = {
      "",
      "agora",
      "2024-05-01",
      "2024-05-01T10:00:00",  // no offset
      "2024-05-01T10:00Z",    // no seconds
      "2024-5-01T10:00:00Z",
      "24-05-01T10:00:00Z",
      "2024-05-1T10:00:00Z",
      "2024/05/01T10:00:00Z",
      "2024-05-01X10:00:00Z",
      "2024-05-01T10-00-00Z",
      "2023-02-29T00:00:00Z",  // not a leap year
      "1900-02-29T00:00:00Z",  // century, not a leap year
      "2024-04-31T00:00:00Z",
      "2024-13-01T00:00:00Z",
      "2024-00-10T00:00:00Z",
      "2024-01-00T00:00:00Z",
      "2024-01-32T00:00:00Z",
      "2024-05-01T24:00:00Z",
      "2024-05-01T10:60:00Z",
      "2024-05-01T10:00:61Z",
      "2024-05-01T10:00:00.Z",
      "2024-05-01T10:00:00,5Z",
      "2024-05-01T10:00:00+0300",
      "2024-05-01T10:00:00+03",
      "2024-05-01T10:00:00+24:00",
      "2024-05-01T10:00:00+03:60",
      "2024-05-01T10:00:00 Z",
      "2024-05-01T10:00:00Z ",
      " 2024-05-01T10:00:00Z",
      "2024-05-01T10:00:00ZZ",
      "2024-05-01T10:00:00UTC",
      "+2024-05-01T10:00:00Z",
      "2024-05-01T1:00:00Z",
      "\uFF12\uFF10\uFF12\uFF14-05-01T10:00:00Z",  // full-width digits
  };
  for (const auto& s : bad) {
    auto t = text::parse_rfc3339(s);
    EXPECT_FALSE(t.has_value()) << s;
    if (!t) {
      EXPECT_NE(t.error().chain().find("RFC 3339"), std::string::npos);
    }
  }
}

TEST(TextRfc3339, CivilConversionRoundTrips) {
  for (std::int64_t days = -800000; days <= 800000; days += 97) {
    const auto c = text::civil_from_unix(days * 86400 + 3723);
    ASSERT_EQ(text::days_from_civil(c.year, c.month, c.day), days);
    ASSERT_GE(c.day, 1);
    ASSERT_LE(c.day, text::days_in_month(c.year, c.month));
    ASSERT_EQ(c.hour * 3600 + c.minute * 60 + c.second, 3723);
  }
  const auto t = text::parse_rfc3339("2025-01-05T23:30:00-03:00").value();
  const auto own = t.civil_in_own_offset();
  EXPECT_EQ(own.day, 5);
  const auto utc = text::civil_from_unix(t.unix_seconds);
  EXPECT_EQ(utc.day, 6);
  EXPECT_EQ(utc.hour, 2);
}

TEST(TextRfc3339, ElapsedSecondsTruncateTowardZero) {
  const text::Timestamp a{100, 500'000'000, 0};
  EXPECT_EQ(text::elapsed_seconds(a, {160, 0, 0}), 59);  // 59.5 s
  EXPECT_EQ(text::elapsed_seconds(a, {161, 0, 0}), 60);  // 60.5 s
  EXPECT_EQ(text::elapsed_seconds(a, {100, 0, 0}), 0);   // -0.5 s
  EXPECT_EQ(text::elapsed_seconds(a, {99, 0, 0}), -1);   // -1.5 s
  EXPECT_EQ(text::elapsed_seconds({0, 0, 0}, {-5, 900'000'000, 0}), -4);
  using namespace std::chrono;
  const auto tp = system_clock::time_point(seconds(-3)) - milliseconds(250);
  const auto from = text::Timestamp::from(tp);
  EXPECT_EQ(from.unix_seconds, -4);
  EXPECT_EQ(from.nanoseconds, 750'000'000u);
}

// ---- numbers, money, sizes -------------------------------------------------------------------

TEST(TextNumbers, MoneyIsExact) {
  struct Case {
    std::int64_t cents;
    std::string out;
  };
  const std::vector<Case> cases = {
      {0, "R$ 0,00"},
      {1, "R$ 0,01"},
      {5, "R$ 0,05"},
      {10, "R$ 0,10"},
      {1000, "R$ 10,00"},
      {1250, "R$ 12,50"},
      {1999, "R$ 19,99"},
      {2500, "R$ 25,00"},
      {123456, "R$ 1234,56"},  // no thousands separator
      {150000, "R$ 1500,00"},
      {-5, "R$ -0,05"},
      {-150, "R$ -1,50"},
      {16777217, "R$ 167772,17"},  // beyond single-precision floats
      {999999999999, "R$ 9999999999,99"},
      {std::numeric_limits<std::int64_t>::max(), "R$ 92233720368547758,07"},
      {std::numeric_limits<std::int64_t>::min(), "R$ -92233720368547758,08"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::format_reais(c.cents), c.out) << c.cents;
  EXPECT_EQ(text::format_cents(4492), "44,92");

  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(text::add_cents(1999, 1), 2000);
  EXPECT_EQ(text::add_cents(kMax, 1), std::nullopt);
  EXPECT_EQ(text::add_cents(kMin, -1), std::nullopt);
  EXPECT_EQ(text::subtract_cents(1000, 1999), -999);
  EXPECT_EQ(text::subtract_cents(kMin, 1), std::nullopt);
  EXPECT_EQ(text::subtract_cents(0, kMin), std::nullopt);
}

TEST(TextNumbers, FixedDecimals) {
  EXPECT_EQ(text::format_fixed(1.5, 1, ','), "1,5");
  EXPECT_EQ(text::format_fixed(1.0, 1), "1.0");
  EXPECT_EQ(text::format_fixed(1.05, 1), "1.1");  // nearest double lies above 1.05
  EXPECT_EQ(text::format_fixed(1.15, 1), "1.1");  // and below 1.15
  EXPECT_EQ(text::format_fixed(2.5, 0), "2");     // exact ties go to even
  EXPECT_EQ(text::format_fixed(3.5, 0), "4");
  EXPECT_EQ(text::format_fixed(-0.25, 1), "-0.2");
  EXPECT_EQ(text::format_fixed(1234567.891, 2, ','), "1234567,89");
}

TEST(TextNumbers, FixedDecimalsIgnoreTheProcessLocale) {
  // The Qt application sets the locale from the environment; a comma locale must not leak in.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  bool switched = false;
  for (const char* name : {"pt_BR.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "pt_BR.utf8"})
    if (std::setlocale(LC_ALL, name)) {
      switched = true;
      break;
    }
  EXPECT_EQ(text::format_fixed(1.5, 1), "1.5");
  EXPECT_EQ(text::format_disk_size(1572864), "1.5 MB");
  std::setlocale(LC_ALL, saved.c_str());
  if (!switched) GTEST_SKIP() << "no comma locale installed";
}

struct SizeCase {
  std::uint64_t bytes;
  std::string out;
};

TEST(TextNumbers, TransferSizes) {
  const std::vector<SizeCase> cases = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1 KB"},
      {1536, "2 KB"},
      {2560, "2 KB"},  // 2.5 exactly: to even, as double formatting does
      {1048575, "1024 KB"},
      {1048576, "1.0 MB"},
      {1572864, "1.5 MB"},
      {5767168, "5.5 MB"},
      {1073741823, "1024.0 MB"},
      {1073741824, "1.00 GB"},
      {1099511627776, "1024.00 GB"},
      {std::numeric_limits<std::uint64_t>::max(), "17179869184.00 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::format_size(c.bytes), c.out) << c.bytes;
}

TEST(TextNumbers, DiskSizes) {
  const std::vector<SizeCase> cases = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1048575, "1024.0 KB"},
      {1048576, "1.0 MB"},
      {1572864, "1.5 MB"},
      {1073741824, "1.0 GB"},
      {1099511627775, "1024.0 GB"},
      {1099511627776, "1.0 TB"},
      {std::uint64_t{1} << 50, "1024.0 TB"},  // no unit above TB
      {std::numeric_limits<std::uint64_t>::max(), "16777216.0 TB"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::format_disk_size(c.bytes), c.out) << c.bytes;
}

// The prefix of a text by characters: a cut never splits a character, an ill-formed byte counts
// as one, a text within the bound is kept whole.
TEST(TextUtf8, CharacterPrefix) {
  const struct {
    std::string text;
    std::size_t max;
    std::string out;
  } cases[] = {
      {"", 3, ""},
      {"abc", 0, ""},
      {"abc", 3, "abc"},
      {"abcd", 3, "abc"},
      {"éçã", 2, "éç"},
      {"€€€", 1, "€"},
      {"😀😀", 1, "😀"},
      {"a\xff"
       "b",
       2, "a\xff"},
      {"a\xe2\x82", 2, "a\xe2\x82"},
      {"ab", 100, "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::character_prefix(c.text, c.max), c.out) << c.text;
}
