#!/usr/bin/env python3
"""Points the demo configuration at this run's local backend.

usage: write-demo-config.py CONFIG API_URL GAMES_DIR [UPDATE_URL UPDATE_CA_FILE]

Keeps what an earlier run left in CONFIG (a file that cannot be read starts afresh), sets the API
and content base addresses and the trailer stills' host to API_URL, the launcher update server to
UPDATE_URL with the CA file of its certificate (without them: API_URL, no CA file), the public
site to API_URL and the web shop to UPDATE_URL (the launcher opens the store's game pages from
https addresses only; without it: API_URL) and, for a new configuration, installs games under
GAMES_DIR. The file is replaced through a temporary file, never left half-written.
"""
import json
import os
import sys


def read_config(path: str) -> dict:
    """The configuration at PATH; an empty one when it is missing or cannot be read."""
    config = {}
    if os.path.exists(path):
        try:
            with open(path, encoding="utf-8") as f:
                config = json.load(f)
        except (OSError, ValueError):
            config = {}
    return config if isinstance(config, dict) else {}


def point_at(config: dict, api_url: str, games_dir: str, update_url: str, update_ca_file) -> None:
    """Sets the run's addresses in CONFIG and, for a new one, the games folder."""
    if "install_dir" not in config and "library_folders" not in config:
        config["install_dir"] = games_dir
        config["library_folders"] = [{"path": games_dir, "label": "Biblioteca Padrão", "is_default": True}]
    config["api_url"] = api_url
    config["server_url"] = api_url + "/"
    config["trailer_still_url"] = api_url
    config["update_url"] = update_url
    config["web_shop_url"] = update_url
    config["public_site_url"] = api_url
    if update_ca_file:
        config["update_ca_file"] = update_ca_file
    else:
        config.pop("update_ca_file", None)


def write_config(path: str, config: dict) -> None:
    """Replaces the file at PATH through a temporary file."""
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        json.dump(config, f, indent=2, ensure_ascii=False)
    os.replace(path + ".tmp", path)


def main() -> None:
    if len(sys.argv) not in (4, 6):
        sys.exit(__doc__)
    path, api_url, games_dir = sys.argv[1], sys.argv[2], sys.argv[3]
    update_url, update_ca_file = (sys.argv[4], sys.argv[5]) if len(sys.argv) == 6 else (api_url, None)
    config = read_config(path)
    point_at(config, api_url, games_dir, update_url, update_ca_file)
    write_config(path, config)


if __name__ == "__main__":
    main()
