/*
 * Turns input-map text into a parser and its statements into plain vectors that tests can compare.
 * Parse builds the parser, whose messages go through a callback into the log stored beside it. The
 * callback holds the log's address, so the log must stay where it is while the parser can report.
 */
#include "input_map_fixture.h"

namespace inputtest {

namespace {
void Collect(void* context, const char* text) {
    static_cast<MessageLog*>(context)->lines.emplace_back(text);
}
}  // namespace

tInputMapMessages MessageLog::sink() {
    return {&Collect, this};
}

bool MessageLog::has(const std::string& text) const {
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<Parsed> Parse(const std::string& text) {
    auto parsed = std::make_unique<Parsed>();
    const std::string marked = "# 1 \"map.cfg\"\n" + text;
    parsed->parser = std::make_unique<cInputMapParser>(
        marked.data(), static_cast<int32_t>(marked.size()), parsed->log.sink());
    return parsed;
}

std::vector<tInputOpCode> Compile(Parsed& parsed, const char* name, int32_t space) {
    // At least one word is allocated so that data() is valid even for a space of 0, while the
    // parser is still told the real space.
    std::vector<tInputOpCode> code(static_cast<size_t>(space > 0 ? space : 1));
    const int32_t words =
        parsed.parser->compileStatement(name, code.data(), space, kModifierUnspecified);
    code.resize(words > 0 ? static_cast<size_t>(words) : 0);
    return code;
}

tInputOpCode Op(eInputOpCodes op, int32_t dest, int32_t a, int32_t b) {
    return inputcode::makeOp(op, dest, a, b);
}
tInputOpCode Jump(eInputOpCodes op, int32_t reg, uint32_t skip) {
    return inputcode::makeJump(op, reg, skip);
}
tInputOpCode Const(float value) {
    return inputcode::constantWord(value);
}
tInputOpCode End() {
    return inputcode::makeEnd();
}

}  // namespace inputtest
