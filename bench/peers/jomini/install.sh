#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the peer's one dependency, jomini, at the version that package-lock.json pins.
set -eu
cd "$(dirname "$0")"
if ! command -v npm >/dev/null 2>&1; then
  echo "needs Node.js and npm (Debian packages: nodejs npm)" >&2
  exit 1
fi
npm ci --no-audit --no-fund --silent
