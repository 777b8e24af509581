#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on its default
# company database. Arguments are passed to the program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

norvela_install_packages
norvela_build "$NORVELA_BUILD"

if [ -x "$NORVELA_BUILD/gui/main/norvela" ]; then
    exec "$NORVELA_BUILD/gui/main/norvela" "$@"
fi
exec "$NORVELA_BUILD/cli/norvela-cli" "$@"
