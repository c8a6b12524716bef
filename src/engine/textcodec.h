#pragma once
// Cells are bytes. Catalogues written here are UTF-8; ones written on Windows
// hold Windows-1252 text. These turn cell bytes into Unicode for display.

#include <QString>
#include <string>
#include <string_view>

bool IsValidUtf8(std::string_view bytes);
// UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString ToDisplayString(std::string_view bytes);
// The same as UTF-8 bytes.
std::string ToUtf8(std::string_view bytes);
