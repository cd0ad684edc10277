# `./setup run` and `./setup test` (the README's two commands) install what
# is missing, make included, and then run `make run` or `make test`.
#
# `make run` builds huebench (no tests) and starts it in this terminal.
# `make check` builds everything and runs the unit and headless tests.
# `make test` runs, in this order:
#   1. fuzz           every fuzz target (clang, build-fuzz/), FUZZ_SECONDS each;
#   2. test-plain     the RelWithDebInfo build's tests (build/): unit tests,
#                     end-to-end in tmux and through a pty, the terminal matrix
#                     under Xvfb, the pictures, the install of this build and
#                     of a plain Release build of its own, and the Debian
#                     package built twice in clean trees, compared, linted,
#                     then installed and tested by its own tests (autopkgtest);
#   3. test-sanitize  the same under ASan+UBSan (build-asan/), but for the
#                     tests that make builds of their own.
# Each ctest run ends with the reason of every test it skipped.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
JOBS ?= $(shell nproc)
# How each build directory is configured lives in CMakePresets.json; the
# directory and any further -D flags can still be given here.
CMAKE_FLAGS ?=

.PHONY: powercut run build check test test-plain test-sanitize fuzz screenshots golden terminals deps deps-build deps-unit \
	deps-package clean bench bench-docs package install

# Each target installs the sets of packages it needs (tools/install-deps).
deps-build:
	@tools/install-deps build

deps-unit:
	@tools/install-deps unit

deps-package:
	@tools/install-deps package

deps:
	@tools/install-deps test

define build_dev
	cmake --preset dev -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
endef

build: deps
	$(build_dev)

run: deps-build
	test -f $(BUILD)/CMakeCache.txt || cmake --preset run -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target huebench
	$(BUILD)/bin/huebench

# ctest's own summary names the skipped tests; tools/skip-reasons adds why.
CTEST = ctest -j $(JOBS) --output-on-failure --output-junit Testing/results.xml

# For day-to-day work: the unit and headless tests (ctest label `unit`),
# leaving out what runs on a pty or in tmux, the terminal matrix and the package.
check: deps-unit
	$(build_dev)
	$(CTEST) --test-dir $(BUILD) -L '^unit$$'

test-plain: build
	@status=0; $(CTEST) --test-dir $(BUILD) || status=$$?; \
	  tools/skip-reasons $(BUILD) || status=1; exit $$status

test-sanitize: deps
	cmake --preset asan -B $(ASAN_BUILD) $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	@status=0; ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  $(CTEST) --test-dir $(ASAN_BUILD) || status=$$?; \
	  tools/skip-reasons $(ASAN_BUILD) || status=1; exit $$status

# Each fuzz target starts from the corpus kept in the repository and writes
# what it finds to a scratch directory, so the repository stays as it is.
fuzz: deps
	cmake --preset fuzz -B $(FUZZ_BUILD) $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target input_decoder_fuzz settings_reader_fuzz terminfo_entry_fuzz
	@for target in input_decoder settings_reader terminfo_entry; do \
	  scratch=$$(mktemp -d); \
	  echo "fuzzing $$target for $(FUZZ_SECONDS) s"; \
	  if ! $(FUZZ_BUILD)/tests/fuzz/$${target}_fuzz -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=1024 \
	      -print_final_stats=1 $$scratch tests/fuzz/corpus/$$target > $$scratch.log 2>&1; then \
	    tail -n 60 $$scratch.log; rm -rf $$scratch $$scratch.log; exit 1; \
	  fi; \
	  grep -E '^(Done|stat::peak_rss_mb)' $$scratch.log; \
	  rm -rf $$scratch $$scratch.log; \
	done

test: fuzz test-plain test-sanitize

# The power-cut test at every point: every flush of every save's log and the
# moment before each, in more scenarios than `make test` runs (a QEMU guest
# under software emulation, about two minutes).
powercut: build
	python3 tests/powercut/powercut.py --tools $(BUILD)/tests/powercut --work $(BUILD)/tests/powercut/full \
	  --cache $(BUILD)/guest-cache

# Regenerates the pictures the README shows.
screenshots: build
	$(BUILD)/bin/huebench-screenshot --out-dir docs/screenshots

# Rewrites the golden start-up screens the tests compare against, after a
# change to them that is meant; review the difference before committing.
golden: build
	$(BUILD)/tests/write_golden tests/golden

# Runs the program in the terminals of the matrix and rewrites the README's
# table of what each one showed.
terminals: build
	tools/terminals-table $(BUILD)/bin/huebench README.md

# `make bench` measures our terminal output against ncurses and the program
# through a pty; the results and the page made from them stay in
# $(BENCH_BUILD)/results. `make bench-docs` then copies those results into
# bench/results and rewrites docs/performance.md and its chart from them.
BENCH_BUILD ?= build-bench
bench: deps
	cmake --preset bench -B $(BENCH_BUILD) $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target benchmarks
	bench/run.sh $(BENCH_BUILD)

bench-docs:
	bench/publish.sh $(BENCH_BUILD)

# `make package` builds the Debian package with dpkg-buildpackage from a copy
# of the tracked files, so the .deb files land in $(PACKAGE_BUILD).
PACKAGE_BUILD ?= build-package
package: deps-package
	tools/build-package . $(PACKAGE_BUILD)

# `make install` puts a stripped Release build under PREFIX.
PREFIX ?= /usr/local
RELEASE_BUILD ?= build-release
install: deps-build
	cmake --preset release -B $(RELEASE_BUILD) $(CMAKE_FLAGS)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	cmake --install $(RELEASE_BUILD) --prefix $(PREFIX) --strip

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD) $(RELEASE_BUILD)
