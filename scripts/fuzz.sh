#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, ASan and UBSan in
# build-fuzz/ and runs each for a bounded time from the seed corpus of
# fuzz/corpus/. Exits non-zero when a target finds a crash, a leak or undefined
# behaviour; the input is left in build-fuzz/trouvailles/.
#
#   bash scripts/fuzz.sh            # 40 s per target
#   FUZZ_DUREE=600 bash scripts/fuzz.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

DUREE=${FUZZ_DUREE:-40}
BUILD=build-fuzz
CIBLES=(configuration motdepasse import)

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ absent (bash scripts/installer.sh)" >&2; exit 1; }
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2

mkdir -p "$BUILD/trouvailles"
for cible in "${CIBLES[@]}"; do
    # New inputs go to the first folder; the seed corpus in the repository is only read.
    mkdir -p "$BUILD/corpus/$cible"
    echo "fuzz.sh: fuzz_$cible pendant $DUREE s"
    "$BUILD/fuzz/fuzz_$cible" -max_total_time="$DUREE" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$BUILD/trouvailles/$cible-" "$BUILD/corpus/$cible" "fuzz/corpus/$cible"
done
