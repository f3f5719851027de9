// The store's catalog records: defaults of every key, strict types and nulls, the positional
// form, the nested page records and their skipped keys, and the whole answer failing on one bad
// element or on text after the value.
#include "core/store/records.h"

#include <string>

#include <gtest/gtest.h>

namespace store = halvolauncher::core::store;

namespace {

// Feeds JSON text straight to the record readers and checks the records or the errors that come
// back, without a server. This helper makes the smallest valid game and appends a row's members to
// it, so that a row differs from a good entry in one respect: "app_id": 7 gives {"id": "g",
// "title": "Jogo", "app_id": 7}. Single games go through read_game, and the last test covers whole
// arrays through read_catalog.
std::string game_with(const std::string& members) {
  return R"({"id": "g", "title": "Jogo")" + (members.empty() ? "" : ", " + members) + "}";
}

TEST(StoreRecords, DefaultsOfAMinimalEntry) {
  auto game = store::read_game(game_with(""));
  ASSERT_TRUE(game) << game.error().chain();
  EXPECT_EQ(game->id, "g");
  EXPECT_EQ(game->title, "Jogo");
  // Optional keys stay without a value when absent, which differs from the 0 that price_cents
  // takes.
  EXPECT_FALSE(game->app_id);
  EXPECT_EQ(game->price_cents, 0);
  // The platform defaults are not alike: a game that says nothing runs on Windows but not on
  // Linux.
  EXPECT_TRUE(game->supports_windows);
  EXPECT_FALSE(game->supports_linux);
  EXPECT_FALSE(game->is_featured);
  EXPECT_TRUE(game->screenshots.empty());
  EXPECT_EQ(game->page, store::StorePage{});
  EXPECT_FALSE(game->org_name);
}

TEST(StoreRecords, AcceptedValues) {
  struct Case {
    std::string members;
    // A plain function pointer, so the lambdas in the rows can't capture anything.
    void (*check)(const store::StoreGame&);
  } cases[] = {
      {R"("app_id": null)", [](const store::StoreGame& g) { EXPECT_FALSE(g.app_id); }},
      {R"("app_id": 7)", [](const store::StoreGame& g) { EXPECT_EQ(g.app_id, 7); }},
      {R"("org_name": null)", [](const store::StoreGame& g) { EXPECT_FALSE(g.org_name); }},
      {R"("tags": "acao, rpg")", [](const store::StoreGame& g) { EXPECT_EQ(g.tags, "acao, rpg"); }},
      {R"("price_cents": 2147483647, "supports_windows": false)",
       [](const store::StoreGame& g) {
         // The largest signed 32-bit value is still accepted; the refused rows further down
         // include 3000000000, which is above it.
         EXPECT_EQ(g.price_cents, 2147483647);
         EXPECT_FALSE(g.supports_windows);
       }},
      {R"("page": {})", [](const store::StoreGame& g) { EXPECT_EQ(g.page, store::StorePage{}); }},
      {R"("unknown": [null, {"x": 1}], "visibility": "coming_soon")",
       [](const store::StoreGame& g) { EXPECT_EQ(g.visibility, "coming_soon"); }},
      {R"("page": {"languages": [{"code": "pt-BR"}]})",
       [](const store::StoreGame& g) {
         // Guards the index below. An ASSERT leaves just this lambda, not the test around it.
         ASSERT_EQ(g.page.languages.size(), 1u);
         EXPECT_EQ(g.page.languages[0], (store::Language{"pt-BR", false, false, false}));
       }},
      {R"("page": {"age_rating": {"rating": "14"}})",
       [](const store::StoreGame& g) { EXPECT_EQ(g.page.age_rating.rating, "14"); }},
      {R"("page": {"requirements": {"windows": {"minimum": {"os": "Windows 10"}},
                                    "macos": {"minimum": 5}}})",
       [](const store::StoreGame& g) {
         // The row also has a "macos" member with a number for its minimum: an unknown key is
         // skipped without looking at its shape. The parts not given compare equal to default
         // records.
         EXPECT_EQ(g.page.requirements.windows.minimum.os, "Windows 10");
         EXPECT_EQ(g.page.requirements.windows.recommended, store::Requirements{});
         EXPECT_EQ(g.page.requirements.linux, store::PlatformRequirements{});
       }},
      {R"("page": {"links": {"website": "https://a.b", "mastodon": "x"}})",
       [](const store::StoreGame& g) { EXPECT_EQ(g.page.links.website, "https://a.b"); }},
  };
  for (const auto& c : cases) {
    auto game = store::read_game(game_with(c.members));
    ASSERT_TRUE(game) << c.members << ": " << game.error().chain();
    c.check(*game);
  }
}

TEST(StoreRecords, RefusedValuesNameTheRecord) {
  struct Case {
    std::string members;
    // A text the error chain must contain. Errors within the page name the way to the value, index
    // included, as in page.languages[0].code, and a value that is no object at all names the
    // struct.
    const char* error_part;
  } cases[] = {
      {R"("tags": ["acao"])", "tags"},
      {R"("price_cents": 9.99)", "price_cents"},
      {R"("price_cents": 3000000000)", "price_cents"},
      {R"("page": null)", "page"},
      {R"("tagline": null)", "tagline"},
      {R"("is_featured": 1)", "is_featured"},
      {R"("title": "Outro")", "title"},
      {R"("page": {"developer": null})", "page.developer"},
      {R"("page": "acao")", "struct StorePage"},
      {R"("page": {"links": 5})", "struct Links"},
      {R"("page": {"genres": "acao"})", "genres"},
      {R"("page": {"age_rating": {"rating": 14}})", "page.age_rating.rating"},
      {R"("page": {"links": {}, "links": {}})", "links"},
      {R"("page": {"languages": [{"code": 1}]})", "page.languages[0].code"},
      {R"("page": {"requirements": {"linux": {"minimum": {"ram": null}}}})",
       "page.requirements.linux.minimum.ram"},
  };
  for (const auto& c : cases) {
    // The row with "title" repeats a key the helper has already written, so it is refused as a
    // duplicate. Null is refused for the tagline, though app_id and org_name accept it.
    auto game = store::read_game(game_with(c.members));
    ASSERT_FALSE(game) << c.members;
    EXPECT_NE(game.error().chain().find(c.error_part), std::string::npos)
        << c.members << ": " << game.error().chain();
  }
}

TEST(StoreRecords, CatalogArrays) {
  // White space is allowed on both sides of the array, and an empty catalog is a success.
  auto empty = store::read_catalog(" [] \n");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  // Values are taken by position: id, app_id, title, then tagline. The positions after the title
  // may be missing and take their defaults, so the first entry still supports Windows.
  auto positional = store::read_catalog(R"([["a", null, "A"], ["b", 3, "B", "pitch"]])");
  ASSERT_TRUE(positional) << positional.error().chain();
  ASSERT_EQ(positional->size(), 2u);
  EXPECT_EQ((*positional)[0].title, "A");
  EXPECT_TRUE((*positional)[0].supports_windows);
  EXPECT_EQ((*positional)[1].app_id, 3);
  EXPECT_EQ((*positional)[1].tagline, "pitch");

  // The third text has one good game before the bad one, and the good one is not returned: a
  // catalog is read whole or refused.
  const char* refused[] = {
      R"([["a", null]])",                                         // no title position
      R"([{"id": "a"}])",                                         // no title
      R"([{"id": "a", "title": "A"}, {"id": "b", "title": 2}])",  // one bad element
      R"([{"id": "a", "title": "A"}] [])",                        // a second value
      R"({"id": "a", "title": "A"})",                             // not an array
      "",
  };
  for (const char* text : refused) EXPECT_FALSE(store::read_catalog(text)) << text;
}

}  // namespace
