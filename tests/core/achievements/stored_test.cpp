// The stats store answer: the required list, skipped keys, the positional form and its minimum,
// and an error anywhere failing the whole reading.
#include "core/achievements/stored.h"

#include <gtest/gtest.h>

namespace ach = halvolauncher::core::achievements;

namespace {

// In "[[]]" the outer array is the record and its first element is the list, so nothing is
// unlocked. Entries may mix both forms in one list: the last case has one object and one array.
TEST(Stored, ReadsTheUnlockedList) {
  struct Case {
    const char* text;
    std::size_t unlocked;
  } cases[] = {
      {R"({"unlocked": []})", 0},
      {R"({"unlocked": [], "other": {"x": [1, null]}})", 0},
      {"[[]]", 0},
      {R"({"unlocked": [{"api_name": "a", "display_name": "A"},
                        ["b", "B", "desc", "https://x/i.png"]]})",
       2},
  };
  for (const auto& c : cases) {
    auto stored = ach::read_stored(c.text);
    ASSERT_TRUE(stored) << c.text << ": " << stored.error().chain();
    EXPECT_EQ(stored->unlocked.size(), c.unlocked) << c.text;
  }
  auto full = ach::read_stored(R"({"unlocked": [["b", "B", "desc", "https://x/i.png"]]})");
  ASSERT_TRUE(full);
  // Positional entries are read in the order name, display name, description, icon.
  EXPECT_EQ(full->unlocked[0], (ach::UnlockedAchievement{"b", "B", "desc", "https://x/i.png"}));
}

// A null or repeated list fails, and so does text after the closing brace. "[]" fails because it
// lacks the one element that "[[]]" has.
TEST(Stored, RefusesWhatIsNotTheRecord) {
  struct Case {
    const char* text;
    const char* error_part;
  } cases[] = {
      {"{}", "missing field `unlocked`"},
      {"[]", "struct Stored with 1 element"},
      {R"("unlocked")", "struct Stored"},
      {R"({"unlocked": [], "unlocked": []})", "unlocked"},
      {R"({"unlocked": null})", "unlocked"},
      {R"({"unlocked": [{"api_name": "a"}]})", "display_name"},
      {R"({"unlocked": []} x)", ""},
  };
  for (const auto& c : cases) {
    auto stored = ach::read_stored(c.text);
    ASSERT_FALSE(stored) << c.text;
    // An empty error_part is found in any text, so the last case checks only that the reading
    // fails.
    EXPECT_NE(stored.error().chain().find(c.error_part), std::string::npos)
        << c.text << ": " << stored.error().chain();
  }
}

}  // namespace
