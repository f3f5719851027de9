/*
 * Builds an invented game catalogue as JSON and draws the PNG pictures it links to.
 * generated_store_games() writes picture names such as "gen-00001-cover.png", and
 * catalog_picture() splits such a name again to find the kind and its size. Pictures are kept in a
 * mutex-guarded map keyed by name, so a repeated request returns the same bytes. The game fields
 * follow from the running number and the base URL alone.
 */
#include "generated_store.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <zlib.h>

namespace devserver {

namespace {

// PNG integers are big-endian: 1280 goes out as 00 00 05 00.
void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The length counts the data alone, while the CRC covers type and data, which is why the two are
// joined first. `type` must hold at least four characters.
void put_chunk(std::string& out, const char* type, const std::string& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type, 4);
  body += data;
  out += body;
  put_u32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                static_cast<uInt>(body.size()))));
}

const std::array<const char*, 6> kGenres = {"acao", "aventura",  "estrategia",
                                            "rpg",  "simulacao", "corrida"};

}  // namespace

// "screenshot1" and "trailer" are also looked up with at(), which throws if either key is removed.
const std::map<std::string, GeneratedPicture>& generated_picture_sizes() {
  static const std::map<std::string, GeneratedPicture> sizes = {
      {"banner", {1280, 720}},      {"thumbnail", {460, 215}},    {"cover", {600, 900}},
      {"hero", {1920, 620}},        {"logo", {900, 300}},         {"icon", {128, 128}},
      {"screenshot1", {1280, 720}}, {"screenshot2", {1280, 720}}, {"screenshot3", {1280, 720}},
      {"screenshot4", {1280, 720}}, {"trailer", {480, 360}}};
  return sizes;
}

// Red follows x, green follows y and blue is flat; the seed shifts red and blue. Each row is one
// filter byte plus three bytes a pixel, so 1280 x 720 takes 720 * 3841 = 2765520 bytes before
// compression.
std::string generated_png(int width, int height, unsigned seed) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("generated picture without pixels");
  std::vector<unsigned char> raw;
  raw.reserve(static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) * 3 + 1));
  std::uint32_t noise = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter type None
    for (int x = 0; x < width; ++x) {
      // Relies on unsigned arithmetic wrapping modulo 2^32. The three bits taken below add the
      // same 0 to 7 to every channel of the pixel.
      noise = noise * 1664525u + 1013904223u;
      const int n = static_cast<int>((noise >> 24) & 0x07);
      raw.push_back(static_cast<unsigned char>((x * 255 / width + n + seed * 37) & 0xFF));
      raw.push_back(static_cast<unsigned char>((y * 255 / height + n) & 0xFF));
      raw.push_back(static_cast<unsigned char>((128 + n + seed * 91) & 0xFF));
    }
  }
  // compressBound() gives the worst case; compress2() then overwrites packed_size with the real
  // size, to which the buffer is cut.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, raw.data(),
                static_cast<uLong>(raw.size()), 6) != Z_OK)
    throw std::runtime_error("generated picture not compressed");
  packed.resize(packed_size);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put_u32(header, static_cast<std::uint32_t>(width));
  put_u32(header, static_cast<std::uint32_t>(height));
  // The explicit length is needed because the text holds zero bytes, where a plain C string would
  // end.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, deflate, no interlace
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", "");
  return png;
}

// Screenshot numbers beyond the table share one size: "screenshot12" gives 1280 x 720, while
// "screenshot" and "screenshotx" give nullopt.
std::optional<GeneratedPicture> generated_picture_size(const std::string& kind) {
  const auto& sizes = generated_picture_sizes();
  if (auto it = sizes.find(kind); it != sizes.end()) return it->second;
  const std::string shot = "screenshot";
  if (kind.size() > shot.size() && kind.starts_with(shot) &&
      kind.find_first_not_of("0123456789", shot.size()) == std::string::npos)
    return sizes.at("screenshot1");
  return std::nullopt;
}

// Puts base_url before texts that start with "/" and leaves other values as they are. contains()
// comes first because operator[] on a non-const object would insert a null for a missing key.
void resolve_picture_paths(json& game, const std::string& base_url) {
  const auto resolve = [&base_url](json& value) {
    if (value.is_string() && value.get_ref<const std::string&>().starts_with("/"))
      value = base_url + value.get<std::string>();
  };
  if (!game.is_object()) return;
  for (const char* field : {"banner_url", "thumbnail_url"})
    if (game.contains(field)) resolve(game[field]);
  if (game.contains("screenshots") && game["screenshots"].is_array())
    for (auto& shot : game["screenshots"]) resolve(shot);
  if (game.contains("page") && game["page"].is_object()) {
    auto& page = game["page"];
    for (const char* field : {"library_cover_url", "library_hero_url", "logo_url", "icon_url"})
      if (page.contains(field)) resolve(page[field]);
  }
}

namespace {

// The picture kept under `name`: made on first request with a seed from the name (FNV-1a), so
// that each name's picture differs, then kept for the server's lifetime.
std::string kept_picture(const std::string& name, GeneratedPicture size) {
  static std::mutex mu;
  static std::map<std::string, std::string> made;
  // Held while drawing too, so two requests for one name do not both draw it; requests for other
  // names wait meanwhile.
  std::lock_guard lock(mu);
  auto it = made.find(name);
  if (it == made.end()) {
    unsigned seed = 2166136261u;
    for (unsigned char c : name) seed = (seed ^ c) * 16777619u;
    // The name alone is the key, so the size counts only on the first call for a name.
    it = made.emplace(name, generated_png(size.width, size.height, seed % 1000)).first;
  }
  return it->second;
}

}  // namespace

std::string catalog_picture(const std::string& name) {
  if (!name.ends_with(".png")) return "";
  // Generated ids contain a dash themselves, so the last one splits. In "gen-00001-cover.png" it
  // is at 9, and 19 - 9 - 1 - 4 leaves the 5 letters of "cover".
  const auto dash = name.rfind('-');
  if (dash == std::string::npos || dash == 0) return "";
  const auto size = generated_picture_size(name.substr(dash + 1, name.size() - dash - 1 - 4));
  if (!size) return "";
  return kept_picture(name, *size);
}

std::string catalog_trailer_still(const std::string& trailer_id) {
  return kept_picture("/vi/" + trailer_id, generated_picture_sizes().at("trailer"));
}

json generated_store_games(const std::string& base_url, long count) {
  json games = json::array();
  // Numbering starts at 1, and a count of 0 or less gives an empty array.
  for (long i = 1; i <= count; ++i) {
    char id_text[32];
    std::snprintf(id_text, sizeof id_text, "gen-%05ld", i);
    const std::string id = id_text;
    char trailer[32];
    std::snprintf(trailer, sizeof trailer, "g%010ld", i);
    const auto picture = [&](const char* kind) {
      return base_url + "/generated/" + id + "-" + kind + ".png";
    };
    // Every seventh game is free; the others cost 990 to 6490, so game 1 costs 1490 and game 12
    // costs 990.
    const long price = (i % 7 == 0) ? 0 : 990 + (i % 12) * 500;
    // Different divisors spread the flags over the games. Game 4 costs 2990 at 25 percent off, and
    // its original price is 2990 * 4 / 3 = 3986 in integer arithmetic. Genres repeat every six
    // games, with game 6 back at "acao".
    json game = {{"id", id},
                 {"app_id", 900000 + i},
                 {"title", "Jogo Gerado " + std::to_string(i)},
                 {"tagline", "Um jogo do catálogo gerado."},
                 {"description", "Descrição do jogo gerado " + std::to_string(i) + "."},
                 {"price_cents", price},
                 {"banner_url", picture("banner")},
                 {"thumbnail_url", picture("thumbnail")},
                 {"tags", "Gerado"},
                 {"is_featured", i <= 5},
                 {"release_date", "2025-03-01"},
                 {"author", "Estúdio Gerado"},
                 {"discount_percent", i % 4 == 0 ? 25 : 0},
                 {"original_price_cents", i % 4 == 0 ? price * 4 / 3 : price},
                 {"screenshots",
                  {picture("screenshot1"), picture("screenshot2"), picture("screenshot3"),
                   picture("screenshot4")}},
                 {"supports_windows", true},
                 {"supports_linux", i % 2 == 0},
                 {"requirements_min", "4 GB RAM"},
                 {"requirements_recommended", "8 GB RAM"},
                 {"visibility", i % 10 == 0 ? "coming_soon" : "public"},
                 {"has_achievements", i % 3 == 0},
                 {"has_cloud_saves", i % 5 == 0},
                 {"org_name", "Estúdio Gerado"},
                 {"page",
                  {{"library_cover_url", picture("cover")},
                   {"library_hero_url", picture("hero")},
                   {"logo_url", picture("logo")},
                   {"icon_url", picture("icon")},
                   {"trailer_youtube_id", trailer},
                   {"genres", {kGenres[static_cast<std::size_t>(i) % kGenres.size()]}}}}};
    games.push_back(std::move(game));
  }
  return games;
}

}  // namespace devserver
