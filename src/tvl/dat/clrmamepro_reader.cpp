// The clrmamepro text form: `word ( key value ... )` blocks whose values are words, quoted
// strings or blocks again. No library reads it, and its grammar is four kinds of token, so it
// is read here by a small tokenizer over the stream, a buffer at a time.
#include <vector>

#include "dat/dat_reader.hpp"
#include "dat/rom_fields.hpp"

namespace tvl::dat {

namespace {

// Blocks nest two deep in real DATs (game, rom); a crafted one may not recurse without end.
constexpr int kMaxDepth = 32;

enum class TokenKind { kEnd, kOpen, kClose, kWord };

struct Token {
    TokenKind kind = TokenKind::kEnd;
    std::string text;  // a word, or a quoted string without its quotes
    std::size_t line = 1;
};

// Cuts the stream into tokens with one byte of lookahead: Peek shows the next byte, Get takes it
// and counts lines. The stream and the file name are held by reference, so both must outlive the
// tokenizer.
class Tokenizer {
  public:
    Tokenizer(DatStream& stream, const std::string& file) : stream_(stream), file_(file) {}

    // The next token, or why the text cannot be read.
    Result<Token> Next() {
        Token token;
        int c = 0;
        do {
            const Result<int> got = Get();
            if (!got) return got.failure();
            c = *got;
        } while (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v');
        // Taken once the blanks are past, so this is the line of the token's first character, and
        // a quoted value that spans lines is reported where it starts.
        token.line = line_;
        if (c < 0) return token;
        if (c == '(') {
            token.kind = TokenKind::kOpen;
            return token;
        }
        if (c == ')') {
            token.kind = TokenKind::kClose;
            return token;
        }
        token.kind = TokenKind::kWord;
        const bool quoted = c == '"';
        if (!quoted) token.text.push_back(static_cast<char>(c));
        for (;;) {
            // The byte is looked at before it is taken, since the "(" or ")" that ends a bare word
            // is a token of its own: rom( gives the word rom and then kOpen.
            const Result<int> got = Peek();
            if (!got) return got.failure();
            c = *got;
            if (c < 0) {
                if (quoted) return DatFailure(file_, token.line, "a quoted value never ends");
                break;
            }
            // Inside quotes blanks and parentheses are text, so "Disk (1 of 2)" is one word. There
            // is no escape: the next quote ends the value.
            if (!quoted &&
                (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(' || c == ')'))
                break;
            static_cast<void>(Get());
            if (quoted && c == '"') break;
            // Tested before the push, so a value of exactly kMaxValueBytes passes and one more
            // character fails. Without this a quote left open would gather the rest of the file in
            // memory.
            if (token.text.size() == kMaxValueBytes)
                return DatFailure(file_, token.line, "a value longer than 64 KiB");
            token.text.push_back(static_cast<char>(c));
        }
        return token;
    }

  private:
    // -1 stands for the end of the stream. Bytes go through unsigned char, so 0xFF comes out as
    // 255 and is not taken for the end.
    Result<int> Peek() {
        if (position_ == filled_) {
            const Result<std::size_t> got = stream_.Read(buffer_);
            if (!got) return got.failure();
            filled_ = *got;
            position_ = 0;
            if (filled_ == 0) return -1;
        }
        return static_cast<unsigned char>(buffer_[position_]);
    }
    Result<int> Get() {
        Result<int> c = Peek();
        if (c.ok() && *c >= 0) {
            ++position_;
            if (*c == '\n') ++line_;
        }
        return c;
    }

    DatStream& stream_;
    const std::string& file_;
    std::vector<char> buffer_ = std::vector<char>(64 * 1024);
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    std::size_t line_ = 1;
};

// Builds the Dat from the tokens by recursive descent. SkipBlock, ReadGame and ReadRom are called
// once the block's "(" has been taken and return Done only after its ")" is taken too, which keeps
// their callers in step.
class Reader {
  public:
    Reader(DatStream& stream, const std::string& file) : tokens_(stream, file), file_(file) {
        dat_.file = file;
    }

    Result<Dat> Read() {
        for (;;) {
            Result<Token> word = tokens_.Next();
            if (!word) return word.failure();
            if (word->kind == TokenKind::kEnd) break;
            const bool first = !begun_;
            begun_ = true;
            const Status opened =
                word->kind == TokenKind::kWord
                    ? Expect(TokenKind::kOpen, word->text)
                    : Status(DatFailure(file_, word->line, "a block's name was expected"));
            // Text that does not even begin as a clrmamepro block is some other file.
            if (!opened && first)
                return DatFailure(file_, word->line,
                                  "not a DAT file: neither XML nor clrmamepro text");
            if (!opened) return opened.failure();
            const std::string& kind = word->text;
            Status read = Done();
            if (kind == "game" || kind == "machine" || kind == "resource") {
                read = ReadGame(word->line);
            } else if (kind == "clrmamepro" || kind == "header") {
                read = ReadPairs(word->line, [this](const std::string& key, const Token& value) {
                    SetHeaderField(dat_, key, value.text);
                    return Status(Done());
                });
            } else {
                // An unknown block is passed over, not refused. Text made only of such blocks is
                // refused after the loop, where neither a name nor a game was found.
                read = SkipBlock(word->line, 1);
            }
            if (!read) return read.failure();
        }
        if (dat_.games.empty() && dat_.name.empty())
            return DatFailure(file_, 1, "not a DAT file: no clrmamepro header and no game");
        CompleteDat(dat_);
        // dat_ is a member, so without the move the whole list would be copied. It is left spent:
        // a Reader reads once.
        return std::move(dat_);
    }

  private:
    Status Expect(TokenKind kind, const std::string& after) {
        const Result<Token> token = tokens_.Next();
        if (!token) return token.failure();
        if (token->kind != kind)
            return DatFailure(file_, token->line, "\"(\" was expected after " + after);
        return Done();
    }

    // Reads `key value` pairs up to the block's `)`, handing each word value to `each`;
    // values that are blocks are passed over.
    template <class Each>
    Status ReadPairs(std::size_t opened, const Each& each) {
        // What a pair means is up to the callback, and a failure it returns ends the block at
        // once. If the text ends before the ")", the failure gives the line in opened, where the
        // block began.
        for (;;) {
            Result<Token> key = tokens_.Next();
            if (!key) return key.failure();
            if (key->kind == TokenKind::kClose) return Done();
            if (key->kind == TokenKind::kEnd) return Unterminated(opened);
            if (key->kind == TokenKind::kOpen)
                return DatFailure(file_, key->line, "a key was expected, not \"(\"");
            // A lone flag takes no value: `rom ( name x crc 1234abcd baddump )`.
            if (key->text == "baddump" || key->text == "nodump") {
                // The flag is handed on as the key "flags" with its own word as the value. Only a
                // word in the key's place counts: in "status nodump" the word is read as the value
                // of status.
                Token flag;
                flag.text = key->text;
                Status took = each("flags", flag);
                if (!took) return took;
                continue;
            }
            Result<Token> value = tokens_.Next();
            if (!value) return value.failure();
            if (value->kind == TokenKind::kEnd) return Unterminated(opened);
            if (value->kind == TokenKind::kClose)
                return DatFailure(file_, value->line, key->text + " has no value");
            if (value->kind == TokenKind::kOpen) {
                // The value's "(" is taken already. The key gets " (" appended, rom becoming "rom
                // (", so that a callback can tell a block from a word under the same key.
                Status skipped = each(key->text + " (", *value);
                if (!skipped) return skipped;
                continue;
            }
            Status took = each(key->text, *value);
            if (!took) return took;
        }
    }

    // The depth counts from the top of the text, so callers pass the level of the block they skip:
    // 1 at the top, 2 in a game, 3 in a rom. Level 32 is still read and level 33 fails, which
    // bounds the recursion.
    Status SkipBlock(std::size_t opened, int depth) {
        if (depth > kMaxDepth) return DatFailure(file_, opened, "blocks nested too deep");
        for (;;) {
            Result<Token> token = tokens_.Next();
            if (!token) return token.failure();
            if (token->kind == TokenKind::kClose) return Done();
            if (token->kind == TokenKind::kEnd) return Unterminated(opened);
            if (token->kind == TokenKind::kOpen) {
                Status skipped = SkipBlock(token->line, depth + 1);
                if (!skipped) return skipped;
            }
        }
    }

    Status ReadGame(std::size_t opened) {
        Game game;
        Status read = ReadPairs(opened, [&](const std::string& key, const Token& value) {
            // This test has to come before the next one, which "rom (" would pass as well, and the
            // rom would be skipped.
            if (key == "rom (") return ReadRom(game, value.line);
            if (key.ends_with(" (")) return SkipBlock(value.line, 2);
            if (key == "name") game.name = value.text;
            if (key == "description") game.description = value.text;
            return Status(Done());
        });
        if (!read) return read;
        // Checked once the block is closed, as the name may stand anywhere in it. A name given as
        // an empty quoted string fails here too.
        if (game.name.empty()) return DatFailure(file_, opened, "a game without a name");
        dat_.games.push_back(std::move(game));
        return Done();
    }

    Status ReadRom(Game& game, std::size_t opened) {
        Rom rom;
        Status read = ReadPairs(opened, [&](const std::string& key, const Token& value) {
            if (key.ends_with(" (")) return SkipBlock(value.line, 3);
            const std::string problem = SetRomField(rom, key, value.text);
            if (!problem.empty()) return Status(DatFailure(file_, value.line, problem));
            return Status(Done());
        });
        if (!read) return read;
        if (rom.name.empty()) return DatFailure(file_, opened, "a rom without a name");
        game.roms.push_back(std::move(rom));
        return Done();
    }

    Status Unterminated(std::size_t opened) {
        return DatFailure(file_, opened, "the block opened here never ends");
    }

    Tokenizer tokens_;
    const std::string& file_;
    Dat dat_;
    bool begun_ = false;
};

}  // namespace

Result<Dat> ReadClrmameproDat(DatStream& stream, const std::string& file) {
    Reader reader(stream, file);
    return reader.Read();
}

}  // namespace tvl::dat
