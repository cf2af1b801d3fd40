# Writes the emoji sequence table the emoji-run matcher is built from: every code-point
# sequence of the Unicode emoji test data (fully-, minimally- and unqualified forms and the
# components), release 15.0, as one C++ string literal each.
#
#   cmake -DINPUT=<emoji-test.txt> -DOUTPUT=<file.cpp> -P generate_emoji_sequences.cmake
#
# Fails when the data is missing or is of another release: a different release would change
# which sequences draw as one emoji.
if(NOT DEFINED INPUT OR NOT DEFINED OUTPUT)
  message(FATAL_ERROR "generate_emoji_sequences: INPUT and OUTPUT are required")
endif()
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "emoji test data not found at ${INPUT}: install the Debian package "
                      "unicode-data 15.0 (scripts/deps.sh)")
endif()

file(READ "${INPUT}" _data)
string(REGEX MATCH "\n# Version: ([0-9.]+)" _version_line "${_data}")
if(NOT CMAKE_MATCH_1 STREQUAL "15.0")
  message(FATAL_ERROR "${INPUT} is emoji release '${CMAKE_MATCH_1}', the build needs 15.0")
endif()

# Semicolons separate CMake list items: turn the field separator into something else first.
string(REPLACE ";" "|" _data "${_data}")
string(REGEX MATCHALL "\n[0-9A-F][0-9A-F ]*\\|" _fields "${_data}")
list(LENGTH _fields _count)
# Release 15.0 lists 4733 sequences; far fewer means a damaged file.
if(_count LESS 4700)
  message(FATAL_ERROR "${INPUT} lists only ${_count} emoji sequences, 4733 expected")
endif()

set(_body "")
foreach(_field IN LISTS _fields)
  string(REGEX REPLACE "[\n|]" "" _field "${_field}")
  string(STRIP "${_field}" _field)
  string(REGEX REPLACE " +" "\\\\x" _escaped "${_field}")
  string(APPEND _body "    U\"\\x${_escaped}\",\n")
endforeach()

set(_text "// Generated from ${INPUT} (emoji release 15.0) by generate_emoji_sequences.cmake.
#include \"ui_kit/text/emoji_sequences.h\"

namespace vusk::ui::detail {

const std::u32string_view kEmojiSequences[] = {
${_body}};

const std::size_t kEmojiSequenceCount = sizeof kEmojiSequences / sizeof kEmojiSequences[0];

}  // namespace vusk::ui::detail
")
file(WRITE "${OUTPUT}.tmp" "${_text}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
