#pragma once

// The dance code's controls for the characters' handlers: void, reset
// (dancer or NPC), entrance, dance and exit. The practice control is built
// with the practice rules; until then its state gets a control that does
// nothing.

class iRiderControlFactory;

// The factory (process-wide).
iRiderControlFactory& DanceControlFactory();
// Makes the handlers build these controls.
void InstallDanceControls();
