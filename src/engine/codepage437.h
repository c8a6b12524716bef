#pragma once
// Code page 437, the DOS character set of the USA: the names in zip files made
// without the UTF-8 flag and the texts of every dBase table that names no other
// code page.

#include <string>
#include <string_view>

// The bytes as UTF-8: 0x00 to 0x7F stay, every upper byte is its code page 437
// character. Any byte string converts.
std::string fromCodePage437(std::string_view bytes);
