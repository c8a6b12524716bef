#pragma once
// A fuzz target is one function over one input. Built with SHELVIO_LIBFUZZER it
// is libFuzzer's entry point; otherwise it keeps its own name, so that the tests
// can replay the seed corpora and every crash file found against it.

#include "engine/progress.h"
#include "engine/userinterface.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TDatabaseGrid;

#ifdef SHELVIO_LIBFUZZER
#define SHELVIO_FUZZ_TARGET(name)                                                                  \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
#else
#define SHELVIO_FUZZ_TARGET(name) int name(const std::uint8_t* data, std::size_t size)
#endif

int fuzzCatalogueFile(const std::uint8_t* data, std::size_t size);
int fuzzArchiveLister(const std::uint8_t* data, std::size_t size);
int fuzzZipDirectory(const std::uint8_t* data, std::size_t size);
int fuzzDbaseTable(const std::uint8_t* data, std::size_t size);
int fuzzLogiqxDat(const std::uint8_t* data, std::size_t size);
int fuzzSoftwareList(const std::uint8_t* data, std::size_t size);
int fuzzClrMameProDat(const std::uint8_t* data, std::size_t size);
int fuzzSgdImport(const std::uint8_t* data, std::size_t size);
int fuzzTableImport(const std::uint8_t* data, std::size_t size);
int fuzzTextImport(const std::uint8_t* data, std::size_t size);
int fuzzSpectrumPictures(const std::uint8_t* data, std::size_t size);
int fuzzScanNames(const std::uint8_t* data, std::size_t size);
int fuzzSiblingMessages(const std::uint8_t* data, std::size_t size);
int fuzzTapeReader(const std::uint8_t* data, std::size_t size);
int fuzzSnapshotReader(const std::uint8_t* data, std::size_t size);
int fuzzDiskCatalogue(const std::uint8_t* data, std::size_t size);

// A folder of this process for the inputs that readers take only as files
// beside each other (a table and its memo, sgd.ini and its data files).
const std::string& fuzzFolder();
void writeFuzzFile(const std::string& path, std::string_view bytes);
// The input as parts: each but the last preceded by its length (4 bytes,
// little-endian, cut to what is left); the last takes the rest.
std::vector<std::string_view> splitFuzzInput(const std::uint8_t* data, std::size_t size, int parts);
// Saves both tables, loads them again and stops the fuzzer (a trap) when the
// file does not load or any cell differs.
void checkSavedAndReloaded(TDatabaseGrid& games, TDatabaseGrid& directories);

// Nobody to ask: questions are answered No, messages dropped; no stop.
class SilentUser final : public UserInterface {
public:
    Answer ask(const std::string&, bool) override { return Answer::No; }
    void showMessage(const std::string&) override {}
};
class SilentProgress final : public Progress {
public:
    void Start(int, const std::string&, bool) override {}
    void SetPosition(int) override {}
    bool Stopped() override { return false; }
    void Finish() override {}
};

// A file descriptor holding the input, as a file the readers can open by path
// ("/proc/self/fd/N"); closed when it goes.
class MemoryFile final {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int fd() const { return m_fd; }
    const char* path() const { return m_path; }

private:
    int m_fd = -1;
    char m_path[64] = {};
};
