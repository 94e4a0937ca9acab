/*
 * Runs byte strings through a KeyDecoder and compares the keys that come out, written as text:
 * "C13" is the character code 13, "E72" the extended scan code 72. DecodeAll drives a decoder the
 * caller owns, with one setting of `final` for the whole string; DecodeTyped plays a terminal,
 * where every piece is decoded first as it arrives and again once the wait is over. The table
 * tests give each row a fresh decoder, because a decoder carries state from call to call (a CR
 * just seen, sequences added to it). The terminfo tests pass the key strings that
 * ReadTerminalTraits finds to AddSequence and decode with the result.
 */
#include "console/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminfo.hpp"
#include "support/script_keyboard.hpp"

namespace console {
namespace {

// Both fields are needed to tell a settled end from a cut one: "ab\x1b[1" without `final` gives
// the keys "C97 C98" and `waiting` set, while the same keys with `waiting` clear would mean
// nothing was left over.
struct Decoded {
    std::string keys;      // the keys, separated by blanks
    bool waiting = false;  // the decoder wants more bytes for what is left
};

// Decodes all of `bytes` as the keyboards do: a key or an ignored run at a time; with `final`
// an incomplete sequence at the end is settled, otherwise it is left waiting.
Decoded DecodeAll(KeyDecoder& decoder, std::string bytes, bool final) {
    Decoded out;
    // `bytes` is the function's own copy, cut from the front as keys are taken. What is left when
    // the decoder waits is lost on return, so a later call cannot finish a cut sequence; only
    // state held in the decoder itself passes from one call to the next.
    while (!bytes.empty()) {
        const KeyDecoder::Result result = decoder.Decode(bytes, final);
        // This has to come before the check of `consumed`, since a waiting result consumes 0
        // bytes.
        if (result.kind == KeyDecoder::Result::Kind::kNeedMore) {
            out.waiting = true;
            break;
        }
        // A result that consumes nothing would repeat this loop forever, and one that claims too
        // much would go unnoticed, as erase() stops at the end of the string. ADD_FAILURE records
        // the fault without leaving the function, hence the break.
        if (result.consumed == 0 || result.consumed > bytes.size()) {
            ADD_FAILURE() << "decoder consumed " << result.consumed << " of " << bytes.size();
            break;
        }
        // Results of other kinds add nothing to the text, but their bytes are still removed below.
        if (result.kind == KeyDecoder::Result::Kind::kKey) {
            if (!out.keys.empty()) out.keys += ' ';
            out.keys += tavello::KeyName(result.key);
        }
        bytes.erase(0, result.consumed);
    }
    return out;
}

// `bytes` is a std::string and not a plain pointer so that a row can hold a zero byte, as the NUL
// row does with an explicit length of 3.
struct Case {
    const char* name;
    std::string bytes;
    std::string keys;
};

// A decoder of its own for each row keeps a CR at the end of one row from swallowing an LF at the
// start of the next. As every row is decoded with `final`, no row may end up waiting.
void CheckAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        KeyDecoder decoder;
        const Decoded decoded = DecodeAll(decoder, c.bytes, true);
        EXPECT_EQ(decoded.keys, c.keys) << c.name;
        EXPECT_FALSE(decoded.waiting) << c.name;
    }
}

// A decoder built without a source takes LF for Enter and drops characters the PC set lacks; the
// terminal table further down expects other results for the same bytes. An LF is absorbed only
// right after a CR, so "\r\n" is one Enter and "\n\r" two.
TEST(KeyDecoder, CharacterKeys) {
    // Some literals are split because a hex escape takes every hex digit that follows: "\x80a"
    // would be read as one escape, while "\x80" "a" is two bytes. "\x1bx" needs no split, as x is
    // no hex digit.
    CheckAll({
        {"Enter as CR", "\r", "C13"},
        {"Enter as LF", "\n", "C13"},
        {"CR LF is one Enter", "\r\n", "C13"},
        {"two CR are two Enters", "\r\r", "C13 C13"},
        {"two LF are two Enters", "\n\n", "C13 C13"},
        {"CR LF twice", "\r\n\r\n", "C13 C13"},
        {"LF CR is two Enters", "\n\r", "C13 C13"},
        {"Backspace as DEL", "\x7f", "C8"},
        {"Backspace as BS", "\x08", "C8"},
        {"Tab", "\t", "C9"},
        {"Ctrl+C is a key", "\x03", "C3"},
        {"Ctrl+Z from a pipe is the code 26, for the fields to refuse", "\x1a", "C26"},
        {"lone Esc", "\x1b", "C27"},
        {"Esc then a letter", "\x1bx", "C27 C120"},
        {"two Esc", "\x1b\x1b", "C27 C27"},
        {"printable ASCII", " 09AZaz~", "C32 C48 C57 C65 C90 C97 C122 C126"},
        {"NUL is dropped", std::string("a\0b", 3), "C97 C98"},
        {"UTF-8 e acute", "\xc3\xa9", "C130"},
        {"UTF-8 box drawing", "\xe2\x95\x90", "C205"},
        {"UTF-8 not in the PC set is dropped",
         "a\xe2\x82\xac"
         "b",
         "C97 C98"},
        {"four-byte UTF-8 is dropped", "\xf0\x9f\x98\x80x", "C120"},
        {"UTF-8 of a PC control picture is not a control key", "\xe2\x98\xba", ""},
        {"byte UTF-8 never uses",
         "\xff"
         "a",
         "C97"},
        {"stray continuation byte",
         "\x80"
         "a",
         "C97"},
        {"cut UTF-8 keeps the next key",
         "\xc3"
         "a",
         "C97"},
    });
}

// Keys typed into a terminal: each piece of bytes arrives at once, then the Esc wait runs out.
std::string DecodeTyped(const std::vector<std::string>& pieces) {
    KeyDecoder decoder(KeySource::kTerminal);
    std::string keys;
    std::string pending;
    // Takes keys off the front of `pending` until it is empty or the decoder wants more; what it
    // wants more for stays in `pending` for the next pass.
    auto take = [&](bool final) {
        while (!pending.empty()) {
            const KeyDecoder::Result result = decoder.Decode(pending, final);
            if (result.kind == KeyDecoder::Result::Kind::kNeedMore) return;
            if (result.consumed == 0 || result.consumed > pending.size()) {
                // Emptying `pending` keeps the second pass and the later pieces from meeting the
                // same bytes and failing again.
                ADD_FAILURE() << "decoder consumed " << result.consumed << " of " << pending.size();
                pending.clear();
                return;
            }
            if (result.kind == KeyDecoder::Result::Kind::kKey)
                keys += (keys.empty() ? "" : " ") + tavello::KeyName(result.key);
            // A suspend request is no key, but it is written into the same text so that its place
            // among the keys is checked: a, Ctrl+Z, b gives "C97 STOP C98". The std::string is
            // needed because two plain character pointers cannot be added.
            if (result.kind == KeyDecoder::Result::Kind::kSuspend)
                keys += (keys.empty() ? "" : " ") + std::string("STOP");
            pending.erase(0, result.consumed);
        }
    };
    for (const std::string& piece : pieces) {
        pending += piece;
        // The first pass takes what is complete on arrival, the second settles the rest. With the
        // pieces ESC and d, ESC waits, is settled as C27, and d follows as C100; with both in one
        // piece the decoder sees them together and gives Alt+D, E32.
        take(false);
        take(true);
    }
    return keys;
}

// The split into pieces is part of the input: the same bytes divided differently can be different
// keys.
struct TypedCase {
    const char* name;
    std::vector<std::string> pieces;
    std::string keys;
};

// The rows that differ from a piped source are the ones to watch: LF is C10 and not Enter, Ctrl+Z
// is a stop, ESC with a letter is an Alt key, and characters without a PC code give N where a pipe
// drops them. ESC O is ambiguous until the wait ends, since it is Alt+O alone but begins F1 when P
// follows.
TEST(KeyDecoder, KeysTypedIntoATerminal) {
    const std::vector<TypedCase> cases = {
        {"ESC and d together are Alt+D",
         {"\x1b"
          "d"},
         "E32"},
        {"ESC, the wait, then d: Esc and d", {"\x1b", "d"}, "C27 C100"},
        {"a lone ESC after the wait is Esc", {"\x1b"}, "C27"},
        {"Alt with a capital is the same key",
         {"\x1b"
          "D"},
         "E32"},
        {"Alt+Q and Alt+M", {"\x1bq\x1bm"}, "E16 E50"},
        {"Alt with digits, minus and equals",
         {"\x1b"
          "1\x1b"
          "9\x1b"
          "0\x1b-\x1b="},
         "E120 E128 E129 E130 E131"},
        {"ESC O and nothing more is Alt+O", {"\x1bO"}, "E24"},
        {"ESC O P is still F1", {"\x1bOP"}, "E59"},
        {"ESC [ A is still Up", {"\x1b[A"}, "E72"},
        {"ESC and a key the PC has no Alt code for: Esc and the key", {"\x1b!"}, "C27 C33"},
        {"two ESC together", {"\x1b\x1b"}, "C27 C27"},
        {"Ctrl+J (LF) is a control character", {"\n"}, "C10"},
        {"CR LF is Enter and Ctrl+J", {"\r\n"}, "C13 C10"},
        {"NUL is Ctrl+@, the codes 0 and 3", {std::string("\0", 1)}, "E3"},
        {"a character the PC set lacks is a key with no use",
         {"a\xe2\x82\xac"
          "b"},
         "C97 N C98"},
        {"an emoji is a key with no use", {"\xf0\x9f\x98\x80"}, "N"},
        {"a byte that is not UTF-8 is a key with no use",
         {"\xff"
          "a"},
         "N C97"},
        {"UTF-8 cut off by the wait", {"\xc3", "a"}, "N C97"},
        {"a PC character still maps", {"\xc3\xa9"}, "C130"},
        {"printable ASCII and Tab", {"a\tZ"}, "C97 C9 C90"},
        {"Ctrl+Z stops the job and is no key",
         {"a\x1a"
          "b"},
         "C97 STOP C98"},
        {"ESC and Ctrl+Z together: Esc, then the stop", {"\x1b\x1a"}, "C27 STOP"},
        {"Ctrl+Z typed twice stops twice", {"\x1a\x1a"}, "STOP STOP"},
    };
    for (const TypedCase& c : cases) EXPECT_EQ(DecodeTyped(c.pieces), c.keys) << c.name;
}

// However it arrives, a sequence far longer than any key's is dropped whole and what follows
// it is read as keys; from a pipe and from a terminal alike.
TEST(KeyDecoder, OverlongSequencesAreDroppedWhole) {
    struct Overlong {
        const char* name;
        std::string bytes;
        // A piece at least as long as `bytes` delivers the whole case in one read.
        std::size_t piece;  // bytes that arrive at a time
    };
    // 1 << 20 is 1,048,576 digits. Each case is two opening bytes, the digits, a closing byte and
    // the letter b, so the first one is digits.size() + 4 bytes long and b is the one key
    // expected.
    const std::string digits(1 << 20, '1');
    const std::vector<Overlong> cases = {
        {"CSI with a million digits at once", "\x1b[" + digits + "Ab", digits.size() + 4},
        {"CSI with a million digits in 4 KiB reads", "\x1b[" + digits + "~b", 4096},
        {"CSI with 100 digits byte by byte", "\x1b[" + digits.substr(0, 100) + "Ab", 1},
        {"SS3 with a million digits in 4 KiB reads", "\x1bO" + digits + "Pb", 4096},
        {"SS3 with 100 digits at once", "\x1bO" + digits.substr(0, 100) + "Pb", 200},
    };
    for (const KeySource source : {KeySource::kPiped, KeySource::kTerminal}) {
        for (const Overlong& c : cases) {
            KeyDecoder decoder(source);
            std::string keys;
            std::string pending;
            for (std::size_t at = 0; at < c.bytes.size(); at += c.piece) {
                pending += c.bytes.substr(at, c.piece);
                for (;;) {
                    // `final` stays false throughout, so the sequence must be dropped on the
                    // strength of its bytes alone, with no wait to settle it.
                    const KeyDecoder::Result result = decoder.Decode(pending, false);
                    if (result.kind == KeyDecoder::Result::Kind::kNeedMore) break;
                    // An ASSERT and not an EXPECT, because going on after a result that consumed
                    // nothing would loop forever.
                    ASSERT_GT(result.consumed, 0u) << c.name;
                    if (result.kind == KeyDecoder::Result::Kind::kKey)
                        keys += tavello::KeyName(result.key);
                    pending.erase(0, result.consumed);
                    if (pending.empty()) break;
                }
            }
            // The keys are joined without blanks here; any digit or closing letter that leaked out
            // would stand beside C98 and fail the comparison.
            EXPECT_EQ(keys, "C98") << c.name;
            EXPECT_TRUE(pending.empty()) << c.name;
        }
    }
}

TEST(KeyDecoder, CtrlLettersGiveTheirCodes) {
    // Codes 10 and 13 both give C13, and 26 gives C26, as this decoder does not read from a
    // terminal. The loop stops before 27, which is ESC and opens sequences.
    for (int code = 1; code <= 26; ++code) {
        KeyDecoder decoder;
        // Ctrl+J is a line feed, which a terminal also sends for Enter.
        const std::string expected = "C" + std::to_string(code == 10 ? 13 : code);
        EXPECT_EQ(DecodeAll(decoder, std::string(1, static_cast<char>(code)), true).keys, expected)
            << "Ctrl+" << static_cast<char>('A' + code - 1);
    }
}

// The two lists run in parallel, entry i standing for F(i+1), and must stay equally long. Neither
// is continuous: the sequence numbers skip 16 and 22, and the scan codes jump from 68 for F10 to
// 133 for F11.
TEST(KeyDecoder, FunctionKeysInEveryForm) {
    const std::vector<std::string> tilde = {"11", "12", "13", "14", "15", "17",
                                            "18", "19", "20", "21", "23", "24"};
    const std::vector<int> scans = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134};
    for (std::size_t i = 0; i < tilde.size(); ++i) {
        KeyDecoder decoder;
        EXPECT_EQ(DecodeAll(decoder, "\x1b[" + tilde[i] + "~", true).keys,
                  "E" + std::to_string(scans[i]))
            << "F" << i + 1;
    }
    // The second bracket of the Linux console form matters: ESC [ [ A is F1, while ESC [ A is Up.
    CheckAll({
        {"F1 SS3", "\x1bOP", "E59"},
        {"F2 SS3", "\x1bOQ", "E60"},
        {"F3 SS3", "\x1bOR", "E61"},
        {"F4 SS3", "\x1bOS", "E62"},
        {"F1 Linux console", "\x1b[[A", "E59"},
        {"F2 Linux console", "\x1b[[B", "E60"},
        {"F3 Linux console", "\x1b[[C", "E61"},
        {"F4 Linux console", "\x1b[[D", "E62"},
        {"F5 Linux console", "\x1b[[E", "E63"},
        {"F1 CSI P", "\x1b[P", "E59"},
    });
}

// Several terminals' forms of one key must meet in one code, as the four forms of Home do in E71.
// The row of keys run together also shows that each sequence consumes exactly its own bytes, or
// the letters between them would be lost.
TEST(KeyDecoder, CursorAndEditingKeys) {
    CheckAll({
        {"Home CSI H", "\x1b[H", "E71"},
        {"Home SS3 H", "\x1bOH", "E71"},
        {"Home CSI 1~", "\x1b[1~", "E71"},
        {"Home CSI 7~", "\x1b[7~", "E71"},
        {"Up", "\x1b[A", "E72"},
        {"Up SS3", "\x1bOA", "E72"},
        {"PgUp", "\x1b[5~", "E73"},
        {"Left", "\x1b[D", "E75"},
        {"Left SS3", "\x1bOD", "E75"},
        {"Right", "\x1b[C", "E77"},
        {"End CSI F", "\x1b[F", "E79"},
        {"End SS3 F", "\x1bOF", "E79"},
        {"End CSI 4~", "\x1b[4~", "E79"},
        {"End CSI 8~", "\x1b[8~", "E79"},
        {"Down", "\x1b[B", "E80"},
        {"Down SS3", "\x1bOB", "E80"},
        {"PgDn", "\x1b[6~", "E81"},
        {"Ins", "\x1b[2~", "E82"},
        {"Del", "\x1b[3~", "E83"},
        {"Shift+Tab", "\x1b[Z", "E15"},
        {"keypad Enter", "\x1bOM", "C13"},
        {"keys run together", "ab\x1b[Ac\x1b[B\r", "C97 C98 E72 C99 E80 C13"},
        {"Esc before a sequence", "\x1b\x1b[A", "C27 E72"},
    });
}

// The number after the semicolon names the modifier and is ignored: in ESC [ 15;2~ the 15 still
// selects F5, E63. The SS3 form carries the modifier as a bare digit before the letter.
TEST(KeyDecoder, ModifiedKeysGiveThePlainKey) {
    CheckAll({
        {"Ctrl+Up", "\x1b[1;5A", "E72"},
        {"Shift+F5", "\x1b[15;2~", "E63"},
        {"Shift+F1 CSI", "\x1b[1;2P", "E59"},
        {"Ctrl+Del", "\x1b[3;5~", "E83"},
        {"Alt+End", "\x1b[1;3F", "E79"},
        {"modified SS3", "\x1bO5P", "E59"},
    });
}

// An empty result means that no tail leaked out as typing. Were ESC [ 200~ given up after its
// bracket, the keys C50 C48 C48 C126 would appear.
TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
    CheckAll({
        {"paste start", "\x1b[200~", ""},
        {"device attributes reply", "\x1b[?1;2c", ""},
        {"unknown tilde number then a key", "\x1b[99~x", "C120"},
        {"mouse report", "\x1b[<0;10;5M", ""},
        {"focus in and out", "\x1b[I\x1b[O", ""},
        {"unknown SS3", "\x1bOz", ""},
        {"unknown Linux console letter", "\x1b[[Z", ""},
        {"intermediate byte", "\x1b[1 q", ""},
        // A byte that cannot belong to the sequence ends it and is read as a key of its own.
        {"CSI cut by CR", "\x1b[1\r", "C13"},
        {"SS3 cut by a new sequence", "\x1bO\x1b[A", "E72"},
        {"Linux console form cut by a new sequence", "\x1b[[\x1b[B", "E80"},
    });
}

TEST(KeyDecoder, IncompleteSequencesWaitUnlessFinal) {
    const std::vector<Case> cases = {
        {"lone ESC", "\x1b", "C27"},
        {"CSI", "\x1b[", ""},
        {"CSI with parameters", "\x1b[1;5", ""},
        {"SS3", "\x1bO", ""},
        {"Linux console form", "\x1b[[", ""},
        {"UTF-8 lead byte", "\xc3", ""},
        {"UTF-8 two of three", "\xe2\x95", ""},
    };
    for (const Case& c : cases) {
        KeyDecoder waiting;
        // Consuming 0 bytes tells the caller to keep everything and ask again with more appended.
        const KeyDecoder::Result result = waiting.Decode(c.bytes, false);
        EXPECT_EQ(result.kind, KeyDecoder::Result::Kind::kNeedMore) << c.name;
        EXPECT_EQ(result.consumed, 0u) << c.name;

        // The second decoder starts without whatever the waiting call may have left in the first.
        // Once settled, a lone ESC is the Esc key, while the other incomplete forms vanish without
        // a key.
        KeyDecoder settled;
        const Decoded decoded = DecodeAll(settled, c.bytes, true);
        EXPECT_EQ(decoded.keys, c.keys) << c.name;
        EXPECT_FALSE(decoded.waiting) << c.name;
    }
    // Keys before the incomplete part are given at once.
    KeyDecoder decoder;
    const Decoded decoded = DecodeAll(decoder, "ab\x1b[1", false);
    EXPECT_EQ(decoded.keys, "C97 C98");
    EXPECT_TRUE(decoded.waiting);
}

// Enter is given as soon as the CR is read, without waiting to see whether an LF follows. The
// decoder remembers the CR across calls and drops one LF for it, so the second LF is an Enter
// again. This works only if the same decoder is kept between reads.
TEST(KeyDecoder, CrAndLfInSeparateReadsAreOneEnter) {
    KeyDecoder decoder;
    EXPECT_EQ(DecodeAll(decoder, "\r", false).keys, "C13");
    EXPECT_EQ(DecodeAll(decoder, "\n", false).keys, "");
    EXPECT_EQ(DecodeAll(decoder, "\n", false).keys, "C13");
}

TEST(KeyDecoder, AddedSequences) {
    // One decoder holds all the additions, so the order of the calls is part of the test: an added
    // sequence beats a built-in one, and of two additions of the same bytes the first counts.
    KeyDecoder decoder;
    decoder.AddSequence("\x1b[224z", KeyRead::Extended(scan::kF1));   // a form no built-in knows
    decoder.AddSequence("\x1b[M", KeyRead::Extended(scan::kF1 + 1));  // overrides the built-in
    decoder.AddSequence(
        "\x1b"
        "A",
        KeyRead::Extended(scan::kUp));                               // not a CSI at all
    // Three answers compete for these bytes: F1 (E59) built in, F12 (E134) added first and F11
    // added second. E134 is expected.
    decoder.AddSequence("\x1b[11~", KeyRead::Extended(scan::kF12));  // the first one stays
    decoder.AddSequence("\x1b[11~", KeyRead::Extended(scan::kF11));
    decoder.AddSequence("\x7f", KeyRead::Extended(scan::kDel));  // not an escape sequence
    EXPECT_EQ(DecodeAll(decoder, "\x1b[224z", true).keys, "E59");
    EXPECT_EQ(DecodeAll(decoder, "\x1b[M", true).keys, "E60");
    // Without the addition these bytes would be Esc and two letters. The x behind them shows that
    // the match takes two bytes and no more.
    EXPECT_EQ(DecodeAll(decoder,
                        "\x1b"
                        "Ax",
                        true)
                  .keys,
              "E72 C120");
    EXPECT_EQ(DecodeAll(decoder, "\x1b[11~", true).keys, "E134");
    // The addition for this byte is ignored because it does not begin with ESC, so it is still
    // Backspace.
    EXPECT_EQ(DecodeAll(decoder, "\x7f", true).keys, "C8");
    EXPECT_EQ(DecodeAll(decoder, "\x1b[B", true).keys, "E80");  // built-ins still work

    // A prefix of an added sequence waits for the rest.
    const KeyDecoder::Result result = decoder.Decode("\x1b[22", false);
    EXPECT_EQ(result.kind, KeyDecoder::Result::Kind::kNeedMore);
}

// The key strings of real terminfo entries, fed to the decoder, give the keys they name.
TEST(KeyDecoder, TerminfoKeyStrings) {
    struct Entry {
        const char* term;
        std::string bytes;
        std::string keys;
    };
    const std::vector<Entry> entries = {
        {"xterm-256color", "\x1bOP\x1b[24~\x1bOH\x1b[6~\x1b[Z", "E59 E134 E71 E81 E15"},
        {"linux", "\x1b[[A\x1b[[E\x1b[1~\x1b[4~", "E59 E63 E71 E79"},
        {"vt220", "\x1bOP\x1b[2~\x1b[3~", "E59 E82 E83"},
    };
    for (const Entry& entry : entries) {
        const platform::TerminalTraits traits = platform::ReadTerminalTraits(entry.term, -1);
        // A missing entry fails the test but lets the other terminals be tried.
        if (!traits.known) {
            ADD_FAILURE() << "no terminfo entry for " << entry.term;
            continue;
        }
        // The built-in sequences alone would decode these strings too, so an empty key list would
        // otherwise go unnoticed.
        EXPECT_FALSE(traits.keys.empty()) << entry.term;
        KeyDecoder decoder;
        for (const auto& [bytes, key] : traits.keys) decoder.AddSequence(bytes, key);
        EXPECT_EQ(DecodeAll(decoder, entry.bytes, true).keys, entry.keys) << entry.term;
    }
}

TEST(KeyDecoder, TerminfoOfUnsetOrUnknownTerminal) {
    // The cast gives the list one element type; a bare nullptr beside string literals would not
    // let it be deduced.
    for (const char* term : {static_cast<const char*>(nullptr), "", "no-such-terminal-type"}) {
        const platform::TerminalTraits traits = platform::ReadTerminalTraits(term, -1);
        EXPECT_FALSE(traits.known) << (term ? term : "(unset)");
        EXPECT_EQ(traits.colors, 0);
        EXPECT_TRUE(traits.keys.empty());
    }
    // These are the counts that DepthForColors turns into a depth: 256 gives sixteen colours, 8
    // gives eight and 0 gives monochrome.
    EXPECT_EQ(platform::ReadTerminalTraits("xterm-256color", -1).colors, 256);
    EXPECT_EQ(platform::ReadTerminalTraits("vt100", -1).colors, 0);
    EXPECT_EQ(platform::ReadTerminalTraits("linux", -1).colors, 8);
}

}  // namespace
}  // namespace console
