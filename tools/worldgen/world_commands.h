#pragma once

// encore-tool world:
//   world build SOURCE OUT.big [--stored] [--chunk BYTES]
//   world dump ARCHIVE        the header, hulls, chunks, records and maps
//   world plan ARCHIVE OUT.png [--query X0,Y0,Z0,X1,Y1,Z1] [--focus X,Y,Z]
//                                a top-down picture of the instance boxes and
//                                the spatial hash's loose cells; a query's
//                                records filled and its visited cells
//                                outlined; the instances in focus of a box at
//                                a point filled

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace worldgen {

int RunWorldCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

// mkdisc's writer of "NAME.world.txt": the archive bytes of the world NAME.
bool WriteWorldFromSource(const std::vector<uint8_t>& source, const std::string& name,
                          std::vector<uint8_t>& out, std::string* error);

}  // namespace worldgen
