#!/usr/bin/env python3
"""Publishes a launcher release on the demo's TLS update server.

usage: publish-demo-update.py UPDATE_URL CA_FILE PACKAGE BUILD_VERSION
       publish-demo-update.py --next-version BUILD_VERSION

The release is PACKAGE (the demo's launcher built as the version after BUILD_VERSION, its last
number plus one) under that version, so that the launcher's update check offers it, and once it
is applied the launcher reports that version and offers it no more. A package that does not
report the version (its User-Agent text "HalvoLauncher/<version>") is refused. The server signs
it with the development publisher key, the key a build without its own publisher key trusts.
The second form prints the version after BUILD_VERSION.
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


def reports_version(package: str, version: str) -> bool:
    needle = ("HalvoLauncher/" + version).encode("ascii")
    with open(package, "rb") as f:
        data = f.read()
    # The text ends where the next byte cannot continue a version ("0.3.2" is not "0.3.20").
    at = data.find(needle)
    while at >= 0:
        end = at + len(needle)
        if end == len(data) or not (data[end:end + 1].isdigit() or data[end:end + 1] == b"."):
            return True
        at = data.find(needle, at + 1)
    return False


def main() -> None:
    if len(sys.argv) == 3 and sys.argv[1] == "--next-version":
        print(next_version(sys.argv[2]))
        return
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    url, ca_file, package, build_version = sys.argv[1:]
    version = next_version(build_version)
    if not reports_version(package, version):
        sys.exit(f"publish-demo-update.py: {package} does not report version {version}")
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
