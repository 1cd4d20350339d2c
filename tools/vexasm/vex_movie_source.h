#pragma once

// The text source of a UI movie (".vexs"), read into a described movie for
// the writer. One statement a line; action streams sit between a line that
// ends with "{" and a line holding only "}" and use the stream assembler's
// mnemonics. The canonical form (what the disassembler prints) uses only
// explicit strips for shapes; sources may also use the shorthands below,
// `include "FILE"` and parameterised macros.
//
//   movie version 6 period 33 stage 640 480 characters 8
//   frame                                   (a frame of the main timeline)
//     action {  ...  }
//     label "name"
//     place depth 2 character 4 flags 0x26 matrix 1 0 0 1 0 0 cxform 0xFFFFFFFF 0x0
//           ratio 0 clipdepth 0 name "okButton"
//       clipaction events 0x4 key 0 {  ...  }
//     remove 2 | background 0x203040 | sound 6 | none | init 5 {  ...  }
//   character 1 shape bounds 0 0 640 480
//     fill solid 0xFF202040                  (or: fill bitmap 0xFFFFFFFF texture 3
//       strip 0 0 640 0 0 480 640 480              matrix a b c d tx ty)
//     rect L T R B | roundrect L T R B RADIUS | polygon x y x y ...  (shorthands)
//   character 2 edittext bounds L T R B font 5 align 0 colour 0xFF000000 size 12
//           multiline 0 wordwrap 0
//     text "initial"   variable "title"
//   character 3 font "Normal"   glyphs 1 2
//   character 4 button bounds L T R B
//     vertices x y ...   triangles a b c ...   sounds i o d u
//     record states 7 character 2 matrix a b c d tx ty cxform m m m m t t t t
//     condition 0x8 {  ...  }
//   character 5 sprite           (then its frames)
//   character 6 sound | character 7 image | character 8 morph start 1 end 2
//   character 9 statictext bounds L T R B matrix a b c d tx ty
//     run font 3 x 10 y 20 height 1 cxform m m m m t t t t glyphs 0:200 1:100
//   textures {  shape 7 8 8 8888 ... end  }   (a shape recipe: bitmap fills'
//                                             textures, named by decimal id)
//   texturedata 0A1B...                       (the finished ".gsh", as printed)
//   import "ui/library" "logo" 1
//   export "logo" 1
//   macro NAME a b  ...  endmacro        use NAME x y   ($a, $b in the body)
//
// A stream holding a Return inside a Try block, or an opcode whose runtime
// slot does nothing, is refused.

#include <functional>
#include <string>

#include "vex_movie_writer.h"

namespace vexmovie {

// Reads an included file; false when it cannot be read.
using IncludeReader = std::function<bool(const std::string& name, const std::string& from,
                                         std::string& text, std::string& resolvedName)>;

// False with "FILE:LINE: reason" when the source is malformed.
bool ParseSource(const std::string& text, const std::string& fileName, Movie& movie,
                 std::string* error, const IncludeReader& include = nullptr);

// An include reader over the host file system: relative to the including
// file, then in each of `directories`.
IncludeReader HostIncludeReader(const std::vector<std::string>& directories);

}  // namespace vexmovie
