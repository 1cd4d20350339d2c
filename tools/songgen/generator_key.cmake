# Writes OUTPUT, the header of songgen's stream cache key: one SHA-256 over
# FILES ("|" between them), the synthesiser's sources and the libraries that
# encode its streams. A change to any of them gives new cache entries, so a
# build never takes a stream that older code encoded.
string(REPLACE "|" ";" files "${FILES}")
set(hashes "")
foreach(file IN LISTS files)
  file(SHA256 "${file}" hash)
  string(APPEND hashes "${hash}\n")
endforeach()
string(SHA256 key "${hashes}")
set(text "#pragma once\n\n// Written by tools/songgen/generator_key.cmake: the hash of the code that\n// synthesises and encodes the song streams.\n\nnamespace songgen {\ninline constexpr const char* kGeneratorKey = \"${key}\";\n}  // namespace songgen\n")
# Left alone when the key is the same, so that relinking an unchanged
# library recompiles nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
