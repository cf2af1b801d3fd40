# The glyph fonts of the icon remap, copied from Debian packages into the module's resources,
# and the icon tables generated from skins/icon_maps.tsv over the fonts' name tables.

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

set(_maps "${CMAKE_CURRENT_SOURCE_DIR}/skins/icon_maps.tsv")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_maps}" "${_stock_names}"
             "${_system_names}" "${_iconfont_names}"
             "${CMAKE_CURRENT_SOURCE_DIR}/skins/generate_icon_tables.cmake")
# In a function, so that the name tables' variables stay out of the directory's scope.
function(_vusk_generate_icon_tables)
  set(MAPS "${_maps}")
  set(STOCK_NAMES "${_stock_names}")
  set(SYSTEM_NAMES "${_system_names}")
  set(ICONFONT_NAMES "${_iconfont_names}")
  set(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/generated/ui_kit/icon_tables.inc")
  include("${CMAKE_CURRENT_SOURCE_DIR}/skins/generate_icon_tables.cmake")
endfunction()
_vusk_generate_icon_tables()
target_include_directories(app_ui_kit PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/generated")

# The three fonts as resources under :/Vusk/UiKit/fonts/, uncompressed: the font database reads
# them in place.
set(_font_dir "${CMAKE_CURRENT_BINARY_DIR}/glyph_fonts")
configure_file("${_stock_font}" "${_font_dir}/MaterialIcons-Regular.ttf" COPYONLY)
configure_file("${_system_font}" "${_font_dir}/materialdesignicons-webfont.ttf" COPYONLY)
configure_file("${_iconfont_font}" "${_font_dir}/forkawesome-webfont.ttf" COPYONLY)
qt_add_resources(app_ui_kit ui_kit_glyph_fonts
  PREFIX "/Vusk/UiKit/fonts"
  BASE "${_font_dir}"
  FILES "${_font_dir}/MaterialIcons-Regular.ttf" "${_font_dir}/materialdesignicons-webfont.ttf"
        "${_font_dir}/forkawesome-webfont.ttf"
  OPTIONS --no-compress)
