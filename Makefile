# make test   installs the packages, builds and runs every test (what CI runs)
# make asan   the tests under AddressSanitizer and UndefinedBehaviorSanitizer
# make tsan   the tests under ThreadSanitizer
# make bench  builds and runs the benchmarks of bench/
JOBS ?= $(shell nproc)
CTEST = ctest --output-on-failure -j $(JOBS)

.PHONY: test deps build asan tsan bench clean

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B build -G Ninja
	cmake --build build -j $(JOBS)

# One ctest run under a virtual X server; unit and gl tests have DISPLAY removed.
test: build
	cd build && xvfb-run -a $(CTEST)

asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPAVO_SANITIZE=address
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp xvfb-run -a $(CTEST)

tsan: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPAVO_SANITIZE=thread
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && xvfb-run -a $(CTEST)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAVO_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build build-bench -j $(JOBS)
	@set -e; for b in build-bench/bench/*Bench; do [ -x "$$b" ] || continue; echo "== $$b"; $$b; done

clean:
	rm -rf build build-asan build-tsan build-bench
