#pragma once

// The text source of the parts database ("NAME.parts-source" becomes NAME,
// written by the parts-database writer). One record a line (source_lines.h):
//
//   zone NAME [hides] [child ZONE]...
//       a body zone; `hides` when a part placed there hides every zone
//       below it; children may be declared later in the file
//   fit ZONE VALUE [needs ZONE [ZONE]]
//       one alternative fit of a zone, tried in file order
//   texdef NAME PERCENT PERCENT PERCENT
//       a texture definition and its three percentages
//   clothdefs COUNT
//       the number of cloth records (the assembly only points at them)
//   part NAME [zone ZONE]... [tag TAG]... [texdef NAME] [expression N] [scale N]
//       a part; with at least one zone (four at most, the first the main
//       one) it has a geometry set, which may hold no geometry entries
//   geometry FILE [fit N] [cloth N] [slots N] [gender male|female|either]
//       one model file of the part above it (slots 8 and gender either
//       unless told)
//
// Zones, parts and texture definitions are hashed from their names with the
// game's 32-bit name hash; tags likewise.

#include <string>

#include "cacdb_writer.h"

namespace mkdisc {

// False, with "NAME line N: why" in `error`, for a line it does not know, a
// name used twice or a zone, part or texture definition that is not declared.
bool ParsePartsSource(const std::string& text, const std::string& name, cacdbwriter::tCacdb& db,
                      std::string* error);

}  // namespace mkdisc
