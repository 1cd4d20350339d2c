#!/usr/bin/env bash
# Writes the disc's cut-scene scripts into fuzz/corpus/cutscene_script in the
# target's input form: the selector byte, the script, then its include files
# after form feeds. Run from anywhere; the files are rewritten whole.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts=content/data/igcdb
out=fuzz/corpus/cutscene_script
mkdir -p "$out"
# The intro with both crowd reactions, the pad released every 30 updates.
{
  printf '\x3c'
  cat "$scripts/INTRO/INTRO.xml"
  printf '\f'
  cat "$scripts/INTRO/CROWD/CROWD_1.xml"
  printf '\f'
  cat "$scripts/INTRO/CROWD/CROWD_2.xml"
} >"$out/disc_intro"
# The end script, the pad released every 90 updates.
{
  printf '\xb5'
  cat "$scripts/END/END.xml"
} >"$out/disc_end"
