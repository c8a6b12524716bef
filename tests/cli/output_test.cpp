// The CLI's output buffer: cells escaped for tab-separated text, whatever their
// length and wherever they lie in memory.

#include "cli/cli.h"
#include "guardedpage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

std::string escapedPlainly(std::string_view cell) {
    std::string text;
    for (const char c : cell) {
        switch (c) {
        case '\t':
            text += "\\t";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\\':
            text += "\\\\";
            break;
        default:
            text += c;
        }
    }
    return text;
}

} // namespace

TEST(Output, EscapesCellsThatEndRightBeforeAPageNobodyMayRead) {
    // Two pages, the second one unreadable: each cell is placed so that it ends
    // at the first page's last byte (or starts at its first), and holds one
    // of the escaped bytes at each place, or none, among plain and high bytes.
    const GuardedPage page;
    ASSERT_TRUE(page.ready());

    std::string expected;
    testing::internal::CaptureStdout();
    {
        cli::Output out;
        for (std::size_t length = 0; length <= 40; ++length) {
            for (std::size_t at = 0; at <= length; ++at) {
                for (const char special : {'\t', '\r', '\n', '\\'}) {
                    std::string cell;
                    for (std::size_t i = 0; i < length; ++i)
                        cell +=
                            static_cast<char>(i == at ? special : (i % 3 ? 'a' + i % 26 : 0xE9));
                    for (const std::string_view placed : {page.atEnd(cell), page.atStart(cell)}) {
                        out.appendEscaped(placed);
                        out.append('\n');
                        expected += escapedPlainly(cell) + '\n';
                    }
                }
            }
        }
        // An empty cell with no memory at all.
        out.appendEscaped(std::string_view());
        // Cells longer than the buffer and cells that fill it past its end.
        const std::string longCell(300000, 'x');
        out.appendEscaped(longCell + "\t");
        expected += escapedPlainly(longCell + "\t");
        for (int i = 0; i < 20000; ++i) {
            out.appendEscaped("0123456789abc\\e");
            expected += "0123456789abc\\\\e";
        }
    }
    std::fflush(stdout);
    const std::string written = testing::internal::GetCapturedStdout();
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}
