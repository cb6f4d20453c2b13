#!/bin/sh
# demo-session.sh <program> <demo directory> <sessions directory>
# Starts the program in a fresh copy of the demo directory, a new directory
# under the sessions directory named by the time, so that every session
# starts alike (no savefile.syx from an earlier one). What the session
# saves stays there, and the place is told at the end; a session that saved
# nothing leaves nothing behind.
set -eu

program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
demo=$2
sessions=$3

mkdir -p "$sessions"
session=$(mktemp -d "$sessions/$(date +%Y-%m-%d-%H%M%S)-XXXX")
cp "$demo"/* "$session"/

status=0
(cd "$session" && "$program") || status=$?

saved=$(ls -A "$session" | while read -r name; do [ -e "$demo/$name" ] || echo "$name"; done)
if [ -z "$saved" ]; then
  rm -rf "$session"
else
  echo "timbrale: what you saved is in $(cd "$session" && pwd):" $saved
fi
exit "$status"
