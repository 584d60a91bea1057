# make run    builds and plays the demo project (under a virtual X server
#             when there is no display)
# make test   installs the packages, builds and runs every test (what CI runs);
#             its build takes compiler warnings as errors
# make asan   the tests under AddressSanitizer and UndefinedBehaviorSanitizer, with
#             GLib's slice allocator off so that every lost block is seen
#             (the options and leak suppressions: tests/support/AddressSanitizerOptions.cpp)
# make tsan   the tests under ThreadSanitizer
# make bench  builds and runs the benchmarks of bench/ (under a virtual X server,
#             for the display benchmark's windows)
# make fuzz   builds the fuzz targets with clang under ASan and UBSan and runs
#             each for FUZZ_SECONDS on its seed corpus (not part of make test)
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
CTEST = ctest --output-on-failure -j $(JOBS)

.PHONY: run test deps build asan tsan bench fuzz clean

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B build -G Ninja -DPAVO_WERROR=ON
	cmake --build build -j $(JOBS)

run: build
	$(if $(DISPLAY),,xvfb-run -a) build/res/pavo build/res/Demo/Demo.pavo

# Window tests start virtual X servers of their own (tests/support/own-display);
# unit and gl tests have DISPLAY removed.
test: build
	cd build && $(CTEST)

asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPAVO_SANITIZE=address
	cmake --build build-asan -j $(JOBS)
	cd build-asan && G_SLICE=always-malloc $(CTEST)

tsan: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPAVO_SANITIZE=thread
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && $(CTEST)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAVO_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build build-bench -j $(JOBS)
	@set -e; for b in build-bench/bench/*Bench; do [ -x "$$b" ] || continue; echo "== $$b"; xvfb-run -a -s "-screen 0 1920x1080x24" $$b; done

# The XML reader's and the generator reader's seeds are the XML fixtures, the
# shader compiler's the shader fixtures (first byte: the profile), the
# shader-effect reader's the effect files of tests/data/shader_fx; new inputs go to build-fuzz/corpus. Each
# target runs its full time in a forked worker: an input that crashes, hangs or
# runs out of memory is written to build-fuzz/artifacts/TARGET/ and the run goes
# on, so a run ends with all its findings and none of them in the project root.
FUZZ_RUN = -max_total_time=$(FUZZ_SECONDS) -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1
# GLib's blocks are blocks of their own, as in make asan, so that what our
# code loses of them is a leak found.
fuzz: export G_SLICE = always-malloc
# The file readers' targets (projects and their banks, preferences, the
# mapping file, the settings and registry stores, Flash headers, WAV files,
# still pictures and the skin archive) take inputs past a megabyte, so that
# their size limits are in reach, and start from the seeds fuzz/make-seeds.sh
# writes (one large valid file each) and the given folder of fixtures: $(1)
# the target, $(2) the folder.
FUZZ_MAX_LEN = 1310720
define FUZZ_FILE_READER
mkdir -p build-fuzz/corpus/$(1) build-fuzz/artifacts/$(1)
	build-fuzz/fuzz/$(1) $(FUZZ_RUN) -max_len=$(FUZZ_MAX_LEN) -timeout=30 -rss_limit_mb=4096 \
	  -artifact_prefix=build-fuzz/artifacts/$(1)/ build-fuzz/corpus/$(1) build-fuzz/seeds/$(1) $(2)
endef
fuzz:
	bash scripts/install-deps.sh --fuzz
	@command -v clang++ >/dev/null || { echo "make fuzz: clang++ is needed"; exit 1; }
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DPAVO_SANITIZE=address -DPAVO_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build build-fuzz -j $(JOBS)
	mkdir -p build-fuzz/corpus/XmlParserFuzz build-fuzz/artifacts/XmlParserFuzz
	build-fuzz/fuzz/XmlParserFuzz $(FUZZ_RUN) -artifact_prefix=build-fuzz/artifacts/XmlParserFuzz/ \
	  build-fuzz/corpus/XmlParserFuzz tests/data/xml
	mkdir -p build-fuzz/corpus/ShaderCompilerFuzz build-fuzz/artifacts/ShaderCompilerFuzz
	build-fuzz/fuzz/ShaderCompilerFuzz $(FUZZ_RUN) -timeout=60 -rss_limit_mb=4096 \
	  -artifact_prefix=build-fuzz/artifacts/ShaderCompilerFuzz/ build-fuzz/corpus/ShaderCompilerFuzz tests/data/shaders
	mkdir -p build-fuzz/corpus/ShaderEffectReaderFuzz build-fuzz/artifacts/ShaderEffectReaderFuzz
	build-fuzz/fuzz/ShaderEffectReaderFuzz $(FUZZ_RUN) -timeout=10 \
	  -artifact_prefix=build-fuzz/artifacts/ShaderEffectReaderFuzz/ build-fuzz/corpus/ShaderEffectReaderFuzz tests/data/shader_fx
	mkdir -p build-fuzz/corpus/GeneratorParseFuzz build-fuzz/artifacts/GeneratorParseFuzz
	build-fuzz/fuzz/GeneratorParseFuzz $(FUZZ_RUN) -timeout=10 \
	  -artifact_prefix=build-fuzz/artifacts/GeneratorParseFuzz/ build-fuzz/corpus/GeneratorParseFuzz tests/data/xml
	bash fuzz/make-seeds.sh build-fuzz/seeds
	$(call FUZZ_FILE_READER,ProjectLoadFuzz,tests/data/engine)
	$(call FUZZ_FILE_READER,PreferencesFuzz,tests/data/engine)
	$(call FUZZ_FILE_READER,MappingFuzz,)
	$(call FUZZ_FILE_READER,SettingsStoreFuzz,)
	$(call FUZZ_FILE_READER,RegistryStoreFuzz,)
	$(call FUZZ_FILE_READER,SwfHeaderFuzz,)
	$(call FUZZ_FILE_READER,WavFileFuzz,)
	$(call FUZZ_FILE_READER,StillImageFuzz,)
	$(call FUZZ_FILE_READER,SkinArchiveFuzz,)
	@# Every movie back end opens each damaged movie in turn: small inputs, a long time each.
	mkdir -p build-fuzz/corpus/MovieBackEndsFuzz build-fuzz/artifacts/MovieBackEndsFuzz
	build-fuzz/fuzz/MovieBackEndsFuzz $(FUZZ_RUN) -max_len=65536 -timeout=60 -rss_limit_mb=4096 \
	  -artifact_prefix=build-fuzz/artifacts/MovieBackEndsFuzz/ build-fuzz/corpus/MovieBackEndsFuzz \
	  build-fuzz/seeds/MovieBackEndsFuzz
	mkdir -p build-fuzz/corpus/VexDataFuzz build-fuzz/artifacts/VexDataFuzz
	build-fuzz/fuzz/VexDataFuzz $(FUZZ_RUN) -timeout=10 \
	  -artifact_prefix=build-fuzz/artifacts/VexDataFuzz/ build-fuzz/corpus/VexDataFuzz
	@echo "make fuzz: findings, if any, are in build-fuzz/artifacts/"; ls -R build-fuzz/artifacts

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz
