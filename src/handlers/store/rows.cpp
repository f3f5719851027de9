/*
 * Turns catalog entries into the rows that the store displays. The main builder copies plain
 * fields and sends the rest through the core store helpers for labels, prices, links and
 * requirements, while small local converters reshape lists into UI types. Feature icons come from
 * a process-wide cache guarded by a mutex, so building many rows draws each picture once.
 */
#include "handlers/store/rows.h"

#include <QByteArray>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <mutex>

#include "base/text.h"
#include "core/store/labels.h"
#include "core/store/view.h"

namespace halvolauncher::handlers::store {
namespace {

namespace cs = core::store;

std::vector<ui::RequirementRow> requirement_row_list(const cs::Requirements& requirements) {
  std::vector<ui::RequirementRow> rows;
  // The loop owns the returned list, so its strings can be moved into the UI rows.
  for (auto& r : cs::requirement_rows(requirements))
    rows.push_back({std::move(r.label), std::move(r.text)});
  return rows;
}

}  // namespace

std::vector<ui::DescriptionBlock> to_rich_text_blocks(const std::vector<cs::TextBlock>& blocks) {
  std::vector<ui::DescriptionBlock> out;
  out.reserve(blocks.size());
  for (const auto& b : blocks) out.push_back({std::string(cs::block_kind_tag(b.kind)), b.text});
  return out;
}

QImage feature_icon(std::string_view icon) {
  // A chip is built per feature of every row: each of the few fixed icons is drawn once.
  static std::mutex mutex;
  static QHash<QByteArray, QImage> cache;
  // The cache key is the SVG text, not the icon name, so names that resolve to the same picture
  // share one entry.
  const QByteArray svg(cs::feature_icon_svg(icon).data(),
                       static_cast<qsizetype>(cs::feature_icon_svg(icon).size()));
  std::lock_guard lock(mutex);
  if (auto it = cache.constFind(svg); it != cache.constEnd()) return *it;
  QSvgRenderer renderer(svg);
  QImage image;
  // An SVG that fails to parse leaves the image null. That null image is cached too, so the parse
  // is not repeated.
  if (renderer.isValid()) {
    image = QImage(24, 24, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels; without the fill, areas that the SVG leaves unpainted
    // would show garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
  }
  cache.insert(svg, image);
  return image;
}

ui::StoreGameItem build_game_page_view(const cs::StoreGame& game,
                                       const std::vector<std::string>& owned_ids) {
  const cs::StorePage& page = game.page;
  ui::StoreGameItem row;
  row.id = game.id;
  row.title = game.title;
  row.tagline = game.tagline;
  row.description = game.description;
  row.description_blocks = to_rich_text_blocks(cs::parse_description(game.description));
  row.tags = game.tags;
  row.genres.reserve(page.genres.size());
  for (const auto& slug : page.genres) row.genres.emplace_back(cs::genre_label(slug));
  // Needs the genre labels filled just above, not the page's slugs.
  row.genres_text = cs::genres_text(row.genres, game.tags);
  row.developer = cs::developer_of(game);
  row.author = row.developer;
  row.publisher = cs::publisher_of(game);
  row.release_date = game.release_date;
  row.banner_url = game.banner_url;
  row.thumbnail_url = game.thumbnail_url;
  row.cover_url = page.library_cover_url;
  row.hero_url = page.library_hero_url;
  row.logo_url = page.logo_url;
  row.icon_url = page.icon_url;
  // An id that fails the check leaves the field empty.
  if (cs::is_valid_trailer_id(page.trailer_youtube_id))
    row.trailer_youtube_id = page.trailer_youtube_id;
  const auto shots = cs::screenshot_slots(game.screenshots);
  // The slots are filled from the first on, and the list must not exceed these four. Two
  // screenshots set screenshot_1 and screenshot_2, leave the others empty and give a count of 2.
  std::string* slot_fields[] = {&row.screenshot_1, &row.screenshot_2, &row.screenshot_3,
                                &row.screenshot_4};
  for (std::size_t i = 0; i < shots.size(); ++i) *slot_fields[i] = shots[i];
  row.screenshot_count = static_cast<int>(shots.size());
  row.price_cents = game.price_cents;
  row.price_text = cs::row_price_text(game.price_cents);
  // Without a discount, the percentage and the original price keep the row's defaults, even if the
  // entry carries values for them.
  if (cs::is_discounted(game)) {
    row.discount_percent = game.discount_percent;
    row.original_price_text = base::text::format_reais(game.original_price_cents);
  }
  row.coming_soon = game.visibility == "coming_soon";
  row.is_featured = game.is_featured;
  row.supports_windows = game.supports_windows;
  row.supports_linux = game.supports_linux;
  // Ownership is a snapshot of the ids passed in; a later purchase shows only after the row is
  // built again or updated elsewhere.
  row.owned = std::ranges::find(owned_ids, game.id) != owned_ids.end();
  for (const auto& key : cs::feature_keys(game)) {
    const auto label = cs::feature_label(key);
    row.features.push_back({feature_icon(label.icon), std::string(label.label)});
  }
  for (const auto& language : page.languages)
    row.languages.push_back({std::string(cs::language_label(language.code)), language.interface,
                             language.audio, language.subtitles});
  for (auto& link : cs::https_links(page.links))
    row.links.push_back({std::move(link.label), std::move(link.text)});
  row.windows_min_requirements = requirement_row_list(page.requirements.windows.minimum);
  row.windows_rec_requirements = requirement_row_list(page.requirements.windows.recommended);
  row.linux_min_requirements = requirement_row_list(page.requirements.linux.minimum);
  row.linux_rec_requirements = requirement_row_list(page.requirements.linux.recommended);
  row.requirements_min = cs::requirement_text(game.requirements_min);
  row.requirements_recommended = cs::requirement_text(game.requirements_recommended);
  row.age_rating = page.age_rating.rating;
  for (std::size_t i = 0; i < page.age_rating.descriptors.size(); ++i) {
    // The separator goes before each descriptor but the first: one gives "A", two give "A, B".
    if (i > 0) row.age_descriptors += ", ";
    row.age_descriptors += cs::age_descriptor_label(page.age_rating.descriptors[i]);
  }
  // Uses the rating stored in the row above, so that assignment must come first. QColor::fromRgb
  // ignores the alpha bits, so the colour is opaque.
  row.age_rating_color = QColor::fromRgb(static_cast<QRgb>(cs::age_rating_rgb(row.age_rating)));
  return row;
}

}  // namespace halvolauncher::handlers::store
