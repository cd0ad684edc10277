# Two commands: `make run` builds and starts huebench in this terminal,
# `make test` builds and runs every test (plain, then under ASan+UBSan,
# then the fuzz targets for a fixed budget).
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHUEBENCH_BENCH=ON $(WERROR)
# A warning fails every build the tests make.
WERROR ?= -DCMAKE_COMPILE_WARNING_AS_ERROR=ON

.PHONY: run build test test-plain test-sanitize fuzz screenshots golden terminals deps clean bench bench-docs package

deps:
	@tools/install-deps

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target huebench
	$(BUILD)/bin/huebench

test-plain: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DHUEBENCH_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) -j $(JOBS) --output-on-failure

# Each fuzz target starts from the corpus kept in the repository and writes
# what it finds to a scratch directory, so the repository stays as it is.
fuzz: deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHUEBENCH_FUZZ=ON $(WERROR)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target input_decoder_fuzz settings_reader_fuzz
	@for target in input_decoder settings_reader; do \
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
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DHUEBENCH_BENCH=ON -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target benchmarks
	bench/run.sh $(BENCH_BUILD)

bench-docs:
	bench/publish.sh $(BENCH_BUILD)

# `make package` builds the Debian package from a plain Release build of its own.
PACKAGE_BUILD ?= build-package
package: deps
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DHUEBENCH_TESTS=OFF -DHUEBENCH_BENCH=OFF
	cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target package
	@ls $(PACKAGE_BUILD)/huebench_*.deb

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)
