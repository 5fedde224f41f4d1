/*
 * Holds only the defaulted destructor, which adds nothing to the framework's destruction.
 */
#include "PulseWaveSynth.h"

PulseWaveSynth::~PulseWaveSynth() = default;
