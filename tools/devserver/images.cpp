// Static pictures of the data folder, as a CDN and the video service's thumbnail host serve them.
//   GET /images/{name}              <data>/images/<name>: PNG, JPEG or WebP (by extension)
//   GET /vi/{id}/hqdefault.jpg      <data>/images/vi/<id>.jpg: a trailer's thumbnail; without
//                                   that file, the still of a catalog game's trailer, made on
//                                   first request (generated_store.h)
//   GET /generated/{game}-{kind}.png  a generated catalog's picture, or one of the data folder's
//                                     catalog, made on first request (generated_store.h)
// Files are read at request time, so tests can add fixtures to a copied data folder.

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "generated_store.h"
#include "modules.h"

namespace devserver {

namespace {

// One plain file name: letters, digits, ".", "_" and "-", not starting with ".".
bool is_plain_name(const std::string& name) {
  if (name.empty() || name.front() == '.') return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
  return true;
}

std::string content_type_of(const std::string& name) {
  auto dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "webp") return "image/webp";
  return "";
}

Response serve(const std::filesystem::path& file, const std::string& type) {
  std::ifstream in(file, std::ios::binary);
  if (type.empty() || !in) return error_response(404, "Imagem não encontrada");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Response res{200, type, std::move(bytes), {}};
  res.headers.emplace_back("Cache-Control", "public, max-age=300");
  return res;
}

Response picture_response(const std::string& bytes) {
  Response res{200, "image/png", bytes, {}};
  res.headers.emplace_back("Cache-Control", "public, max-age=300");
  return res;
}

// "<game id>-<kind>.png" -> kind.
std::string generated_kind(const std::string& name) {
  if (!name.ends_with(".png")) return "";
  const auto dash = name.rfind('-');
  if (dash == std::string::npos) return "";
  return name.substr(dash + 1, name.size() - dash - 1 - 4);
}

// Whether a game of the served catalog has this trailer id.
bool is_catalog_trailer(State& state, const std::string& id) {
  std::lock_guard lock(state.mutex);
  if (!state.store_games.is_array()) return false;
  for (const auto& game : state.store_games) {
    if (!game.is_object() || !game.contains("page") || !game["page"].is_object()) continue;
    const auto& page = game["page"];
    if (page.contains("trailer_youtube_id") && page["trailer_youtube_id"] == id) return true;
  }
  return false;
}

}  // namespace

void install_images(Context& ctx) {
  const auto folder = ctx.state.data_dir / "images";
  ctx.router.add("GET", "/images/{name}", [folder](Request& req) {
    const std::string name = req.param("name");
    if (!is_plain_name(name)) return error_response(404, "Imagem não encontrada");
    return serve(folder / name, content_type_of(name));
  });
  // The generated pictures never change once the server runs, so the routes read them unlocked.
  const auto& generated = ctx.state.generated_pictures;
  State& state = ctx.state;
  ctx.router.add("GET", "/vi/{id}/hqdefault.jpg", [folder, &generated, &state](Request& req) {
    const std::string id = req.param("id");
    if (!is_plain_name(id)) return error_response(404, "Imagem não encontrada");
    const auto file = folder / "vi" / (id + ".jpg");
    if (std::filesystem::exists(file)) return serve(file, "image/jpeg");
    auto trailer = generated.find("trailer");
    if (trailer != generated.end() && id.starts_with("g")) return picture_response(trailer->second);
    if (is_catalog_trailer(state, id)) return picture_response(catalog_trailer_still(id));
    return error_response(404, "Imagem não encontrada");
  });
  ctx.router.add("GET", "/generated/{name}", [&generated](Request& req) {
    auto it = generated.find(generated_kind(req.param("name")));
    if (it != generated.end()) return picture_response(it->second);
    const std::string name = req.param("name");
    const std::string picture = is_plain_name(name) ? catalog_picture(name) : std::string();
    if (picture.empty()) return error_response(404, "Imagem não encontrada");
    return picture_response(picture);
  });
}

}  // namespace devserver
