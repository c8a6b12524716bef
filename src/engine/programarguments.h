#pragma once
// The program's command line: the file argument and its "/NAME=VALUE" parameters.

#include <string>
#include <string_view>
#include <vector>

// The program's arguments after its name, as the command line handed them over.
void setProgramArguments(const std::vector<std::string>& arguments);
// Empty name: the file argument (the text before the first "/NAME=" parameter, so
// absolute paths stay whole); otherwise the value of the first "/NAME=VALUE"
// parameter whose name matches case-insensitively.
bool GetParameter(std::string_view name, std::string& value);
