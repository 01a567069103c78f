#!/usr/bin/env bash
# Puts the pinned release of Ruffle's web player (npm package @ruffle-rs/ruffle) into
# third_party/ruffle for lumivane-flash. The package's checksum is compared with the one
# pinned here before anything is unpacked. Does nothing when that version is there already.
set -euo pipefail
version=0.6.0
integrity=sha512-P2X1zDENBoiLt2ZjPcsUzaDxoR7fVF2e1U/bi7hbIAQEjkykxljSoG8AgbywHvlVVzL9Y5tIZMRqDwIm31jgPA==
root=$(cd "$(dirname "$0")/.." && pwd)
target=$root/third_party/ruffle
if [ -f "$target/VERSION" ] && [ "$(cat "$target/VERSION")" = "$version" ]; then
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "@ruffle-rs/ruffle@$version" >/dev/null)
tarball=$(ls "$work"/*.tgz)
actual="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
if [ "$actual" != "$integrity" ]; then
  echo "fetch-ruffle.sh: the Ruffle package does not match its pinned checksum" >&2
  exit 1
fi
tar -xzf "$tarball" -C "$work"
rm -rf "$target"
mkdir -p "$target"
cp "$work"/package/*.js "$work"/package/*.wasm "$work"/package/LICENSE_* "$target"/
echo "$version" > "$target/VERSION"
