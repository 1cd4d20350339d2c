#include "inputmap_command.h"

#include <memory>

#include "dance/input/InputMap.h"
#include "dance/input/InputMapParser.h"
#include "dance/input/InputPreProcessor.h"
#include "dance/input/InputStates.h"
#include "dance/input/input_map_loader.h"
#include "host_input_files.h"
#include "input_map_print.h"

namespace inputmaptool {

namespace {

struct Printer {
    std::FILE* stream;
    int count = 0;
};

void PrintMessage(void* context, const char* text) {
    auto* printer = static_cast<Printer*>(context);
    std::string line = text;
    while (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    std::fprintf(printer->stream, "%s\n", line.c_str());
    printer->count += 1;
}

int Usage(std::FILE* err) {
    std::fprintf(err,
                 "usage: encore-tool inputmap preprocess FILE\n"
                 "       encore-tool inputmap tree FILE NAME\n"
                 "       encore-tool inputmap code FILE NAME\n"
                 "       encore-tool inputmap check FILE\n");
    return 2;
}

// The preprocessed text of `path`, with its messages counted on `err`.
std::string Preprocess(const std::string& path, Printer& printer) {
    HostInputFiles files(path);
    cInputPreProcessor preprocessor(files, {&PrintMessage, &printer});
    int size = 0;
    std::unique_ptr<char[]> text(preprocessor.loadFileSize(path.c_str(), &size));
    return text != nullptr ? std::string(text.get(), static_cast<size_t>(size)) : std::string();
}

int RunStatement(const std::string& command, const std::string& path, const std::string& name,
                 std::FILE* out, std::FILE* err) {
    Printer printer{err};
    const std::string text = Preprocess(path, printer);
    auto parser = std::make_unique<cInputMapParser>(text.data(), static_cast<int32_t>(text.size()),
                                                    tInputMapMessages{&PrintMessage, &printer});
    const cInputMapParser::tStatement* statement = parser->findStatement(name.c_str());
    if (statement == nullptr) {
        std::fprintf(err, "inputmap: %s defines no statement %s\n", path.c_str(), name.c_str());
        return 1;
    }
    if (command == "tree") {
        std::fprintf(out, "%s = %s\n", statement->name,
                     DescribeTree(*parser, statement->tree).c_str());
        return 0;
    }
    std::vector<tInputOpCode> code(65536);
    const int32_t words = parser->compileStatement(
        name.c_str(), code.data(), static_cast<int32_t>(code.size()), kModifierUnspecified);
    if (words < 0) {
        return 1;
    }
    std::fprintf(out, "%s: %d words\n%s", statement->name, static_cast<int>(words),
                 Disassemble(code.data(), words).c_str());
    return 0;
}

}  // namespace

bool CheckInputMap(const std::string& path, std::FILE* out, std::FILE* err) {
    Printer printer{err};
    HostInputFiles files(path);
    const tInputMapLoadResult result =
        LoadInputMapFile(files, path.c_str(), {&PrintMessage, &printer});
    if (result.map == nullptr) {
        std::fprintf(err, "inputmap: no memory for the map\n");
        return false;
    }
    std::fprintf(out, "%s: %d of %d states compiled, %d errors, %d code words\n", path.c_str(),
                 static_cast<int>(result.compiledStates), static_cast<int>(kNumInputStates),
                 printer.count, static_cast<int>(result.map->codeUsed()));
    return printer.count == 0 && result.compiledStates == kNumInputStates;
}

int RunInputMapCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.empty()) {
        return Usage(err);
    }
    const std::string& command = arguments[0];
    if (command == "preprocess" && arguments.size() == 2) {
        Printer printer{err};
        const std::string text = Preprocess(arguments[1], printer);
        std::fwrite(text.data(), 1, text.size(), out);
        return printer.count == 0 ? 0 : 1;
    }
    if ((command == "tree" || command == "code") && arguments.size() == 3) {
        return RunStatement(command, arguments[1], arguments[2], out, err);
    }
    if (command == "check" && arguments.size() == 2) {
        return CheckInputMap(arguments[1], out, err) ? 0 : 1;
    }
    return Usage(err);
}

}  // namespace inputmaptool
