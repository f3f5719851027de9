#!/usr/bin/env python3
"""Writes the configuration of the demo's second launcher, signed in on the running demo.

usage: write-second-config.py CONFIG API_URL GAMES_DIR USER PASSWORD [UPDATE_URL UPDATE_CA_FILE]

Signs USER in on the local backend at API_URL (POST /api/auth/login) and writes CONFIG for a
launcher of its own: the same addresses as the first launcher's configuration, setup done, games
under GAMES_DIR, and the session (token and user) stored in the file itself (the second launcher
runs without the credential vault). What an earlier run left in CONFIG is kept, its session
replaced. The file is replaced through a temporary file, never left half-written.
"""
import importlib.util
import json
import os
import sys
import urllib.error
import urllib.request


def sign_in(api_url: str, user: str, password: str) -> dict:
    request = urllib.request.Request(
        api_url.rstrip("/") + "/api/auth/login",
        data=json.dumps({"login": user, "password": password}).encode("utf-8"),
        headers={"Content-Type": "application/json"},
        method="POST",
    )
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.load(answer)
    except urllib.error.HTTPError as e:
        sys.exit(f"write-second-config.py: the backend refused {user}'s sign-in (HTTP {e.code})")
    except (OSError, ValueError) as e:
        sys.exit(f"write-second-config.py: cannot sign {user} in at {api_url}: {e}")


def demo_config():
    """The first launcher's configuration writer (write-demo-config.py beside this file)."""
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "write-demo-config.py")
    found = importlib.util.spec_from_file_location("write_demo_config", here)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def main() -> None:
    if len(sys.argv) not in (6, 8):
        sys.exit(__doc__)
    path, api_url, games_dir, user, password = sys.argv[1:6]
    update_url, update_ca_file = (sys.argv[6], sys.argv[7]) if len(sys.argv) == 8 else (api_url, None)
    session = sign_in(api_url, user, password)
    if not isinstance(session.get("token"), str) or not isinstance(session.get("user"), dict):
        sys.exit("write-second-config.py: the sign-in answer holds no session")
    writer = demo_config()
    config = writer.read_config(path)
    writer.point_at(config, api_url, games_dir, update_url, update_ca_file)
    config["setup_completed"] = True
    config["auth_token"] = session["token"]
    config["auth_user"] = session["user"]
    writer.write_config(path, config)


if __name__ == "__main__":
    main()
