#pragma once

// The store's backend records: the catalog entry `StoreGame` (also the answer of the game
// details call) and its store page `StorePage` with the page's sub-records. Read strictly:
// unknown keys are skipped, a repeated key, a null or a value of the wrong type fails the whole
// document. Plain values: copy them freely between threads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace halvolauncher::core::store {

// Free-text system requirements of one operating system and level, shown unchanged.
struct Requirements {
  std::string os;
  std::string cpu;
  std::string ram;
  std::string gpu;
  std::string storage;
  std::string graphics_api;
  std::string notes;

  bool operator==(const Requirements&) const = default;

  static constexpr auto json_record() {
    using S = Requirements;
    namespace j = base::json;
    return j::record<S>("Requirements", j::field("os", &S::os).defaulted(),
                        j::field("cpu", &S::cpu).defaulted(), j::field("ram", &S::ram).defaulted(),
                        j::field("gpu", &S::gpu).defaulted(),
                        j::field("storage", &S::storage).defaulted(),
                        j::field("graphics_api", &S::graphics_api).defaulted(),
                        j::field("notes", &S::notes).defaulted())
        .array_min(0);
  }
};

struct PlatformRequirements {
  Requirements minimum;
  Requirements recommended;

  bool operator==(const PlatformRequirements&) const = default;

  static constexpr auto json_record() {
    using S = PlatformRequirements;
    namespace j = base::json;
    return j::record<S>("PlatformRequirements", j::field("minimum", &S::minimum).defaulted(),
                        j::field("recommended", &S::recommended).defaulted())
        .array_min(0);
  }
};

// Only Windows and Linux; requirements of other systems are skipped.
struct SystemRequirements {
  PlatformRequirements windows;
  PlatformRequirements linux;

  bool operator==(const SystemRequirements&) const = default;

  static constexpr auto json_record() {
    using S = SystemRequirements;
    namespace j = base::json;
    return j::record<S>("SystemRequirements", j::field("windows", &S::windows).defaulted(),
                        j::field("linux", &S::linux).defaulted())
        .array_min(0);
  }
};

struct Language {
  std::string code;  // such as "pt-BR"
  bool interface = false;
  bool audio = false;
  bool subtitles = false;

  bool operator==(const Language&) const = default;

  static constexpr auto json_record() {
    using S = Language;
    namespace j = base::json;
    return j::record<S>("Language", j::field("code", &S::code).defaulted(),
                        j::field("interface", &S::interface).defaulted(),
                        j::field("audio", &S::audio).defaulted(),
                        j::field("subtitles", &S::subtitles).defaulted())
        .array_min(0);
  }
};

// The studio's self-declared ClassInd rating: "L" or the minimum age in decimal digits.
struct AgeRating {
  std::string rating;
  std::vector<std::string> descriptors;

  bool operator==(const AgeRating&) const = default;

  static constexpr auto json_record() {
    using S = AgeRating;
    namespace j = base::json;
    return j::record<S>("AgeRating", j::field("rating", &S::rating).defaulted(),
                        j::field("descriptors", &S::descriptors).defaulted())
        .array_min(0);
  }
};

// Full URLs of the game's presence elsewhere; empty when it has none.
struct Links {
  std::string website;
  std::string discord;
  std::string x;
  std::string youtube;

  bool operator==(const Links&) const = default;

  static constexpr auto json_record() {
    using S = Links;
    namespace j = base::json;
    return j::record<S>("Links", j::field("website", &S::website).defaulted(),
                        j::field("discord", &S::discord).defaulted(),
                        j::field("x", &S::x).defaulted(),
                        j::field("youtube", &S::youtube).defaulted())
        .array_min(0);
  }
};

// What the store game page shows beyond the catalog entry.
struct StorePage {
  std::string library_cover_url;
  std::string library_hero_url;
  std::string logo_url;
  std::string icon_url;
  std::string trailer_youtube_id;
  std::vector<std::string> genres;    // slugs
  std::vector<std::string> features;  // keys
  std::vector<Language> languages;
  std::string developer;
  std::string publisher;
  AgeRating age_rating;
  Links links;
  SystemRequirements requirements;

  bool operator==(const StorePage&) const = default;

  static constexpr auto json_record() {
    using S = StorePage;
    namespace j = base::json;
    return j::record<S>("StorePage",
                        j::field("library_cover_url", &S::library_cover_url).defaulted(),
                        j::field("library_hero_url", &S::library_hero_url).defaulted(),
                        j::field("logo_url", &S::logo_url).defaulted(),
                        j::field("icon_url", &S::icon_url).defaulted(),
                        j::field("trailer_youtube_id", &S::trailer_youtube_id).defaulted(),
                        j::field("genres", &S::genres).defaulted(),
                        j::field("features", &S::features).defaulted(),
                        j::field("languages", &S::languages).defaulted(),
                        j::field("developer", &S::developer).defaulted(),
                        j::field("publisher", &S::publisher).defaulted(),
                        j::field("age_rating", &S::age_rating).defaulted(),
                        j::field("links", &S::links).defaulted(),
                        j::field("requirements", &S::requirements).defaulted())
        .array_min(0);
  }
};

// One catalog entry; only "id" and "title" are required.
struct StoreGame {
  std::string id;
  std::optional<std::int32_t> app_id;
  std::string title;
  std::string tagline;
  std::string description;
  std::int32_t price_cents = 0;  // 0: free
  std::string banner_url;
  std::string thumbnail_url;
  std::string tags;  // one comma-separated text
  bool is_featured = false;
  std::string release_date;
  std::string author;
  std::int32_t discount_percent = 0;
  std::int32_t original_price_cents = 0;
  std::vector<std::string> screenshots;
  bool supports_windows = true;
  bool supports_linux = false;
  std::string requirements_min;
  std::string requirements_recommended;
  std::string visibility;  // exactly "coming_soon": not released yet
  StorePage page;
  bool has_achievements = false;
  bool has_cloud_saves = false;
  std::optional<std::string> org_name;

  bool operator==(const StoreGame&) const = default;

  static constexpr auto json_record() {
    using S = StoreGame;
    namespace j = base::json;
    return j::record<S>(
               "StoreGame", j::field("id", &S::id), j::field("app_id", &S::app_id),
               j::field("title", &S::title), j::field("tagline", &S::tagline).defaulted(),
               j::field("description", &S::description).defaulted(),
               j::field("price_cents", &S::price_cents).defaulted(),
               j::field("banner_url", &S::banner_url).defaulted(),
               j::field("thumbnail_url", &S::thumbnail_url).defaulted(),
               j::field("tags", &S::tags).defaulted(),
               j::field("is_featured", &S::is_featured).defaulted(),
               j::field("release_date", &S::release_date).defaulted(),
               j::field("author", &S::author).defaulted(),
               j::field("discount_percent", &S::discount_percent).defaulted(),
               j::field("original_price_cents", &S::original_price_cents).defaulted(),
               j::field("screenshots", &S::screenshots).defaulted(),
               j::field("supports_windows", &S::supports_windows).defaulted(true),
               j::field("supports_linux", &S::supports_linux).defaulted(),
               j::field("requirements_min", &S::requirements_min).defaulted(),
               j::field("requirements_recommended", &S::requirements_recommended).defaulted(),
               j::field("visibility", &S::visibility).defaulted(),
               j::field("page", &S::page).defaulted(),
               j::field("has_achievements", &S::has_achievements).defaulted(),
               j::field("has_cloud_saves", &S::has_cloud_saves).defaulted(),
               j::field("org_name", &S::org_name))
        .array_min(3);
  }
};

// The catalog answer: one JSON array of StoreGame; only white space may follow it.
base::Result<std::vector<StoreGame>> read_catalog(std::string_view text);
// One StoreGame object (the details answer); only white space may follow it.
base::Result<StoreGame> read_game(std::string_view text);

}  // namespace halvolauncher::core::store
