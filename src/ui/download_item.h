#pragma once

// One row of the downloads page's queue and recently completed lists. The queue row shows the
// title, the status ("Na fila de download" when empty) and the detail (for example the size);
// the completed row shows the title. `game_id` is the argument of the rows' actions (a catalog
// game id). The other fields describe the download for other views of the same rows.
// UI thread only.

#include <string>
#include <tuple>
#include <type_traits>

#include "ui/row_model.h"

namespace halvolauncher::ui {

struct DownloadItem {
  std::string game_id = {};
  std::string title = {};
  std::string status = {};
  std::string detail = {};
  std::string version = {};
  std::string size_text = {};
  std::string rate_text = {};
  std::string time_left = {};
  float progress = 0;  // 0..1
  bool paused = false;
  bool is_update = false;
  bool failed = false;

  bool operator==(const DownloadItem&) const = default;
};

constexpr auto row_fields(std::type_identity<DownloadItem>) {
  using D = DownloadItem;
  return std::tuple{row_field("game_id", &D::game_id),     row_field("title", &D::title),
                    row_field("status", &D::status),       row_field("detail", &D::detail),
                    row_field("version", &D::version),     row_field("size_text", &D::size_text),
                    row_field("rate_text", &D::rate_text), row_field("time_left", &D::time_left),
                    row_field("progress", &D::progress),   row_field("paused", &D::paused),
                    row_field("is_update", &D::is_update), row_field("failed", &D::failed)};
}

}  // namespace halvolauncher::ui
