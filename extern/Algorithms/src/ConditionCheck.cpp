/*
 * Formats the verb, the quoted condition text, the file and the line into one message and throws
 * it as std::runtime_error; the function never returns normally.
 */
#include "Algorithms/ConditionCheck.h"

#include <stdexcept>
#include <string>

namespace halvex
{
void throwConditionViolated (const char* verb, const char* condition, const char* file, int line)
{
    std::string message (verb);
    message += ", condition violated: \"";
    message += condition;
    message += "\" (in file ";
    message += file;
    message += ", line ";
    message += std::to_string (line);
    message += ")";

    throw std::runtime_error (message);
}
} // namespace halvex
