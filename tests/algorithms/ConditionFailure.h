#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

/// The parts of a failed-precondition text of the DSP library:
///   <verb>, condition violated: "<condition>" (in file <file>, line <line>)
struct ConditionFailure
{
    std::string verb;
    std::string condition;
    std::string file;
    std::string line;
};

inline std::optional<ConditionFailure> parseConditionFailure (const std::string& message)
{
    const std::string afterVerb = ", condition violated: \"";
    const std::string afterCondition = "\" (in file ";
    const std::string afterFile = ", line ";

    const auto conditionStart = message.find (afterVerb);
    const auto fileStart = message.find (afterCondition);
    const auto lineStart = message.rfind (afterFile);

    if (conditionStart == std::string::npos || fileStart == std::string::npos || lineStart == std::string::npos
        || conditionStart > fileStart || fileStart > lineStart || ! message.ends_with (")"))
        return std::nullopt;

    return ConditionFailure { message.substr (0, conditionStart),
                              message.substr (conditionStart + afterVerb.size(), fileStart - conditionStart - afterVerb.size()),
                              message.substr (fileStart + afterCondition.size(), lineStart - fileStart - afterCondition.size()),
                              message.substr (lineStart + afterFile.size(), message.size() - 1 - lineStart - afterFile.size()) };
}

/// What a check is expected to report; `fileSuffix` is the end of the checking source's path.
struct ExpectedConditionFailure
{
    std::string verb;
    std::string condition;
    std::string fileSuffix;
    int line = 0;
};

/// Runs `call` and expects it to throw std::runtime_error with exactly the expected parts.
inline void expectConditionFailure (const std::function<void()>& call, const ExpectedConditionFailure& expected)
{
    try
    {
        call();
        ADD_FAILURE() << "no exception; expected \"" << expected.condition << "\"";
    }
    catch (const std::runtime_error& error)
    {
        const auto parts = parseConditionFailure (error.what());
        ASSERT_TRUE (parts.has_value()) << error.what();
        EXPECT_EQ (parts->verb, expected.verb);
        EXPECT_EQ (parts->condition, expected.condition);
        EXPECT_TRUE (parts->file.ends_with (expected.fileSuffix)) << parts->file;
        EXPECT_EQ (parts->line, std::to_string (expected.line));
    }
}

/// Runs `call` and expects it to throw std::runtime_error whose text is exactly `expectedText`.
inline void expectRuntimeError (const std::function<void()>& call, const std::string& expectedText)
{
    try
    {
        call();
        ADD_FAILURE() << "no exception; expected \"" << expectedText << "\"";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ (std::string (error.what()), expectedText);
    }
}
