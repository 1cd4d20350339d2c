#pragma once

// The host's heap report (--heap-marks FILE): each game heap's size, the
// bytes and chunks it hands out now and its high-water mark, written each time the
// front end has loaded and once more when the run ends.

namespace program {

// Opens the file and listens for the front end's loads; false when the file
// cannot be created.
bool WriteHeapMarksTo(const char* path);
// Writes one line per heap, tagged with `when`; nothing without a file.
// (The front end's visits also name the screen it opened with.)
void WriteHeapMarks(const char* when);

}  // namespace program
