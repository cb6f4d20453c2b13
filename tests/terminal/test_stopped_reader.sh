#!/usr/bin/env bash
# A terminal that stops reading cannot hold the program: an ending signal
# ends it with its own status even while it is blocked writing to that
# terminal, and a second one ends it at once (stopped_reader.py, on a
# pseudo-terminal of its own).
set -euo pipefail
exec python3 "$(dirname "$0")/stopped_reader.py" "$1"
