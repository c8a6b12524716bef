#pragma once
// The one place where bytes become QString and back. Cells are bytes: catalogues
// written here are UTF-8, ones written on Windows hold Windows-1252 text. Paths
// are bytes as the file system holds them. Settings, desktop entries and other
// texts this program writes are UTF-8.

#include "engine/utf8text.h"

#include <QString>
#include <string>
#include <string_view>

// Cell text for display: UTF-8 when the bytes are valid UTF-8, else Windows-1252
// (as toUtf8 reads them).
QString displayString(std::string_view bytes);
// Cell text typed or chosen in a window, as the UTF-8 bytes catalogues written here hold.
std::string cellBytes(const QString& text);

// Text this program writes as UTF-8 (setting names and values, messages).
QString utf8String(std::string_view bytes);
std::string utf8Bytes(const QString& text);

// A path as the file system holds it, and back (QFile::decodeName / encodeName).
QString pathString(std::string_view path);
std::string pathBytes(const QString& path);

// Bytes that must cross QString one-to-one, whatever they hold (command-line
// arguments): each byte becomes the QChar of the same value (Latin-1).
QString passThroughString(std::string_view bytes);
// The bytes of a passThroughString text back; a character above U+00FF becomes '?'.
std::string passThroughBytes(const QString& text);
