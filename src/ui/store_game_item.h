/*
 * Defines the store's row structs and, beside each, the row_fields() list that ui/row_model.h
 * works from. RowModel turns those lists into roles and compares rows field by field with them,
 * while row_map() and row_value() turn a row and its nested lists into maps for QML. StoreGameItem
 * is the outer row, and the small structs before it are the elements of its lists. A
 * default-constructed StoreGameItem also supplies the fallback values of StoreGameFields.
 */
#pragma once

// The row of every store model and of the main window's `featured_game` and `store_game`
// records: the catalog entry and its store page as the store shows them (labels, price texts,
// joined lists, links), the decorations of the signed-in user (wishlist star, review line), the
// picture addresses and the decoded pictures the image loader writes. The sub-row lists reach
// QML as lists of maps with the sub-row's field names. UI thread only.

#include <QColor>
#include <QImage>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "ui/row_model.h"

namespace halvolauncher::ui {

// One block of a description: kind "h" heading, "p" paragraph or "li" list item.
struct DescriptionBlock {
  std::string kind;
  std::string text;
  // Needed by the outer row: RowModel compares description_blocks as a whole vector, which
  // compares its elements with this operator. One changed block therefore reports the whole
  // description_blocks role.
  bool operator==(const DescriptionBlock&) const = default;
};
// Found by argument-dependent lookup through the type inside std::type_identity, so it has to stay
// in the struct's namespace. Having it makes the struct a RowStruct, and a vector of it then
// reaches QML as a list of maps: {"p", "Hello"} becomes kind "p" and text "Hello".
constexpr auto row_fields(std::type_identity<DescriptionBlock>) {
  return std::tuple{row_field("kind", &DescriptionBlock::kind),
                    row_field("text", &DescriptionBlock::text)};
}

// A feature of the game: its white icon and its label.
struct FeatureChip {
  QImage icon;
  std::string label;
  // QImage compares by content, so a chip whose icon was decoded again to the same pixels still
  // equals the old one and the features role is not reported as changed.
  bool operator==(const FeatureChip&) const = default;
};
constexpr auto row_fields(std::type_identity<FeatureChip>) {
  return std::tuple{row_field("icon", &FeatureChip::icon), row_field("label", &FeatureChip::label)};
}

// The three flags are independent of one another, and a language starts with none of them set.
struct LanguageRow {
  std::string name;
  bool interface = false;
  bool audio = false;
  bool subtitles = false;
  bool operator==(const LanguageRow&) const = default;
};
constexpr auto row_fields(std::type_identity<LanguageRow>) {
  return std::tuple{
      row_field("name", &LanguageRow::name), row_field("interface", &LanguageRow::interface),
      row_field("audio", &LanguageRow::audio), row_field("subtitles", &LanguageRow::subtitles)};
}

struct StoreLink {
  std::string label;
  std::string url;
  bool operator==(const StoreLink&) const = default;
};
// Both strings arrive in QML as QString under these names; renaming a key here changes what
// delegates must ask for, even if the member keeps its name.
constexpr auto row_fields(std::type_identity<StoreLink>) {
  return std::tuple{row_field("label", &StoreLink::label), row_field("url", &StoreLink::url)};
}

// One line of a requirements table; the Windows and Linux lists, minimum and recommended, all
// share this type.
struct RequirementRow {
  std::string label;
  std::string value;
  bool operator==(const RequirementRow&) const = default;
};
constexpr auto row_fields(std::type_identity<RequirementRow>) {
  return std::tuple{row_field("label", &RequirementRow::label),
                    row_field("value", &RequirementRow::value)};
}

// Has no equality operator of its own: RowModel compares the members named in row_fields() one at
// a time, so that a change is reported only for the roles it touches. The initial values matter
// beyond new rows, because StoreGameFields shows them for any field its source map lacks.
struct StoreGameItem {
  std::string id;
  std::string title;
  std::string tagline;
  std::string description;
  std::vector<DescriptionBlock> description_blocks;
  std::string tags;
  // Reaches QML as a QStringList, unlike the struct lists below, which become lists of maps.
  std::vector<std::string> genres;  // labels
  std::string genres_text;
  std::string developer;
  std::string author;
  std::string publisher;
  std::string release_date;
  std::string banner_url;
  std::string thumbnail_url;
  std::string cover_url;
  std::string hero_url;
  std::string logo_url;
  std::string icon_url;
  std::string trailer_youtube_id;  // empty unless 11 characters of [A-Za-z0-9_-]
  std::string screenshot_1;        // the first four non-empty screenshot addresses
  std::string screenshot_2;
  std::string screenshot_3;
  std::string screenshot_4;
  int screenshot_count = 0;
  int price_cents = 0;
  std::string price_text;
  std::string original_price_text;  // only while discounted
  int discount_percent = 0;         // only while discounted
  bool coming_soon = false;
  bool is_featured = false;
  // The one flag that starts true, so a record without this key reads as supporting Windows in
  // StoreGameFields.
  bool supports_windows = true;
  bool supports_linux = false;
  bool owned = false;
  bool wishlisted = false;
  std::string review_summary;
  std::vector<FeatureChip> features;
  std::vector<LanguageRow> languages;
  std::vector<StoreLink> links;
  std::vector<RequirementRow> windows_min_requirements;
  std::vector<RequirementRow> windows_rec_requirements;
  std::vector<RequirementRow> linux_min_requirements;
  std::vector<RequirementRow> linux_rec_requirements;
  std::string requirements_min;  // "• " lines
  std::string requirements_recommended;
  std::string age_rating;
  std::string age_descriptors;
  QColor age_rating_color = QColor(0x44, 0x44, 0x44);
  // Null until a picture is written, and RoundedImageItem draws nothing for a null image. The
  // pictures do not pair one to one with the addresses above: hero_url has no image member, and
  // trailer_image has no address member.
  QImage banner_image;
  QImage thumbnail_image;
  QImage cover_image;
  QImage logo_image;
  QImage icon_image;
  QImage trailer_image;
  QImage screenshot_1_image;
  QImage screenshot_2_image;
  QImage screenshot_3_image;
  QImage screenshot_4_image;
};

// `game_id` repeats the id under a name a delegate can take as a property.
constexpr auto row_fields(std::type_identity<StoreGameItem>) {
  using S = StoreGameItem;
  // The position in this list sets the role number: id is Qt::UserRole + 1, title the next, so
  // inserting an entry shifts the roles after it. A member left out is invisible to QML and to
  // comparison: if it alone differs, RowModel::set_row() sees no change and drops the new row. The
  // names are also looked up as text, as StoreGameFields does with "id" and "trailer_youtube_id".
  // Because the last entry points at the same member as the first, a changed id reports both
  // roles.
  return std::tuple{row_field("id", &S::id),
                    row_field("title", &S::title),
                    row_field("tagline", &S::tagline),
                    row_field("description", &S::description),
                    row_field("description_blocks", &S::description_blocks),
                    row_field("tags", &S::tags),
                    row_field("genres", &S::genres),
                    row_field("genres_text", &S::genres_text),
                    row_field("developer", &S::developer),
                    row_field("author", &S::author),
                    row_field("publisher", &S::publisher),
                    row_field("release_date", &S::release_date),
                    row_field("banner_url", &S::banner_url),
                    row_field("thumbnail_url", &S::thumbnail_url),
                    row_field("cover_url", &S::cover_url),
                    row_field("hero_url", &S::hero_url),
                    row_field("logo_url", &S::logo_url),
                    row_field("icon_url", &S::icon_url),
                    row_field("trailer_youtube_id", &S::trailer_youtube_id),
                    row_field("screenshot_1", &S::screenshot_1),
                    row_field("screenshot_2", &S::screenshot_2),
                    row_field("screenshot_3", &S::screenshot_3),
                    row_field("screenshot_4", &S::screenshot_4),
                    row_field("screenshot_count", &S::screenshot_count),
                    row_field("price_cents", &S::price_cents),
                    row_field("price_text", &S::price_text),
                    row_field("original_price_text", &S::original_price_text),
                    row_field("discount_percent", &S::discount_percent),
                    row_field("coming_soon", &S::coming_soon),
                    row_field("is_featured", &S::is_featured),
                    row_field("supports_windows", &S::supports_windows),
                    row_field("supports_linux", &S::supports_linux),
                    row_field("owned", &S::owned),
                    row_field("wishlisted", &S::wishlisted),
                    row_field("review_summary", &S::review_summary),
                    row_field("features", &S::features),
                    row_field("languages", &S::languages),
                    row_field("links", &S::links),
                    row_field("windows_min_requirements", &S::windows_min_requirements),
                    row_field("windows_rec_requirements", &S::windows_rec_requirements),
                    row_field("linux_min_requirements", &S::linux_min_requirements),
                    row_field("linux_rec_requirements", &S::linux_rec_requirements),
                    row_field("requirements_min", &S::requirements_min),
                    row_field("requirements_recommended", &S::requirements_recommended),
                    row_field("age_rating", &S::age_rating),
                    row_field("age_descriptors", &S::age_descriptors),
                    row_field("age_rating_color", &S::age_rating_color),
                    row_field("banner_image", &S::banner_image),
                    row_field("thumbnail_image", &S::thumbnail_image),
                    row_field("cover_image", &S::cover_image),
                    row_field("logo_image", &S::logo_image),
                    row_field("icon_image", &S::icon_image),
                    row_field("trailer_image", &S::trailer_image),
                    row_field("screenshot_1_image", &S::screenshot_1_image),
                    row_field("screenshot_2_image", &S::screenshot_2_image),
                    row_field("screenshot_3_image", &S::screenshot_3_image),
                    row_field("screenshot_4_image", &S::screenshot_4_image),
                    row_field("game_id", &S::id)};
}

}  // namespace halvolauncher::ui
