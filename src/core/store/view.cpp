/*
 * Turns store records and their free text into the strings, blocks and values that a store row
 * shows. The description and requirement parsers share the same line splitter and prefix helper,
 * then apply their own marker rules. The remaining functions pick, order or test fields, dropping
 * blank values or falling back to another field. Nothing here keeps state between calls, and
 * results own their text, so they may outlive the record they came from.
 */
#include "core/store/view.h"

#include <algorithm>
#include <array>

#include "base/text.h"

namespace halvolauncher::core::store {
namespace {

// Lines split at "\n", a final line without "\n" included, a trailing "\r" dropped from each.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into the caller's text, which must outlive them. "a\r\n\nb" gives "a", "" and
  // "b"; "a\n" gives only "a", because nothing is left after the break.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string without_bold_marks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only pairs are dropped, so a single "*" stays: "2 * 3" is unchanged and "***a" becomes "*a".
    if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '*') {
      ++i;
      continue;
    }
    out.push_back(text[i]);
  }
  // Trimmed after the marks are gone, since they can hide spaces: "** Note **" becomes "Note".
  return std::string(base::text::trim(out));
}

// Shortens the line only on a match, so callers can chain attempts with || and each one sees the
// line untouched.
bool take_prefix(std::string_view& line, std::string_view prefix) {
  if (!line.starts_with(prefix)) return false;
  line.remove_prefix(prefix.size());
  return true;
}

}  // namespace

std::vector<TextBlock> parse_description(std::string_view text) {
  std::vector<TextBlock> blocks;
  std::vector<std::string> paragraph;
  // Closes the open paragraph, if there is one. It must run before a heading or list item is
  // added, or the blocks would leave text order; with nothing collected it adds no block, so
  // repeated blank lines are harmless.
  auto flush = [&] {
    if (paragraph.empty()) return;
    std::string joined;
    for (std::size_t i = 0; i < paragraph.size(); ++i) {
      if (i > 0) joined.push_back('\n');
      joined += paragraph[i];
    }
    blocks.push_back({BlockKind::paragraph, std::move(joined)});
    paragraph.clear();
  };
  for (std::string_view line : lines_of(text)) {
    line = base::text::trim(line);
    if (line.empty()) {
      // Each marker includes its space, so "#tag", "#### x" and "**Bold** text" are all paragraph
      // lines.
      flush();
    } else if (take_prefix(line, "### ") || take_prefix(line, "## ") || take_prefix(line, "# ")) {
      flush();
      blocks.push_back({BlockKind::heading, without_bold_marks(line)});
    } else if (take_prefix(line, "- ") || take_prefix(line, "* ") || take_prefix(line, "\u2022 ")) {
      flush();
      blocks.push_back({BlockKind::list_item, without_bold_marks(line)});
    } else {
      paragraph.push_back(without_bold_marks(line));
    }
  }
  // Text may end without a blank line, and its last paragraph would otherwise be lost.
  flush();
  return blocks;
}

std::string_view block_kind_tag(BlockKind kind) {
  switch (kind) {
    case BlockKind::heading:
      return "h";
    case BlockKind::list_item:
      return "li";
    case BlockKind::paragraph:
      break;
  }
  // Placed after the switch so that a value outside the enum also gets a tag.
  return "p";
}

std::vector<LabelledText> https_links(const Links& links) {
  // Pointers avoid copying the addresses that are then left out; the array's order is the order of
  // the result.
  const std::array<std::pair<std::string_view, const std::string*>, 4> pairs{{
      {"Site oficial", &links.website},
      {"Discord", &links.discord},
      {"X (Twitter)", &links.x},
      {"YouTube", &links.youtube},
  }};
  std::vector<LabelledText> out;
  for (const auto& [label, url] : pairs)
    if (url->size() > 7 && url->starts_with("https://")) out.push_back({std::string(label), *url});
  return out;
}

std::vector<LabelledText> requirement_rows(const Requirements& r) {
  const std::array<std::pair<std::string_view, const std::string*>, 7> fields{{
      {"Sistema operacional", &r.os},
      {"Processador", &r.cpu},
      {"Memória", &r.ram},
      {"Placa de vídeo", &r.gpu},
      {"Armazenamento", &r.storage},
      {"API gráfica", &r.graphics_api},
      {"Observações", &r.notes},
  }};
  std::vector<LabelledText> out;
  for (const auto& [label, value] : fields) {
    const auto trimmed = base::text::trim(*value);
    if (!trimmed.empty()) out.push_back({std::string(label), std::string(trimmed)});
  }
  return out;
}

std::string requirement_text(std::string_view source) {
  std::string out;
  for (std::string_view line : lines_of(source)) {
    line = base::text::trim(line);
    while (true) {
      // Markers need no space here, unlike in descriptions, and go while they touch: "--x" becomes
      // "x".
      if (take_prefix(line, "*") || take_prefix(line, "-") || take_prefix(line, "\u2022")) continue;
      break;
    }
    // Removes the gap behind the marker, and turns a line of nothing but markers into an empty one
    // that is skipped.
    line = base::text::trim(line);
    if (line.empty()) continue;
    if (!out.empty()) out.push_back('\n');
    out += "\u2022 ";
    out += line;
  }
  return out;
}

std::string row_price_text(std::int64_t cents) {
  return cents == 0 ? std::string("GRÁTIS") : base::text::format_reais(cents);
}

bool is_discounted(const StoreGame& game) {
  // With 20 percent, an original price of 5000 and a price of 4000 this is true; with an original
  // price of 4000 it is false.
  return game.discount_percent > 0 && game.original_price_cents > game.price_cents;
}

std::string genres_text(const std::vector<std::string>& genre_labels, std::string_view tags) {
  std::vector<std::string_view> parts;
  if (!genre_labels.empty()) {
    // Labels are all shown; the limit of three applies to tags alone.
    for (const auto& label : genre_labels) parts.push_back(label);
  } else {
    while (parts.size() < 3 && !tags.empty()) {
      const auto comma = tags.find(',');
      const auto tag = base::text::trim(tags.substr(0, comma));
      // A blank tag takes none of the three places: "RPG, ,Indie" gives "RPG · Indie".
      if (!tag.empty()) parts.push_back(tag);
      if (comma == std::string_view::npos) break;
      tags.remove_prefix(comma + 1);
    }
  }
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += " · ";
    out += parts[i];
  }
  return out;
}

std::string developer_of(const StoreGame& game) {
  if (!game.page.developer.empty()) return game.page.developer;
  if (!game.author.empty()) return game.author;
  return game.org_name.value_or("");
}

std::string publisher_of(const StoreGame& game) {
  // The author is not tried here, unlike for the developer.
  if (!game.page.publisher.empty()) return game.page.publisher;
  return game.org_name.value_or("");
}

std::uint32_t age_rating_rgb(std::string_view rating) {
  constexpr std::array<std::pair<std::string_view, std::uint32_t>, 6> colours{{
      {"L", 0x0C9447},
      {"10", 0x0F7DC2},
      {"12", 0xF8C411},
      {"14", 0xE67824},
      {"16", 0xDB2827},
      {"18", 0x1D1815},
  }};
  for (const auto& [r, rgb] : colours)
    if (r == rating) return rgb;
  return 0x444444;
}

std::vector<std::string> screenshot_slots(const std::vector<std::string>& screenshots) {
  std::vector<std::string> out;
  for (const auto& url : screenshots) {
    // Checked before adding, and empty addresses are not counted, so a gap in the list does not
    // cost a slot.
    if (out.size() == 4) break;
    if (!url.empty()) out.push_back(url);
  }
  return out;
}

bool is_valid_trailer_id(std::string_view id) {
  // Explicit ranges keep the test to ASCII whatever the locale, which std::isalnum would not.
  return id.size() == 11 && std::ranges::all_of(id, [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
         });
}

std::vector<std::string> feature_keys(const StoreGame& game) {
  std::vector<std::string> keys = game.page.features;
  auto add_once = [&](bool has, const char* key) {
    // The search compares text, not pointers, and covers keys already added; duplicates within the
    // page's own list stay.
    if (has && std::ranges::find(keys, key) == keys.end()) keys.emplace_back(key);
  };
  add_once(game.has_achievements, "achievements");
  add_once(game.has_cloud_saves, "cloud_saves");
  return keys;
}

}  // namespace halvolauncher::core::store
