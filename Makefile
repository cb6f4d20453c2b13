# The two commands of the README, and the rest of the project's chores.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Ninja where there is one (looked for when a build directory is first
# configured, after tools/deps), Make otherwise.
GENERATOR = $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
# -G for a build directory not configured yet: one configured keeps its generator.
generator_for = $(if $(wildcard $(1)/CMakeCache.txt),,-G "$(GENERATOR)")

.PHONY: all build run test test-fast test-asan bench listener bench-tty fuzz package install clean format deps deps-check

all: build

# What the project needs from Debian is listed in tools/packages; tools/deps
# installs what is missing, for the groups the goals given need, once before
# anything is configured, and says nothing when all is there.
# TIMBRALE_NO_DEPS=1 skips it. `make deps` installs every group.
DEPS_GROUPS := $(strip build $(if $(filter test test-fast test-asan bench listener bench-tty,$(MAKECMDGOALS)),test) \
               $(if $(filter fuzz,$(MAKECMDGOALS)),fuzz))

deps:
	@tools/deps

deps-check:
	@tools/deps $(DEPS_GROUPS)

build run test-fast test-asan bench bench-tty fuzz $(BUILD)/CMakeCache.txt $(ASAN_BUILD)/CMakeCache.txt: | deps-check

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Builds only what the program needs (the program, its data files and the
# demo bank) and starts it in a fresh copy of build/demo, which holds the
# demo bank tempfile.syx, under build/sessions/; what is saved there stays
# there, and the program says where when it ends.
run: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target timbrale timbrale_data timbrale_demo_bank
	tools/demo-session.sh $(BUILD)/timbrale $(BUILD)/demo $(BUILD)/sessions

# Every test, in a plain build and under AddressSanitizer and UndefinedBehaviorSanitizer.
test: test-fast test-asan

# The tests need GoogleTest; a build configured without it (by `make run`)
# is configured again with the tests, which fails plainly while it is missing.
test-fast: $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) -DTIMBRALE_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Debug -DTIMBRALE_SANITIZE=ON -DTIMBRALE_TESTS=ON

test-asan: $(ASAN_BUILD)/CMakeCache.txt
	cmake -S . -B $(ASAN_BUILD) -DTIMBRALE_TESTS=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h' ':!data/')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# Benchmarks, kept out of make test.
bench:
	cmake -S . -B build-bench $(call generator_for,build-bench) -DCMAKE_BUILD_TYPE=Release -DTIMBRALE_BENCH=ON -DTIMBRALE_TESTS=OFF
	cmake --build build-bench -j $(JOBS) --target timbrale_bench listener
	./build-bench/bench/timbrale_bench
	./build-bench/bench/listener

# The simulated listener alone; a subset, e.g.
# LISTENER_ARGS="--trials 40 --listeners exact,one,noise15 --targets generated,near --recipes evolve,cmaes".
listener: | deps-check
	cmake -S . -B build-bench $(call generator_for,build-bench) -DCMAKE_BUILD_TYPE=Release -DTIMBRALE_BENCH=ON -DTIMBRALE_TESTS=OFF
	cmake --build build-bench -j $(JOBS) --target listener
	./build-bench/bench/listener $(LISTENER_ARGS)

# The program on an 80x25 pseudo-terminal beside a bare ncursesw program
# built for the comparison: first frame, a highlight move, the set-up
# screen, memory and CPU, medians of TTY_RUNS interleaved runs each.
TTY_RUNS ?= 50
bench-tty:
	cmake -S . -B build-bench $(call generator_for,build-bench) -DCMAKE_BUILD_TYPE=Release -DTIMBRALE_BENCH=ON -DTIMBRALE_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	python3 bench/tty_bench.py build-bench/timbrale build-bench/bench/tty_reference build-bench/demo $(TTY_RUNS)
	python3 bench/tty_grid.py build-bench/timbrale build-bench/demo $(TTY_RUNS)

# Installs the program, its data files and its manual page under the
# configured prefix (/usr/local unless set), or under PREFIX when given:
# make install PREFIX=~/.local. A DESTDIR in the environment is put in
# front of it, for staging.
install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

# A .tar.gz and a .deb of the installed program, in $(BUILD).
package: build
	cd $(BUILD) && cpack

# Fuzzes everything that comes from outside (menu definitions, help files,
# dump files, the bytes a MIDI port brings, the terminal's key bytes, what
# the program prints, a whole load, set-up, run and save session, an
# evolving session, the commands' words, their word wrap and script reader,
# dups' grouping) with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer,
# FUZZ_SECONDS per target, the targets side by side; fails on any finding.
# FUZZ_RUNS=N tries instead the same N inputs per target on every run.
FUZZ_SECONDS ?= 60
FUZZ_BUILD ?= build-fuzz

fuzz:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(call generator_for,$(FUZZ_BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTIMBRALE_FUZZ=ON -DTIMBRALE_SANITIZE=ON -DTIMBRALE_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_menu fuzz_help fuzz_dump fuzz_midi fuzz_keys fuzz_console fuzz_session fuzz_evolve \
	  fuzz_words fuzz_wrap fuzz_script fuzz_groups
	FUZZ_RUNS=$(FUZZ_RUNS) fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)
