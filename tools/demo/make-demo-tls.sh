#!/usr/bin/env bash
# Makes the demo's TLS files in DIR once: a CA (ca.pem; its key ca.key) and a certificate for
# 127.0.0.1 and localhost it signed (server.pem, server.key). Files already there are kept.
# usage: make-demo-tls.sh DIR
set -euo pipefail
dir=${1:?usage: make-demo-tls.sh DIR}
if [[ -s $dir/ca.pem && -s $dir/server.pem && -s $dir/server.key ]]; then exit 0; fi
mkdir -p "$dir"
work=$(mktemp -d "$dir/.new.XXXXXX")
trap 'rm -rf "$work"' EXIT
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
  -subj "/CN=HalvoLauncher demo CA" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null
openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
  -subj "/CN=127.0.0.1" -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null
printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" \
  "extendedKeyUsage=serverAuth" "subjectAltName=IP:127.0.0.1,DNS:localhost" >"$work/server.ext"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
  -CAcreateserial -days 3650 -extfile "$work/server.ext" -out "$work/server.pem" 2>/dev/null
chmod 600 "$work/ca.key" "$work/server.key"
for f in ca.key ca.pem server.key server.pem; do mv -f "$work/$f" "$dir/$f"; done
