/*
 * Accepts every note on every MIDI channel, with no condition.
 */
#include "PulseWaveSound.h"

bool PulseWaveSound::appliesToNote (int)
{
    return true;
}

bool PulseWaveSound::appliesToChannel (int)
{
    return true;
}
