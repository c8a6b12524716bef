/*
 * Turns the bytes of a DAT into a DatFile, or into a failure that names the line where the content
 * is at fault. guessDatFormat looks for the form; XML then goes through XmlDat to readLogiqx or
 * readList, and text goes through Tokenizer to ClrMameProReader. Both paths hand a rom's size and
 * CRC to setRomValues, so the numbers follow one set of rules. The readers keep the first error
 * they meet and give up the whole DAT for it, so a caller gets a complete list or none.
 */
#include "importers/datfile.h"

#include "engine/asciitext.h"
#include "engine/textcodec.h"
#include "engine/utf8text.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QXmlStreamReader>

#include <charconv>

namespace {

std::string lineText(std::int64_t line) {
    return "line " + std::to_string(line) + ": ";
}

// Decimal, or hexadecimal after "0x"; false for anything else.
bool parseSize(std::string_view text, std::int64_t& size) {
    // "0x10" gives 16 and "16" gives 16. "0x" alone is too short to count as a prefix, so it is
    // read as decimal, stops at the "x" and is refused.
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size, base);
    // The whole text must be used up, so "12 KB" is refused although it starts with a number.
    // from_chars accepts a minus sign for a signed type, hence the test for a negative size. The
    // output may already be overwritten when the result is false.
    return error == std::errc() && end == text.data() + text.size() && size >= 0;
}

// One to eight hexadecimal digits.
bool parseCrc(std::string_view text, std::uint32_t& crc) {
    // Eight hexadecimal digits fill 32 bits exactly, so the limit also rules out an overflow. No
    // "0x" is taken here: the parse would stop at the "x" and fail the test for the end.
    if (text.empty() || text.size() > 8)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), crc, 16);
    return error == std::errc() && end == text.data() + text.size();
}

// Checks a rom's size and CRC texts into the rom; the reason when one is no
// number (empty texts leave the rom without them).
std::string setRomValues(DatRom& rom, std::string_view size, std::string_view crc) {
    // The size goes first, so when both texts are bad the reason speaks of the size. The rom's
    // name must be set before the call, because the reasons quote it.
    if (!size.empty() && !parseSize(size, rom.size))
        return "the size \"" + std::string(size) + "\" of \"" + rom.name + "\" is no number";
    if (!crc.empty()) {
        if (!parseCrc(crc, rom.crc))
            return "the crc \"" + std::string(crc) + "\" of \"" + rom.name + "\" is no CRC-32";
        // A flag of its own is needed because 0 is a possible CRC: "00000000" gives crc 0 with
        // hasCrc true, a missing text gives crc 0 with hasCrc false.
        rom.hasCrc = true;
    }
    return {};
}

// Converts UTF-16 to UTF-8. An ASCII unit has the same value in both, so it is copied as one byte;
// an empty text gives an empty string.
std::string utf8(QStringView text) {
    // Most DAT text is ASCII: one copy, no QByteArray between.
    std::string ascii(static_cast<std::size_t>(text.size()), '\0');
    const char16_t* units = text.utf16();
    std::size_t i = 0;
    while (i < ascii.size() && units[i] < 0x80) {
        ascii[i] = static_cast<char>(units[i]);
        ++i;
    }
    if (i == ascii.size())
        return ascii;
    // Some unit is not ASCII, so its UTF-8 form is longer than the space set aside. The
    // half-filled string is dropped and the whole text converted again from its start.
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The XML readers share their loop: the root element, then one handler per
// child of the root.
class XmlDat {
public:
    // The reader takes the bytes through a device, a piece at a time: given
    // them whole, it would decode them all into UTF-16 first, twice their size.
    explicit XmlDat(QIODevice& device) { m_xml.setDevice(&device); }

    // Moves to the root element; its name, or empty with the error noted.
    QString root() {
        // Steps over whatever may stand before the root, such as the XML declaration, comments and
        // a document type.
        while (!m_xml.atEnd()) {
            if (m_xml.readNext() == QXmlStreamReader::StartElement)
                return m_xml.name().toString();
        }
        // A broken document has its own, more exact error in the reader; this one is for input
        // that ends without an element.
        if (!m_xml.hasError())
            fail("no XML element");
        return {};
    }

    // The text of the current element (which must hold no elements).
    std::string text() { return utf8(m_xml.readElementText()); }
    // A missing attribute and an empty one both come back as an empty string. Attributes belong to
    // the start tag, so they have to be read before the reader moves on.
    std::string attribute(QLatin1StringView name) const {
        return utf8(m_xml.attributes().value(name));
    }
    // Moves to the next child element of the current one: false at its end.
    bool nextChild() { return m_xml.readNextStartElement(); }
    // The view points into the reader's own storage and must be used before the reader moves
    // again.
    QStringView name() const { return m_xml.name(); }
    void skip() { m_xml.skipCurrentElement(); }

    // The line number is taken before the error is raised. Raising it puts the reader at its end,
    // so that nextChild() gives false and the loops of the callers run out without a check after
    // each call.
    void fail(const std::string& reason) {
        if (m_error.empty())
            m_error = lineText(m_xml.lineNumber()) + reason;
        m_xml.raiseError(QStringLiteral("stopped"));
    }
    // The first error met, the reader's own included.
    std::string error() const {
        // An error noted by fail() comes first, since the reader then holds only the placeholder
        // text "stopped".
        if (!m_error.empty())
            return m_error;
        if (m_xml.hasError())
            return lineText(m_xml.lineNumber()) + utf8(m_xml.errorString());
        return {};
    }
    bool failed() const { return !m_error.empty() || m_xml.hasError(); }

    // Reads a <rom> element's attributes into a new rom of game.
    void readRom(DatGame& game) {
        // attributes() makes a copy each time it is called.
        const QXmlStreamAttributes attributes = m_xml.attributes();
        // The attributes are copied out first, as skip() below moves past the start tag that holds
        // them.
        DatRom rom;
        rom.name = utf8(attributes.value(QLatin1StringView("name")));
        const std::string reason =
            setRomValues(rom, utf8(attributes.value(QLatin1StringView("size"))),
                         utf8(attributes.value(QLatin1StringView("crc"))));
        if (!reason.empty()) {
            // The rom is not added and the element not skipped: after fail() the reader gives
            // nothing more, and the caller drops the DAT.
            fail(reason);
            return;
        }
        game.roms.push_back(std::move(rom));
        // Leaves the reader at the end of this rom. Without it the caller's next nextChild() would
        // look inside the rom instead of for its next sibling.
        skip();
    }

    // Reads to the end of the document, so that damage after the last game is seen.
    void finish() {
        // After an error atEnd() is already true, so calling this on a failed reader does nothing
        // and keeps the error.
        while (!m_xml.atEnd())
            m_xml.readNext();
    }

private:
    QXmlStreamReader m_xml;
    std::string m_error;
};

// Keeps the rule that a description that is not empty differs from the name. datFullName falls
// back to the name when the description is empty, so nothing is lost by clearing it.
void dropSameDescription(DatGame& game) {
    if (game.description == game.name)
        game.description.clear();
}

// The clrmamepro text form (UTF-8, else Windows-1252): words, "quoted texts" (to the next quote on
// the same line) and parentheses.
class Tokenizer {
public:
    enum class Kind { Open, Close, Word, End };

    // The text is not copied and words are handed out as views into it, so it must outlive the
    // tokenizer and the words.
    explicit Tokenizer(std::string_view text) : m_text(text) {}

    // The next token; false with error() set when a quoted text is not closed.
    bool next(Kind& kind, std::string_view& word) {
        for (;;) {
            // Line ends are counted here alone, which is enough because a quoted text stops at a
            // line end and a bare word stops at a blank.
            while (m_at < m_text.size() && isBlankOrControl(m_text[m_at])) {
                if (m_text[m_at] == '\n')
                    ++m_line;
                ++m_at;
            }
            if (m_at >= m_text.size()) {
                // The end is a normal token, and asking again gives it again. The token line stays
                // that of the last real token, which is the line an error about a missing "(" then
                // names. The word is set for Word tokens only.
                kind = Kind::End;
                return true;
            }
            const char c = m_text[m_at];
            m_tokenLine = m_line;
            if (c == '(' || c == ')') {
                ++m_at;
                kind = c == '(' ? Kind::Open : Kind::Close;
                return true;
            }
            kind = Kind::Word;
            if (c == '"') {
                // The search stops at whichever comes first, the closing quote or the line end, so
                // a forgotten quote is reported on its own line and does not swallow the rest of
                // the file. Parentheses inside the quotes are plain text: "Title (1987)" in quotes
                // is one word.
                const std::size_t end = m_text.find_first_of("\"\n", m_at + 1);
                if (end == std::string_view::npos || m_text[end] == '\n') {
                    m_error = lineText(m_line) + "a quoted text is not closed";
                    return false;
                }
                // With the opening quote at 0 and the closing one at 3, this takes the 2
                // characters from 1 and goes on at 4. Two quotes side by side give an empty word.
                word = m_text.substr(m_at + 1, end - m_at - 1);
                m_at = end + 1;
                return true;
            }
            const std::size_t start = m_at;
            // The first character is none of the stop characters, so the loop takes at least one
            // and the tokenizer moves forward. A parenthesis needs no blank before it: name( gives
            // the word and then an Open token.
            while (m_at < m_text.size() && !isBlankOrControl(m_text[m_at]) && m_text[m_at] != '(' &&
                   m_text[m_at] != ')' && m_text[m_at] != '"')
                ++m_at;
            word = m_text.substr(start, m_at - start);
            return true;
        }
    }
    std::int64_t tokenLine() const { return m_tokenLine; }
    const std::string& error() const { return m_error; }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
    std::int64_t m_line = 1;
    // The line where the latest token began; m_line may be further on once blanks have been
    // passed.
    std::int64_t m_tokenLine = 1;
    std::string m_error;
};

// Reads a sequence of blocks, each a name followed by key and value pairs in parentheses. The
// helpers return false with m_error set, and read() turns that into the failure. A reader is good
// for one read(), as its tokenizer only moves forward.
class ClrMameProReader {
public:
    explicit ClrMameProReader(std::string_view text) : m_tokens(text) {}

    Result<DatFile> read() {
        DatFile dat;
        dat.format = DatFormat::ClrMamePro;
        for (;;) {
            Tokenizer::Kind kind;
            std::string_view word;
            if (!m_tokens.next(kind, word))
                return failure(m_tokens.error());
            if (kind == Tokenizer::Kind::End)
                return dat;
            if (kind != Tokenizer::Kind::Word)
                return failure(lineText(m_tokens.tokenLine()) +
                               (kind == Tokenizer::Kind::Open ? "\"(\" without a name before it"
                                                              : "\")\" closes no block"));
            // Block names are compared in lower case, while the error below quotes the word as it
            // was written.
            const std::string blockName = lowerCase(word);
            // Saved before expect() reads the next token and replaces the token line. It is the
            // line reported if the block is never closed.
            const std::int64_t line = m_tokens.tokenLine();
            if (!expect(Tokenizer::Kind::Open, "\"(\" after \"" + std::string(word) + "\""))
                return failure(m_error);
            bool ok;
            if (blockName == "clrmamepro") {
                // A key given twice keeps its last value, and unknown keys are passed over.
                ok = block(line, [&](std::string_view key, std::string_view value) {
                    if (sameTextAscii(key, "name"))
                        dat.name = toUtf8(value);
                    else if (sameTextAscii(key, "description"))
                        dat.description = toUtf8(value);
                    return true;
                });
            } else if (blockName == "game" || blockName == "machine" || blockName == "resource") {
                DatGame game;
                ok = gameBlock(line, game);
                if (ok) {
                    dropSameDescription(game);
                    dat.games.push_back(std::move(game));
                }
            } else {
                // A block of another name is still read pair by pair, because that is how its
                // closing parenthesis is found.
                ok = block(line, [](std::string_view, std::string_view) { return true; });
            }
            if (!ok)
                return failure(m_error);
        }
    }

private:
    static std::string lowerCase(std::string_view text) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    }

    // Returns false in every case, so that a caller can note the reason and leave in one
    // statement.
    bool fail(std::int64_t line, const std::string& reason) {
        if (m_error.empty())
            m_error = lineText(line) + reason;
        return false;
    }

    // Takes one token and demands its kind. At the end of the text it fails like any other wrong
    // kind, with the line of the last token.
    bool expect(Tokenizer::Kind wanted, const std::string& what) {
        Tokenizer::Kind kind;
        std::string_view word;
        if (!m_tokens.next(kind, word)) {
            m_error = m_tokens.error();
            return false;
        }
        if (kind != wanted)
            return fail(m_tokens.tokenLine(), "expected " + what);
        return true;
    }

    // Reads "key value" pairs up to the ")" of a block begun on line; a nested
    // block whose key onBlock does not take is skipped. onValue gets every pair.
    template <typename OnValue, typename OnBlock>
    bool pairs(std::int64_t line, OnValue onValue, OnBlock onBlock) {
        for (;;) {
            Tokenizer::Kind kind;
            std::string_view key;
            if (!m_tokens.next(kind, key)) {
                m_error = m_tokens.error();
                return false;
            }
            // A closing parenthesis is accepted only where a key could stand; after a key it means
            // that the value is missing.
            if (kind == Tokenizer::Kind::Close)
                return true;
            // Names the line where the block began, as the end of the file would say little about
            // which block was left open.
            if (kind == Tokenizer::Kind::End)
                return fail(line, "the block begun here is not closed");
            if (kind == Tokenizer::Kind::Open)
                return fail(m_tokens.tokenLine(), "\"(\" without a name before it");
            // The value may stand on a later line, and reading it replaces the token line, so the
            // key's line is kept for errors.
            const std::int64_t keyLine = m_tokens.tokenLine();
            std::string_view value;
            if (!m_tokens.next(kind, value)) {
                m_error = m_tokens.error();
                return false;
            }
            if (kind == Tokenizer::Kind::Open) {
                // The "(" is already taken. onBlock must read up to and including the matching
                // ")", or the pairs after it would be read at the wrong depth.
                if (!onBlock(key, keyLine))
                    return false;
                continue;
            }
            // Words are taken strictly in twos. In rom ( name a.bin verified ) the word verified
            // becomes a key, the ")" follows it, and the file is refused with "has no value".
            if (kind != Tokenizer::Kind::Word)
                return fail(keyLine, "\"" + std::string(key) + "\" has no value");
            if (!onValue(key, value))
                return false;
        }
    }

    // Reads a flat block. Nested blocks go to skipBlock, which calls block again, so inner
    // parentheses are matched and their contents dropped.
    template <typename OnValue> bool block(std::int64_t line, OnValue onValue) {
        return pairs(line, onValue,
                     [this](std::string_view, std::int64_t keyLine) { return skipBlock(keyLine); });
    }

    bool skipBlock(std::int64_t line) {
        return block(line, [](std::string_view, std::string_view) { return true; });
    }

    // Fills game from its block. Plain pairs set the text fields, and a nested rom block adds one
    // rom; other nested blocks are skipped.
    bool gameBlock(std::int64_t line, DatGame& game) {
        return pairs(
            line,
            [&](std::string_view key, std::string_view value) {
                if (sameTextAscii(key, "name"))
                    game.name = toUtf8(value);
                else if (sameTextAscii(key, "description"))
                    game.description = toUtf8(value);
                else if (sameTextAscii(key, "year"))
                    game.year = toUtf8(value);
                else if (sameTextAscii(key, "manufacturer"))
                    game.manufacturer = toUtf8(value);
                return true;
            },
            [&](std::string_view key, std::int64_t keyLine) {
                if (!sameTextAscii(key, "rom"))
                    return skipBlock(keyLine);
                DatRom rom;
                // Kept as texts until the block has ended: the keys may come in any order, and an
                // error about the size or CRC needs the rom's name.
                std::string size, crc;
                if (!block(keyLine, [&](std::string_view romKey, std::string_view value) {
                        if (sameTextAscii(romKey, "name"))
                            rom.name = toUtf8(value);
                        else if (sameTextAscii(romKey, "size"))
                            size = value;
                        else if (sameTextAscii(romKey, "crc"))
                            crc = value;
                        return true;
                    }))
                    return false;
                const std::string reason = setRomValues(rom, size, crc);
                // The reason is reported on the line of the rom's key, even if the bad value
                // stands further down in the block.
                if (!reason.empty())
                    return fail(keyLine, reason);
                game.roms.push_back(std::move(rom));
                return true;
            });
    }

    Tokenizer m_tokens;
    std::string m_error;
};

} // namespace

DatFormat guessDatFormat(std::string_view bytes) {
    std::size_t at = 0;
    // A byte order mark.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        at = 3;
    while (at < bytes.size() && isBlankOrControl(bytes[at]))
        ++at;
    // Empty input and input of blanks alone count as the text form too, which reads them as a DAT
    // without games.
    if (at >= bytes.size() || bytes[at] != '<')
        return DatFormat::ClrMamePro;
    // The root element decides: <softwarelist> or anything else (<datafile>).
    const std::size_t list = bytes.find("<softwarelist", at);
    const std::size_t datafile = bytes.find("<datafile", at);
    // The root that appears first wins, so a later mention of the other name does not matter. If
    // neither is found the answer is Logiqx, and the reader then reports the wrong root.
    if (list != std::string_view::npos && (datafile == std::string_view::npos || list < datafile))
        return DatFormat::SoftwareList;
    return DatFormat::Logiqx;
}

namespace {

// The bytes as a device for the XML reader, without a copy.
class BytesDevice {
public:
    // The array only refers to the caller's bytes, so these must stay in place while the device is
    // in use.
    explicit BytesDevice(std::string_view bytes)
        : m_bytes(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))),
          m_buffer(&m_bytes) {
        m_buffer.open(QIODevice::ReadOnly);
    }
    QIODevice& device() { return m_buffer; }

private:
    // Declared before the buffer because the buffer is given its address: it has to be built first
    // and destroyed last.
    QByteArray m_bytes;
    QBuffer m_buffer;
};

// Declared early because readLogiqx hands a document over to it once the root has been read.
Result<DatFile> readList(XmlDat& xml);

// Reads a <datafile>; with anyRoot a <softwarelist> too.
Result<DatFile> readLogiqx(QIODevice& device, bool anyRoot = false) {
    // Reads the root first, then one child of it at a time. Elements it does not know are skipped
    // whole, so additions to the format do no harm.
    XmlDat xml(device);
    DatFile dat;
    dat.format = DatFormat::Logiqx;
    const QString root = xml.root();
    if (xml.failed())
        return failure(xml.error());
    if (anyRoot && root == QLatin1StringView("softwarelist"))
        return readList(xml);
    if (root != QLatin1StringView("datafile")) {
        xml.fail("the root element is <" + root.toStdString() + ">, not <datafile>");
        return failure(xml.error());
    }
    while (!xml.failed() && xml.nextChild()) {
        // The name is compared before any branch moves the reader, which would make the view
        // invalid.
        const QStringView name = xml.name();
        if (name == QLatin1StringView("header")) {
            // No test for failure is needed to end this loop, since nextChild() gives false after
            // an error.
            while (xml.nextChild()) {
                if (xml.name() == QLatin1StringView("name"))
                    dat.name = xml.text();
                else if (xml.name() == QLatin1StringView("description"))
                    dat.description = xml.text();
                else
                    xml.skip();
            }
        } else if (name == QLatin1StringView("game") || name == QLatin1StringView("machine")) {
            DatGame game;
            game.name = xml.attribute(QLatin1StringView("name"));
            while (!xml.failed() && xml.nextChild()) {
                const QStringView child = xml.name();
                if (child == QLatin1StringView("rom"))
                    xml.readRom(game);
                else if (child == QLatin1StringView("year"))
                    game.year = xml.text();
                else if (child == QLatin1StringView("manufacturer"))
                    game.manufacturer = xml.text();
                else
                    xml.skip();
            }
            dropSameDescription(game);
            // A game broken off by an error is added as well, but the check after finish() then
            // throws the whole DAT away.
            dat.games.push_back(std::move(game));
        } else {
            xml.skip();
        }
    }
    xml.finish();
    if (xml.failed())
        return failure(xml.error());
    return dat;
}

Result<DatFile> readList(QIODevice& device) {
    XmlDat xml(device);
    const QString root = xml.root();
    if (xml.failed())
        return failure(xml.error());
    if (root != QLatin1StringView("softwarelist")) {
        xml.fail("the root element is <" + root.toStdString() + ">, not <softwarelist>");
        return failure(xml.error());
    }
    return readList(xml);
}

// The rest of a <softwarelist>, its root element read.
Result<DatFile> readList(XmlDat& xml) {
    DatFile dat;
    dat.format = DatFormat::SoftwareList;
    // The attributes of the root must be read here, before the first nextChild() leaves its start
    // tag.
    dat.name = xml.attribute(QLatin1StringView("name"));
    dat.description = xml.attribute(QLatin1StringView("description"));
    while (!xml.failed() && xml.nextChild()) {
        if (xml.name() != QLatin1StringView("software")) {
            xml.skip();
            continue;
        }
        DatGame game;
        game.name = xml.attribute(QLatin1StringView("name"));
        while (!xml.failed() && xml.nextChild()) {
            const QStringView child = xml.name();
            if (child == QLatin1StringView("description")) {
                game.description = xml.text();
            } else if (child == QLatin1StringView("year")) {
                game.year = xml.text();
            } else if (child == QLatin1StringView("publisher")) {
                // The publisher of a software list goes into the same field as the manufacturer of
                // the other forms, so later code has one place to look.
                game.manufacturer = xml.text();
            } else if (child == QLatin1StringView("part")) {
                // <part> holds <dataarea>s, which hold the <rom>s.
                while (!xml.failed() && xml.nextChild()) {
                    // The roms of all parts and data areas end up in one list of the game, in
                    // document order; which part a rom came from is not kept.
                    if (xml.name() != QLatin1StringView("dataarea")) {
                        xml.skip();
                        continue;
                    }
                    while (!xml.failed() && xml.nextChild()) {
                        if (xml.name() == QLatin1StringView("rom"))
                            xml.readRom(game);
                        else
                            xml.skip();
                    }
                }
            } else {
                xml.skip();
            }
        }
        dropSameDescription(game);
        dat.games.push_back(std::move(game));
    }
    xml.finish();
    if (xml.failed())
        return failure(xml.error());
    return dat;
}

} // namespace

Result<DatFile> readLogiqxDat(std::string_view bytes) {
    BytesDevice device(bytes);
    // The root must be <datafile> here. A software list is an error unless the caller allows it,
    // as readDatFile does.
    return readLogiqx(device.device());
}

Result<DatFile> readSoftwareList(std::string_view bytes) {
    BytesDevice device(bytes);
    return readList(device.device());
}

Result<DatFile> readClrMameProDat(std::string_view bytes) {
    return ClrMameProReader(bytes).read();
}

Result<DatFile> readDat(std::string_view bytes) {
    switch (guessDatFormat(bytes)) {
    case DatFormat::SoftwareList:
        return readSoftwareList(bytes);
    case DatFormat::Logiqx:
        return readLogiqxDat(bytes);
    case DatFormat::ClrMamePro:
        break;
    }
    return readClrMameProDat(bytes);
}

Result<DatFile> readDatFile(const std::string& path) {
    QFile file(pathString(path));
    if (!file.open(QIODevice::ReadOnly))
        return failure(file.errorString().toStdString());
    // An XML file is read from the file a piece at a time; a text file whole.
    const QByteArray start = file.peek(4096);
    const DatFormat format =
        guessDatFormat(std::string_view(start.constData(), static_cast<std::size_t>(start.size())));
    // Only the start of the file was looked at, and a long preamble can push the root element out
    // of it. So the guess decides between XML and text only, and the root that is really found
    // picks the XML reader.
    if (format != DatFormat::ClrMamePro)
        return readLogiqx(file, true);
    const QByteArray bytes = file.readAll();
    // A failed read can return fewer bytes than the file holds, and these could still parse; the
    // error is checked first so that a shortened list is not taken for the whole.
    if (file.error() != QFileDevice::NoError)
        return failure(file.errorString().toStdString());
    return readClrMameProDat(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Returns a reference into game, so it is valid only as long as game is and stays unchanged.
const std::string& datFullName(const DatFile& dat, const DatGame& game) {
    if (dat.format == DatFormat::SoftwareList && !game.description.empty())
        return game.description;
    return game.name;
}
