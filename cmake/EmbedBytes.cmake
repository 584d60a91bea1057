# Writes the bytes of INPUT into OUTPUT as a C++ array: NAME holds them,
# followed by a zero, and NAME_SIZE counts them without that zero.
# Run as: cmake -DINPUT=... -DOUTPUT=... -DNAME=... -P EmbedBytes.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n"
       bytes "${bytes}")
file(WRITE ${OUTPUT}.writing
     "// Made at build time from ${INPUT}.\n#include <cstddef>\n\n"
     "extern const unsigned char ${NAME}[] = {\n${bytes}0};\n"
     "extern const std::size_t ${NAME}_SIZE = ${size};\n")
file(RENAME ${OUTPUT}.writing ${OUTPUT})
