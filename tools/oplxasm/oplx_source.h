#pragma once

// The text source of a sound-module bank (".oplx-source"). Line by line:
//
//   schema PATH                        the registry source whose names the bank binds
//   schema SYSTEM                      or a system id, with its names given as
//   interface function|class|variable NAME CODE
//   sample NAME KIND key=value... codec=dsp|xas
//                                      a synthesised sample (see sample_synth.h);
//                                      loop=1 loops it, from loopstart=MS (0 when
//                                      not given; a whole 4 ms block for xas)
//   class NAME max=N                   a module class bound to the schema's class NAME
//     module NAME OPERATION field=value...
//     copy SOURCE -> MODULE.FIELD      SOURCE is MODULE (its result) or MODULE.FIELD
//   end
//
// Fields are named per operation (value, trigger, in=1,2,3, ...); bindings
// are var=NAME, function=NAME and class=NAME; a player takes
// samples=A,B,... [priority=N] [inputs=volume:V,pitch:P,...] [positions];
// a table takes values=... [type=s8|s16|s32] [min=] [max=] [step=]; a
// weighted choice takes weights=.... Comments start with '#'.

#include <cstdint>
#include <string>
#include <vector>

#include "bank_writer.h"

namespace oplxasm {

struct tSourceError {
    int line = 0;
    std::string reason;
};

// The names and codes of a registry source ("system ID", then "function|class|
// variable NAME CODE [VALUE]" lines), as the bank assembler binds them.
struct tSchema {
    int16_t systemId = 0;
    bool haveSystem = false;
    std::vector<std::pair<std::string, int16_t>> functions, classes, variables;
};
bool ReadSchemaFile(const std::string& path, tSchema& schema);
// The schema as the registry's system block (for tests and the fuzz target).
std::vector<uint8_t> SchemaBlock(const tSchema& schema);

// Reads a source into a bank; a schema path is taken relative to `folder`.
// False with the first error's line and reason.
bool ReadBankSource(const std::string& text, const std::string& folder, tRawBank& bank,
                    tSourceError& error);

// Assembles a source text (`name` for messages; a schema path is taken
// relative to `folder`) into a bank image that the runtime accepts; false
// with "NAME:LINE: reason" in `message`.
bool AssembleBankSource(const std::string& text, const std::string& folder, const std::string& name,
                        std::vector<uint8_t>& image, std::string& message);
// The same for a source file.
bool AssembleBankFile(const std::string& path, std::vector<uint8_t>& image, std::string& message);

// The bank as text: header, class records, programs and tables.
std::string DumpBank(const std::vector<uint8_t>& image);

}  // namespace oplxasm
