#pragma once

// The world's fast sine and cosine of one angle, shared by the animation
// frames and the texture modifiers. The angle is reduced by a whole number
// of turns in double precision, folded into the first quadrant and both
// values come from short polynomials in single precision, so every machine
// gives the same bits.

void fsincos(float angle, float& sine, float& cosine);
