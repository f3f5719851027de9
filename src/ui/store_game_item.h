#pragma once

// The row of every store model and of the main window's `featured_game` and `store_game`
// records: the game's id, the names the library shows, the picture addresses of the catalog and
// the decoded pictures the image loader writes. The store's other fields join this struct.
// UI thread only.

#include <QImage>
#include <string>
#include <tuple>
#include <type_traits>

#include "ui/row_model.h"

namespace halvolauncher::ui {

struct StoreGameItem {
  std::string id;
  std::string title;
  std::string developer;
  std::string banner_url;
  std::string thumbnail_url;
  std::string cover_url;
  std::string hero_url;
  std::string logo_url;
  std::string icon_url;
  std::string trailer_youtube_id;
  std::string screenshot_1;
  std::string screenshot_2;
  std::string screenshot_3;
  std::string screenshot_4;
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

constexpr auto row_fields(std::type_identity<StoreGameItem>) {
  using S = StoreGameItem;
  return std::tuple{row_field("id", &S::id),
                    row_field("title", &S::title),
                    row_field("developer", &S::developer),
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
                    row_field("banner_image", &S::banner_image),
                    row_field("thumbnail_image", &S::thumbnail_image),
                    row_field("cover_image", &S::cover_image),
                    row_field("logo_image", &S::logo_image),
                    row_field("icon_image", &S::icon_image),
                    row_field("trailer_image", &S::trailer_image),
                    row_field("screenshot_1_image", &S::screenshot_1_image),
                    row_field("screenshot_2_image", &S::screenshot_2_image),
                    row_field("screenshot_3_image", &S::screenshot_3_image),
                    row_field("screenshot_4_image", &S::screenshot_4_image)};
}

}  // namespace halvolauncher::ui
