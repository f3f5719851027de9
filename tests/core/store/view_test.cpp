// The row builder's text rules: description blocks, links, requirement texts and rows, prices,
// discounts, the genre line, credits, age colours, screenshot slots, trailer ids and features.
#include "core/store/view.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace store = halvolauncher::core::store;
using store::BlockKind;

namespace {

// Checks the functions that turn store data into display text by handing them small literal inputs
// and comparing the whole result. Many cases sit in local tables walked by a loop, and the tests
// share no state, so they can run in any order. The Portuguese labels, the separators and the
// order of the rows are compared exactly, so a change of wording in the view has to be made here
// too.
TEST(StoreView, DescriptionBlocks) {
  // Neighbouring text lines form one paragraph and keep their "\n", while a blank line ends it;
  // several blank lines add no empty block. A marker counts only with a space after it, hence
  // "#Sem espaço" stays a paragraph. "- ****" loses its asterisks yet still yields an item, with
  // empty text.
  struct Case {
    std::string text;
    std::vector<store::TextBlock> blocks;
  } cases[] = {
      {"# Título\r\nLinha um\nLinha **dois**\n\n- Item",
       {{BlockKind::heading, "Título"},
        {BlockKind::paragraph, "Linha um\nLinha dois"},
        {BlockKind::list_item, "Item"}}},
      {"### Três\n## Dois\n#Sem espaço",
       {{BlockKind::heading, "Três"},
        {BlockKind::heading, "Dois"},
        {BlockKind::paragraph, "#Sem espaço"}}},
      {"* a\n• b\n  - c  ",
       {{BlockKind::list_item, "a"}, {BlockKind::list_item, "b"}, {BlockKind::list_item, "c"}}},
      {"p1\n\n\np2", {{BlockKind::paragraph, "p1"}, {BlockKind::paragraph, "p2"}}},
      {"- ****", {{BlockKind::list_item, ""}}},
      {"", {}},
      {"\n \n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(store::parse_description(c.text), c.blocks) << c.text;
  EXPECT_EQ(store::block_kind_tag(BlockKind::heading), "h");
  EXPECT_EQ(store::block_kind_tag(BlockKind::paragraph), "p");
  EXPECT_EQ(store::block_kind_tag(BlockKind::list_item), "li");
}

TEST(StoreView, HttpsLinksAndRequirements) {
  // The fields are filled by position. The second link is dropped for its plain http and the third
  // for being empty, and the fourth still gets its own label.
  store::Links links{"https://a", "http://discord.gg/x", "", "https://youtube.com/x"};
  EXPECT_EQ(store::https_links(links),
            (std::vector<store::LabelledText>{{"Site oficial", "https://a"},
                                              {"YouTube", "https://youtube.com/x"}}));
  // Longer than 7 bytes and beginning with "https://".
  EXPECT_TRUE(store::https_links(store::Links{"https:/", "", "", ""}).empty());
  EXPECT_EQ(store::https_links(store::Links{"", "", "https://x", ""}).size(), 1u);

  // Values are trimmed before the blank test, so " " gives no row, just like "", and seven fields
  // end as four rows.
  store::Requirements r{" Windows 10 ", "", "8 GB", " ", "", "DirectX 11", "nota"};
  EXPECT_EQ(store::requirement_rows(r),
            (std::vector<store::LabelledText>{{"Sistema operacional", "Windows 10"},
                                              {"Memória", "8 GB"},
                                              {"API gráfica", "DirectX 11"},
                                              {"Observações", "nota"}}));

  // A whole run of leading markers is replaced by one bullet: "*-•" becomes "•". A line with
  // nothing but markers, such as "---", disappears, and no newline follows the last line.
  struct Case {
    std::string text;
    std::string lines;
  } cases[] = {
      {"- 8 GB RAM\r\n\n* GPU", "• 8 GB RAM\n• GPU"},
      {"  *-• misto  \n---\n", "• misto"},
      {"", ""},
      {"\n\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(store::requirement_text(c.text), c.lines) << c.text;
}

TEST(StoreView, PricesAndDiscounts) {
  // Cents are padded to two digits and thousands get no separator. The -5 row guards the sign: -5
  // / 100 is 0 in integers, so the minus is lost if it is taken from the quotient.
  struct Case {
    std::int64_t cents;
    std::string text;
  } cases[] = {
      {0, "GRÁTIS"},
      {5, "R$ 0,05"},
      {1000, "R$ 10,00"},
      {123456, "R$ 1234,56"},
      {16777217, "R$ 167772,17"},  // above 2^24: exact, no float on the way
      {2147483647, "R$ 21474836,47"},
      {-5, "R$ -0,05"},
  };
  for (const auto& c : cases) EXPECT_EQ(store::row_price_text(c.cents), c.text) << c.cents;

  // Both conditions must hold: a percentage above zero and an original price above the current
  // one. Each failing row breaks just one of them.
  struct Discount {
    int percent, original, price;
    bool discounted;
  } discounts[] = {
      {20, 5000, 4000, true},
      {20, 4000, 4000, false},
      {0, 5000, 4000, false},
      {-5, 5000, 4000, false},
  };
  for (const auto& d : discounts) {
    store::StoreGame g;
    g.discount_percent = d.percent;
    g.original_price_cents = d.original;
    g.price_cents = d.price;
    EXPECT_EQ(store::is_discounted(g), d.discounted) << d.percent << " " << d.original;
  }
}

TEST(StoreView, GenresCreditsAndColours) {
  EXPECT_EQ(store::genres_text({"Ação", "RPG"}, "x, y"), "Ação · RPG");
  // The comma text is used when the list is empty. Blank pieces are dropped before the limit of
  // three applies; otherwise "indie" would be missing here.
  EXPECT_EQ(store::genres_text({}, " acao ,  , rpg,indie,extra"), "acao · rpg · indie");
  EXPECT_EQ(store::genres_text({}, ""), "");

  // The developer falls back to the author and then to the organisation, but the publisher goes
  // straight to the organisation, as the second row shows.
  struct Credit {
    std::string developer, author, publisher;
    std::optional<std::string> org;
    std::string want_developer, want_publisher;
  } credits[] = {
      {"Dev", "Autor", "Pub", "Org", "Dev", "Pub"},
      {"", "Autor", "", "Org", "Autor", "Org"},
      {"", "", "", "Org", "Org", "Org"},
      {"", "", "", std::nullopt, "", ""},
      {"", "", "", "", "", ""},
  };
  for (const auto& c : credits) {
    store::StoreGame g;
    g.page.developer = c.developer;
    g.author = c.author;
    g.page.publisher = c.publisher;
    g.org_name = c.org;
    EXPECT_EQ(store::developer_of(g), c.want_developer);
    EXPECT_EQ(store::publisher_of(g), c.want_publisher);
  }

  // The match is exact, without trimming or case folding; anything else gets the grey 0x444444.
  struct Colour {
    std::string rating;
    std::uint32_t rgb;
  } colours[] = {{"L", 0x0C9447},  {"10", 0x0F7DC2}, {"12", 0xF8C411}, {"14", 0xE67824},
                 {"16", 0xDB2827}, {"18", 0x1D1815}, {"l", 0x444444},  {" L", 0x444444},
                 {"", 0x444444},   {"21", 0x444444}};
  for (const auto& c : colours) EXPECT_EQ(store::age_rating_rgb(c.rating), c.rgb) << c.rating;
}

TEST(StoreView, ScreenshotsTrailersAndFeatures) {
  // Empty entries are skipped before the cut to four. Cutting first would leave only "a" and "b".
  EXPECT_EQ(store::screenshot_slots({"a", "", "b", "", "c", "d", "e"}),
            (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(store::screenshot_slots({"", ""}), std::vector<std::string>{});

  // An id has exactly 11 characters. The rows with "/" and a space have that length, so they fail
  // on the character alone.
  struct Trailer {
    std::string id;
    bool valid;
  } trailers[] = {{"dQw4w9WgXcQ", true},
                  {"a-b_c-d_e-f", true},
                  {"dQw4w9WgXc", false},
                  {"dQw4w9WgXcQQ", false},
                  {"dQw4w9WgX/Q", false},
                  {"dQw4w9WgX Q", false},
                  {"", false}};
  for (const auto& t : trailers) EXPECT_EQ(store::is_valid_trailer_id(t.id), t.valid) << t.id;

  store::StoreGame g;
  // "achievements" is both listed and flagged, and must come out once; the cloud flag adds its key
  // at the end.
  g.page.features = {"single_player", "achievements"};
  g.has_achievements = true;
  g.has_cloud_saves = true;
  EXPECT_EQ(store::feature_keys(g),
            (std::vector<std::string>{"single_player", "achievements", "cloud_saves"}));
  // A cleared flag adds nothing, but it doesn't remove a key that the page lists.
  g.has_achievements = false;
  g.has_cloud_saves = false;
  EXPECT_EQ(store::feature_keys(g), (std::vector<std::string>{"single_player", "achievements"}));
}

}  // namespace
