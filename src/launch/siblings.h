#pragma once
// The family of sibling programs and the messages between them.
//
// Every program of the family listens on a local socket named after its key name
// ("Shelvio", "Tessarok", …) in the user's private runtime folder. Both ends make
// sure that the other end runs as the same user. A message is one framed record:
//
//   "QMSG"  number (16 bits)  code (16 bits)  text length (32 bits)  text bytes
//
// all numbers little endian, the text at most kSiblingMaxText bytes. The receiver
// answers every record it has handled with the single byte kSiblingAcknowledge.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---- The family --------------------------------------------------------------

struct SiblingProgram {
    int index;
    const char* captionPrefix; // the program's name and four blanks
    const char* registryName;
};

inline constexpr int kSiblingCount = 11;
inline constexpr int kSiblingBlockEditor = 1; // Tessarok
inline constexpr int kSiblingPreviewer = 2;   // Glimmerd
inline constexpr int kSiblingShelvio = 5;     // this program
inline constexpr int kSiblingHub = 8;         // Quendra Central

extern const std::array<SiblingProgram, kSiblingCount> kSiblingPrograms;

bool isSiblingIndex(int index);
// IdentifierFromName of the registry name; empty for an index outside the table.
std::string siblingKeyName(int index);
// "Software\Quendra\" + the key name; empty for an index outside the table.
std::string SiblingKey(int index);
// The sibling's registered executable: the key's "Path" for the current user or,
// when the key is missing there, for the whole system. True when the value names an
// existing file; path holds the value read (empty when neither key exists).
bool SiblingPath(int index, std::string& path);

// ---- Message records -----------------------------------------------------------

// Message codes.
inline constexpr int kSiblingLoad = 0;   // the text is a path, or archive "|" member
inline constexpr int kSiblingImport = 3; // the text is a tabulated text file
inline constexpr int kSiblingNumber = 5; // the low 16 bits carry a number, no text

// One message: the data word holds the code in its high and a number in its low 16
// bits; bytes is the text.
struct CopyDataRecord {
    std::uint32_t data = 0;
    std::string bytes;
};

// Decodes a received record: text empty and number -1 first; for a code below 5 the
// text is the record's bytes when the low 16 bits are 0 (else there is no text); for
// code 5 the number is the low 16 bits. Returns the code (the high 16 bits).
int DecodeCopyData(const CopyDataRecord& record, std::string& text, int& number);

inline constexpr std::size_t kSiblingHeaderSize = 12;
inline constexpr std::uint32_t kSiblingMaxText = 1u << 20;
inline constexpr char kSiblingAcknowledge = '\x06';

// The framed record; empty when the text is longer than kSiblingMaxText.
std::string frameCopyData(const CopyDataRecord& record);

enum class FrameState { Incomplete, Complete, Malformed };

// Reads the record at the start of buffer. frameSize becomes the whole frame's size
// once the header is there (0 before). Malformed as soon as the bytes present cannot
// begin a frame (wrong magic, text longer than kSiblingMaxText); Complete (record
// filled) when buffer holds at least frameSize bytes; Incomplete otherwise.
FrameState readFrame(std::string_view buffer, CopyDataRecord& record, std::size_t& frameSize);

// ---- Sockets -------------------------------------------------------------------

// The private folder the sockets live in, without a trailing "/": the runtime folder
// ($XDG_RUNTIME_DIR) when it is set and usable, else PrivateRuntimeFolder of
// "/tmp/shelvio-runtime-" + the user's id. Empty when no private folder can be had.
std::string siblingRuntimeDirectory();
// Uses path as a private folder: made with mode 0700 when missing; an existing one
// must be a folder (not a link) of this user, and is closed to others (mode 0700)
// when it was open. Returns path, or empty when the folder cannot be used.
std::string privateRuntimeFolder(const std::string& path);
// The runtime folder + "/" + the key name; empty when either is missing.
std::string siblingSocketPath(int index);
// True when the peer of the connected local socket at descriptor runs as this user.
bool peerIsCurrentUser(std::intptr_t descriptor);
// True when a server of this user accepts a connection at socketPath.
bool siblingSocketAnswers(const std::string& socketPath);

// ---- Finding, starting and messaging siblings ------------------------------------

// True when the sibling's socket is there and accepts a connection. Nothing here
// embeds another program's window, so there is no looking inside the hub: every
// program of the family answers at its own socket, shown inside the hub or not.
bool FindSiblingWindow(int index);
// Starts the executable at path (no shell, no arguments, its own folder as the
// current folder) and waits until sibling index answers at its socket, polling every
// 50 ms for at most 10 s. False when the process could not be started or the socket
// never answered. The caller's thread is blocked meanwhile.
bool StartSibling(const std::string& path, int index);
// Sends record to sibling index, starting it first (from SiblingPath) when it does not
// answer and start is set. True when the sibling acknowledged the record within 5 s.
bool sendCopyData(int index, const CopyDataRecord& record, bool start);
// Sends text with code (number 0); see SendCopyData. False for a text longer than
// kSiblingMaxText. A sibling brings itself to the front when it acts on a message.
bool SendToSibling(int index, const std::string& text, int code, bool start);
