#pragma once

// The text rules of the store row builder: description blocks, https links, requirement texts
// and rows, price and discount texts, the genre line, credits, age-rating colours, screenshot
// slots, trailer ids and feature keys. Pure and thread-safe; the row itself (with pictures) is
// built on the UI side from these.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/records.h"

namespace halvolauncher::core::store {

enum class BlockKind : std::uint8_t { heading, paragraph, list_item };

struct TextBlock {
  BlockKind kind;
  std::string text;
  bool operator==(const TextBlock&) const = default;
};

// The description as headings ("# ", "## ", "### "), list items ("- ", "* ", "• ") and
// paragraphs (consecutive other lines joined by "\n"), "**" marks removed, in text order.
std::vector<TextBlock> parse_description(std::string_view text);
// "h", "p" or "li".
std::string_view block_kind_tag(BlockKind kind);

struct LabelledText {
  std::string label;
  std::string text;
  bool operator==(const LabelledText&) const = default;
};

// The game's links that begin with "https://" and are longer than 7 bytes, labelled, in the
// order website, Discord, X, YouTube.
std::vector<LabelledText> https_links(const Links& links);
// One (label, trimmed value) per non-blank field, in the order os, cpu, ram, gpu, storage,
// graphics_api, notes.
std::vector<LabelledText> requirement_rows(const Requirements& requirements);
// The free-text requirements as "• " lines: each line trimmed, leading "*", "-" and "•" removed,
// empty lines dropped.
std::string requirement_text(std::string_view text);

// "GRÁTIS" at 0, else the amount in reais ("R$ 1234,56").
std::string row_price_text(std::int64_t cents);
// A discount counts only when the percent is positive and the original price is higher.
bool is_discounted(const StoreGame& game);

// The genre labels joined by " · "; without genres, the first three non-blank comma-separated
// tags, trimmed, joined the same way.
std::string genres_text(const std::vector<std::string>& genre_labels, std::string_view tags);
// The page's developer, else the entry's author, else the organisation; the publisher is the
// page's publisher, else the organisation.
std::string developer_of(const StoreGame& game);
std::string publisher_of(const StoreGame& game);

// 0xRRGGBB of a ClassInd rating, matched exactly; 0x444444 for any other text.
std::uint32_t age_rating_rgb(std::string_view rating);

// The first four non-empty screenshot addresses.
std::vector<std::string> screenshot_slots(const std::vector<std::string>& screenshots);
// True for exactly 11 characters of [A-Za-z0-9_-] (a YouTube video id).
bool is_valid_trailer_id(std::string_view id);
// The page's feature keys in order, then "achievements" and "cloud_saves" when the entry has
// them and the page does not list them already.
std::vector<std::string> feature_keys(const StoreGame& game);

}  // namespace halvolauncher::core::store
