#!/usr/bin/env bash
# The installed game: `cmake --install` into a fresh prefix puts the executable, its
# content, font, desktop entry, icon and privacy page in place (the privacy page beside
# the content, where the game's Privacy button looks for it), and the game runs from another
# folder on the installed content (not the source tree's) and draws from its installed bake.
#   check_install.sh BUILD_DIR
set -euo pipefail
build="$1"
display="$(cd "$(dirname "$0")/../.." && pwd)/scripts/virtual-display"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/vorsilt share/vorsilt/content/scenes/sc_Menu.json share/applications/vorsilt.desktop \
         share/icons/hicolor/scalable/apps/vorsilt.svg share/vorsilt/privacy.html; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
grep -qx 'Exec=vorsilt play' "$prefix/share/applications/vorsilt.desktop" || { echo "the desktop entry does not start the game"; exit 1; }
grep -qx 'Icon=vorsilt' "$prefix/share/applications/vorsilt.desktop" || { echo "the desktop entry names another icon"; exit 1; }
cd /tmp
out="$("$prefix/bin/vorsilt" sim --runs 1 --record-dir "$prefix/record")" || { echo "the installed game did not run: $out"; exit 1; }
echo "$out" | grep -q '"score"' || { echo "no run reported: $out"; exit 1; }
# One game, one content: a replay made by the source tree's build reproduces on the installed
# game and one made by the installed game on the source tree's (the notes left out of the
# install must not make either refuse the other's as "other content").
"$build/vorsilt" sim --runs 1 --seed 3 --record-dir "$prefix/tree-record" >/dev/null
"$prefix/bin/vorsilt" sim --runs 1 --seed 4 --record-dir "$prefix/installed-record" >/dev/null
for pair in "$prefix/tree-record:$prefix/bin/vorsilt" "$prefix/installed-record:$build/vorsilt"; do
  made="${pair%%:*}" checker="${pair#*:}"
  replay="$(ls "$made"/replays/run-*.vrpl | head -1)"
  verdict="$("$checker" replay "$replay" --json 2>&1)" || { echo "$checker does not reproduce $replay: $verdict"; exit 1; }
done
# The window draws from the installed bake (share/vorsilt/baked, made with the build) rather
# than building its atlas at start. (Only a build with the desktop window installs one.)
if [ -d "$prefix/share/vorsilt/fonts" ]; then
  [ -e "$prefix/share/vorsilt/baked/art.bin" ] || { echo "not installed: share/vorsilt/baked/art.bin"; exit 1; }
  if command -v xvfb-run >/dev/null 2>&1; then
    out="$(ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" LIBGL_ALWAYS_SOFTWARE=1 "$display" \
      "$prefix/bin/vorsilt" play --scene sc_Menu --frames 1 --record-dir "$prefix/record" 2>&1)" ||
      { echo "the installed game did not play: $out"; exit 1; }
    grep -q "and the font's glyphs (baked)" <<<"$out" || { echo "the installed game did not take its bake: $out"; exit 1; }
  fi
fi
# With a scene of the installed content broken the check must notice: the game reads its
# own copy.
echo '{' > "$prefix/share/vorsilt/content/scenes/sc_Menu.json"
if "$prefix/bin/vorsilt" check-content >/dev/null 2>&1; then
  echo "the installed game read content from somewhere else"
  exit 1
fi
echo "installed and ran from $PWD"
