#pragma once

// One line on the console's report stream about what failed and what the
// world does instead; the content tools and tests read worlds with no
// machine running, and there the line goes to stderr.

void WorldReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
