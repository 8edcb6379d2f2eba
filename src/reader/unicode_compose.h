// Precomposition of a base letter and its combining marks, so that text typed or stored
// decomposed ("e" + U+0301) still reaches a code page that holds only the composed letter.
#pragma once

#include <string>
#include <string_view>

namespace lithodex {

// The composed character of a base and one combining mark, 0 when there is none.
char16_t ComposePair(char16_t base, char16_t mark);

bool HasComposingMark(std::u16string_view text);

// Folds each combining mark into the character before it while a composition exists. Marks
// are taken in the order they come (no canonical reordering); a mark that does not compose
// stays as it is.
std::u16string Precompose(std::u16string_view text);

}  // namespace lithodex
