#pragma once

// The audio root loads the karaoke scorer's tables at the end of its second
// start-up stage and frees them when it is torn down. The scorer lives above
// the audio layer, so the root reaches it through its calls on other parts;
// the game installs this answer to them once, before the start-up load. The
// other calls keep their quiet answers.

void InstallScoreTableLink();
