# Turns a template into a C++ header that holds it as one raw string
# literal, so the program carries the template file as it stands.
#   cmake -DINPUT=testbench.v -DOUTPUT=testbench_v.hpp -DNAME=verilog_testbench -P embed.cmake
file(READ "${INPUT}" text)
set(delimiter "tpl")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string's end, )${delimiter}\"")
endif()
get_filename_component(source "${INPUT}" NAME)
file(WRITE "${OUTPUT}.new"
     "// Generated from templates/${source} at build time: edit that file.\n"
     "#pragma once\n\n#include <string_view>\n\n"
     "namespace tapdiv::hdl::templates {\n\n"
     "inline constexpr std::string_view ${NAME} = R\"${delimiter}(${text})${delimiter}\";\n\n"
     "}  // namespace tapdiv::hdl::templates\n")
# Rewritten only when it changes, so a new build reaches no further.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
