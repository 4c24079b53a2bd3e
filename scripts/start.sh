#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install.sh
scripts/build.sh
if [ -x build/native/host/tovel ]; then
  exec build/native/host/tovel
fi
echo "Serving the page at http://127.0.0.1:8180/"
exec python3 -m http.server 8180 --bind 127.0.0.1 --directory build/frontend
