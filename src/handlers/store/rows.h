#pragma once

// The store rows: one StoreGameItem from one catalog entry and the owned game ids, and the
// feature chips' icons. UI thread (the icons are decoded here).

#include <QImage>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/records.h"
#include "core/store/view.h"
#include "ui/store_game_item.h"

namespace halvolauncher::handlers::store {

// The row of a catalog entry: labels, price texts, joined lists, https links, requirement rows,
// age colour, compacted screenshots and a checked trailer id; no pictures, not decorated.
ui::StoreGameItem build_game_page_view(const core::store::StoreGame& game,
                                       const std::vector<std::string>& owned_ids);

// The description as display blocks ("h", "p", "li").
std::vector<ui::DescriptionBlock> to_rich_text_blocks(
    const std::vector<core::store::TextBlock>& blocks);

// The white 24 x 24 icon of a feature icon name ("check" for an unlisted one); empty when the
// picture cannot be drawn.
QImage feature_icon(std::string_view icon);

}  // namespace halvolauncher::handlers::store
