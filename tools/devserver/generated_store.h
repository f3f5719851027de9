#pragma once

// A large generated store catalog with a picture behind every picture address, for measuring
// the storefront (the --store-games switch). Pictures are PNG files of the sizes a real store
// serves, made once per kind and shared by every game (each game still has its own addresses).
//   GET /generated/{game id}-{kind}.png   kind: banner, thumbnail, cover, hero, logo, icon,
//                                         screenshot1..screenshot4
//   GET /vi/g{10 digits}/hqdefault.jpg    the trailer still of a generated game (480 x 360)

#include <map>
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

}  // namespace devserver
