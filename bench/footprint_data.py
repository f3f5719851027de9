#!/usr/bin/env python3
"""Data of the footprint benchmark (bench/footprint.sh).

    footprint_data.py server DATA_DIR [--games N]
    footprint_data.py config CONFIG API_URL GAMES_DIR [--signed-in] [--games N]

server: DATA_DIR becomes a devserver data folder: the demo data of tools/devserver/demo with a
store catalog of N games (default 200), all of them owned by alice.

config: writes the launcher configuration CONFIG for the backend at API_URL with setup done.
Signed out it has no session; with --signed-in it signs alice in on the backend, keeps the
session and the user record, and installs the N catalog games under GAMES_DIR (one folder with
an installed marker each, recorded in game_locations).
"""

import argparse
import json
import shutil
import urllib.request
from pathlib import Path

SOURCE_ROOT = Path(__file__).resolve().parents[1]
DEMO_DATA = SOURCE_ROOT / "tools/devserver/demo"
MARKER_NAME = ".halvolauncher_installed.json"
TAGS = ["Ação", "Aventura", "Estratégia", "Casual", "Simulação", "Cooperativo", "Espaço", "RPG"]
STUDIOS = ["Halvo Studios", "Moinho Games", "Serra Azul", "Pixel Norte"]


def game_id(n):
    return f"bench-game-{n:03d}"


def store_game(n):
    price = 990 + (n * 370) % 12000
    discount = (n * 7) % 4 * 10
    return {
        "id": game_id(n),
        "app_id": 500000 + n,
        "title": f"Jogo de Teste {n:03d}",
        "tagline": f"Uma aventura de teste, número {n}.",
        "description": "Conteúdo gerado para medir a memória do launcher com um catálogo cheio. "
                       * 3,
        "price_cents": price,
        "banner_url": "",
        "thumbnail_url": "",
        "tags": ",".join(TAGS[(n + k) % len(TAGS)] for k in range(3)),
        "is_featured": n % 25 == 0,
        "release_date": f"20{20 + n % 6}-{1 + n % 12:02d}-{1 + n % 28:02d}",
        "author": STUDIOS[n % len(STUDIOS)],
        "discount_percent": discount,
        "original_price_cents": price * 100 // (100 - discount) if discount else price,
        "screenshots": [],
        "supports_windows": True,
        "supports_linux": True,
        "requirements_min": "4 GB RAM",
        "requirements_recommended": "8 GB RAM",
        "visibility": "public",
        "has_achievements": n % 2 == 0,
        "has_cloud_saves": n % 3 == 0,
        "org_name": STUDIOS[n % len(STUDIOS)],
    }


def write_json(path, value):
    path.write_text(json.dumps(value, indent=2, ensure_ascii=False) + "\n", encoding="utf-8")


def make_server(args):
    data = Path(args.data_dir)
    shutil.rmtree(data, ignore_errors=True)
    shutil.copytree(DEMO_DATA, data)
    ids = [game_id(n) for n in range(1, args.games + 1)]
    write_json(data / "store/catalog.json", [store_game(n) for n in range(1, args.games + 1)])
    users = json.loads((data / "users.json").read_text(encoding="utf-8"))
    for user in users:
        if user["username"] == "alice":
            user["owned_game_ids"] = ids
    write_json(data / "users.json", users)


def sign_in(api_url):
    body = json.dumps({"login": "alice", "password": "alice123"}).encode("utf-8")
    request = urllib.request.Request(api_url + "/api/auth/login", data=body,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=30) as answer:
        return json.load(answer)


def make_config(args):
    games = Path(args.games_dir)
    config = {
        "api_url": args.api_url,
        "server_url": args.api_url + "/",
        "install_dir": str(games),
        "library_folders": [{"path": str(games), "label": "Biblioteca Padrão", "is_default": True}],
        "setup_completed": True,
        "start_with_system": False,
    }
    if args.signed_in:
        session = sign_in(args.api_url)
        config["auth_token"] = session["token"]
        config["auth_user"] = session["user"]
        locations = {}
        for n in range(1, args.games + 1):
            folder = games / game_id(n)
            folder.mkdir(parents=True, exist_ok=True)
            write_json(folder / MARKER_NAME, {"version": f"1.{n % 10}.{n}"})
            locations[game_id(n)] = str(games)
        config["game_locations"] = locations
        config["selected_game_id"] = game_id(1)
    else:
        games.mkdir(parents=True, exist_ok=True)
    Path(args.config).parent.mkdir(parents=True, exist_ok=True)
    write_json(Path(args.config), config)


def main():
    parser = argparse.ArgumentParser(description="Data of the footprint benchmark.")
    sub = parser.add_subparsers(dest="command", required=True)
    server = sub.add_parser("server")
    server.add_argument("data_dir")
    server.add_argument("--games", type=int, default=200)
    config = sub.add_parser("config")
    config.add_argument("config")
    config.add_argument("api_url")
    config.add_argument("games_dir")
    config.add_argument("--signed-in", action="store_true")
    config.add_argument("--games", type=int, default=200)
    args = parser.parse_args()
    make_server(args) if args.command == "server" else make_config(args)


if __name__ == "__main__":
    main()
