#!/usr/bin/env python3
"""Builds the demo content of the local backend.

    make-demo-content.py DATA_DIR [--bin-dir DIR]

DATA_DIR becomes a devserver data folder: the demo data of tools/devserver/demo plus
content/games.json and one release per demo game (content/releases/<id>), built with contentpack
(chunked, Zstandard, encrypted with dev-keys/content-v1.key, signed with dev-keys/publisher.key).
The games are the demo users' owned games of the store catalog. Each is a tiny runnable Linux
"game" with a few MiB of deterministic data files so that chunking and reuse are exercised.

DIR holds the built contentpack and halvo-example-game (default: build/default/bin). Nothing is
rebuilt when DATA_DIR was built from the same inputs; otherwise the new folder is built beside
it and replaces it in one rename, so a stopped run never leaves a half-built folder behind.
"""

import argparse
import hashlib
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE_ROOT = Path(__file__).resolve().parents[2]
DEMO_DATA = SOURCE_ROOT / "tools/devserver/demo"
DEV_KEYS = SOURCE_ROOT / "tools/devserver/dev-keys"
STAMP_NAME = ".demo-content-stamp"
KEY_VERSION = "v1"

MIB = 1 << 20

PIXEL_HARVEST_SH = """#!/bin/sh
# Pixel Harvest (demo): stands in for a game. Shows the session the launcher gave it, then runs
# for a while (first argument: seconds, default 30) so that the launcher sees it playing.
echo "Pixel Harvest 0.9.3 (demo)"
echo "Jogador: ${HALVO_USERNAME:-desconhecido} | jogo: ${HALVO_GAME_ID:-pixel-harvest}"
here=$(dirname "$0")
echo "Fazenda: $(wc -c < "$here/assets/farm.pak") bytes de terreno"
case "$1" in ''|*[!0-9]*) seconds=30 ;; *) seconds=$1 ;; esac
sleep "$seconds"
echo "Colheita encerrada."
"""


def noise(n, seed):
    """Incompressible, deterministic bytes."""
    return random.Random(seed).randbytes(n)


def text(n, seed):
    """Compressible, deterministic text."""
    words = ["estrela", "nave", "órbita", "poeira", "cometa", "sinal", "rota", "campo", "milho",
             "trator", "celeiro", "chuva", "semente", "colheita", "pixel", "vento"]
    rng = random.Random(seed)
    out = bytearray()
    while len(out) < n:
        out += (" ".join(rng.choice(words) for _ in range(12)) + "\n").encode("utf-8")
    return bytes(out[:n])


def game_sources(bin_dir):
    """The demo games: catalog entry, contentpack options and the files of each source folder."""
    example_game = (bin_dir / "halvo-example-game").read_bytes()
    return [
        {
            "id": "nebula-drift",
            "name": "Nebula Drift",
            "description": "Pilote entre estrelas moribundas neste jogo de exploração espacial "
                           "cooperativo: mapeie nebulosas, colete sinais perdidos e volte para casa.",
            "version": "1.2.0",
            "exec_linux": "bin/nebula-drift",
            "files": {
                "bin/nebula-drift": (example_game, 0o755),
                "data/galaxy.pak": (noise(3 * MIB + 123457, 1), 0o644),
                "data/sectors.dat": (text(1 * MIB, 2), 0o644),
                "LEIA-ME.txt": ("Nebula Drift (demo)\n\nConteúdo de demonstração do servidor local.\n"
                                .encode("utf-8"), 0o644),
            },
        },
        {
            "id": "pixel-harvest",
            "name": "Pixel Harvest",
            "description": "Plante, colha e decore uma fazenda em pixels no seu próprio ritmo, "
                           "estação após estação.",
            "version": "0.9.3",
            "exec_linux": "pixel-harvest.sh",
            "files": {
                "pixel-harvest.sh": (PIXEL_HARVEST_SH.encode("utf-8"), 0o755),
                "assets/farm.pak": (noise(2 * MIB + 4099, 3), 0o644),
                "assets/crops.txt": (text(300000, 4), 0o644),
                "LEIA-ME.txt": ("Pixel Harvest (demo)\n\nConteúdo de demonstração do servidor local.\n"
                                .encode("utf-8"), 0o644),
            },
        },
    ]


def fingerprint(bin_dir):
    """What the built folder depends on: this script, the tools it runs and the demo data."""
    h = hashlib.sha256()
    inputs = [Path(__file__).resolve(), bin_dir / "contentpack", bin_dir / "halvo-example-game"]
    inputs += sorted(p for p in DEMO_DATA.rglob("*") if p.is_file())
    inputs += [DEV_KEYS / "publisher.key", DEV_KEYS / "content-v1.key"]
    for p in inputs:
        h.update(str(p).encode("utf-8") + b"\0")
        h.update(hashlib.sha256(p.read_bytes()).digest())
    return h.hexdigest()


def build(data_dir, bin_dir):
    data_dir.mkdir(parents=True)
    shutil.copytree(DEMO_DATA, data_dir, dirs_exist_ok=True)
    content = data_dir / "content"
    (content / "keys").mkdir(parents=True)
    shutil.copyfile(DEV_KEYS / "content-v1.key", content / "keys/content-v1.key")
    catalog = []
    with tempfile.TemporaryDirectory(prefix="halvo-demo-src-") as scratch:
        for game in game_sources(bin_dir):
            src = Path(scratch) / game["id"]
            for rel, (data, mode) in game["files"].items():
                path = src / rel
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_bytes(data)
                path.chmod(mode)
            release = Path("content/releases") / game["id"]
            subprocess.run([str(bin_dir / "contentpack"), str(src), str(data_dir / release),
                            "--game-id", game["id"], "--game-name", game["name"],
                            "--version", game["version"], "--compress", "3",
                            "--key-file", str(DEV_KEYS / "content-v1.key"), "--key-version", KEY_VERSION,
                            "--signing-key", str(DEV_KEYS / "publisher.key"),
                            "--exec-linux", game["exec_linux"]],
                           check=True, stdout=subprocess.DEVNULL)
            catalog.append({"id": game["id"], "name": game["name"], "description": game["description"],
                            "release": release.as_posix(), "public": False, "key_version": KEY_VERSION,
                            "content_key_file": "content/keys/content-v1.key"})
    # Every other store game has a library entry without a release: bought or redeemed, it is
    # listed in the library with no version for this system.
    built = {entry["id"] for entry in catalog}
    store = json.loads((DEMO_DATA / "store/catalog.json").read_text(encoding="utf-8"))
    for game in store:
        if game["id"] in built:
            continue
        catalog.append({"id": game["id"], "name": game["title"],
                        "description": game.get("tagline", ""), "release": "",
                        "platforms": []})
    (content / "games.json").write_text(json.dumps(catalog, indent=2, ensure_ascii=False) + "\n",
                                        encoding="utf-8")


def main():
    parser = argparse.ArgumentParser(description="Builds the demo content of the local backend.")
    parser.add_argument("data_dir", type=Path)
    parser.add_argument("--bin-dir", type=Path, default=SOURCE_ROOT / "build/default/bin")
    args = parser.parse_args()
    data_dir, bin_dir = args.data_dir.resolve(), args.bin_dir.resolve()
    for tool in ("contentpack", "halvo-example-game"):
        if not os.access(bin_dir / tool, os.X_OK):
            sys.exit(f"make-demo-content: {bin_dir / tool} is missing; build first")

    stamp = fingerprint(bin_dir)
    try:
        if (data_dir / STAMP_NAME).read_text(encoding="utf-8").strip() == stamp:
            print(f"Demo content up to date: {data_dir}")
            return
    except OSError:
        pass

    data_dir.parent.mkdir(parents=True, exist_ok=True)
    fresh = Path(tempfile.mkdtemp(prefix=data_dir.name + ".", dir=data_dir.parent))
    try:
        build(fresh / "data", bin_dir)
        (fresh / "data" / STAMP_NAME).write_text(stamp + "\n", encoding="utf-8")
        old = fresh / "old"
        if data_dir.exists():
            data_dir.rename(old)
        (fresh / "data").rename(data_dir)
    finally:
        shutil.rmtree(fresh, ignore_errors=True)
    print(f"Demo content built: {data_dir}")


if __name__ == "__main__":
    main()
