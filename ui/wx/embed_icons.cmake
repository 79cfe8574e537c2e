# Writes OUTPUT, a C++ source holding each file of INPUTS (separated by "|") as a byte array.
# Run as: cmake -DINPUTS=a.png|b.png -DOUTPUT=icons.cpp -P embed_icons.cmake
string(REPLACE "|" ";" files "${INPUTS}")
set(arrays "")
set(entries "")
set(index 0)
foreach(file IN LISTS files)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "constexpr unsigned char kImage${index}[] = {${bytes}};\n")
  string(APPEND entries "    EmbeddedImage{kImage${index}, sizeof kImage${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
  set(table "std::span<const EmbeddedImage> EmbeddedIconImages() { return {}; }\n")
else()
  string(CONCAT table "constexpr EmbeddedImage kImages[] = {\n${entries}};\n\n"
         "std::span<const EmbeddedImage> EmbeddedIconImages() { return kImages; }\n")
endif()
file(WRITE "${OUTPUT}.tmp" "// Generated from res/icons by embed_icons.cmake; do not edit.\n"
     "#include \"embedded_icons.h\"\n\nnamespace tockwell {\nnamespace {\n\n${arrays}\n"
     "}  // namespace\n\n${table}\n}  // namespace tockwell\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
