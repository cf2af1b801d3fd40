# The glyph fonts of the icon remap, copied from Debian packages into the module's resources,
# and the icon tables generated from icon_maps.tsv: each glyph name is looked up in its font's
# own name table, so a misspelt or missing glyph stops the configure instead of drawing a box.

function(_vusk_require_glyph_file path package)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "Glyph font file ${path} is missing: install the Debian package "
                        "'${package}' (scripts/deps.sh installs it).")
  endif()
endfunction()

set(_stock_font "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf")
set(_stock_names "/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss")
set(_system_font "/usr/share/fonts/truetype/materialdesignicons-webfont/materialdesignicons-webfont.ttf")
set(_system_names "/usr/share/fonts-materialdesignicons-webfont/scss/_variables.scss")
set(_iconfont_font "/usr/share/fonts/truetype/fork-awesome/forkawesome-webfont.ttf")
set(_iconfont_names "/usr/share/fonts-fork-awesome/scss/_variables.scss")
_vusk_require_glyph_file("${_stock_font}" fonts-material-design-icons-iconfont)
_vusk_require_glyph_file("${_stock_names}" fonts-material-design-icons-iconfont)
_vusk_require_glyph_file("${_system_font}" fonts-materialdesignicons-webfont)
_vusk_require_glyph_file("${_system_names}" fonts-materialdesignicons-webfont)
_vusk_require_glyph_file("${_iconfont_font}" fonts-fork-awesome)
_vusk_require_glyph_file("${_iconfont_names}" fonts-fork-awesome)

# name -> code point, one variable per glyph: <prefix>_<name>.
function(_vusk_read_glyph_names file regex prefix)
  file(STRINGS "${file}" _lines REGEX "${regex}")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "${regex}")
      set(${prefix}_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()
_vusk_read_glyph_names("${_stock_names}" "^[ \t]*\"([a-z0-9_]+)\": ([0-9a-fA-F]+),?$" STOCK)
_vusk_read_glyph_names("${_system_names}" "^[ \t]*\"([a-z0-9-]+)\": ([0-9a-fA-F]+),?$" SYSTEM)
_vusk_read_glyph_names("${_iconfont_names}" "^\\$fa-var-([a-z0-9-]+): \\\\([0-9a-fA-F]+);$" ICONFONT)

set(_maps "${CMAKE_CURRENT_SOURCE_DIR}/skins/icon_maps.tsv")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_maps}" "${_stock_names}"
             "${_system_names}" "${_iconfont_names}")
file(STRINGS "${_maps}" _rows)
set(_out "// Generated from skins/icon_maps.tsv and the glyph fonts' name tables; do not edit.\n")
set(_count 0)
foreach(_row IN LISTS _rows)
  if(_row MATCHES "^#" OR _row STREQUAL "")
    continue()
  endif()
  if(NOT _row MATCHES "^([a-z0-9_]+)\t([a-z0-9-]+)\t([a-z0-9-]+)$")
    message(FATAL_ERROR "icon_maps.tsv: malformed row '${_row}'")
  endif()
  set(_key "${CMAKE_MATCH_1}")
  set(_system "${CMAKE_MATCH_2}")
  set(_iconfont "${CMAKE_MATCH_3}")
  # The outlined and rounded stock forms are the base glyph of their own set.
  set(_set 0)
  set(_base "${_key}")
  if(_key MATCHES "^(.+)_outlined$")
    set(_set 1)
    set(_base "${CMAKE_MATCH_1}")
  elseif(_key MATCHES "^(.+)_rounded$")
    set(_set 2)
    set(_base "${CMAKE_MATCH_1}")
  endif()
  foreach(_check "STOCK;${_base}" "SYSTEM;${_system}" "ICONFONT;${_iconfont}")
    list(GET _check 0 _p)
    list(GET _check 1 _n)
    if(NOT DEFINED ${_p}_${_n})
      message(FATAL_ERROR "icon_maps.tsv: the ${_p} glyph font has no glyph named '${_n}' (row ${_key})")
    endif()
  endforeach()
  string(APPEND _out "{\"${_key}\", 0x${STOCK_${_base}}u, ${_set}, 0x${SYSTEM_${_system}}u, 0x${ICONFONT_${_iconfont}}u},\n")
  math(EXPR _count "${_count} + 1")
endforeach()
string(APPEND _out "#define VUSK_ICON_ROW_COUNT ${_count}\n")
set(_generated "${CMAKE_CURRENT_BINARY_DIR}/generated/ui_kit/icon_tables.inc")
file(WRITE "${_generated}.tmp" "${_out}")
configure_file("${_generated}.tmp" "${_generated}" COPYONLY)
target_include_directories(app_ui_kit PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/generated")

# The three fonts as resources under :/Vusk/UiKit/fonts/.
set(_font_dir "${CMAKE_CURRENT_BINARY_DIR}/glyph_fonts")
configure_file("${_stock_font}" "${_font_dir}/MaterialIcons-Regular.ttf" COPYONLY)
configure_file("${_system_font}" "${_font_dir}/materialdesignicons-webfont.ttf" COPYONLY)
configure_file("${_iconfont_font}" "${_font_dir}/forkawesome-webfont.ttf" COPYONLY)
qt_add_resources(app_ui_kit ui_kit_glyph_fonts
  PREFIX "/Vusk/UiKit/fonts"
  BASE "${_font_dir}"
  FILES "${_font_dir}/MaterialIcons-Regular.ttf" "${_font_dir}/materialdesignicons-webfont.ttf"
        "${_font_dir}/forkawesome-webfont.ttf")
