// The sibling message reader over any bytes, as the server reads a connection:
// frame after frame from the front of what has arrived, each decoded; a
// complete frame framed again gives its own bytes.
#include "fuzztarget.h"

#include "launch/siblings.h"

SHELVIO_FUZZ_TARGET(fuzzSiblingMessages) {
    std::string_view buffer(reinterpret_cast<const char*>(data), size);
    for (;;) {
        CopyDataRecord record;
        std::size_t frameSize = 0;
        const FrameState state = readFrame(buffer, record, frameSize);
        if (state != FrameState::Complete)
            break;
        if (frameSize > buffer.size() || frameSize < kSiblingHeaderSize)
            __builtin_trap();
        if (frameCopyData(record) != buffer.substr(0, frameSize))
            __builtin_trap();
        std::string text;
        int number = 0;
        DecodeCopyData(record, text, number);
        if (text.size() > record.bytes.size())
            __builtin_trap();
        buffer.remove_prefix(frameSize);
    }
    return 0;
}
