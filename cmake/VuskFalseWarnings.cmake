# GCC 12's flow analysis, once it inlines the standard library's string, optional, function and
# regex code (-O1 and up), warns falsely in a few places: overlapping copies or copies of 2^63
# bytes (restrict, stringop-overflow), a short string's buffer read past its end (array-bounds),
# members of a std::function inside <regex>'s automaton or of an optional read before they are
# set (maybe-uninitialized). With VUSK_WERROR those warnings stay warnings only where they were
# seen, in the build that shows them; everywhere else they are errors, and CI builds the
# sanitiser tree (-O1) with warnings as errors. A file that newly hits one of them is looked at
# first: only a warning about the library's own inlined code joins the list.
#
# vusk_false_warning(<sanitiser|optimised> <warning> <target> <files...>)
#   the files (relative to the target's folder) of the target; with no files, the whole target
#   (test programs, whose warnings come from the standard library inlined into the shared
#   precompiled header's code and cannot be told to one file of a batch).
function(vusk_false_warning build warning target)
  if(NOT VUSK_WERROR OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT TARGET ${target})
    return()
  endif()
  if(build STREQUAL "sanitiser" AND NOT VUSK_SANITIZE)
    return()
  endif()
  if(build STREQUAL "optimised" AND (VUSK_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug"))
    return()
  endif()
  if(ARGN)
    get_target_property(_dir ${target} SOURCE_DIR)
    foreach(_file IN LISTS ARGN)
      set_property(SOURCE "${_dir}/${_file}" TARGET_DIRECTORY ${target} APPEND
                   PROPERTY COMPILE_OPTIONS "-Wno-error=${warning}")
    endforeach()
  else()
    target_compile_options(${target} PRIVATE "-Wno-error=${warning}")
  endif()
endfunction()

# The sanitiser tree (-O1; its test programs build at -O0).
vusk_false_warning(sanitiser maybe-uninitialized platform src/pipe.cpp)
vusk_false_warning(sanitiser maybe-uninitialized app_core_config rule_rewrites.cpp)
vusk_false_warning(sanitiser maybe-uninitialized app_state views.cpp)
vusk_false_warning(sanitiser maybe-uninitialized app_subscription profile_records.cpp)
vusk_false_warning(sanitiser maybe-uninitialized app_screens_settings general/general_tiles.cpp)
vusk_false_warning(sanitiser maybe-uninitialized vusk_testbed_collector collector_server.cpp)
vusk_false_warning(sanitiser maybe-uninitialized vusk_testbed_core src/core_config.cpp)

# The release tree (-O3).
vusk_false_warning(optimised array-bounds app_core app_controller.cpp)
vusk_false_warning(optimised array-bounds app_state tun_switch.cpp)
vusk_false_warning(optimised array-bounds app_subscription profile_update.cpp)
vusk_false_warning(optimised array-bounds app_screens_home mode/outbound_mode.cpp)
vusk_false_warning(optimised array-bounds app_shell composition/app_composition.cpp)
vusk_false_warning(optimised array-bounds vusk_gallery_lib pages/home_fixture.cpp)
vusk_false_warning(optimised stringop-overflow app_core_config api_proxy.cpp node_pruning.cpp
                   proxy_chain.cpp)
vusk_false_warning(optimised stringop-overflow app_shell boot/boot_sequence.cpp
                   boot/data_folder_repair.cpp)
vusk_false_warning(optimised restrict app_foundation formatting.cpp)
vusk_false_warning(optimised restrict app_models proxy_group.cpp)
vusk_false_warning(optimised restrict platform src/url_protocol.cpp)
vusk_false_warning(optimised restrict vusk_testbed_http test_ca.cpp)
vusk_false_warning(optimised restrict vusk_testbed_panel panel_server.cpp routes/commerce_routes.cpp)
vusk_false_warning(optimised restrict vusk_testbed_storage storage_server.cpp)
vusk_false_warning(optimised restrict vusk_journey_driver x_display.cpp)
vusk_false_warning(optimised maybe-uninitialized helper_core src/service/hub/tun_detection.cpp)
foreach(_program test_core test_core_config test_shell test_models test_panel test_screens_account
                 test_screens_nodes test_screens_settings test_screens_tools)
  vusk_false_warning(optimised stringop-overflow ${_program})
endforeach()
vusk_false_warning(optimised array-bounds test_core_config)
vusk_false_warning(optimised array-bounds test_shell)
vusk_false_warning(optimised restrict test_foundation)
