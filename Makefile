# The two commands of the README: `make run` and `make test`.
JOBS ?= $(shell nproc)
RUN_FRAMES ?= 8700
OUT ?= out
# The remotes of `make run`: see content/sessions/trial.txt (the front end's
# own tour is content/sessions/frontend.txt, 660 frames). The shots catch
# the settled title, the main menu with the trial chosen, the dance round,
# its results over the game, the karaoke round, then the front end's
# results at the end.
SESSION ?= content/sessions/trial.txt
RUN_SHOTS ?= 270,520,2400,4200,6000

.PHONY: all deps configure build run test disc clean format

all: build

deps:
	scripts/install-deps

build/default/build.ninja: CMakeLists.txt CMakePresets.json
	cmake --preset default

build/asan/build.ninja: CMakeLists.txt CMakePresets.json
	cmake --preset asan

configure: deps
	cmake --preset default

build: configure
	cmake --build build/default -j $(JOBS)

disc: build
	build/default/tools/mkdisc/mkdisc content build/disc

run: disc
	mkdir -p $(OUT)/shots $(OUT)/nand $(OUT)/mic
	build/default/tools/singergen/singergen build/disc/data/audio/Music/007/karaoke.bts \
	  $(OUT)/mic/007_sung.wav --karaoke-offset 0.15
	build/default/tools/singergen/singergen build/disc/data/audio/Music/007/karaoke.bts \
	  $(OUT)/mic/007_flat.wav --karaoke-offset 0.15 --flat-every-other
	build/default/tools/singergen/singergen build/disc/data/audio/Music/007/karaoke.bts \
	  $(OUT)/mic/007_silent.wav --karaoke-offset 0.15 --silent
	build/default/src/program/encore --disc build/disc --nand $(OUT)/nand \
	  --frames $(RUN_FRAMES) --input $(SESSION) --shot $(RUN_SHOTS),$(RUN_FRAMES) \
	  --shot-dir $(OUT)/shots \
	  --wav $(OUT)/audio.wav
	@echo "run: screenshots, audio and saves are under $(OUT)/ (sung song 7 for --mic in $(OUT)/mic/)"

test: deps
	cmake --preset default
	cmake --build build/default -j $(JOBS)
	cmake --preset asan
	cmake --build build/asan -j $(JOBS)
	cd build/default && ctest -j $(JOBS) --output-on-failure
	cd build/asan && ctest -j $(JOBS) --output-on-failure

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build $(OUT)
