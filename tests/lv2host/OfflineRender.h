#pragma once

#include "AudioSignal.h"
#include "Lv2Host.h"

#include <cstdint>
#include <span>
#include <vector>

/// Block lengths from 1 to `maxBlockFrames`, full, tiny, odd and in between, for `renderOffline`
/// to cycle through: a plug-in that only works with full or fixed blocks shows it.
[[nodiscard]] std::vector<std::uint32_t> variedBlockLengths (std::uint32_t maxBlockFrames);

/// Runs the whole of `main` through `host` in blocks whose lengths cycle through `blockLengths`
/// (each clamped to 1..host.maxBlockFrames(); empty: full blocks) and returns the main outputs,
/// exactly as many frames as `main` has, at its rate. `sideChain` feeds the side-chain inputs
/// (no channels: silence; shorter than `main`: silence after its end).
/// Channels: a mono signal feeds every input of its kind; otherwise the channel count must equal
/// the number of inputs. Throws std::runtime_error when the channels or the rates do not fit.
/// Parameters queued on `host` before the call reach the plug-in with the first block.
[[nodiscard]] AudioSignal renderOffline (Lv2Host& host,
                                         const AudioSignal& main,
                                         const AudioSignal& sideChain,
                                         std::span<const std::uint32_t> blockLengths);
