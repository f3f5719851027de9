#pragma once

// A large generated store catalog with a picture behind every picture address, for measuring
// the storefront (the --store-games switch). Pictures are PNG files of the sizes a real store
// serves, made once per kind and shared by every game (each game still has its own addresses).
//   GET /generated/{game id}-{kind}.png   kind: banner, thumbnail, cover, hero, logo, icon,
//                                         screenshot1..screenshot4
//   GET /vi/g{10 digits}/hqdefault.jpg    the trailer still of a generated game (480 x 360)
// The demo catalog's pictures are generated the same way, one per address (catalog_picture), and
// so are the stills of its trailers (catalog_trailer_still).

#include <map>
#include <optional>
#include <string>

#include "http_types.h"

namespace devserver {

struct GeneratedPicture {
  int width = 0;
  int height = 0;
};

// Picture kind -> size, as served.
const std::map<std::string, GeneratedPicture>& generated_picture_sizes();

// PNG bytes of a width x height picture: a gradient with fine noise, so that it compresses
// about as well as artwork does. Deterministic for a seed.
std::string generated_png(int width, int height, unsigned seed);

// `count` StoreGame objects "gen-00001".. with every picture address under `base_url`: the first
// five featured, every tenth coming soon, the rest on sale with rotating genres and prices.
json generated_store_games(const std::string& base_url, long count);

// The size of a picture kind: those of generated_picture_sizes, and "screenshot<N>" for any N as
// a screenshot. Nothing for another kind.
std::optional<GeneratedPicture> generated_picture_size(const std::string& kind);

// A data folder's catalog names its own pictures by path ("/generated/<game id>-<kind>.png"):
// those addresses of a game (banner, thumbnail, screenshots, and the page's cover, hero, logo and
// icon) become `base_url` + path, so that clients load them from this server.
void resolve_picture_paths(json& game, const std::string& base_url);

// The picture behind "/generated/<name>" of a data folder's catalog ("<game id>-<kind>.png"):
// made on first request with a seed from the name, so that each game's pictures differ, then kept.
// Empty for a name without a known kind.
std::string catalog_picture(const std::string& name);

// The trailer still of a data folder's catalog game (480 x 360 PNG), made on first request with
// a seed from the trailer id, then kept.
std::string catalog_trailer_still(const std::string& trailer_id);

}  // namespace devserver
