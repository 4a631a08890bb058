#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every CI stage: installs what is missing, checks the C++ formatting, builds, runs the whole
# test suite, then the sanitizer build's suite, fuzzes rastercode's readers, and builds and
# checks the Debian package; ends with one line over all stages: "N passed, N failed".
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages

passed=0
failed=0
status=0

# run_ctest <stage name> <build dir> [ctest options...]
run_ctest() {
    local name=$1 dir=$2 log
    shift 2
    echo "== $name"
    log=$(mktemp)
    ctest --test-dir "$dir" -j"$JOBS" --output-on-failure "$@" 2>&1 | tee "$log" | tail -n 40 || true
    local summary
    summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    rm -f "$log"
    if [ -z "$summary" ]; then
        echo "$name: ctest gave no summary"
        failed=$((failed + 1))
        status=1
        return
    fi
    local f t
    f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
    t=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$summary")
    passed=$((passed + t - f))
    failed=$((failed + f))
    [ "$f" -eq 0 ] || status=1
}

# run_stage <stage name> <command...>: a stage that prints its own "N passed, N failed"
# line counts with those figures; one that prints none counts as one check.
run_stage() {
    local name=$1 log rc=0 line
    shift
    echo "== $name"
    log=$(mktemp)
    "$@" >"$log" 2>&1 || rc=$?
    tail -n 25 "$log"
    line=$(grep -E '^([A-Za-z]+: )?[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1 || true)
    rm -f "$log"
    if [ -n "$line" ]; then
        passed=$((passed + $(sed -E 's/^([A-Za-z]+: )?([0-9]+) passed.*/\2/' <<<"$line")))
        failed=$((failed + $(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$line")))
    elif [ "$rc" -eq 0 ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
    [ "$rc" -eq 0 ] || status=1
}

# The format check must also refuse a file that breaks the style, or it checks nothing.
format_check_refuses() {
    local dir rc=0
    dir=$(mktemp -d)
    cp "$ROOT/scripts/testdata/misformatted.cpp.txt" "$dir/misformatted.cpp"
    "$ROOT/scripts/format.sh" "$dir/misformatted.cpp" || rc=$?
    rm -rf "$dir"
    [ "$rc" -eq 1 ]
}
run_stage "C++ follows .clang-format" "$ROOT/scripts/format.sh"
run_stage "the format check refuses a misformatted file" format_check_refuses

echo "== build"
configure_and_build "$ROOT/build"
run_ctest "tests" "$ROOT/build"

echo "== sanitizer build (AddressSanitizer, UBSan, LeakSanitizer)"
configure_and_build "$ROOT/build-sanitize" -DLCD_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$ROOT/scripts/lsan.supp" \
    run_ctest "tests under sanitizers" "$ROOT/build-sanitize"

run_stage "fuzzing rastercode's readers (${FUZZ_SECONDS:-60} s)" "$ROOT/glyph/fuzz/run.sh"
run_stage "the Debian package: build, validate, install into a scratch root, start" \
    "$ROOT/packaging/check.sh" "$ROOT/build-deb"

echo "$passed passed, $failed failed"
exit $status
