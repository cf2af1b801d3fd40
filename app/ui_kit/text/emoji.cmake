# The emoji text's build-time parts: the matcher's sequence table generated from the Unicode
# emoji data, and the emoji font carried in the resources. Included by app/ui_kit/CMakeLists.txt.
target_include_directories(app_ui_kit PRIVATE "${CMAKE_CURRENT_LIST_DIR}")

# The emoji-run matcher's table, generated from the Unicode emoji test data of Debian's
# unicode-data (release 15.0; the generator refuses any other).
set(VUSK_EMOJI_TEST_DATA "/usr/share/unicode/emoji/emoji-test.txt"
    CACHE FILEPATH "emoji-test.txt of Unicode emoji release 15.0")
set(_emoji_table "${CMAKE_CURRENT_BINARY_DIR}/generated/emoji_sequences.cpp")
set(_emoji_generator "${CMAKE_CURRENT_LIST_DIR}/generate_emoji_sequences.cmake")
set(_emoji_inputs "${_emoji_generator}")
if(EXISTS "${VUSK_EMOJI_TEST_DATA}")
  list(APPEND _emoji_inputs "${VUSK_EMOJI_TEST_DATA}")
endif()
add_custom_command(
  OUTPUT "${_emoji_table}"
  COMMAND "${CMAKE_COMMAND}" "-DINPUT=${VUSK_EMOJI_TEST_DATA}" "-DOUTPUT=${_emoji_table}"
          -P "${_emoji_generator}"
  DEPENDS ${_emoji_inputs}
  COMMENT "Generating the emoji sequence table"
  VERBATIM)
target_sources(app_ui_kit PRIVATE "${_emoji_table}")

# The emoji font (Noto Color Emoji, OFL, from fonts-noto-color-emoji), copied at build time and
# carried in the resources so that emoji draw on machines without an emoji font.
set(VUSK_EMOJI_FONT "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
    CACHE FILEPATH "NotoColorEmoji.ttf of fonts-noto-color-emoji")
set(_emoji_font_copy "${CMAKE_CURRENT_BINARY_DIR}/fonts/NotoColorEmoji.ttf")
set(_emoji_font_inputs "")
if(EXISTS "${VUSK_EMOJI_FONT}")
  set(_emoji_font_inputs "${VUSK_EMOJI_FONT}")
endif()
add_custom_command(
  OUTPUT "${_emoji_font_copy}"
  COMMAND "${CMAKE_COMMAND}" -E copy "${VUSK_EMOJI_FONT}" "${_emoji_font_copy}"
  DEPENDS ${_emoji_font_inputs}
  COMMENT "Copying the emoji font"
  VERBATIM)
set_source_files_properties("${_emoji_font_copy}" PROPERTIES QT_RESOURCE_ALIAS
                            "NotoColorEmoji.ttf")
qt_add_resources(app_ui_kit "ui_kit_emoji_font"
  PREFIX "/vusk/fonts"
  BIG_RESOURCES
  FILES "${_emoji_font_copy}")
