#pragma once
// A fuzz target is one function over one input. Built with SHELVIO_LIBFUZZER it
// is libFuzzer's entry point; otherwise it keeps its own name, so that the tests
// can replay the seed corpora and every crash file found against it.

#include <cstddef>
#include <cstdint>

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
