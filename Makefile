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
# round's results over the game, the load screen asking for A and B over the
# trial's description of the karaoke round, the karaoke round (Kit's name over the
# stage, then the bubble counting down to her combo), then the front end's
# results at the end.
# Both passes start from new saves (the first profile is made at about
# 8 s), so that the second keeps the first's times.
FIRST_FRAMES ?= 5100
TRIAL_SESSION = content/sessions/trial.txt
DANCE_SESSION ?= content/sessions/dance_trial.txt
AFTER_DANCE ?= content/sessions/trial_after_dance.txt
CHOREO ?= 030_1_5_00
RUN_SHOTS ?= 270,520,800,962,2400,4200,4550,6000,6430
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

# The packages, then the two presets are built and both suites run (the fuzz
# targets' corpora are replayed in both); scripts/fuzz-smoke then builds a few
# of the fuzz preset's libFuzzer targets and runs them over their corpora.
# scripts/make-test runs the steps and prints each one's wall time at the end,
# also when one fails.
test:
	JOBS=$(JOBS) scripts/make-test

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build $(OUT)

# `make show` plays the show (content/sessions/show.txt) in two passes like
# `make run`. The first pass plays the session as it stands, whose remote
# and microphone do nothing in the rounds, until the second challenge's
# karaoke has started: its milestones give the two songs (the dance
# together's, then the karaoke's) and their music starts. The session's
# lines before the dance's music start are the menu presses, the set-up and
# the intro's answers; playergen writes the good dancer after them (dancer 0
# of the song's two-dancer level-1 choreography, on remote 0, beside the
# computer partner), singergen sings the karaoke's chart on pitch from its
# music start into the microphone, and the session's lines from the dance's
# music start on (the load screen's A and B, the outro's lines, the tally
# and the show's screen) are merged in, in time order. The second pass is
# the run to look at (drawn only in the two seconds before each shot,
# since the show is long); its shots catch the set-up, the contestants, the
# load screen before the first challenge, the two dancers 24 s into the
# dance, Selma's comment, the karaoke's set-up with the sabotage chance,
# the karaoke, the sabotage it draws (its icon by Marisa's picture),
# Marisa's comment, the outro's winner line, the tally,
# the show's screen after saving and the main menu at the end.
SHOW_SESSION = content/sessions/show.txt
SHOW_FIRST_FRAMES ?= 7500
SHOW_FRAMES ?= 12300
SHOW_SHOTS ?= 876,950,1850,6000,6700,7950,8700,10350,11220,11700,12000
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
	karaoke=$$(awk '$$2 == "music" && $$3 == "start" && ++n == 2 { print $$4; exit }' \
	  $(SHOW_OUT)/first/milestones.txt); \
	kstart=$$(awk '$$2 == "music" && $$3 == "start" && ++n == 2 { printf "%.3f", $$1 / 1000; exit }' \
	  $(SHOW_OUT)/first/milestones.txt); \
	test -n "$$karaoke" || { echo "show: the first pass never reached the show's karaoke"; exit 1; }; \
	awk -v s=$$start '/^#/ || NF == 0 || $$1 < s' $(SHOW_SESSION) >$(SHOW_OUT)/first/menu.txt; \
	awk -v s=$$start '!/^#/ && NF > 0 && $$1 >= s' $(SHOW_SESSION) >$(SHOW_OUT)/first/after.txt; \
	build/default/src/program/encore-tool playergen --disc build/disc \
	  --choreo $$(printf '%03d_2_%d_00' $$song $(SHOW_CHOREO_LEVEL)) --remote 0 --dancer 0 \
	  --recipe content/svm/pop.txt --session $(SHOW_OUT)/first/menu.txt \
	  --milestones $(SHOW_OUT)/first/milestones.txt --out $(SHOW_OUT)/first/dancer.txt || exit 1; \
	folder=$$(printf '%03d' $$karaoke); \
	offset=$$(awk -F= '/karaoke_time_offset/ { printf "%.3f", $$2 / 1000 }' \
	  build/disc/data/audio/Music/$$folder/track.inf); \
	build/default/tools/singergen/singergen build/disc/data/audio/Music/$$folder/karaoke.bts \
	  $(SHOW_OUT)/mic.wav --start $$kstart --karaoke-offset $$offset || exit 1; \
	{ grep '^#' $(SHOW_OUT)/first/dancer.txt; \
	  grep -hv '^#' $(SHOW_OUT)/first/dancer.txt $(SHOW_OUT)/first/after.txt | \
	  awk 'NF > 0 { \
	      t = $$1 ~ /t$$/ ? substr($$1, 1, length($$1) - 1) + 0 : $$1 * 60750000; \
	      $$1 = sprintf("%.0ft", t); print }' | sort -s -n -k1,1; \
	} >$(SHOW_OUT)/session.txt; \
	music=$$(awk '$$2 == "music" && $$3 == "start" { print $$1; exit }' \
	  $(SHOW_OUT)/first/milestones.txt); \
	landmarks=$$(for ms in $(SHOW_AFTER_MUSIC_SHOTS_MS); do \
	  printf ',%d' $$(( (music + ms) * 60 / 1000 )); done); \
	build/default/src/program/encore --disc build/disc --nand $(SHOW_OUT)/nand \
	  --frames $(SHOW_FRAMES) --input $(SHOW_OUT)/session.txt --mic $(SHOW_OUT)/mic.wav \
	  --shot $(SHOW_SHOTS)$$landmarks,$(SHOW_FRAMES) --shot-dir $(SHOW_OUT)/shots \
	  --milestones $(SHOW_OUT)/milestones.txt --results $(SHOW_OUT)/results.txt \
	  --wav $(SHOW_OUT)/audio.wav --draw-before-shots 120
	@cat $(SHOW_OUT)/results.txt
	build/default/src/program/encore-tool save dump $(SHOW_OUT)/nand/prof.pro | grep -m1 'stats:'
	@echo "show: shots, audio, saves, milestones and results are under $(SHOW_OUT)/"

# `make tutorial` plays the tutorial (content/sessions/tutorial.txt) in
# passes like `make show`. The first pass plays the session as it stands
# until the tutorial's music has started; playergen --tutorial then writes
# the scripted player from that music start (the hip-hop classifier's
# gestures): A to each explanation once its prompt is up, the groovy tests
# danced on the beat, stage 8's first try missed on purpose (its help screen
# over the paused game, A, the second try), the flourish press, the charge,
# the combo and the spotlight's four steps. The tutorial waits for the
# player, and when the classifier names a groovy is known only from a run:
# each pass plays the plan, and playergen re-times it from the stage lines
# of that pass's milestones (--observed) until a pass shows every stage
# where its plan expects it (the plan no longer changes). That last pass is
# the run to look at, drawn only before its shots: the help screen over the
# paused game, the passed second try with its success icons lit, the
# flourish stage, the last line, and the main menu after the outro.
# playergen prints where it expects each stage; the milestones say where
# they came.
TUTORIAL_SESSION = content/sessions/tutorial.txt
TUTORIAL_FIRST_FRAMES ?= 1100
TUTORIAL_FRAMES ?= 8700
TUTORIAL_SHOTS ?= 3950,4560,5790,8380
TUTORIAL_PASSES ?= 8
TUTORIAL_OUT ?= $(OUT)/tutorial

.PHONY: tutorial
tutorial: disc
	rm -rf $(TUTORIAL_OUT)
	mkdir -p $(TUTORIAL_OUT)/first/nand
	build/default/src/program/encore --disc build/disc --nand $(TUTORIAL_OUT)/first/nand \
	  --frames $(TUTORIAL_FIRST_FRAMES) --input $(TUTORIAL_SESSION) \
	  --milestones $(TUTORIAL_OUT)/first/milestones.txt >$(TUTORIAL_OUT)/first/stdout.txt
	start=$$(awk '$$2 == "music" && $$3 == "start" { printf "%.3f", $$1 / 1000; exit }' \
	  $(TUTORIAL_OUT)/first/milestones.txt); \
	test -n "$$start" || { echo "tutorial: the first pass never reached the tutorial's music"; exit 1; }; \
	awk -v s=$$start '/^#/ || NF == 0 || $$1 < s' $(TUTORIAL_SESSION) >$(TUTORIAL_OUT)/first/menu.txt; \
	observed=; \
	for pass in $$(seq $(TUTORIAL_PASSES)); do \
	  build/default/src/program/encore-tool playergen --tutorial --disc build/disc \
	    --recipe content/svm/hiphop.txt --session $(TUTORIAL_OUT)/first/menu.txt \
	    --milestones $(TUTORIAL_OUT)/first/milestones.txt $$observed \
	    --out $(TUTORIAL_OUT)/next.txt >$(TUTORIAL_OUT)/plan.txt || exit 1; \
	  if cmp -s $(TUTORIAL_OUT)/next.txt $(TUTORIAL_OUT)/session.txt; then break; fi; \
	  test $$pass -lt $(TUTORIAL_PASSES) || { echo "tutorial: the plan still changes after $(TUTORIAL_PASSES) passes"; exit 1; }; \
	  mv $(TUTORIAL_OUT)/next.txt $(TUTORIAL_OUT)/session.txt; \
	  rm -rf $(TUTORIAL_OUT)/nand $(TUTORIAL_OUT)/shots; \
	  mkdir -p $(TUTORIAL_OUT)/shots $(TUTORIAL_OUT)/nand; \
	  echo "tutorial: pass $$pass"; \
	  build/default/src/program/encore --disc build/disc --nand $(TUTORIAL_OUT)/nand \
	    --frames $(TUTORIAL_FRAMES) --input $(TUTORIAL_OUT)/session.txt \
	    --shot $(TUTORIAL_SHOTS),$(TUTORIAL_FRAMES) --shot-dir $(TUTORIAL_OUT)/shots \
	    --milestones $(TUTORIAL_OUT)/milestones.txt --wav $(TUTORIAL_OUT)/audio.wav \
	    --draw-before-shots 120 || exit 1; \
	  observed="--observed $(TUTORIAL_OUT)/milestones.txt"; \
	done
	rm -f $(TUTORIAL_OUT)/next.txt
	grep tutorial $(TUTORIAL_OUT)/milestones.txt
	awk '$$2 == "expected" { print $$7, $$3, $$4, $$5 }' $(TUTORIAL_OUT)/plan.txt >$(TUTORIAL_OUT)/expected.txt
	grep ' tutorial ' $(TUTORIAL_OUT)/milestones.txt | cmp -s - $(TUTORIAL_OUT)/expected.txt || \
	  { echo "tutorial: the last pass did not show every stage where its plan expects it"; exit 1; }
	@echo "tutorial: shots, audio, saves and milestones are under $(TUTORIAL_OUT)/"

# `make window` builds the disc and plays it in a window on the wall clock,
# with the default capture device as the microphone and the delay that
# `encore --calibrate --nand $(WINDOW_NAND)` kept for it; the saves stay in
# WINDOW_NAND from one play to the next.
WINDOW_NAND ?= $(OUT)/window/nand

.PHONY: window
window: disc
	mkdir -p $(WINDOW_NAND)
	build/default/src/program/encore --disc build/disc --nand $(WINDOW_NAND) \
	  --window --realtime --mic device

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
# (content/sessions/intro.txt): the menu with its "Intro" entry chosen, the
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

# `make freeplay GAME=dance|karaoke|coop_dance|coop_karaoke` plays one song
# of the song list in free play (content/sessions/freeplay_GAME.txt) in two
# passes like `make show`. The first pass plays the session as it stands,
# whose remotes do nothing in the round, until the song has started: its
# milestones give the song and its music start. The session's lines before
# the music start are the menu presses (the song list, the players' screen);
# for a dance playergen writes the good dancer after them for the song's
# level-1 choreography (for a dance together one dancer a remote, each
# following its own part of the two-dancer choreography), and for karaoke
# singergen sings the song's chart on pitch from its music start (both parts
# of a duet on the one microphone). The session's lines from the music start
# on (the co-op dance's pause, the splash's A) are merged in, in time order;
# a pause (PLUS, then A to resume) holds the song, so the players' lines
# from the pause on come that much later (times in the scripts' virtual
# ticks, 60,750,000 a second). The second pass is
# the run to look at, drawn only in the two seconds before each shot; its
# shots catch the players' screen before the start, the round 24 s into the
# song (for the co-op dance the pause menu at 21 s and the two dancers on
# the disco at 28 s), the results splash and the song list at the end. Shots, audio, saves, milestones and results land
# under out/freeplay/GAME/.
GAME ?= dance
FREEPLAY_SESSION = content/sessions/freeplay_$(GAME).txt
FREEPLAY_FIRST_FRAMES ?= 1500
FREEPLAY_FRAMES ?= 5100
FREEPLAY_SHOTS ?= 680
# The co-op dance's round shot is taken during its pause, its splash later
# by the pause.
FREEPLAY_AFTER_MUSIC_SHOTS_MS_coop_dance = 21000 28000 56000
FREEPLAY_AFTER_MUSIC_SHOTS_MS ?= $(or $(FREEPLAY_AFTER_MUSIC_SHOTS_MS_$(GAME)),24000 52500)
FREEPLAY_CHOREO_LEVEL ?= 1
FREEPLAY_OUT ?= $(OUT)/freeplay/$(GAME)

.PHONY: freeplay
freeplay: disc
	test -f $(FREEPLAY_SESSION) || { echo "freeplay: no session $(FREEPLAY_SESSION)"; exit 1; }
	rm -rf $(FREEPLAY_OUT)
	mkdir -p $(FREEPLAY_OUT)/shots $(FREEPLAY_OUT)/nand $(FREEPLAY_OUT)/first/nand
	build/default/src/program/encore --disc build/disc --nand $(FREEPLAY_OUT)/first/nand \
	  --frames $(FREEPLAY_FIRST_FRAMES) --input $(FREEPLAY_SESSION) \
	  --milestones $(FREEPLAY_OUT)/first/milestones.txt >$(FREEPLAY_OUT)/first/stdout.txt
	song=$$(awk '$$2 == "music" && $$3 == "start" { print $$4; exit }' \
	  $(FREEPLAY_OUT)/first/milestones.txt); \
	start=$$(awk '$$2 == "music" && $$3 == "start" { printf "%.3f", $$1 / 1000; exit }' \
	  $(FREEPLAY_OUT)/first/milestones.txt); \
	test -n "$$song" || { echo "freeplay: the first pass never reached the song"; exit 1; }; \
	awk -v s=$$start '/^#/ || NF == 0 || $$1 < s' $(FREEPLAY_SESSION) >$(FREEPLAY_OUT)/first/menu.txt; \
	awk -v s=$$start '!/^#/ && NF > 0 && $$1 >= s' $(FREEPLAY_SESSION) >$(FREEPLAY_OUT)/first/after.txt; \
	folder=$$(printf '%03d' $$song); \
	mic=""; \
	case $(GAME) in \
	dance) \
	  build/default/src/program/encore-tool playergen --disc build/disc \
	    --choreo $${folder}_1_$(FREEPLAY_CHOREO_LEVEL)_00 \
	    --recipe content/svm/pop.txt --session $(FREEPLAY_OUT)/first/menu.txt \
	    --milestones $(FREEPLAY_OUT)/first/milestones.txt \
	    --out $(FREEPLAY_OUT)/first/players.txt || exit 1;; \
	coop_dance) \
	  build/default/src/program/encore-tool playergen --disc build/disc \
	    --choreo $${folder}_2_$(FREEPLAY_CHOREO_LEVEL)_00 --remote 0 --dancer 0 \
	    --recipe content/svm/pop.txt --session $(FREEPLAY_OUT)/first/menu.txt \
	    --milestones $(FREEPLAY_OUT)/first/milestones.txt \
	    --out $(FREEPLAY_OUT)/first/dancer0.txt || exit 1; \
	  build/default/src/program/encore-tool playergen --disc build/disc \
	    --choreo $${folder}_2_$(FREEPLAY_CHOREO_LEVEL)_00 --remote 1 --dancer 1 \
	    --recipe content/svm/pop.txt --session $(FREEPLAY_OUT)/first/dancer0.txt \
	    --milestones $(FREEPLAY_OUT)/first/milestones.txt \
	    --out $(FREEPLAY_OUT)/first/players.txt || exit 1;; \
	karaoke|coop_karaoke) \
	  cp $(FREEPLAY_OUT)/first/menu.txt $(FREEPLAY_OUT)/first/players.txt; \
	  offset=$$(awk -F= '/karaoke_time_offset/ { printf "%.3f", $$2 / 1000 }' \
	    build/disc/data/audio/Music/$$folder/track.inf); \
	  build/default/tools/singergen/singergen build/disc/data/audio/Music/$$folder/karaoke.bts \
	    $(FREEPLAY_OUT)/mic.wav --start $$start --karaoke-offset $$offset || exit 1; \
	  mic="--mic $(FREEPLAY_OUT)/mic.wav";; \
	*) echo "freeplay: GAME is dance, karaoke, coop_dance or coop_karaoke"; exit 1;; \
	esac; \
	pause=$$(awk '!/^#/ && $$4 == "buttons=PLUS" { print $$1; exit }' \
	  $(FREEPLAY_OUT)/first/after.txt); \
	resume=$$(awk -v p="$$pause" '!/^#/ && p != "" && $$1 > p && $$4 == "buttons=A" { print $$1; exit }' \
	  $(FREEPLAY_OUT)/first/after.txt); \
	{ grep '^#' $(FREEPLAY_OUT)/first/players.txt; \
	  grep -hv '^#' $(FREEPLAY_OUT)/first/players.txt $(FREEPLAY_OUT)/first/after.txt | \
	  awk -v p="$$pause" -v r="$$resume" 'NF > 0 { \
	      t = $$1 ~ /t$$/ ? substr($$1, 1, length($$1) - 1) + 0 : $$1 * 60750000; \
	      if (p != "" && r != "" && $$1 ~ /t$$/ && t >= p * 60750000) t += (r - p) * 60750000; \
	      $$1 = sprintf("%.0ft", t); print }' | sort -s -n -k1,1; \
	} >$(FREEPLAY_OUT)/session.txt; \
	music=$$(awk '$$2 == "music" && $$3 == "start" { print $$1; exit }' \
	  $(FREEPLAY_OUT)/first/milestones.txt); \
	landmarks=$$(for ms in $(FREEPLAY_AFTER_MUSIC_SHOTS_MS); do \
	  printf ',%d' $$(( (music + ms) * 60 / 1000 )); done); \
	build/default/src/program/encore --disc build/disc --nand $(FREEPLAY_OUT)/nand \
	  --frames $(FREEPLAY_FRAMES) --input $(FREEPLAY_OUT)/session.txt $$mic \
	  --shot $(FREEPLAY_SHOTS)$$landmarks,$(FREEPLAY_FRAMES) --shot-dir $(FREEPLAY_OUT)/shots \
	  --milestones $(FREEPLAY_OUT)/milestones.txt --results $(FREEPLAY_OUT)/results.txt \
	  --wav $(FREEPLAY_OUT)/audio.wav --draw-before-shots 120
	@cat $(FREEPLAY_OUT)/results.txt
	build/default/src/program/encore-tool save dump $(FREEPLAY_OUT)/nand/prof.pro | \
	  grep -E ': profile|score:|by event type|songs played'
	@echo "freeplay: shots, audio, saves, milestones and results are under $(FREEPLAY_OUT)/"

# `make editor` makes a choreography in the editor as a player does
# (content/sessions/editor.txt), in two passes like `make freeplay`: the
# first plays the session until the edit's song has started, and playergen
# writes the good dancer of song 30's level-1 choreography from its music
# start; the second plays the session with the dancer: the edit, the save
# of "MYDANCE", the replay of the recording and the editor's set-up that
# lists it. The shots (the set-up, its load screen with the tips, the
# round, the end, the name entry, the replay, the set-up again), the mix
# (audio.wav), the storage (chor.bco is dumped), milestones and results go
# under out/editor/. Then free play on that storage
# (content/sessions/editor_freeplay.txt), again in two passes: the song
# list's players' screen with "MYDANCE" chosen, and playergen, reading the
# saved record out of chor.bco, dancing it (under out/editor/freeplay/).
EDITOR_SESSION = content/sessions/editor.txt
EDITOR_FIRST_FRAMES ?= 1500
EDITOR_FRAMES ?= 9900
EDITOR_SHOTS ?= 700,820,2500,4500,5250,7600,9899
EDITOR_OUT ?= $(OUT)/editor
EDITOR_FREEPLAY_SESSION = content/sessions/editor_freeplay.txt
EDITOR_FREEPLAY_FRAMES ?= 4300
EDITOR_FREEPLAY_SHOTS ?= 650

.PHONY: editor
editor: disc
	rm -rf $(EDITOR_OUT)
	mkdir -p $(EDITOR_OUT)/shots $(EDITOR_OUT)/nand $(EDITOR_OUT)/first/nand
	build/default/src/program/encore --disc build/disc --nand $(EDITOR_OUT)/first/nand \
	  --frames $(EDITOR_FIRST_FRAMES) --input $(EDITOR_SESSION) \
	  --milestones $(EDITOR_OUT)/first/milestones.txt >$(EDITOR_OUT)/first/stdout.txt
	start=$$(awk '$$2 == "music" && $$3 == "start" { printf "%.3f", $$1 / 1000; exit }' \
	  $(EDITOR_OUT)/first/milestones.txt); \
	test -n "$$start" || { echo "editor: the first pass never reached the song"; exit 1; }; \
	awk -v s=$$start '/^#/ || NF == 0 || $$1 < s' $(EDITOR_SESSION) >$(EDITOR_OUT)/first/menu.txt; \
	awk -v s=$$start '!/^#/ && NF > 0 && $$1 >= s' $(EDITOR_SESSION) >$(EDITOR_OUT)/first/after.txt; \
	build/default/src/program/encore-tool playergen --disc build/disc --choreo 030_1_1_00 \
	  --recipe content/svm/pop.txt --session $(EDITOR_OUT)/first/menu.txt \
	  --milestones $(EDITOR_OUT)/first/milestones.txt \
	  --out $(EDITOR_OUT)/first/players.txt || exit 1; \
	{ grep '^#' $(EDITOR_OUT)/first/players.txt; \
	  grep -hv '^#' $(EDITOR_OUT)/first/players.txt $(EDITOR_OUT)/first/after.txt | \
	  awk 'NF > 0 { t = $$1 ~ /t$$/ ? substr($$1, 1, length($$1) - 1) + 0 : $$1 * 60750000; \
	      $$1 = sprintf("%.0ft", t); print }' | sort -s -n -k1,1; \
	} >$(EDITOR_OUT)/session.txt
	build/default/src/program/encore --disc build/disc --nand $(EDITOR_OUT)/nand \
	  --frames $(EDITOR_FRAMES) --input $(EDITOR_OUT)/session.txt \
	  --shot $(EDITOR_SHOTS) --shot-dir $(EDITOR_OUT)/shots \
	  --milestones $(EDITOR_OUT)/milestones.txt --results $(EDITOR_OUT)/results.txt \
	  --wav $(EDITOR_OUT)/audio.wav --draw-before-shots 60
	@cat $(EDITOR_OUT)/results.txt
	build/default/src/program/encore-tool save dump $(EDITOR_OUT)/nand/chor.bco | grep -v '^  record'
	mkdir -p $(EDITOR_OUT)/freeplay/first $(EDITOR_OUT)/freeplay/shots
	cp -r $(EDITOR_OUT)/nand $(EDITOR_OUT)/freeplay/first/nand
	cp -r $(EDITOR_OUT)/nand $(EDITOR_OUT)/freeplay/nand
	build/default/src/program/encore --disc build/disc --nand $(EDITOR_OUT)/freeplay/first/nand \
	  --frames $(EDITOR_FIRST_FRAMES) --input $(EDITOR_FREEPLAY_SESSION) \
	  --milestones $(EDITOR_OUT)/freeplay/first/milestones.txt \
	  >$(EDITOR_OUT)/freeplay/first/stdout.txt
	build/default/src/program/encore-tool playergen --disc build/disc \
	  --chor $(EDITOR_OUT)/nand/chor.bco --song 30 --players 1 --slot 0 \
	  --recipe content/svm/pop.txt --session $(EDITOR_FREEPLAY_SESSION) \
	  --milestones $(EDITOR_OUT)/freeplay/first/milestones.txt \
	  --out $(EDITOR_OUT)/freeplay/session.txt
	build/default/src/program/encore --disc build/disc --nand $(EDITOR_OUT)/freeplay/nand \
	  --frames $(EDITOR_FREEPLAY_FRAMES) --input $(EDITOR_OUT)/freeplay/session.txt \
	  --shot $(EDITOR_FREEPLAY_SHOTS) --shot-dir $(EDITOR_OUT)/freeplay/shots \
	  --milestones $(EDITOR_OUT)/freeplay/milestones.txt \
	  --results $(EDITOR_OUT)/freeplay/results.txt --draw-before-shots 60
	@cat $(EDITOR_OUT)/freeplay/results.txt
	@echo "editor: shots, audio, saves, milestones and results are under $(EDITOR_OUT)/"
