// The key tables of the input decoder: which bytes and sequences mean which
// key, as the xterm family and rxvt send them.
#pragma once

#include <cstdint>

#include "rt/input.h"

namespace rt::term {

// The key of "CSI n ~" (Insert, Delete, PgUp, F5...), with the shift its
// number carries (Shift+F3 as F13); code 0 when unknown.
KeyEvent keyForTilde(int n);

// The key of a CSI or SS3 sequence ending in a letter (arrows, Home, End,
// F1-F4); 0 when unknown.
int16_t keyForFinal(uint8_t final);

// The shift bits the last byte of "CSI n ~" (or rxvt's "CSI n ^" ...) gives
// its key; -1 when the byte ends no such key.
int16_t shiftForKeyFinal(uint8_t final);

// The key of rxvt's modified arrows (CSI a..d, SS3 a..d); 0 when unknown.
int16_t keyForRxvtArrow(uint8_t final);

// The shift bits of the modifier parameter "1;m" (m = 1 + bits).
int16_t shiftForModifier(int m);

// The shift bits of an SGR mouse button byte.
int16_t shiftForMouse(int b);

}  // namespace rt::term
