#pragma once
// The ".reg" text format of the registry editor, version 5, for keys below
// HKEY_LOCAL_MACHINE:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Orvane]
//   @="the default value"
//   "InstallDir"="C:\\Program Files\\Orvane"
//   "CelsiusFlag"=dword:00000001
//   "Counter"=hex(7):36,00,00,00,50,00,72,00,6f,00,63,00,00,00,00,00
//
// Strings are quoted with '\\' and '\"' as the only escapes. REG_MULTI_SZ is "hex(7):"
// followed by its UTF-16LE bytes, each string ended by a NUL and the list by one more; long
// byte lists continue on the next line after a '\' at the end of the line. A string holding
// a line break is written as "hex(1):" (REG_SZ as UTF-16LE bytes), which the quoted form
// cannot carry. Lines starting with ';' are comments.
//
// Unlike the registry editor, which writes UTF-16, the file is UTF-8 text: non-ASCII
// characters in names and quoted strings are stored as UTF-8, and a file that is not valid
// UTF-8 is rejected. A UTF-8 byte order mark and CRLF line ends are accepted; LF is written.
// Deletion entries ("[-key]", "name"=-) and value types other than strings, DWORDs and
// multi-strings are rejected.

#include "platform/reg_tree.h"

#include <string>
#include <string_view>

namespace qmon::platform {

inline constexpr std::string_view kRegFileHeader = "Windows Registry Editor Version 5.00";

// Reads a file's text into the tree below HKEY_LOCAL_MACHINE. An empty text is an empty
// registry. A key named twice is one key; a value named twice in a key keeps the last data.
// Throws Error(kRegFileError, "line N: ...") naming the first bad line.
RegKey ParseRegFile(std::string_view text);

// Writes the tree in the form ParseRegFile reads back unchanged: the header, then every key
// below the hive in depth-first order with its values, each key followed by a blank line.
// The tree must hold only what the registry accepts (see reg_tree.h).
std::string FormatRegFile(const RegKey& root);

} // namespace qmon::platform
