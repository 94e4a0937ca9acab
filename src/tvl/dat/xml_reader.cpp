// Logiqx XML and software lists, read with expat as a stream: only the games are kept, the
// entities may not be external and may not expand past a small bound, and a value or tag that
// grows past its bound is refused as soon as that much has been read.
#include <expat.h>

#include <memory>
#include <vector>

#include "dat/dat_reader.hpp"
#include "dat/rom_fields.hpp"

namespace tvl::dat {

namespace {

// Real DATs nest five deep (softwarelist, software, part, dataarea, rom).
constexpr std::size_t kMaxDepth = 64;
// The most bytes read with no element or text seen: a tag of several attributes at their bound.
constexpr std::size_t kMaxGap = 4 * kMaxValueBytes;
// Entities may add no more than this to what the file itself holds...
constexpr float kMaxAmplification = 4.0F;
// ...once they have given this many bytes: a "billion laughs" stops after a millisecond.
constexpr unsigned long long kAmplificationThreshold = 1024 * 1024;

// Lets the parser be freed on every way out of Read, a thrown exception included.
struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

enum class Form { kUnknown, kLogiqx, kSoftwareList };

// Reads one DAT by feeding expat blocks and building the result in its callbacks. Start and End
// follow the open elements in path_, whose depth and names decide what an element means; a game is
// gathered in game_ and moved into dat_ when it closes. Callbacks cannot return a failure, so
// Refuse stores the reason and stops the parser, and Read picks it up.
class XmlReader {
  public:
    XmlReader(DatStream& stream, const std::string& file) : stream_(stream), file_(file) {
        dat_.file = file;
    }

    Result<Dat> Read() {
        // The encoding named here takes precedence over one declared in the document.
        const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate("UTF-8"));
        if (!parser) throw std::bad_alloc();
        parser_ = parser.get();
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &XmlReader::OnStart, &XmlReader::OnEnd);
        XML_SetCharacterDataHandler(parser_, &XmlReader::OnText);
        XML_SetCommentHandler(parser_, &XmlReader::OnComment);
        XML_SetEntityDeclHandler(parser_, &XmlReader::OnEntity);
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser_, kMaxAmplification);
        XML_SetBillionLaughsAttackProtectionActivationThreshold(parser_, kAmplificationThreshold);

        std::vector<char> buffer(64 * 1024);
        for (;;) {
            const Result<std::size_t> got = stream_.Read(buffer);
            if (!got) return got.failure();
            // An empty read is the end of the stream. Passing that on to expat makes it report a
            // document that breaks off, such as one whose root is never closed.
            const bool last = *got == 0;
            if (XML_Parse(parser_, buffer.data(), static_cast<int>(*got), last ? 1 : 0) !=
                XML_STATUS_OK)
                return Refusal();
            fed_ += *got;
            // Expat makes no callback for a token until it is complete, so an endless tag shows
            // only as a growing distance from the last event. With that event at byte 10000 and
            // full 64 KiB reads, four reads leave 252144 bytes, within the bound of 262144; the
            // fifth makes 317680 and is refused.
            if (fed_ - last_event_ > kMaxGap) {
                return DatFailure(
                    file_, XML_GetCurrentLineNumber(parser_),
                    "a tag or value longer than " + std::to_string(kMaxGap / 1024) + " KiB");
            }
            if (last) break;
        }
        if (form_ == Form::kUnknown) return DatFailure(file_, 1, "not a DAT file: no root element");
        CompleteDat(dat_);
        return std::move(dat_);
    }

  private:
    Failure Refusal() {
        // A reason stored by Refuse goes first, as expat itself would only say that parsing was
        // aborted.
        if (!problem_.empty()) return DatFailure(file_, problem_line_, problem_);
        return DatFailure(
            file_, XML_GetCurrentLineNumber(parser_),
            std::string("malformed XML: ") + XML_ErrorString(XML_GetErrorCode(parser_)));
    }

    void Refuse(std::string why) {
        // Expat may still make a callback after being stopped, so the first reason is kept, with
        // the line where it arose.
        if (problem_.empty()) {
            problem_ = std::move(why);
            problem_line_ = XML_GetCurrentLineNumber(parser_);
        }
        XML_StopParser(parser_, XML_FALSE);
    }

    // Notes the byte offset of the current event, from which Read measures the gap.
    void Seen() { last_event_ = static_cast<std::size_t>(XML_GetCurrentByteIndex(parser_)); }

    static void OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<XmlReader*>(self)->Start(name, attributes);
    }
    static void OnEnd(void* self, const XML_Char* name) {
        static_cast<XmlReader*>(self)->End(name);
    }
    // The text expat hands over is not null-terminated, so its length has to go along.
    static void OnText(void* self, const XML_Char* text, int length) {
        static_cast<XmlReader*>(self)->Text(
            std::string_view(text, static_cast<std::size_t>(length)));
    }
    static void OnComment(void* self, const XML_Char*) { static_cast<XmlReader*>(self)->Seen(); }
    static void OnEntity(void* self, const XML_Char*, int parameter, const XML_Char*, int,
                         const XML_Char*, const XML_Char* system_id, const XML_Char*,
                         const XML_Char*) {
        auto* reader = static_cast<XmlReader*>(self);
        // Internal general entities have no system id and pass; their expansion is held by the
        // limits set in Read.
        if (parameter != 0 || system_id != nullptr)
            reader->Refuse("an external or parameter entity, which a DAT never needs");
    }

    // The value of attribute `key`, "" when absent.
    static std::string_view Attribute(const XML_Char** attributes, std::string_view key) {
        // Expat gives names and values in turn, ended by a null, hence the step of two.
        for (std::size_t i = 0; attributes[i] != nullptr; i += 2)
            if (key == attributes[i]) return attributes[i + 1];
        return {};
    }

    void Start(std::string_view name, const XML_Char** attributes) {
        Seen();
        for (std::size_t i = 0; attributes[i] != nullptr; i += 2) {
            if (std::string_view(attributes[i + 1]).size() > kMaxValueBytes)
                return Refuse("a value longer than 64 KiB");
        }
        // The element is added before its depth is taken, so it counts itself: a rom in
        // datafile/game has depth 3, one in softwarelist/software/part/dataarea has depth 5, with
        // "part" at path_[2].
        path_.emplace_back(name);
        if (path_.size() > kMaxDepth) return Refuse("elements nested too deep");
        const std::size_t depth = path_.size();
        if (depth == 1) return StartRoot(name, attributes);
        if (form_ == Form::kLogiqx) {
            if (depth == 2 && (name == "game" || name == "machine")) return StartGame(attributes);
            if (depth == 3 && path_[1] == "header" &&
                (name == "name" || name == "description" || name == "version"))
                return Capture();
            if (depth == 3 && in_game_ && name == "description") return Capture();
            if (depth == 3 && in_game_ && name == "rom") return AddRom(attributes, true);
        } else {
            if (depth == 2 && name == "software") return StartGame(attributes);
            if (depth == 3 && in_game_ && name == "description") return Capture();
            // A part is one diskette of the software; its data area holds the image.
            if (depth == 5 && in_game_ && name == "rom" && path_[2] == "part" &&
                path_[3] == "dataarea")
                return AddRom(attributes, false);
        }
    }

    void StartRoot(std::string_view name, const XML_Char** attributes) {
        if (name == "datafile") {
            form_ = Form::kLogiqx;
        } else if (name == "softwarelist") {
            form_ = Form::kSoftwareList;
            SetHeaderField(dat_, "name", Attribute(attributes, "name"));
            SetHeaderField(dat_, "description", Attribute(attributes, "description"));
        } else {
            Refuse("not a DAT file: its root element is <" + std::string(name.substr(0, 64)) +
                   ">, not <datafile> or <softwarelist>");
        }
    }

    void StartGame(const XML_Char** attributes) {
        in_game_ = true;
        // Starts from an empty game, since End moved the previous one away.
        game_ = Game{};
        game_.name = Attribute(attributes, "name");
        if (game_.name.empty()) Refuse("a game without a name");
    }

    // A rom with no name in a software list is a piece loaded after the one before it
    // (loadflag "continue", "ignore"), not an image of its own.
    void AddRom(const XML_Char** attributes, bool named) {
        Rom rom;
        for (std::size_t i = 0; attributes[i] != nullptr; i += 2) {
            // Attributes that SetRomField does not know are passed over. Values are checked before
            // the name is, so a malformed size is refused even on a rom that would be skipped.
            const std::string problem = SetRomField(rom, attributes[i], attributes[i + 1]);
            if (!problem.empty()) return Refuse(problem);
        }
        if (rom.name.empty()) {
            if (named) Refuse("a rom without a name");
            return;
        }
        game_.roms.push_back(std::move(rom));
    }

    void Capture() {
        capturing_ = true;
        text_.clear();
    }

    // Expat may deliver one text in several pieces, for instance around "&amp;", so they are
    // joined until the element ends.
    void Text(std::string_view text) {
        Seen();
        if (!capturing_) return;
        // The bound holds for the joined text and is tested before it grows: 65000 bytes held and
        // 1000 more make 66000, past 65536.
        if (text_.size() + text.size() > kMaxValueBytes)
            return Refuse("a value longer than 64 KiB");
        text_.append(text);
    }

    void End(std::string_view name) {
        Seen();
        const std::size_t depth = path_.size();
        if (capturing_) {
            capturing_ = false;
            // path_ still includes the closing element here, so the header's own fields are told
            // from a game's description by their place.
            if (depth == 3 && path_[1] == "header")
                SetHeaderField(dat_, name, text_);
            else if (in_game_)
                game_.description = text_;
        }
        if (depth == 2 && in_game_) {
            in_game_ = false;
            dat_.games.push_back(std::move(game_));
        }
        path_.pop_back();
    }

    DatStream& stream_;
    const std::string& file_;
    XML_Parser parser_ = nullptr;
    Dat dat_;
    Form form_ = Form::kUnknown;
    std::vector<std::string> path_;
    bool in_game_ = false;
    Game game_;
    bool capturing_ = false;
    std::string text_;
    // The bytes handed to expat so far.
    std::size_t fed_ = 0;
    // Where the latest element start or end, text or comment began, as an offset into the same
    // bytes.
    std::size_t last_event_ = 0;
    std::string problem_;
    std::size_t problem_line_ = 0;
};

}  // namespace

Result<Dat> ReadXmlDat(DatStream& stream, const std::string& file) {
    // A reader serves one DAT, as its state is never reset.
    XmlReader reader(stream, file);
    return reader.Read();
}

}  // namespace tvl::dat
