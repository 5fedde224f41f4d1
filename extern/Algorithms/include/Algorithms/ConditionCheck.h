#pragma once

/// How the DSP library reports a broken precondition of prepare or process: a std::runtime_error
/// whose text is
///     <verb>, condition violated: "<condition>" (in file <file>, line <line>)
/// for example: Cannot prepare, condition violated: "parameters.zeroPadFactor > 0" (in file
/// .../Fft.cpp, line 19). The line is a fixed number that identifies the check, given by the
/// caller, so the texts stay stable when the source around a check is edited.
namespace halvex
{
[[noreturn]] void throwConditionViolated (const char* verb, const char* condition, const char* file, int line);
} // namespace halvex

/// Throws with `verb` ("Cannot prepare" or "Cannot process") unless `condition` holds. The text of
/// the condition, as written at the check, goes into the message together with the checking
/// source file and the check's fixed line number. Allocates only when it throws.
#define HALVEX_CHECK_CONDITION(verb, condition, line)                                 \
    do                                                                                \
    {                                                                                 \
        if (! (condition))                                                            \
            ::halvex::throwConditionViolated ((verb), #condition, __FILE__, (line)); \
    } while (false)
