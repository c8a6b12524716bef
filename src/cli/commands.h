#pragma once
// The commands of shelvio-cli that live outside main.cpp. Each takes the
// arguments after the command name and returns the exit status:
// 0 success, 1 a bad or unreadable file, 2 bad usage.

#include <string>
#include <vector>

int CommandListArchive(const std::vector<std::string>& args);
int CommandExtract(const std::vector<std::string>& args);
int CommandSendImport(const std::vector<std::string>& args);
int CommandRun(const std::vector<std::string>& args);
int CommandCheck(const std::vector<std::string>& args);
int CommandRenderScreen(const std::vector<std::string>& args);
int CommandRenderPicture(const std::vector<std::string>& args);
