#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, side by side, after replaying
# the saved regression inputs. Fails when any target finds a crash, a leak,
# a hang or a failed check.
#   fuzz/run.sh BUILD_DIR [SECONDS]
# With FUZZ_RUNS=N in the environment each target instead tries exactly N
# inputs from a fixed seed and an empty scratch corpus: the same inputs on
# every machine and every run, so a gate that passes once passes again.
set -uo pipefail

build=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
targets=(fuzz_menu fuzz_help fuzz_dump fuzz_midi fuzz_keys fuzz_console fuzz_session fuzz_evolve
  fuzz_words fuzz_wrap fuzz_script fuzz_groups)

max_len() {
  case $1 in
    fuzz_dump) echo 14400 ;;  # past the 14336-byte read buffer
    fuzz_midi) echo 16384 ;;  # past the framer's 14336 bytes, with real-time bytes among them
    fuzz_menu | fuzz_console) echo 4096 ;;
    fuzz_session) echo 1024 ;;  # keys for the set-up screen
    fuzz_evolve) echo 1024 ;;   # a few dozen command lines
    fuzz_script) echo 12288 ;;  # lines past the reader's 4096 bytes, over its 4096-byte reads
    fuzz_words | fuzz_groups) echo 512 ;;
    *) echo 2048 ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
for target in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/$target" ]; then
    echo "missing $build/fuzz/$target (build the fuzz targets first)" >&2
    exit 2
  fi
  regressions=("$here/regressions/$target"/*)
  if [ -e "${regressions[0]}" ]; then
    echo "== $target: replaying ${#regressions[@]} regression input(s)"
    if ! "$build/fuzz/$target" -runs=1 "${regressions[@]}" >"$build/fuzz-$target-regressions.log" 2>&1; then
      echo "FAIL $target: a regression input fails again, see $build/fuzz-$target-regressions.log"
      tail -n 30 "$build/fuzz-$target-regressions.log"
      status=1
    fi
  fi
done

runs=${FUZZ_RUNS:-}
fixed_layout=()
scratch=
how="${seconds}s"
if [ -n "$runs" ]; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  how="$runs inputs from seed 1"
  # Addresses feed the coverage of some comparisons: with the layout of
  # memory fixed too, the same seed tries the same inputs.
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    fixed_layout=(setarch "$(uname -m)" -R)
  fi
fi

pids=()
for target in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$target"
  bound=(-max_total_time="$seconds")
  if [ -n "$runs" ]; then
    corpus="$scratch/$target"
    bound=(-runs="$runs" -seed=1 -reload=0)
  fi
  artifacts="$build/fuzz-artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  dict=()
  [ -f "$here/$target.dict" ] && dict=(-dict="$here/$target.dict")
  # Sessions grow to their whole length at once, not a few bytes a minute.
  growth=()
  [ "$target" = fuzz_evolve ] && growth=(-len_control=0)
  echo "== $target: fuzzing for $how"
  "${fixed_layout[@]}" "$build/fuzz/$target" "${bound[@]}" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$target")" \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "${dict[@]}" "${growth[@]}" "$corpus" "$here/corpus/$target" \
    >"$build/fuzz-$target.log" 2>&1 &
  pids+=($!)
done

for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log="$build/fuzz-$target.log"
  if wait "${pids[$i]}"; then
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)
    stats=$(sed -E 's/.*(cov: [0-9]+ ft: [0-9]+).*/\1/' <<<"$done_line")
    echo "ok   $target: $executed runs, $how, ${stats:-no final stats}"
  else
    echo "FAIL $target: finding saved in $build/fuzz-artifacts/$target/, log $log"
    grep -E 'ERROR|runtime error|check failed|SUMMARY|Test unit written' "$log" | head -n 10
    status=1
  fi
done
exit $status
