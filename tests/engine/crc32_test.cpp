// The standard CRC-32: known check values, data in pieces, and the value gzip
// itself stores for a file.
#include "casename.h"
#include "engine/crc32.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

struct KnownValue {
    std::string data;
    std::uint32_t crc;
};

// GoogleTest finds this overload by argument type and uses it to print a parameter. A string made
// of one repeated byte that is not a letter or digit is shown as its length and the byte in hex,
// so 32 zero bytes read "32 bytes 0" while "a" is printed as it is. The data must not be empty,
// because front() needs a first character.
void PrintTo(const KnownValue& value, std::ostream* os) {
    const bool oneByte = value.data.find_first_not_of(value.data.front()) == std::string::npos;
    if (oneByte && !std::isalnum(static_cast<unsigned char>(value.data.front()))) {
        *os << value.data.size() << " bytes " << std::hex
            << static_cast<int>(static_cast<unsigned char>(value.data.front()));
    } else {
        *os << value.data;
    }
}

class Crc32Known : public ::testing::TestWithParam<KnownValue> {};

TEST_P(Crc32Known, MatchesTheCheckValue) {
    const KnownValue& value = GetParam();
    EXPECT_EQ(Crc32(value.data.data(), static_cast<std::int64_t>(value.data.size())), value.crc);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, Crc32Known,
    ::testing::Values(KnownValue{"123456789", 0xCBF43926u}, KnownValue{"a", 0xE8B7BE43u},
                      KnownValue{"abc", 0x352441C2u},
                      KnownValue{"The quick brown fox jumps over the lazy dog", 0x414FA339u},
                      KnownValue{std::string(32, '\0'), 0x190A55ADu},
                      KnownValue{std::string(32, '\xFF'), 0xFF6CAB0Bu}),
    CaseName());

TEST(Crc32, AbsentOrEmptyDataGivesZero) {
    EXPECT_EQ(Crc32(nullptr, 100), 0u);
    EXPECT_EQ(Crc32("abc", 0), 0u);
    EXPECT_EQ(Crc32("abc", -5), 0u);
}

TEST(Crc32, PiecesOfAnySizeGiveTheSameValue) {
    // The length leaves a remainder for each piece size below except 1, such as 3 bytes for pieces
    // of 8, so those runs end with a shorter piece.
    std::string data(100003, '\0');
    std::uint32_t seed = 12345;
    for (char& c : data) {
        seed = seed * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // cycles.
        c = static_cast<char>(seed >> 24);
    }
    const std::uint32_t whole = Crc32(data.data(), static_cast<std::int64_t>(data.size()));
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{8192}, std::size_t{65537}}) {
        Crc32Accumulator crc;
        for (std::size_t at = 0; at < data.size(); at += piece) {
            crc.update(data.data() + at, std::min(piece, data.size() - at));
        }
        EXPECT_EQ(crc.value(), whole) << "pieces of " << piece;
    }
    Crc32Accumulator crc;
    // The ten bytes fed before reset() must leave no trace in the final value.
    crc.update(data.data(), 10);
    crc.reset();
    crc.update(data.data(), data.size());
    EXPECT_EQ(crc.value(), whole);
}

TEST(Crc32, HexIsEightUpperCaseDigits) {
    EXPECT_EQ(crc32Hex(0xCBF43926u), "CBF43926");
    EXPECT_EQ(crc32Hex(0x0000ABCDu), "0000ABCD");
    EXPECT_EQ(crc32Hex(0), "00000000");
}

TEST(Crc32, EqualsTheValueGzipStores) {
    if (QStandardPaths::findExecutable("gzip").isEmpty()) {
        GTEST_SKIP() << "gzip is not installed";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray data;
    for (int i = 0; i < 50000; ++i) {
        data.append(static_cast<char>((i * 7919) % 251));
    }
    QProcess gzip;
    gzip.start("gzip", {"-c"});
    ASSERT_TRUE(gzip.waitForStarted());
    gzip.write(data);
    // gzip reads until its input ends, so without this it would go on waiting and
    // waitForFinished() would time out.
    gzip.closeWriteChannel();
    ASSERT_TRUE(gzip.waitForFinished());
    const QByteArray packed = gzip.readAllStandardOutput();
    // The trailer pointer below steps back 8 bytes from the end and must stay inside the output.
    ASSERT_GT(packed.size(), 8);
    // The gzip trailer: CRC-32 then the size, both little-endian.
    const auto* trailer =
        reinterpret_cast<const unsigned char*>(packed.constData()) + packed.size() - 8;
    // The top byte is widened to unsigned first, since a value of 0x80 or more shifted by 24 does
    // not fit an int. The bytes 26 39 F4 CB give CBF43926.
    const std::uint32_t stored = trailer[0] | trailer[1] << 8 | trailer[2] << 16 |
                                 static_cast<std::uint32_t>(trailer[3]) << 24;
    EXPECT_EQ(Crc32(data.constData(), data.size()), stored);
}

} // namespace
