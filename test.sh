#!/usr/bin/env bash
# Checks that the archivers the tests run are installed, then builds ek and
# its tests twice, a normal build and one with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test on both and prints ctest's
# summary (full ctest output: build-test-<kind>/ctest.log). Last, builds ek
# without GoogleTest and installs it into a scratch prefix.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

jobs=${EK_JOBS:-$(nproc)}
failed=0

# The archivers the bundle tests run, before any build: a missing one is
# named with its Debian package (tools/archivers.txt), not found out from a
# failing test.
missing=()
packages=()
while read -r program package; do
  [[ -z $program || $program == \#* ]] && continue
  if ! command -v "$program" >/dev/null 2>&1; then
    missing+=("$program")
    packages+=("$package")
  fi
done < tools/archivers.txt
if ((${#missing[@]} > 0)); then
  echo "=== archivers missing: ${missing[*]}"
  echo "    install them (Debian): apt-get install ${packages[*]}"
  echo "    until then the tests that run them fail with the same words"
  failed=1
fi

echo "=== layering"
tools/check_layers.sh || failed=1
for kind in normal sanitize; do
  dir=build-test-$kind
  options=()
  [[ $kind == sanitize ]] && options=(-DEK_SANITIZE=ON)
  echo "=== $kind build ($dir)"
  mkdir -p "$dir"
  if ! { cmake -S . -B "$dir" "${options[@]}" && cmake --build "$dir" -j"$jobs"; } >"$dir/build.log" 2>&1; then
    cat "$dir/build.log"
    echo "=== $kind build failed"
    failed=1
    continue
  fi
  if ctest --test-dir "$dir" -j"$jobs" --output-on-failure >"$dir/ctest.log" 2>&1; then
    status=0
  else
    status=1
    failed=1
    # The output of each failing test, as ctest printed it after its result.
    awk '/^ *[0-9]+\/[0-9]+ Test +#/ { show = ($0 !~ / Passed /) }
         /^ *Start +[0-9]+:/ { show = 0 }
         /tests passed|tests failed/ { exit }
         show' "$dir/ctest.log" | head -n 600 || true
  fi
  sed -n '/tests passed\|tests failed/,$p' "$dir/ctest.log"
  [[ $status -eq 0 ]] || echo "=== $kind: tests failed (full output in $dir/ctest.log)"
done
# ek without GoogleTest, installed into a scratch prefix: the programs, the
# manual page and the documentation land where a package expects them.
echo "=== build without tests, install (build-test-install)"
dir=build-test-install
prefix=$dir/prefix
rm -rf "$prefix"
mkdir -p "$dir"
if { cmake -S . -B "$dir" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON &&
     cmake --build "$dir" -j"$jobs" --target ek ek_mkpkt &&
     cmake --install "$dir" --prefix "$prefix"; } >"$dir/build.log" 2>&1; then
  status=0
  for file in bin/ek bin/ek_mkpkt share/man/man1/ek.1 share/doc/ek/configuration.md \
              share/doc/ek/operation.md share/doc/ek/examples/dos-node/Ek.Cfg \
              share/doc/ek/examples/posix-node/ek.cfg; do
    [[ -f $prefix/$file ]] || { echo "not installed: $file"; status=1; }
  done
  [[ -f $dir/ek_tests ]] && { echo "the tests were built without GoogleTest"; status=1; }
  "$prefix/bin/ek" --version >/dev/null || { echo "the installed ek does not run"; status=1; }
  man -l "$prefix/share/man/man1/ek.1" >/dev/null 2>&1 || ! command -v man >/dev/null ||
    { echo "the manual page does not format"; status=1; }
  if [[ $status -eq 0 ]]; then echo "installed: bin/ek, bin/ek_mkpkt, share/man/man1/ek.1, share/doc/ek"; else failed=1; fi
else
  cat "$dir/build.log"
  echo "=== build without tests or install failed"
  failed=1
fi

# The fuzz targets, built with clang, each run a few seconds on a copy of its
# seed corpus (fuzz/README.md has the longer run).
echo "=== fuzz build (build-test-fuzz)"
mkdir -p build-test-fuzz
clang=$(command -v clang++-14 || command -v clang++ || true)
if [[ -z $clang ]]; then
  echo "=== fuzz: clang++ is missing (Debian packages clang-14 libclang-rt-14-dev)"
  failed=1
elif ! { cmake -S . -B build-test-fuzz -DEK_FUZZ=ON -DCMAKE_CXX_COMPILER="$clang" &&
         cmake --build build-test-fuzz -j"$jobs" --target fuzz; } >build-test-fuzz/build.log 2>&1; then
  cat build-test-fuzz/build.log
  echo "=== fuzz build failed (libFuzzer comes with the Debian package libclang-rt-14-dev)"
  failed=1
else
  fuzz_passed=0
  fuzz_failed=0
  for target in build-test-fuzz/*_fuzz; do
    name=$(basename "$target" _fuzz)
    work=$(mktemp -d)
    if (cd "$work" && "$OLDPWD/$target" -max_total_time="${EK_FUZZ_SECONDS:-3}" -rss_limit_mb=1500 \
          "$work" "$OLDPWD/fuzz/corpus/$name") >"build-test-fuzz/$name.log" 2>&1; then
      fuzz_passed=$((fuzz_passed + 1))
    else
      fuzz_failed=$((fuzz_failed + 1))
      tail -n 60 "build-test-fuzz/$name.log"
      cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* build-test-fuzz/ 2>/dev/null || true
      echo "=== fuzz target $name failed (input kept in build-test-fuzz/)"
      failed=1
    fi
    rm -rf "$work"
  done
  echo "fuzz targets run: $((fuzz_passed + fuzz_failed)), without a finding: $fuzz_passed"
fi
exit $failed
