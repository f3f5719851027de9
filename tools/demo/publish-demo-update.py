#!/usr/bin/env python3
"""Publishes a launcher release on the demo's TLS update server.

usage: publish-demo-update.py UPDATE_URL CA_FILE PACKAGE BUILD_VERSION

The release is PACKAGE (the demo's launcher copy itself, so that applying the update swaps in
the same program) under the version after BUILD_VERSION (its last number plus one), so that the
launcher's update check offers it. The server signs it with the development publisher key, the
key a build without its own publisher key trusts.
"""
import json
import ssl
import sys
import urllib.request


def next_version(version: str) -> str:
    parts = version.strip().split(".")
    if not parts or not all(p.isdigit() for p in parts):
        sys.exit(f"publish-demo-update.py: not a version: {version!r}")
    parts[-1] = str(int(parts[-1]) + 1)
    return ".".join(parts)


def main() -> None:
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    url, ca_file, package, build_version = sys.argv[1:]
    version = next_version(build_version)
    body = json.dumps({"version": version, "package_file": package}).encode("utf-8")
    request = urllib.request.Request(url.rstrip("/") + "/__devserver/launcher-release", data=body,
                                     method="POST", headers={"Content-Type": "application/json"})
    context = ssl.create_default_context(cafile=ca_file)
    with urllib.request.urlopen(request, context=context, timeout=30) as response:
        if response.status != 204:
            sys.exit(f"publish-demo-update.py: the server answered {response.status}")
    print(version)


if __name__ == "__main__":
    main()
