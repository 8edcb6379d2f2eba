// Names and literals as the script writers spell them: identifiers quoted where the engine
// would read them otherwise, string literals, and file names that stay inside one directory.
#pragma once

#include <string>
#include <string_view>

namespace lithodex {

// True for the words the engine's parser refuses as plain names (case-insensitive).
bool IsReservedWord(std::string_view word);

// The name as written in a statement: unquoted when it is upper-case A-Z, digits, "_" and "$",
// starts with a letter and is not a reserved word; otherwise in double quotes, each double
// quote inside doubled.
std::string SqlIdentifier(std::string_view name);

// 'text' with every single quote inside doubled.
std::string SqlStringLiteral(std::string_view text);

// A relation name made into a plain file name: every path separator and every character a
// file name cannot hold becomes "_"; empty, "." and ".." become underscores too.
std::string SafeFileName(std::string_view name);

}  // namespace lithodex
