#pragma once

// The game's answers to the audio root (audio/game/audio_stand_ins.h): it
// loads and frees the karaoke scorer's tables when the root asks (at the end
// of its second start-up stage and at its teardown), reads this frame's
// audio events from the message bus, asks the unplug monitor whether the
// microphone is needed, and says which of the application's modules run
// (the song player posts a song's end and follows its beats only in the
// game). Every other call goes on to the stand-ins
// that were in use before it (tests install recording ones). Installed once,
// before the start-up load; it stays installed after the game links are
// removed, since the root frees the tables after that.

void InstallAudioRootLink();
