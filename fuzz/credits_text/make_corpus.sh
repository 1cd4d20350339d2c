#!/usr/bin/env bash
# Writes the disc's credits text into fuzz/corpus/credits_text as it stands
# (the target's input is the text itself). Run from anywhere.
set -euo pipefail
cd "$(dirname "$0")/../.."
mkdir -p fuzz/corpus/credits_text
cp content/data/be/creditsNTSC.txt fuzz/corpus/credits_text/disc_credits.txt
