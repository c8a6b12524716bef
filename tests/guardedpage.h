#pragma once
// A readable page of memory followed by one that nobody may read. Bytes placed
// to end at the readable page's end show whether code reads past the end of a
// text into the next page: such a read crashes the test.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <string_view>

class GuardedPage final {
public:
    GuardedPage() : m_page(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
        void* memory =
            mmap(nullptr, 2 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return;
        if (mprotect(static_cast<char*>(memory) + m_page, m_page, PROT_NONE) != 0) {
            munmap(memory, 2 * m_page);
            return;
        }
        m_memory = static_cast<char*>(memory);
    }
    ~GuardedPage() {
        if (m_memory)
            munmap(m_memory, 2 * m_page);
    }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    bool ready() const { return m_memory != nullptr; }
    // A copy of bytes that ends at the readable page's last byte.
    std::string_view atEnd(std::string_view bytes) const {
        char* start = m_memory + m_page - bytes.size();
        std::copy(bytes.begin(), bytes.end(), start);
        return {start, bytes.size()};
    }
    // A copy of bytes that starts at the readable page's first byte.
    std::string_view atStart(std::string_view bytes) const {
        std::copy(bytes.begin(), bytes.end(), m_memory);
        return {m_memory, bytes.size()};
    }

private:
    std::size_t m_page;
    char* m_memory = nullptr;
};
