// The web pages the launcher opens in the browser, for a configuration that points the web shop
// and the public site at this server (the demo): one small plain page each.
//   GET /                the public site's home
//   GET /sobre           the public site's about page
//   GET /suporte         the public site's support page
//   GET /support         the web shop's support centre
//   GET /wallet          the web shop's wallet (?comprar=<game>)
//   GET /jogo/{id}       the web shop's game page (reviews)

#include <string_view>

#include "modules.h"

namespace devserver {
namespace {

std::string html_escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

Response page(std::string_view title, std::string_view detail) {
  Response r;
  r.content_type = "text/html; charset=utf-8";
  r.body = "<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><title>" +
           html_escaped(title) + "</title></head><body><h1>" + html_escaped(title) + "</h1><p>" +
           html_escaped(detail) +
           "</p><p>Página local do servidor de demonstração do HalvoLauncher.</p></body></html>\n";
  return r;
}

}  // namespace

void install_web_pages(Context& ctx) {
  const struct {
    const char* path;
    const char* title;
    const char* detail;
  } fixed[] = {
      {"/", "Halvo", "O site público da plataforma."},
      {"/sobre", "Sobre a Halvo", "Informações legais, privacidade e acordo de assinatura."},
      {"/suporte", "Suporte Halvo", "Ajuda e contato."},
      {"/support", "Central de suporte", "Tickets e respostas da sua conta."},
      {"/wallet", "Carteira Halvo", "Pagamento de jogos e créditos."},
  };
  for (const auto& f : fixed)
    ctx.router.add("GET", f.path, [f](Request&) { return page(f.title, f.detail); });
  ctx.router.add("GET", "/jogo/{id}", [](Request& req) {
    return page("Página do jogo " + req.param("id"), "Avaliações de jogadores: leia e escreva.");
  });
}

}  // namespace devserver
