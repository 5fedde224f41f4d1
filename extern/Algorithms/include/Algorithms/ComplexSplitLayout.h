#pragma once

namespace halvex
{
/// Tag for complex data stored split: all real parts in one run, all imaginary parts in a second
/// run at a fixed distance (`imagOffset`) after the first.
struct ComplexSplitLayout
{
};
} // namespace halvex
