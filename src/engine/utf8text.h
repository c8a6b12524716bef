#pragma once
// Cell bytes as UTF-8 text, without Qt: catalogues written here hold UTF-8,
// ones written on Windows hold Windows-1252 text.

#include <string>
#include <string_view>

bool isValidUtf8(std::string_view bytes);

// The character a Windows-1252 byte stands for. Bytes the code page leaves
// undefined stand for the C1 control of the same value.
char32_t windows1252Character(unsigned char byte);

// Cell text as UTF-8 bytes: the bytes themselves when they are valid UTF-8,
// else read as Windows-1252.
std::string toUtf8(std::string_view bytes);
