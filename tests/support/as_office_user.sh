#!/usr/bin/env bash
# Runs a test program as an ordinary user, for whom permission bits stop writes as they do on
# office machines: as root (CI) through the unprivileged account "nobody", otherwise as is.
set -euo pipefail
if [ "$(id -u)" -eq 0 ]; then
  exec setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env -- env "PATH=$PATH" \
    "QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-}" HOME=/tmp "$@"
fi
exec "$@"
