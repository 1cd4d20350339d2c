# The two commands of the README: `make run` and `make test`.
JOBS ?= $(shell nproc)
RUN_FRAMES ?= 8700
OUT ?= out
# `make run` plays the trial (content/sessions/trial.txt) with the scripted
# dancer and the synthetic singer, in two passes. The first pass plays the
# trial's own session, whose remote does nothing in the rounds, only until
# the karaoke song has started (at about 82 s): its milestones give the two
# songs' music starts. playergen then writes the dance round's script from
# them (the menu presses of content/sessions/dance_trial.txt, then the
# dancer), followed by the A and B press of the karaoke load screen
# (content/sessions/trial_after_dance.txt), and the singer on pitch is timed
# to the karaoke song's start. The second pass is the run to look at.
# The shots catch the settled title, the main menu with the trial chosen,
# the intro's camera flight and the game camera's first frame after it,
# Kit dancing with a feedback word above her (and DANCE_LANDMARKS_MS below:
# her fire, her Luminaro rays, charge, combo, strike and end pose), the dance
# round's results over the game, the karaoke round (Kit's name over the
# stage, then the bubble counting down to her combo), then the front end's
# results at the end.
# Both passes start from new saves (the first profile is made at about
# 8 s), so that the second keeps the first's times.
FIRST_FRAMES ?= 5100
TRIAL_SESSION = content/sessions/trial.txt
DANCE_SESSION ?= content/sessions/dance_trial.txt
AFTER_DANCE ?= content/sessions/trial_after_dance.txt
CHOREO ?= 030_1_5_00
RUN_SHOTS ?= 270,520,800,962,2400,4200,4400,6000,6430
# The dance round's landmarks, in ms after the dance song's music start of
# the first pass: Kit burning after her first flourish (star 1), her rays
# and tint after her second (star 2, the top level), the sequence gauge under her as she charges the combo, the combo guide,
# Kit's strike 0.2 s after it goes off, and the end pose her result earns
# after the song.
DANCE_LANDMARKS_MS ?= 11500 17500 26500 32000 35850 50500

# `make play` plays one session as it stands, e.g. the front end's tour:
# `make play SESSION=content/sessions/frontend.txt RUN_FRAMES=660
# RUN_SHOTS=270,440,500`.
SESSION ?= $(TRIAL_SESSION)

.PHONY: all deps configure build programs run play test disc clean format

# What `make run`, `make play` and `make disc` execute: the game, its content
# tool (playergen), the disc builder and the singer. Only these and the
# libraries they link are built for them; the tests, benchmarks and fuzz
# targets are built by `make build` and `make test`.
RUN_TARGETS = encore encore-tool mkdisc singergen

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

programs: configure
	cmake --build build/default -j $(JOBS) --target $(RUN_TARGETS)

disc: programs
	build/default/tools/mkdisc/mkdisc content build/disc

run: disc
	rm -rf $(OUT)/nand $(OUT)/first
	mkdir -p $(OUT)/shots $(OUT)/nand $(OUT)/mic $(OUT)/first/nand
	build/default/src/program/encore --disc build/disc --nand $(OUT)/first/nand \
	  --frames $(FIRST_FRAMES) --input $(TRIAL_SESSION) --milestones $(OUT)/first/milestones.txt \
	  >$(OUT)/first/stdout.txt
	build/default/src/program/encore-tool playergen --disc build/disc --choreo $(CHOREO) \
	  --recipe content/svm/pop.txt --session $(DANCE_SESSION) \
	  --milestones $(OUT)/first/milestones.txt --out $(OUT)/first/dancer.txt
	cat $(OUT)/first/dancer.txt $(AFTER_DANCE) >$(OUT)/session.txt
	start=$$(awk '$$2 == "music" && $$3 == "start" && $$4 == "7" { printf "%.3f", $$1 / 1000 }' \
	  $(OUT)/first/milestones.txt); \
	offset=$$(awk -F= '/karaoke_time_offset/ { printf "%.3f", $$2 / 1000 }' \
	  build/disc/data/audio/Music/007/track.inf); \
	test -n "$$start" || { echo "run: the first pass never reached the karaoke song"; exit 1; }; \
	for variant in sung: flat:--flat-every-other silent:--silent; do \
	  build/default/tools/singergen/singergen build/disc/data/audio/Music/007/karaoke.bts \
	    $(OUT)/mic/007_$${variant%%:*}.wav --start $$start --karaoke-offset $$offset \
	    $${variant#*:} || exit 1; \
	done
	dance=$$(awk '$$2 == "music" && $$3 == "start" && $$4 == "30" { print $$1 }' \
	  $(OUT)/first/milestones.txt); \
	landmarks=$$(for ms in $(DANCE_LANDMARKS_MS); do \
	  printf ',%d' $$(( (dance + ms) * 60 / 1000 )); done); \
	build/default/src/program/encore --disc build/disc --nand $(OUT)/nand \
	  --frames $(RUN_FRAMES) --input $(OUT)/session.txt --mic $(OUT)/mic/007_sung.wav \
	  --shot $(RUN_SHOTS)$$landmarks,$(RUN_FRAMES) --shot-dir $(OUT)/shots \
	  --milestones $(OUT)/milestones.txt --results $(OUT)/results.txt --wav $(OUT)/audio.wav
	@cat $(OUT)/results.txt
	@echo "run: shots, audio, saves, milestones and results are under $(OUT)/"

play: disc
	mkdir -p $(OUT)/shots $(OUT)/nand
	build/default/src/program/encore --disc build/disc --nand $(OUT)/nand \
	  --frames $(RUN_FRAMES) --input $(SESSION) --shot $(RUN_SHOTS),$(RUN_FRAMES) \
	  --shot-dir $(OUT)/shots --wav $(OUT)/audio.wav
	@echo "play: screenshots, audio and saves are under $(OUT)/"

# The two presets are built, then both suites run. The fuzz smoke run (the
# fuzz preset's targets over their committed corpora) goes after the suites.
test: deps
	cmake --preset default
	cmake --build build/default -j $(JOBS)
	cmake --preset asan
	cmake --build build/asan -j $(JOBS)
	cd build/default && ctest -j $(JOBS) --output-on-failure
	cd build/asan && ctest -j $(JOBS) --output-on-failure
	JOBS=$(JOBS) scripts/fuzz-smoke

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build $(OUT)

# `make show` plays the show (content/sessions/show.txt) in two passes like
# `make run`. The first pass plays the session as it stands, whose remote
# does nothing in the round, until the imposed song has started: its
# milestones give the song and its music start. The session's lines before
# the music start are the menu presses and the intro's answers; playergen
# writes the good dancer after them for the song's level-1 choreography,
# and the session's lines from the music start on (the judge's comment, the
# outro's lines, the tally and the show's screen) follow. The second pass
# is the run to look at (drawn only in the two seconds before each shot,
# since the show is long); its shots catch the main menu with the show
# chosen, the intro's welcome line, the event's set-up, the judge's
# comment, the outro's winner line, the tally, the show's screen after
# saving, the dancer at the song's middle and the main menu at the end.
SHOW_SESSION = content/sessions/show.txt
SHOW_FIRST_FRAMES ?= 2400
SHOW_FRAMES ?= 7200
SHOW_SHOTS ?= 550,915,1700,5500,5950,6300,6600
SHOW_AFTER_MUSIC_SHOTS_MS ?= 24000
SHOW_CHOREO_LEVEL ?= 1
SHOW_OUT ?= $(OUT)/show

.PHONY: show
show: disc
	rm -rf $(SHOW_OUT)
	mkdir -p $(SHOW_OUT)/shots $(SHOW_OUT)/nand $(SHOW_OUT)/first/nand
	build/default/src/program/encore --disc build/disc --nand $(SHOW_OUT)/first/nand \
	  --frames $(SHOW_FIRST_FRAMES) --input $(SHOW_SESSION) \
	  --milestones $(SHOW_OUT)/first/milestones.txt >$(SHOW_OUT)/first/stdout.txt
	song=$$(awk '$$2 == "music" && $$3 == "start" { print $$4; exit }' \
	  $(SHOW_OUT)/first/milestones.txt); \
	start=$$(awk '$$2 == "music" && $$3 == "start" { printf "%.3f", $$1 / 1000; exit }' \
	  $(SHOW_OUT)/first/milestones.txt); \
	test -n "$$song" || { echo "show: the first pass never reached the show's song"; exit 1; }; \
	awk -v s=$$start '/^#/ || NF == 0 || $$1 < s' $(SHOW_SESSION) >$(SHOW_OUT)/first/menu.txt; \
	awk -v s=$$start '!/^#/ && NF > 0 && $$1 >= s' $(SHOW_SESSION) >$(SHOW_OUT)/first/after.txt; \
	build/default/src/program/encore-tool playergen --disc build/disc \
	  --choreo $$(printf '%03d_1_%d_00' $$song $(SHOW_CHOREO_LEVEL)) \
	  --recipe content/svm/pop.txt --session $(SHOW_OUT)/first/menu.txt \
	  --milestones $(SHOW_OUT)/first/milestones.txt --out $(SHOW_OUT)/first/dancer.txt || exit 1; \
	cat $(SHOW_OUT)/first/dancer.txt $(SHOW_OUT)/first/after.txt >$(SHOW_OUT)/session.txt; \
	music=$$(awk '$$2 == "music" && $$3 == "start" { print $$1; exit }' \
	  $(SHOW_OUT)/first/milestones.txt); \
	landmarks=$$(for ms in $(SHOW_AFTER_MUSIC_SHOTS_MS); do \
	  printf ',%d' $$(( (music + ms) * 60 / 1000 )); done); \
	build/default/src/program/encore --disc build/disc --nand $(SHOW_OUT)/nand \
	  --frames $(SHOW_FRAMES) --input $(SHOW_OUT)/session.txt \
	  --shot $(SHOW_SHOTS)$$landmarks,$(SHOW_FRAMES) --shot-dir $(SHOW_OUT)/shots \
	  --milestones $(SHOW_OUT)/milestones.txt --results $(SHOW_OUT)/results.txt \
	  --wav $(SHOW_OUT)/audio.wav --draw-before-shots 120
	@cat $(SHOW_OUT)/results.txt
	build/default/src/program/encore-tool save dump $(SHOW_OUT)/nand/prof.pro | grep -m1 'stats:'
	@echo "show: shots, audio, saves, milestones and results are under $(SHOW_OUT)/"

# `make practice` plays the practice (content/sessions/practice.txt) as it
# stands: the main menu's Practice, the instructor's Side Step lesson on the
# training stage with the metronome, the move's help screen after the missed
# moves, the pause menu's skip and the practice's screen back in the front
# end. The shots catch the instructor dancing, the help screen over the
# paused game, the pause menu, the practice's screen and the main menu at
# the end.
PRACTICE_SESSION = content/sessions/practice.txt
PRACTICE_FRAMES ?= 2700
PRACTICE_SHOTS ?= 1250,1400,1900,2480
PRACTICE_OUT ?= $(OUT)/practice

.PHONY: practice
practice: disc
	rm -rf $(PRACTICE_OUT)
	mkdir -p $(PRACTICE_OUT)/shots $(PRACTICE_OUT)/nand
	build/default/src/program/encore --disc build/disc --nand $(PRACTICE_OUT)/nand \
	  --frames $(PRACTICE_FRAMES) --input $(PRACTICE_SESSION) \
	  --shot $(PRACTICE_SHOTS),$(PRACTICE_FRAMES) --shot-dir $(PRACTICE_OUT)/shots \
	  --milestones $(PRACTICE_OUT)/milestones.txt --wav $(PRACTICE_OUT)/audio.wav \
	  --draw-before-shots 120
	@echo "practice: shots, audio, saves and milestones are under $(PRACTICE_OUT)/"

# `make intro` plays the intro movie from the main menu
# (content/sessions/intro.txt): the menu with its last entry chosen, the
# movie with its tune and subtitles over the whole screen, then the menu
# again. The shots catch the menu, the movie with its first subtitle line
# and the menu after the movie; out/intro/audio.wav holds the movie's sound.
INTRO_SESSION = content/sessions/intro.txt
INTRO_FRAMES ?= 1200
INTRO_SHOTS ?= 528,750,1170
INTRO_OUT ?= $(OUT)/intro

.PHONY: intro
intro: disc
	rm -rf $(INTRO_OUT)
	mkdir -p $(INTRO_OUT)/shots $(INTRO_OUT)/nand
	build/default/src/program/encore --disc build/disc --nand $(INTRO_OUT)/nand \
	  --frames $(INTRO_FRAMES) --input $(INTRO_SESSION) \
	  --shot $(INTRO_SHOTS) --shot-dir $(INTRO_OUT)/shots \
	  --wav $(INTRO_OUT)/audio.wav --draw-before-shots 120
	@echo "intro: shots, audio and saves are under $(INTRO_OUT)/"
